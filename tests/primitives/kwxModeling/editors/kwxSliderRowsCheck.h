#pragma once
// A check for the editor tests: every skinned slider row of a dialog shows
// its whole handle. Inline, for the test binaries that open editors.
#include "kwxSlider.h"

#include <gtest/gtest.h>
#include <wx/statbox.h>
#include <wx/window.h>

#include <string>
#include <vector>

namespace kwxeditortest {

// The shown windows of a dialog, all levels down.
inline void shownWindows(wxWindow* w, std::vector<wxWindow*>& out)
{
    for (wxWindow* c : w->GetChildren())
        if (c->IsShown() && !c->IsTopLevel()) {
            out.push_back(c);
            shownWindows(c, out);
        }
}

// Each skinned slider row of an editor holds its label line, its whole
// handle picture and its track, inside its parent and clear of every other
// control (a static box surrounds its rows and does not count).
inline void expectWholeSliderRows(wxWindow* dialog, const std::string& name)
{
    dialog->Layout();
    std::vector<wxWindow*> windows;
    shownWindows(dialog, windows);
    int count = 0;
    for (wxWindow* w : windows) {
        auto* s = dynamic_cast<kwxSlider*>(w);
        if (s == nullptr)
            continue;
        ++count;
        const std::string row = name + " / " + s->getLabel().utf8_string();
        ASSERT_TRUE(s->composeNow()) << row;
        const kwxBitmap* handle = s->getHandleTop();
        ASSERT_TRUE(handle != nullptr && handle->GetHeight() > 0) << row;
        const int height = s->GetClientSize().y;
        EXPECT_EQ(s->getCanvas()->GetHeight(), height) << row;
        EXPECT_GE(s->getTrack().height, handle->GetHeight()) << row;
        EXPECT_LE(s->getTrack().y + handle->GetHeight(), height) << row;
        EXPECT_LE(s->getTrack().GetBottom(), height - 1) << row;
        const wxRect r = s->GetRect();
        EXPECT_TRUE(wxRect(s->GetParent()->GetClientSize()).Contains(r)) << row;
        for (wxWindow* o : s->GetParent()->GetChildren())
            if (o != s && o->IsShown() && !o->IsTopLevel() && dynamic_cast<wxStaticBox*>(o) == nullptr) {
                EXPECT_FALSE(r.Intersects(o->GetRect()))
                    << row << " meets " << o->GetClassInfo()->GetClassName() << " " << o->GetLabel();
            }
    }
    EXPECT_GT(count, 0) << name;
}

} // namespace kwxeditortest
