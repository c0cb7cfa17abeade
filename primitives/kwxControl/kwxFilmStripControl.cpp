/*
 * Draws knobs whose face is a vertical strip of frames over a shaded background, with one label or
 * two, and creates them from XRC nodes. Both controls delegate to kwxFilmStripImages:
 * OnLoadBitmaps fills it and fixes the face size, then OnDoComposeBitmap follows the control's
 * place, renders stale labels from the bare canvas, and blends labels, background and frames in
 * that order. Dirty flags and bMoved decide when labels are rendered again; the frames are mixed
 * on each compose. The XML handlers apply skin parameters over the defaults that reset() has set.
 */
#include "kwxFilmStripControl.h"

#include "kwxControlValue.h"
#include "kwxDirectories.h"
#include "kwxMemoryDC.h"
#include "kwxStaticText.h"

#include <wx/filename.h>

#include <cmath>

namespace {

// A control created at its place, or moved before its window was shown,
// may never hear of a move: the placement is taken from where it stands.
float placementOf(const wxWindow* w, float fallback)
{
    // The result is the control's centre as a percentage of the parent's width: x = 100 and a
    // width of 50 in a parent of 400 give 125 * 100 / 400 = 31.25. Without a parent that has a
    // width, the caller's old placement stands.
    const int parentWidth = w->GetParent() != nullptr ? w->GetParent()->GetClientSize().x : 0;
    if (parentWidth <= 0)
        return fallback;
    const float percent = static_cast<float>(w->GetSize().x / 2 + w->GetPosition().x) * 100.0f /
                          static_cast<float>(parentWidth);
    return std::clamp(percent, 0.0f, 100.0f);
}

float positionOf(const kwxKnob& k)
{
    // An integer-locked knob leans toward the reported integer but still follows the drag by a
    // third: c = 0.43 and q = 0.4 give (0.43 + 0.8) / 3 = 0.41.
    const float c = k.getValueCoeff();
    float q = 0.0f;
    if (k.isIntegerLocked()) {
        const float lo = k.getMin(), hi = k.getMax();
        // An inverted strip takes both terms from the stored (mirrored) value.
        const float integer = k.isInverted()
                                  ? std::max(std::ceil(lo), std::min(std::floor(k.getStoredValue()), std::floor(hi)))
                                  : k.getValue();
        // An empty range would divide by zero; it counts as the start of travel.
        q = hi != lo ? (integer - lo) / (hi - lo) : 0.0f;
    }
    return kwxFilmStripPosition(c, q, k.isIntegerLocked(), k.getLog());
}

} // namespace

// ---- shared images ------------------------------------------------------------------

kwxFilmStripImages::~kwxFilmStripImages()
{
    // The strip is a raw pointer from kwxLoadBitmap and has to be given back by hand; the
    // backgrounds are shared pointers and release themselves.
    kwxUnloadBitmap(strip);
    strip = nullptr;
}

bool kwxFilmStripImages::load(const wxString& folder, int type, int alternativeType, float colorDepth,
                              float placement, bool faceSizeFromBackground)
{
    // One object loads one strip. A second call answers false and changes nothing, because
    // overwriting the pointer would lose the strip already held.
    if (strip != nullptr)
        return false;
    const wxString base = g_resourceDirectory + "/" + folder + "/";
    // The png is preferred; the qgf gets its turn when the png is absent or fails to load.
    for (const char* pattern : {"filmstrip_%d.png", "filmstrip_%d.qgf"}) {
        const wxString path = base + wxString::Format(pattern, type);
        if (!wxFileName::FileExists(path))
            continue;
        strip = kwxLoadBitmap(path);
        if (strip != nullptr)
            break;
    }
    // The type's own background comes first, then one shared by its decade: type 105 tries
    // filmstrip_105_b, then filmstrip_10x_b, each as png before qgf. An alternative type of 42
    // changes only the second name, to filmstrip_4x_b.
    const wxString decade = wxString::FromUTF8(kwxDecadeName(alternativeType >= 0 ? alternativeType : type));
    const wxString names[] = {wxString::Format("filmstrip_%d_b.png", type), wxString::Format("filmstrip_%d_b.qgf", type),
                              "filmstrip_" + decade + "_b.png", "filmstrip_" + decade + "_b.qgf"};
    for (const wxString& name : names) {
        // The search stops at the first usable picture; a file that exists but does not decode is
        // passed over for the next name.
        if (background && background->Ok() && background->GetWidth() > 0)
            break;
        if (!wxFileName::FileExists(base + name))
            continue;
        auto b = std::make_shared<kwxBitmap>(base + name, wxBITMAP_TYPE_ANY);
        if (b->Ok() && b->GetWidth() > 0)
            background = b;
    }
    if (strip == nullptr)
        return false;
    const bool validBackground = background && background->Ok() && background->GetWidth() > 0;
    // A face is either as large as the background or a square of the strip's width. The background
    // must therefore be settled before this line, and a missing one falls back to the square.
    frame = faceSizeFromBackground && validBackground ? background->GetSize()
                                                      : wxSize(strip->GetWidth(), strip->GetWidth());
    // Frames are stacked top to bottom: a strip 64 wide and 6464 high holds 101 square frames. The
    // division drops an incomplete last frame.
    frameCount = frame.y > 0 ? strip->GetHeight() / frame.y : 0;
    if (validBackground) {
        // Two bitmaps are kept from here on: the untouched original and a working copy that
        // shade() darkens and drawFace() paints.
        backgroundAsLoaded = background;
        background = std::shared_ptr<kwxBitmap>(kwxBitmap::newCopy(backgroundAsLoaded.get()));
        shade(colorDepth, placement);
    }
    // A strip without one whole frame gives no face.
    return frameCount > 0;
}

