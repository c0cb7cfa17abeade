#include "kwxFontBunch.h"

#include <wx/fontenum.h>
#include <wx/settings.h>

#include <algorithm>

kwxFontBunch::kwxFontBunch(const wxString& name)
{
    setFaceName(name);
}

kwxFontBunch::~kwxFontBunch() = default;

void kwxFontBunch::clear()
{
    for (auto& sizes : fonts)
        for (auto& f : sizes)
            f.reset();
}

void kwxFontBunch::setFaceName(const wxString& name)
{
    if (!faceName.empty() && faceName == name)
        return;
    clear();
    family = wxFONTFAMILY_DEFAULT;
    style = wxFONTSTYLE_NORMAL;
    weight = wxFONTWEIGHT_LIGHT;
    faceName = name;
    // The toolkit answers any name it is given as the font's face, so whether
    // the face exists is asked of the font list. Every control makes a cache
    // for the empty name: that one goes to the GUI font without a probe.
    auto exists = [this] {
        const wxFont probe(12, family, style, weight, false, faceName, wxFONTENCODING_DEFAULT);
        return probe.IsOk() && probe.GetFaceName().IsSameAs(faceName, false) &&
               wxFontEnumerator::IsValidFacename(faceName);
    };
    if (faceName.empty() || !exists()) {
        const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        faceName = gui.GetFaceName();
        family = gui.GetFamily();
        style = gui.GetStyle();
        weight = gui.GetWeight();
    }
}

wxFont* kwxFontBunch::getFont(int size, bool bold)
{
    size = std::clamp(size, 1, kMaxSize);
    std::unique_ptr<wxFont>& slot = fonts[size - 1][bold ? 1 : 0];
    if (!slot) {
        // This toolkit takes a pixel height as the height of the whole line
        // (ascent and descent), not of the em square: asking for the size
        // itself makes a line fill the size's rows exactly, as the strips
        // draw it; one less would make sizes 11 and 12 the same font.
        // Normal, not light: where the face has a light cut (DejaVu has an
        // extra-light one) small text would come out thin and grey.
        const int height = size;
        slot = std::make_unique<wxFont>(wxFontInfo(wxSize(0, height))
                                            .Family(wxFONTFAMILY_DEFAULT)
                                            .AntiAliased(true)
                                            .Weight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL)
                                            .FaceName(faceName)
                                            .Encoding(wxFONTENCODING_DEFAULT));
    }
    return slot.get();
}
