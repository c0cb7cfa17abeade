#pragma once
// A font cache of one face: toolkit fonts by pixel size (1 to 128) and
// weight, made on first request and kept until the face changes or the cache
// goes. Used on the GUI thread only.
#include <wx/font.h>
#include <wx/string.h>

#include <memory>

class kwxFontBunch
{
public:
    static constexpr int kMaxSize = 128;

    // Starts empty, then setFaceName(faceName); an empty or unknown name takes
    // the system's default GUI font face.
    explicit kwxFontBunch(const wxString& faceName = wxString());
    virtual ~kwxFontBunch();

    kwxFontBunch(const kwxFontBunch&) = delete;
    kwxFontBunch& operator=(const kwxFontBunch&) = delete;

    // Changes the face: drops every cached font unless the name is the one in
    // use. A face the toolkit does not know is replaced by the GUI font's.
    void setFaceName(const wxString& faceName);
    // The font for a pixel size (limited to 1..128) and weight: pixel height
    // the size (the
    // toolkit's line height), antialiased, bold or normal.
    wxFont* getFont(int size, bool bold = false);

    const wxString& getFaceName() const { return faceName; }
    wxFontFamily getFamily() const { return family; }
    wxFontStyle getStyle() const { return style; }
    wxFontWeight getWeight() const { return weight; }

private:
    void clear();

    std::unique_ptr<wxFont> fonts[kMaxSize][2];
    wxFontFamily family = wxFONTFAMILY_DEFAULT;
    wxFontStyle style = wxFONTSTYLE_NORMAL;
    wxFontWeight weight = wxFONTWEIGHT_LIGHT;
    wxString faceName;
};