bool kwxFilmStripImages::loadFace(const wxString& folder, int type, int alternativeType, float colorDepth,
                                  float placement, bool faceSizeFromBackground, int& width, int& height)
{
    // On failure width and height keep their old values, so the caller must look at the answer
    // before using them.
    if (!load(folder, type, alternativeType, colorDepth, placement, faceSizeFromBackground))
        return false;
    width = frame.x;
    height = frame.y;
    return true;
}

void kwxFilmStripImages::follow(const wxWindow* w, float& placement, bool& moved, float colorDepth)
{
    // Updates the caller's placement and raises moved when it changed. A moved that is already set
    // is respected and never cleared here, since the callers test it afterwards to decide whether
    // their labels are stale.
    const float now = placementOf(w, placement);
    if (now != placement)
        moved = true;
    placement = now;
    if (moved)
        shade(colorDepth, placement);
}

void kwxFilmStripImages::shade(float colorDepth, float placement)
{
    if (!backgroundAsLoaded || !background)
        return;
    // Each shading starts again from the original; multiplying the darkened copy would make it
    // darker with every move. A depth of 0.4 at placement 100 gives a factor of 0.6 for the
    // colours, while alpha keeps its factor of 1.
    background->copyDirect(backgroundAsLoaded.get());
    const float f = kwxShadeFactor(colorDepth, placement);
    background->multiply(f, f, f, 1.0f);
}

std::shared_ptr<kwxBitmap> kwxFilmStripImages::renderLabel(kwxFontBunch& fonts, const kwxBitmap* face, int y,
                                                           int labelSize, const wxString& text,
                                                           const wxColour& colour, float shadeFactor)
{
    // Null means there is no label, and the callers then skip the blend.
    if (text.empty() || face == nullptr || face->GetWidth() <= 0)
        return nullptr;
    const int W = face->GetWidth();
    auto label = std::make_shared<kwxBitmap>(W, labelSize);
    // The face is taller than the label: the blit that takes a larger source.
    label->fastBlit2(face, 0, 0, W, labelSize, 0, y);
    // The text is drawn at twice the size and reduced afterwards, which smooths its edges.
    kwxBitmap work(2 * W, 2 * labelSize);
    work.replicateFromSmaller(label.get());
    {
        // The inner block ends the DC's life, and with it its hold on the bitmap, before the
        // pixels of work are read below.
        kwxMemoryDC dc(&work);
        if (dc.IsOk()) {
            wxCoord w = 0, h = 0;
            int size = 2 * labelSize;
            // Looks for the largest font that fits the doubled label. A label size of 10 tries 20
            // down to 12, and 12 is taken even if the text is still too wide, so the loop always
            // ends.
            for (;; --size) {
                dc.SetFont(*fonts.getFont(size, false));
                dc.GetTextExtent(text, &w, &h);
                if ((h <= 2 * labelSize && w <= 2 * W) || size <= 2 * labelSize - 8)
                    break;
            }
            dc.SetBackgroundMode(wxTRANSPARENT);
            // The text darkens by the same factor as the background, so both match at the
            // control's place.
            dc.SetTextForeground(wxColour(static_cast<unsigned char>(colour.Red() * shadeFactor),
                                          static_cast<unsigned char>(colour.Green() * shadeFactor),
                                          static_cast<unsigned char>(colour.Blue() * shadeFactor)));
            // W is the middle of the doubled bitmap: with W = 60, a text 50 wide starts at 35 and
            // ends at 85 of 120.
            dc.DrawText(text, W - w / 2, 1);
        }
    }
    label->replicateFromLarger(&work);
    // The label already contains its piece of the face, so it is made opaque; any fading comes
    // from the opacity given when it is blended.
    label->setAlpha(1.0f);
    return label;
}

