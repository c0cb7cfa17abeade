/*
 * Builds three Turtle documents by string concatenation, each starting with the same prefix block
 * because each becomes a file of its own. The stereo and the mono plug-in go through one function
 * and differ in URI, name and layout, so both list the same parameters in the same order. Port
 * indices come from the kwxLv2Layout that the running plug-in also uses, which keeps the
 * description and the connected ports in step. The manifest only points to the other two
 * documents, and a preset's URI ties its manifest entry to its definition. The functions share no
 * mutable state and can be called in any order.
 */
#include "kwxLv2Turtle.h"

#include "kwxLv2Ids.h"
#include "kwxLv2Names.h"
#include "kwxParamKindTable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turtle prefixes hold for one document only. A term with a new prefix in any text below needs its
// declaration here, or the file does not parse.
const char* const kPrefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                              "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
                              "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                              "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                              "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                              "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
                              "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n"
                              "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

// The manifest and the presets file both take the URI from here; if the two differed, a host would
// list a preset and find no state for it.
std::string presetUri(int number)
{
    return "<" KWX_LV2_PRESET_URI_PREFIX + std::to_string(number) + ">";
}

// Symbol and name go in without escaping, so they must be plain text without quotes or
// backslashes, as the literals passed below are. Hosts identify a port by its symbol, so changing
// one breaks saved sessions.
std::string audioPort(int index, bool input, const char* symbol, const char* name)
{
    return std::string("[\n        a lv2:AudioPort , ") + (input ? "lv2:InputPort" : "lv2:OutputPort") +
           " ;\n        lv2:index " + std::to_string(index) + " ;\n        lv2:symbol \"" + symbol +
           "\" ;\n        lv2:name \"" + name + "\"\n    ]";
}

std::string plugin(const char* uri, const char* name, const kwxLv2Layout& layout,
                   const std::vector<kwxLv2Parameter>& parameters)
{
    std::string t = std::string("<") + uri + ">\n    a lv2:Plugin , lv2:SimulatorPlugin ;\n    doap:name " +
                    kwxTurtleString(name) +
                    // work:schedule stays unlisted: lv2file 0.95 then hands over an
                    // uninitialised worker feature. Hosts offer it for work:interface.
                    " ;\n    lv2:optionalFeature urid:map ;\n"
                    "    lv2:extensionData state:interface , work:interface ;\n"
                    "    ui:ui <" KWX_LV2_UI_URI "> ;\n    lv2:port ";
    // Ports are collected first and joined at the end, because the separator after a port depends
    // on whether another follows.
    std::vector<std::string> ports;
    if (layout.channels == 1) {
        ports.push_back(audioPort(static_cast<int>(layout.audioIn(0)), true, "in", "Input"));
        ports.push_back(audioPort(static_cast<int>(layout.audioOut(0)), false, "out", "Output"));
    } else {
        ports.push_back(audioPort(static_cast<int>(layout.audioIn(0)), true, "in_l", "Input left"));
        ports.push_back(audioPort(static_cast<int>(layout.audioIn(1)), true, "in_r", "Input right"));
        ports.push_back(audioPort(static_cast<int>(layout.audioOut(0)), false, "out_l", "Output left"));
        ports.push_back(audioPort(static_cast<int>(layout.audioOut(1)), false, "out_r", "Output right"));
    }
    // With connectionOptional a host may leave this port unconnected, so the plug-in has to run
    // without a MIDI buffer.
    ports.push_back("[\n        a atom:AtomPort , lv2:InputPort ;\n        atom:bufferType atom:Sequence ;\n"
                    "        atom:supports midi:MidiEvent ;\n        lv2:portProperty lv2:connectionOptional ;\n"
                    "        lv2:index " +
                    std::to_string(layout.midiIn()) +
                    " ;\n        lv2:symbol \"midi_in\" ;\n        lv2:name \"MIDI input\"\n    ]");
    ports.push_back("[\n        a lv2:ControlPort , lv2:OutputPort ;\n        lv2:index " +
                    std::to_string(layout.programOut()) +
                    " ;\n        lv2:symbol \"program\" ;\n        lv2:name \"Program\" ;\n"
                    "        lv2:portProperty lv2:integer ;\n        lv2:minimum -1 ;\n        lv2:maximum 127\n    ]");
    // The position in the vector decides the port: parameter 3 gets firstControl() + 3, the same
    // sum kwxLv2Plugin::controlPort makes. Another order here would attach names and ranges to the
    // wrong controls.
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const kwxLv2Parameter& p = parameters[i];
        std::string port = "[\n        a lv2:ControlPort , lv2:InputPort ;\n        lv2:index " +
                           std::to_string(layout.firstControl() + i) + " ;\n        lv2:symbol \"" + p.symbol +
                           "\" ;\n        lv2:name " + kwxTurtleString(p.name) + " ;\n        lv2:default " +
                           kwxTurtleNumber(p.defaultValue) + " ;\n        lv2:minimum " +
                           kwxTurtleNumber(p.minimum) + " ;\n        lv2:maximum " + kwxTurtleNumber(p.maximum);
        // Other kinds get no port property, which leaves the port a continuous float.
        if (p.kind == KWX_PARAM_KIND_INT)
            port += " ;\n        lv2:portProperty lv2:integer";
        else if (p.kind == KWX_PARAM_KIND_BOOL)
            port += " ;\n        lv2:portProperty lv2:toggled";
        ports.push_back(port + "\n    ]");
    }
    // The latency port's index depends on the number of parameters, so it moves when one is added
    // or removed.
    ports.push_back("[\n        a lv2:ControlPort , lv2:OutputPort ;\n        lv2:index " +
                    std::to_string(layout.latencyOut(static_cast<std::uint32_t>(parameters.size()))) +
                    " ;\n        lv2:symbol \"latency\" ;\n        lv2:name \"Latency\" ;\n"
                    "        lv2:designation lv2:latency ;\n        lv2:portProperty lv2:reportsLatency , "
                    "lv2:integer ;\n        lv2:minimum 0 ;\n        lv2:maximum 8192 ;\n"
                    "        units:unit units:frame\n    ]");
    // Three ports give "a , b , c ." and the final dot closes the whole plug-in statement.
    for (std::size_t i = 0; i < ports.size(); ++i)
        t += ports[i] + (i + 1 < ports.size() ? " , " : " .\n\n");
    return t;
}

} // namespace

