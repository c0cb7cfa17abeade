// The controls of the module panels' XRC panels, written from the places of
// the panel table: the same rectangles the backgrounds are painted around.
#include "kvnSkinPanelTable.h"

#include <cstdio>

namespace kvnskin {

namespace {

// Works in one pass over the source, so the ampersand of an entity it has just added is not
// escaped again. Quotes pass unchanged, so a name used as an attribute must not hold a double
// quote.
std::string escaped(const std::string& s)
{
    std::string out;
    for (char ch : s)
        out += ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : std::string(1, ch);
    return out;
}

// The %g form keeps up to six significant digits and drops trailing zeros: 10.0f becomes "10" and
// 0.5f becomes "0.5".
std::string number(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
}

// The switch has no default, so a compiler can warn when a new kind lacks a class; the return
// after it serves only values outside the enumeration.
const char* classOf(Kind kind)
{
    switch (kind) {
    case Kind::Knob: return "kwxKnob";
    case Kind::Strip: return "kwxFilmStripControl";
    case Kind::Key:
    case Kind::Foot:
    case Kind::Small: return "kwxPushButton";
    case Kind::VSlider:
    case Kind::HSlider: return "kwxSlider";
    case Kind::Meter:
    case Kind::Lamp: return "kwxSimpleProgress";
    case Kind::DropDown: return "kwxDropDown";
    case Kind::Display: return "kwxTextDisplay";
    case Kind::Caption: return "kwxStaticText";
    }
    return "kwxKnob";
}

// Escapes the value but not the tag, which must be a valid element name.
void line(std::ostringstream& x, const char* tag, const std::string& value)
{
    x << "      <" << tag << ">" << escaped(value) << "</" << tag << ">\n";
}

void range(std::ostringstream& x, const Xrc& c)
{
    line(x, "fMin", number(c.min));
    line(x, "fMax", number(c.max));
    line(x, "fValue", number(c.value));
}

} // namespace

std::vector<Place> withXrc(std::vector<Place> places, std::initializer_list<Xrc> controls)
{
    // Controls are matched to places by position alone. An entry with an empty name therefore
    // still uses up a place, which keeps the later entries aligned.
    std::size_t i = 0;
    for (const Xrc& c : controls) {
        // Controls beyond the last place are dropped.
        if (i >= places.size())
            break;
        places[i++].xrc = c;
    }
    return places;
}

void writePanelControlsXrc(std::ostringstream& x, const PanelDef& p)
{
    for (const Place& pl : p.places) {
        const Xrc& c = pl.xrc;
        // A place without a name exists in the painted background only.
        if (c.name.empty())
            continue;
        int w = 0, h = 0;
        placeExtent(pl, w, h);
        // A class given in the table replaces just the class name; the attributes below still
        // follow the kind of the place.
        x << "    <object class=\"" << (c.cls.empty() ? classOf(pl.kind) : c.cls) << "\" name=\"" << escaped(c.name)
          << "\">\n"
          << "      <pos>" << pl.x << "," << pl.y << "</pos>\n"
          << "      <size>" << w << "," << h << "</size>\n";
        switch (pl.kind) {
        case Kind::Knob:
        case Kind::Strip:
            // The default taper of -1 writes no fLog at all, which leaves the control linear.
            if (c.taper > 0.0f)
                line(x, "fLog", number(c.taper));
            range(x, c);
            line(x, "BITMAP_PATH", "skins");
            line(x, "Type", std::to_string(pl.type));
            if (c.integerLocked)
                line(x, "INTEGER_LOCKED", "1");
            if (pl.kind == Kind::Strip && !c.label.empty())
                line(x, "Label", c.label);
            line(x, "midiAware", "1");
            break;
        case Kind::Key:
        case Kind::Foot:
        case Kind::Small:
            line(x, "BITMAP_PATH", "skins");
            line(x, "Type", std::to_string(pl.type));
            line(x, "STICKY", c.sticky ? "1" : "0");
            // Group 0 means no radio set, so the tag is left out.
            if (c.group > 0)
                line(x, "Group", std::to_string(c.group));
            line(x, "midiAware", "1");
            break;
        case Kind::VSlider:
        case Kind::HSlider:
            line(x, "IsVertical", pl.kind == Kind::VSlider ? "1" : "0");
            range(x, c);
            line(x, "BITMAP_PATH", "skins");
            line(x, "Type", std::to_string(pl.type));
            line(x, "midiAware", "1");
            break;
        case Kind::Meter:
        case Kind::Lamp:
            range(x, c);
            line(x, "BITMAP_PATH", "skins");
            line(x, "Type", std::to_string(pl.type));
            break;
        case Kind::DropDown:
            line(x, "BITMAP_PATH", "skins");
            line(x, "Type", std::to_string(pl.type));
            // The header's colours: light text on the dark field.
            line(x, "fg", "#efe6d2");
            line(x, "bg", "#202226");
            break;
        case Kind::Display:
            line(x, "BITMAP_PATH", "skins");
            line(x, "Type", std::to_string(pl.type));
            break;
        case Kind::Caption:
            line(x, "SETLABEL", c.label);
            line(x, "fg", "#efe6d2");
            break;
        }
        if (!c.tip.empty())
            line(x, "kwxToolTip", c.tip);
        // The extra lines go out unescaped and must already be well-formed XML. A missing final
        // line break is added so that the closing tag starts on its own line.
        if (!c.extra.empty())
            x << c.extra << (c.extra.back() == '\n' ? "" : "\n");
        x << "    </object>\n";
    }
}

} // namespace kvnskin