void kwxFilmStripImages::drawFrames(kwxBitmap* face, const kwxFrameMix& mix, int yOffset, float opacity) const
{
    // A negative first index is how the frame arithmetic reports an empty strip.
    if (strip == nullptr || frameCount <= 0 || mix.first < 0)
        return;
    // Frames reaching beyond the strip are clipped to it by the blend.
    face->normal3(strip, strip, mix.weight, 0, yOffset, frame.x, frame.y, 0, mix.first * frame.y, 0,
                  mix.second * frame.y, opacity);
}

void kwxFilmStripImages::drawFace(kwxBitmap* face, float position, int yOffset, float opacity) const
{
    // The background goes first because the frames are blended over it; both take the same offset
    // and stay aligned.
    if (background)
        face->normal(background.get(), 0, yOffset, opacity);
    drawFrames(face, kwxFilmStripFrames(position, frameCount), yOffset, opacity);
}

// ---- kwxFilmStripControl --------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(kwxFilmStripControl, kwxKnob);

kwxFilmStripControl::kwxFilmStripControl()
{
    reset();
}

kwxFilmStripControl::kwxFilmStripControl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                                         long style, const wxValidator& validator, const wxString& name)
    : kwxKnob(parent, id, pos, size, style | wxNO_BORDER, validator, name)
{
    reset();
}

kwxFilmStripControl::~kwxFilmStripControl() = default;

void kwxFilmStripControl::reset()
{
    // Run by both constructors, so a control made in code and one made from a skin start alike. An
    // alternative type of -1 means none: load() then uses the type itself for the decade name.
    LabelSize = 10;
    AlternativeDecorationType = -1;
    bLabelDirty = true;
    bLabelAtBottom = true;
    ColorDepthEffect = 0.0f;
    INTERNAL_Y_OFFSET = 0;
}

void kwxFilmStripControl::setLabelText(const wxString& text)
{
    m_labelText = text;
    // Set before the refresh, so that a compose it triggers already finds the label stale.
    bLabelDirty = true;
    refreshControl(false);
}

float kwxFilmStripControl::stripPosition() const
{
    return positionOf(*this);
}

bool kwxFilmStripControl::OnLoadBitmaps()
{
    // The false asks for a square face of the strip's width, whatever size the background has.
    return m_images.loadFace(sBitmapPath, iType, AlternativeDecorationType, ColorDepthEffect, fPositionPercent, false,
                             iBitmapWidth, iBitmapHeight);
}

bool kwxFilmStripControl::OnDoComposeBitmap()
{
    // Must come first: it updates fPositionPercent and bMoved, which the label's shade and the
    // test below depend on.
    m_images.follow(this, fPositionPercent, bMoved, ColorDepthEffect);
    const int H = pCanvas->GetHeight();
    const int size = kwxLimitLabelSize(LabelSize);
    if (bLabelDirty || bMoved) {
        bLabelDirty = false;
        // The label is cut from the canvas at the row where it is blended later: a canvas 80 high
        // and a size of 10 give row 70 at the bottom, 0 at the top.
        m_label = kwxFilmStripImages::renderLabel(*pFontBunch, pCanvas.get(), bLabelAtBottom ? H - size : 0, size,
                                                  m_labelText, GetForegroundColour(),
                                                  kwxShadeFactor(ColorDepthEffect, fPositionPercent));
    }
    // Labels are blended before the face, so where they overlap the background and frames lie on
    // top.
    if (m_label)
        pCanvas->normal(m_label.get(), 0, bLabelAtBottom ? H - m_label->GetHeight() : 0, fOpacity);
    m_images.drawFace(pCanvas.get(), stripPosition(), INTERNAL_Y_OFFSET, fOpacity);
    return true;
}

// ---- kwxFilmStripControl2 -------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(kwxFilmStripControl2, kwxKnob);

kwxFilmStripControl2::kwxFilmStripControl2()
{
    reset();
}

kwxFilmStripControl2::kwxFilmStripControl2(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                                           long style, const wxValidator& validator, const wxString& name)
    : kwxKnob(parent, id, pos, size, style | wxNO_BORDER, validator, name)
{
    reset();
}

