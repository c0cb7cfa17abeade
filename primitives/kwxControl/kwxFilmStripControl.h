#pragma once
// Film-strip knobs: the knob's value, mouse and events, drawn from a strip of
// pre-rendered frames (cross-fading the two nearest), with a label rendered
// into the face and a per-type or decade background that darkens towards
// the panel's edges. kwxFilmStripControl has one label (bottom or top) and a
// face one strip-width square; kwxFilmStripControl2 has a top and a bottom
// label and takes its face size from the background picture.
#include "kwxControlGeometry.h"
#include "kwxKnob.h"

#include <wx/xrc/xmlres.h>

#include <memory>

// What both strips share: the images, their loading and shading, the label
// rendering and the frame blend.
class kwxFilmStripImages
{
public:
    ~kwxFilmStripImages();
    // Loads once; faceSizeFromBackground picks the second control's face rule.
    // Answers whether a strip with at least one whole frame is held.
    bool load(const wxString& folder, int type, int alternativeType, float colorDepth, float placement,
              bool faceSizeFromBackground);
    // load, then the face size the knob takes from the frames.
    bool loadFace(const wxString& folder, int type, int alternativeType, float colorDepth, float placement,
                  bool faceSizeFromBackground, int& width, int& height);
    void shade(float colorDepth, float placement);
    // Takes the placement from where the window stands (marking a move) and
    // reshades the background after a move.
    void follow(const wxWindow* w, float& placement, bool& moved, float colorDepth);
    // Label of faceWidth x labelSize from the face rows at y, text centred,
    // in a font of the control's own bunch.
    static std::shared_ptr<kwxBitmap> renderLabel(kwxFontBunch& fonts, const kwxBitmap* face, int y, int labelSize,
                                                  const wxString& text, const wxColour& colour, float shadeFactor);
    void drawFrames(kwxBitmap* face, const kwxFrameMix& mix, int yOffset, float opacity) const;
    // Background, then the two frames nearest position.
    void drawFace(kwxBitmap* face, float position, int yOffset, float opacity) const;

    kwxBitmap* strip = nullptr;  // shared cache reference
    std::shared_ptr<kwxBitmap> background;
    std::shared_ptr<kwxBitmap> backgroundAsLoaded;
    int frameCount = 0;
    wxSize frame;
};

class kwxFilmStripControl : public kwxKnob
{
public:
    kwxFilmStripControl();
    kwxFilmStripControl(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = 0,
                        const wxValidator& validator = wxDefaultValidator, const wxString& name = wxControlNameStr);
    ~kwxFilmStripControl() override;

    void setLabelText(const wxString& text);
    void setColorDepthEffect(float v) { ColorDepthEffect = std::clamp(v, 0.0f, 1.0f); }
    void reset();
    // Position in [0, 1] of the current value (integer lock, taper).
    float stripPosition() const;
    const kwxFilmStripImages& images() const { return m_images; }
    const std::shared_ptr<kwxBitmap>& labelBitmap() const { return m_label; }
    const wxString& getLabelText() const { return m_labelText; }

    void OnSetParentWindowBitmap() override { bLabelDirty = true; }
    bool OnLoadBitmaps() override;
    bool OnDoComposeBitmap() override;

    int LabelSize = 10;
    bool bLabelAtBottom = true;
    int AlternativeDecorationType = -1;
    float ColorDepthEffect = 0.0f;
    int INTERNAL_Y_OFFSET = 0;

private:
    kwxFilmStripImages m_images;
    std::shared_ptr<kwxBitmap> m_label;
    wxString m_labelText;
    bool bLabelDirty = true;

    wxDECLARE_DYNAMIC_CLASS(kwxFilmStripControl);
};

class kwxFilmStripControl2 : public kwxKnob
{
public:
    kwxFilmStripControl2();
    kwxFilmStripControl2(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize, long style = 0,
                         const wxValidator& validator = wxDefaultValidator, const wxString& name = wxControlNameStr);
    ~kwxFilmStripControl2() override;

    void setTopLabelText(const wxString& text);
    void setBottomLabelText(const wxString& text);
    void setColorDepthEffect(float v) { ColorDepthEffect = std::clamp(v, 0.0f, 1.0f); }
    void reset();
    float stripPosition() const;
    const kwxFilmStripImages& images() const { return m_images; }
    const std::shared_ptr<kwxBitmap>& topLabelBitmap() const { return m_top; }
    const std::shared_ptr<kwxBitmap>& bottomLabelBitmap() const { return m_bottom; }

    void OnSetParentWindowBitmap() override { bLabelsDirty = true; }
    bool OnLoadBitmaps() override;
    bool OnDoComposeBitmap() override;

    int LabelSize = 10;
    int AlternativeDecorationType = -1;
    float ColorDepthEffect = 0.0f;
    int INTERNAL_Y_OFFSET = 0;
    int topLabelOffset = 0;
    int bottomLabelOffset = 0;

private:
    kwxFilmStripImages m_images;
    std::shared_ptr<kwxBitmap> m_top;
    std::shared_ptr<kwxBitmap> m_bottom;
    wxString m_topText;
    wxString m_bottomText;
    bool bLabelsDirty = true;

    wxDECLARE_DYNAMIC_CLASS(kwxFilmStripControl2);
};

class kwxFilmStripControlXmlHandler : public wxXmlResourceHandler
{
public:
    kwxFilmStripControlXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(kwxFilmStripControlXmlHandler);
};

class kwxFilmStripControl2XmlHandler : public wxXmlResourceHandler
{
public:
    kwxFilmStripControl2XmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(kwxFilmStripControl2XmlHandler);
};
