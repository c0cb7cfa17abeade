#pragma once
// One category of the module chooser: its number, the label under its button
// and the skin image number of the button.
#include <cstdint>
#include <wx/string.h>

struct MODULE_CORE_CATEGORIES
{
    MODULE_CORE_CATEGORIES(std::int32_t number, const wxString& label, std::int32_t buttonImage)
        : iNumber(number), strLabel(label), iButtonType(buttonImage)
    {
    }

    std::int32_t iNumber;     // the number MODULE_CORE_INFO entries carry
    wxString strLabel;        // text under the button
    std::int32_t iButtonType; // skin image of the chooser's push button
};