kwxFilmStripControl2::~kwxFilmStripControl2() = default;

void kwxFilmStripControl2::reset()
{
    bLabelsDirty = true;
    ColorDepthEffect = 0.0f;
    LabelSize = 10;
    AlternativeDecorationType = -1;
    INTERNAL_Y_OFFSET = 0;
    topLabelOffset = 0;
    bottomLabelOffset = 0;
}

void kwxFilmStripControl2::setTopLabelText(const wxString& text)
{
    m_topText = text;
    // One flag covers both labels; changing either text renders the two again.
    bLabelsDirty = true;
    refreshControl(false);
}

void kwxFilmStripControl2::setBottomLabelText(const wxString& text)
{
    m_bottomText = text;
    bLabelsDirty = true;
    refreshControl(false);
}

float kwxFilmStripControl2::stripPosition() const
{
    return positionOf(*this);
}

bool kwxFilmStripControl2::OnLoadBitmaps()
{
    // The true takes the face size from the background, which leaves room around the frames for
    // two labels; without a background the face is square.
    return m_images.loadFace(sBitmapPath, iType, AlternativeDecorationType, ColorDepthEffect, fPositionPercent, true,
                             iBitmapWidth, iBitmapHeight);
}

bool kwxFilmStripControl2::OnDoComposeBitmap()
{
    // As in the single-label control, the placement has to be current before labels are judged and
    // shaded.
    m_images.follow(this, fPositionPercent, bMoved, ColorDepthEffect);
    const int H = pCanvas->GetHeight();
    const int size = kwxLimitLabelSize(LabelSize);
    if (bLabelsDirty || bMoved) {
        bLabelsDirty = false;
        const float f = kwxShadeFactor(ColorDepthEffect, fPositionPercent);
        m_top = kwxFilmStripImages::renderLabel(*pFontBunch, pCanvas.get(), topLabelOffset, size, m_topText,
                                                GetForegroundColour(), f);
        // Offsets count downward from each label's normal place: a canvas 100 high, a size of 10
        // and an offset of -5 give row 85. The blend below must use the same row, or the backdrop
        // in the label would not match its surroundings.
        m_bottom = kwxFilmStripImages::renderLabel(*pFontBunch, pCanvas.get(), H + bottomLabelOffset - size, size,
                                                   m_bottomText, GetForegroundColour(), f);
    }
    if (m_top)
        pCanvas->normal(m_top.get(), 0, topLabelOffset, fOpacity);
    if (m_bottom)
        pCanvas->normal(m_bottom.get(), 0, H - m_bottom->GetHeight() + bottomLabelOffset, fOpacity);
    m_images.drawFace(pCanvas.get(), stripPosition(), INTERNAL_Y_OFFSET, fOpacity);
    return true;
}

// ---- skin handlers -------------------------------------------------------------------

namespace {

// Applies what both strip classes have in common. A parameter that is absent leaves the default
// alone. Taper and range are set before fValue, so the initial value is given to a control that
// already has its limits.
template <class Strip>
void applyCommon(Strip* s, const std::function<bool(const char*)>& has,
                 const std::function<wxString(const char*)>& text, const std::function<wxString(const char*)>& raw)
{
    auto number = [&](const char* name) { return kwxParseSkinFloat(text(name).utf8_string()); };
    auto integer = [&](const char* name) { return static_cast<int>(kwxSkinLong(text(name))); };
    // Only the exact text "1" counts as true; "true" or "yes" reads as false.
    auto boolean = [&](const char* name) { return text(name) == "1"; };
    if (has("fLog"))
        s->setLog(number("fLog"));
    if (has("fMin"))
        s->setMin(number("fMin"));
    if (has("fMax"))
        s->setMax(number("fMax"));
    if (has("fValue"))
        s->setInitialValue(number("fValue"));
    if (has("BITMAP_PATH"))
        s->setBitmapPath(raw("BITMAP_PATH"));
    if (has("AlternativeDecorationType"))
        s->AlternativeDecorationType = integer("AlternativeDecorationType");
    if (has("ColorDepthEffect"))
        s->setColorDepthEffect(number("ColorDepthEffect"));
    if (has("Type"))
        s->setType(integer("Type"));
    if (has("INTEGER_LOCKED"))
        s->setIntegerLocked(boolean("INTEGER_LOCKED"));
    if (has("HSL_MODIFIERS"))
        s->setHSLModifiers(text("HSL_MODIFIERS"));
    if (has("kwxToolTip"))
        s->setToolTip(text("kwxToolTip"), false);
    if (has("midiAware"))
        s->setMidiAware(boolean("midiAware"));
}

// Plain settings, read after the label texts.
template <class Strip>
void applySizes(Strip* s, const std::function<bool(const char*)>& has, const std::function<wxString(const char*)>& text)
{
    // Written straight to the field without a dirty flag: a label that was already rendered would
    // keep its old size until its text changes or the control moves.
    if (has("LabelSize"))
        s->LabelSize = static_cast<int>(kwxSkinLong(text("LabelSize")));
    // The skin's weight is raised by a fifth and capped: 0.5 becomes 0.6, while 0.9 would be 1.08
    // and becomes 1.05.
    if (has("MOVEMENT_WEIGHT"))
        s->setMovementWeight(std::min(1.05f, 1.2f * kwxParseSkinFloat(text("MOVEMENT_WEIGHT").utf8_string())));
    if (has("INTERNAL_Y_OFFSET"))
        s->INTERNAL_Y_OFFSET = static_cast<int>(kwxSkinLong(text("INTERNAL_Y_OFFSET")));
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(kwxFilmStripControlXmlHandler, wxXmlResourceHandler);

kwxFilmStripControlXmlHandler::kwxFilmStripControlXmlHandler()
{
    // Registers the common window style names, so that GetStyle can translate them.
    AddWindowStyles();
}

bool kwxFilmStripControlXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "kwxFilmStripControl");
}