// Tries one to nine significant digits and stops at the first text that reads back as the same
// float; nine are enough for any finite float.
std::string kwxTurtleNumber(float value)
{
    // Plain decimals where they fit (an exponent only far from 1).
    const bool plain = value == 0.0f || (std::fabs(value) >= 1e-4f && std::fabs(value) < 1e7f);
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        // A plain value also has to come out without an exponent. For 100 the one- and two-digit
        // texts are both "1e+02" and are passed over, and three digits give "100".
        if (std::strtof(text, nullptr) == value && (!plain || std::strchr(text, 'e') == nullptr))
            break;
    }
    std::string s = text;
    // Without a dot or an exponent Turtle would read an integer, so "100" becomes "100.0" and 0
    // becomes "0.0".
    if (s.find_first_of(".eE") == std::string::npos)
        s += ".0";
    return s;
}

std::string kwxLv2ManifestTtl(const std::vector<kwxLv2Program>& programs)
{
    std::string t = kPrefixes;
    // Both plug-ins name the same binary and the same description file; the URI tells them apart.
    for (const char* uri : {KWX_LV2_STEREO_URI, KWX_LV2_MONO_URI})
        t += std::string("<") + uri + ">\n    a lv2:Plugin ;\n    lv2:binary <" KWX_LV2_BINARY
                                      "> ;\n    rdfs:seeAlso <korvanti.ttl> .\n\n";
    t += "<" KWX_LV2_UI_URI ">\n    a ui:X11UI ;\n    ui:binary <" KWX_LV2_BINARY
         "> ;\n    rdfs:seeAlso <korvanti.ttl> .\n\n";
    // Type and appliesTo stand here so that a host can find the presets of a plug-in from the
    // manifest alone; label and state are read later through seeAlso.
    for (const kwxLv2Program& p : programs)
        t += presetUri(p.number) + "\n    a pset:Preset ;\n    lv2:appliesTo <" KWX_LV2_STEREO_URI "> , <" KWX_LV2_MONO_URI
                                   "> ;\n    rdfs:seeAlso <presets.ttl> .\n\n";
    return t;
}

std::string kwxLv2PluginsTtl(const std::vector<kwxLv2Parameter>& parameters)
{
    // The UI needs the plug-in object itself (instance-access, data-access).
    const std::string ui = "<" KWX_LV2_UI_URI ">\n    a ui:X11UI ;\n"
                           "    lv2:requiredFeature <http://lv2plug.in/ns/ext/instance-access> , "
                           "<http://lv2plug.in/ns/ext/data-access> , ui:idleInterface ;\n"
                           "    lv2:optionalFeature ui:parent , ui:resize , ui:touch ;\n"
                           "    lv2:extensionData ui:idleInterface .\n\n";
    // The UI is described once, after the two plug-ins that both refer to it by URI.
    return kPrefixes + plugin(KWX_LV2_STEREO_URI, "Korvanti LXPR", kwxLv2Stereo, parameters) +
           plugin(KWX_LV2_MONO_URI, "Korvanti LXPR (mono)", kwxLv2Mono, parameters) + ui;
}

std::string kwxLv2PresetsTtl(const std::vector<kwxLv2Program>& programs)
{
    std::string t = kPrefixes;
    for (const kwxLv2Program& p : programs) {
        // The state holds two properties, the program block and its bank number, and no digest.
        // The block is binary, so it is passed with its size and written as base64; the name may
        // hold any character and goes through kwxTurtleString.
        t += presetUri(p.number) + "\n    a pset:Preset ;\n    lv2:appliesTo <" KWX_LV2_STEREO_URI "> , <" KWX_LV2_MONO_URI
                                   "> ;\n    rdfs:label " +
             kwxTurtleString(p.name) + " ;\n    state:state [\n        <" KWX_LV2_STATE_PRESET_KEY "> \"" +
             kwxBase64(p.chunk.data(), p.chunk.size()) + "\"^^xsd:base64Binary ;\n        <" KWX_LV2_STATE_PROGRAM_KEY
                                                          "> \"" +
             std::to_string(p.number) + "\"^^xsd:int\n    ] .\n\n";
    }
    return t;
}
