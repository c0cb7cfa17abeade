#pragma once
// Shared between the generator's parts: the writer that records every file,
// the palette, and the painters that panels reuse from the controls.
#include "kvnSkinGen.h"
#include "kvnSkinPaint.h"

#include <sstream>
#include <string>
#include <vector>

namespace kvnskin {

// One palette across the rack.
namespace palette {
inline const Rgb ink = hex(0x141518);       // deepest black of faces
inline const Rgb graphite = hex(0x26282c);  // rack metal
inline const Rgb steel = hex(0x8e9399);
inline const Rgb cream = hex(0xefe6d2);      // labels on dark
inline const Rgb amber = hex(0xffa531);      // lit indicators
inline const Rgb amberDim = hex(0x5a3a14);
inline const Rgb green = hex(0x7ee06a);
inline const Rgb red = hex(0xff4a3a);
inline const Rgb gold = hex(0xc9a45c);
} // namespace palette

class Writer
{
public:
    explicit Writer(std::string skinsFolder) : folder(std::move(skinsFolder)) {}
    void png(const std::string& name, const Canvas& c);
    void jpeg(const std::string& name, const Canvas& c);
    void text(const std::string& name, const std::string& content);
    void raw(const std::string& name, const std::vector<unsigned char>& bytes, int w, int h) { put(name, bytes, w, h); }
    const std::vector<SkinFile>& files() const { return written; }

private:
    void put(const std::string& name, const std::vector<unsigned char>& bytes, int w, int h);
    std::string folder;
    std::vector<SkinFile> written;
};

// Knob looks; the numbered knob types and the film strips pick one.
enum class KnobLook
{
    Amp,    // black knurled skirt, brushed silver cap, white line
    Ivory,  // cream bakelite, black line (stomp boxes)
    Rack,   // machined aluminium, black notch
    Dot     // anodised dark cap; an LED dot is the handle
};

// Screen angle (radians, clockwise from the right, y down) of the pointer
// at coefficient c: lower left at 0, up at 0.5, lower right at 1.
double pointerAngle(double c);
// The turning part (skirt, cap, pointer) of radius r at the pointer angle.
void paintKnobFace(cairo_t* cr, double cx, double cy, double r, KnobLook look, double angle);
// The fixed lighting over the face.
void paintKnobLight(cairo_t* cr, double cx, double cy, double r);
// The cast shadow under the face.
void paintKnobShadow(cairo_t* cr, double cx, double cy, double r, double alpha);
// The printed scale around a knob of face radius r.
void paintKnobScale(cairo_t* cr, double cx, double cy, double r, int ticks, Rgb colour);

enum class Icon
{
    Power, Wrench, Stereo, Load, Save, Normalize, Up, Home, Plus,
    Tube, Wave, Bolt, Speaker, AmpHead, Pedal, Meter
};
void paintIcon(cairo_t* cr, Icon icon, double cx, double cy, double size, Rgb colour, double lineWidth);

void writeControls(Writer& w);
void writePanels(Writer& w);
void writeMeasureGraph(Writer& w); // kvnSkinMeasure.cpp
void writeCircuitPartPictures(Writer& w); // kvnSkinCircuitParts.cpp
// The chain header's button faces and its XRC panel (marked done in the list).
constexpr int kHeaderSelectorWidth = 200;
void writeHeaderSkin(Writer& w);
void writeHeaderXrc(std::ostringstream& x, std::vector<std::string>& done);
void writeRackEditXrc(std::ostringstream& x);

// Where the panels place their controls, for the review sheets: kind is
// "knob", "strip", "push", "vslider", "hslider", "meter", "lamp", "dropdown"
// or "display"; type is the image number.
struct PlacedControl
{
    std::string kind;
    int type, x, y, w, h;
};
struct PanelLayout
{
    std::string background;
    std::vector<PlacedControl> controls;
};
std::vector<PanelLayout> panelLayouts();

// Knob sizes of the numbered types (face width); 0 when the type does not exist.
int knobSize(int type);
// Face of the amplifier film strip (type 10): a 56-pixel knob with its label below.
constexpr int kAmpStripFace = 66;

} // namespace kvnskin