wxObject* kwxFilmStripControlXmlHandler::DoCreateResource()
{
    // Uses the instance the caller supplied, or makes one with the default constructor; the window
    // itself comes into being in Create below, after the background style is set.
    XRC_MAKE_INSTANCE(strip, kwxFilmStripControl)
    strip->SetBackgroundStyle(wxBG_STYLE_PAINT);
    strip->wxControl::Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0),
                             wxDefaultValidator, wxControlNameStr);
    auto has = [this](const char* n) { return HasParam(n); };
    auto text = [this](const char* n) { return GetText(n); };
    // Folder names are read raw: the text reader turns underscores into mnemonics.
    auto raw = [this](const char* n) { return GetParamValue(n).Strip(wxString::both); };
    applyCommon(strip, has, text, raw);
    if (HasParam("Label"))
        strip->setLabelText(GetText("Label"));
    applySizes(strip, has, text);
    if (HasParam("LabelAtTop"))
        strip->bLabelAtBottom = GetText("LabelAtTop") != "1";
    // SetupWindow applies the node's general window attributes, colours among them, so the
    // background colour is solidified only after it.
    SetupWindow(strip);
    strip->solidifyBackgroundColor();
    return strip;
}

wxIMPLEMENT_DYNAMIC_CLASS(kwxFilmStripControl2XmlHandler, wxXmlResourceHandler);

kwxFilmStripControl2XmlHandler::kwxFilmStripControl2XmlHandler()
{
    AddWindowStyles();
}

bool kwxFilmStripControl2XmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "kwxFilmStripControl2");
}

wxObject* kwxFilmStripControl2XmlHandler::DoCreateResource()
{
    // Follows the same steps as the single-label handler: instance, style, window, common
    // parameters, texts, sizes, then the window attributes.
    XRC_MAKE_INSTANCE(strip, kwxFilmStripControl2)
    strip->SetBackgroundStyle(wxBG_STYLE_PAINT);
    strip->wxControl::Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0),
                             wxDefaultValidator, wxControlNameStr);
    auto has = [this](const char* n) { return HasParam(n); };
    auto text = [this](const char* n) { return GetText(n); };
    // Folder names are read raw: the text reader turns underscores into mnemonics.
    auto raw = [this](const char* n) { return GetParamValue(n).Strip(wxString::both); };
    applyCommon(strip, has, text, raw);
    if (HasParam("TopLabel"))
        strip->setTopLabelText(GetText("TopLabel"));
    if (HasParam("BottomLabel"))
        strip->setBottomLabelText(GetText("BottomLabel"));
    applySizes(strip, has, text);
    // The offsets are plain fields like the sizes and are read when the labels are rendered and
    // blended; without these parameters both stay 0.
    if (HasParam("toplabeloffsety"))
        strip->topLabelOffset = static_cast<int>(kwxSkinLong(GetText("toplabeloffsety")));
    if (HasParam("bottomlabeloffsety"))
        strip->bottomLabelOffset = static_cast<int>(kwxSkinLong(GetText("bottomlabeloffsety")));
    SetupWindow(strip);
    strip->solidifyBackgroundColor();
    return strip;
}
