#pragma once
// The panel table of the skin: one row per background, with the places of
// its controls. A place that has an XRC name also becomes a control of the
// row's XRC panel, with the class, range and attributes given here.
#include "kvnSkinPaint.h"

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace kvnskin {

enum class Kind
{
    Knob,     // type = knob type
    Strip,    // type = film strip
    Key,      // push button type 20 (40 x 20)
    Foot,     // push button type 21 (36 x 36)
    Small,    // push button type 22 (48 x 20)
    VSlider,  // w x h
    HSlider,  // w x h
    Meter,    // progress bar, w x h
    Lamp,     // progress lamp, w x h
    DropDown, // w x h
    Display,  // text display or picture, w x h
    Caption,  // a label window (its text in the Xrc label), w x h; not painted
};

// What a place needs to be a control of its panel's XRC panel.
struct Xrc
{
    std::string name;        // XRC name; empty: painted only
    float min = 0.0f;        // range of knobs, strips, sliders and meters
    float max = 10.0f;
    float value = 0.0f;      // shown until the panel reads its module
    bool integerLocked = false;
    bool sticky = true;      // push buttons: latching; false: momentary
    int group = 0;           // push buttons of one radio set share it
    float taper = -1.0f;     // fLog; -1: linear
    std::string tip;         // value tip format ("%.1f dB")
    std::string label;       // film strip: label drawn into the face
    std::string cls;         // class, when not the kind's own
    std::string extra;       // further XRC lines, written as they stand
};

struct Place
{
    Kind kind;
    int type;
    int x, y;
    std::string label;
    int w = 0, h = 0;
    int labelAt = 0; // 0 below, 1 above (left-aligned), 2 left of the control
    Xrc xrc = {};
};

enum class Look
{
    Amp,        // tolex cabinet and a brushed faceplate
    Stomp,      // enamel pedal on a board
    Rack,       // black anodised rack unit
    RackSilver, // brushed aluminium rack unit
};

struct PanelDef
{
    std::string file;  // background name below skins
    std::string xrcId; // XRC panel name (empty: none)
    int units;
    Look look;
    Rgb colour;        // plate or enamel colour
    std::string title, subtitle;
    bool buttonsLow;   // small buttons at y 58 (amplifier family)
    bool buttons;      // room for the small buttons at all
    std::vector<Place> places;
};

// The rectangle a place occupies.
void placeExtent(const Place& p, int& w, int& h);

// Gives the places their controls, in order; a place beyond the list keeps
// none. Answers the places.
std::vector<Place> withXrc(std::vector<Place> places, std::initializer_list<Xrc> controls);

// Sets the places (and so the controls) of the effects' and amplifiers' rows.
void applyPanelsA(std::vector<PanelDef>& defs);
// The same for the reverb, splitters, tuner, cabinet, levels and equaliser.
void applyPanelsB(std::vector<PanelDef>& defs);

// The XRC objects of a panel's named places, one per place, in table order.
void writePanelControlsXrc(std::ostringstream& x, const PanelDef& p);

} // namespace kvnskin
