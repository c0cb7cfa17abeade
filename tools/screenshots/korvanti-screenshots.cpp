// korvanti-screenshots: opens skin panels in real windows and writes what they
// show as PNG files, composed from the panel's background bitmap, each
// control's own composed face, the labels drawn with their own font and the
// value tip's picture (never read back from the screen), together with the
// rectangles of controls and labels. Then checks what a person would see at
// once: the picture is not blank, every control lies inside its panel, no two
// controls overlap, no label overlaps a control, every label lies inside the
// window, and the tip sits 25 pixels right of the pointer. A second picture
// shows a popup menu open over the gallery with its submenu.
//
//     korvanti-screenshots <data folder> <output folder>
//
// The data folder holds skins/ (the build's data tree). For each picture
// NAME.png it writes NAME.txt: "window W H", then one line per control,
// label and tip: kind, name, x, y, width, height (and a label's text). Exit
// status 0 when every check holds, 1 when one fails, 77 without a display.
#include "kwxAtomicWrite.h"
#include "kwxBitmap.h"
#include "kwxControl.h"
#include "kwxControlPanel.h"
#include "kwxDirectories.h"
#include "kwxDropDown.h"
#include "kwxFilmStripControl.h"
#include "kwxGuiWait.h"
#include "kwxKnob.h"
#include "kwxMemoryDC.h"
#include "kwxPanelXmlHandler2.h"
#include "kwxPerspectiveButton.h"
#include "kwxPopupMenu.h"
#include "kwxPushButton.h"
#include "kwxSimpleProgress.h"
#include "kwxSlider.h"
#include "kwxStaticBitmap.h"
#include "kwxStaticText.h"
#include "kwxTextDisplay.h"
#include "kwxTipWindow.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/xrc/xh_sttxt.h>
#include <wx/xrc/xmlres.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

class ShotApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        return true;
    }
};

struct Item
{
    std::string kind; // "control", "label", "tip"
    std::string name;
    wxRect rect;
    std::string text;
};

struct Shot
{
    std::string name;
    kwxBitmap picture;
    std::vector<Item> items;
    wxSize window;
    wxPoint pointer{-1, -1}; // where the pointer stood for the tip
};

// The panel as the user sees it, from its own bitmaps.
void compose(kwxControlPanel* panel, Shot& shot)
{
    const wxSize size = panel->GetClientSize();
    shot.window = size;
    shot.picture.create(size.x, size.y);
    if (panel->getBackground() != nullptr)
        shot.picture.fastBlit2(panel->getBackground(), 0, 0, size.x, size.y);
    else
        shot.picture.set(panel->GetBackgroundColour(), true);
    for (wxWindow* child : panel->GetChildren()) {
        const wxRect r = child->GetRect();
        if (auto* c = dynamic_cast<kwxControl*>(child)) {
            if (c->composeNow())
                shot.picture.normal(c->getCanvas(), r.x, r.y, 1.0f);
            shot.items.push_back({"control", child->GetName().utf8_string(), r, ""});
        } else if (auto* display = dynamic_cast<kwxTextDisplay*>(child)) {
            if (display->getComposed() == nullptr)
                display->doComposeBitmap();
            shot.picture.normal(display->getComposed(), r.x, r.y, 1.0f);
            shot.items.push_back({"control", child->GetName().utf8_string(), r, ""});
        } else if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            kwxMemoryDC dc(&shot.picture);
            dc.SetFont(label->GetFont());
            dc.SetTextForeground(label->GetForegroundColour());
            dc.SetBackgroundMode(wxTRANSPARENT);
            wxCoord tw = 0, th = 0;
            dc.GetTextExtent(label->GetLabel(), &tw, &th);
            int x = r.x;
            if (label->HasFlag(wxALIGN_CENTRE_HORIZONTAL))
                x = r.x + (r.width - tw) / 2;
            else if (label->HasFlag(wxALIGN_RIGHT))
                x = r.x + r.width - tw;
            dc.DrawText(label->GetLabel(), x, r.y);
            // The label's ink, not its box, is what must stay clear of controls.
            shot.items.push_back({"label", child->GetName().utf8_string(), wxRect(x, r.y, tw, th),
                                  label->GetLabel().utf8_string()});
        }
    }
    if (g_kwxTipWindow != nullptr && g_kwxTipWindow->getPicture() != nullptr) {
        const kwxBitmap* tip = g_kwxTipWindow->getPicture();
        const wxPoint at = g_kwxTipWindow->getScreenPosition() - panel->ClientToScreen(wxPoint(0, 0));
        shot.picture.normal(tip, at.x, at.y, 1.0f);
        shot.items.push_back({"tip", "value tip", wxRect(at, tip->GetSize()), ""});
    }
}

bool writePng(kwxBitmap& picture, const wxString& path)
{
    const wxImage image = picture.cloneToImage();
    wxMemoryOutputStream out;
    if (!image.IsOk() || !image.SaveFile(out, wxBITMAP_TYPE_PNG))
        return false;
    std::vector<unsigned char> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return kwxAtomicWrite(path, bytes.data(), bytes.size());
}

bool writeRects(const Shot& shot, const wxString& path)
{
    std::string text = "window " + std::to_string(shot.window.x) + " " + std::to_string(shot.window.y) + "\n";
    for (const Item& i : shot.items)
        text += i.kind + " " + i.name + " " + std::to_string(i.rect.x) + " " + std::to_string(i.rect.y) + " " +
                std::to_string(i.rect.width) + " " + std::to_string(i.rect.height) +
                (i.text.empty() ? "" : " " + i.text) + "\n";
    return kwxAtomicWrite(path, text.data(), text.size());
}

// What a person sees at once. Answers the failures, one line each.
std::vector<std::string> check(const Shot& shot)
{
    std::vector<std::string> failures;
    const wxRect window(wxPoint(0, 0), shot.window);
    // Not blank: many colours and real contrast.
    std::set<unsigned> colours;
    double sum = 0, sum2 = 0;
    const int w = shot.picture.GetWidth(), h = shot.picture.GetHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = shot.picture.at(x, y);
            colours.insert((p[1] << 16) | (p[2] << 8) | p[3]);
            const double l = 0.3 * p[1] + 0.59 * p[2] + 0.11 * p[3];
            sum += l;
            sum2 += l * l;
        }
    const double n = static_cast<double>(w) * h;
    const double deviation = n > 0 ? std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n))) : 0.0;
    if (colours.size() < 200 || deviation < 8.0)
        failures.push_back(shot.name + ": looks blank (" + std::to_string(colours.size()) + " colours, deviation " +
                           std::to_string(deviation) + ")");
    std::vector<const Item*> controls, labels;
    for (const Item& i : shot.items) {
        if (i.kind == "control")
            controls.push_back(&i);
        else if (i.kind == "label")
            labels.push_back(&i);
    }
    if (controls.empty())
        failures.push_back(shot.name + ": no controls");
    for (const Item* c : controls)
        if (!window.Contains(c->rect))
            failures.push_back(shot.name + ": " + c->name + " lies outside the panel");
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            if (controls[i]->rect.Intersects(controls[j]->rect))
                failures.push_back(shot.name + ": " + controls[i]->name + " overlaps " + controls[j]->name);
    for (const Item* l : labels) {
        if (!window.Contains(l->rect))
            failures.push_back(shot.name + ": label " + l->name + " lies outside the window");
        for (const Item* c : controls)
            if (l->rect.Intersects(c->rect))
                failures.push_back(shot.name + ": label " + l->name + " overlaps " + c->name);
    }
    for (const Item& i : shot.items)
        if (i.kind == "tip" && shot.pointer.x >= 0 &&
            (i.rect.x != shot.pointer.x + 25 || i.rect.y != shot.pointer.y))
            failures.push_back(shot.name + ": the tip is not 25 pixels right of the pointer");
    return failures;
}

// A menu with a submenu, a separator, a check item and a grey item, opened
// over the gallery with the real pointer, its submenu open.
int menuShot(wxFrame* frame, kwxControlPanel* panel, const wxString& out)
{
    frame->Raise();
    kwxWaitPainted(frame);
    auto* menu = new wxMenu;
    menu->Append(9201, "Midi learn...");
    menu->Append(9202, "Midi clear");
    menu->Enable(9202, false);
    menu->AppendSeparator();
    menu->AppendCheckItem(9203, "Bypass");
    menu->Check(9203, true);
    auto* sub = new wxMenu;
    sub->Append(9301, "Chorus");
    sub->Append(9302, "Delay");
    sub->Append(9303, "Spring reverb");
    menu->AppendSubMenu(sub, "Insert after");
    wxUIActionSimulator sim;
    const wxPoint at = panel->ClientToScreen(wxPoint(420, 200));
    kwxMovePointer(sim, at);
    PopupMenuWrapper(panel, menu);
    kwxPopupMenu* root = kwxPopupMenu::current();
    if (root == nullptr) {
        std::fprintf(stderr, "FAIL popup-menu: the menu did not open\n");
        return 1;
    }
    // Each level on the screen before the pointer goes over it; a level
    // opens its submenu when the motion over the row has reached it.
    kwxWaitPainted(root);
    const wxRect submenuRow = root->itemRects().back();
    kwxMovePointer(sim, root->ClientToScreen(wxPoint(30, submenuRow.y + 13)));
    kwxWaitFor("the submenu", [&] { return root->openChild() != nullptr; });
    kwxPopupMenu* child = root->openChild();
    if (child != nullptr) {
        kwxWaitPainted(child);
        const wxPoint row(30, 26 + 13);
        kwxMovePointer(sim, child->ClientToScreen(row));
        kwxWaitFor("the pointer on the submenu's row", [&] { return child->mousePosition() == row; });
    }
    Shot shot;
    shot.name = "popup-menu";
    compose(panel, shot);
    int failed = 0;
    for (kwxPopupMenu* level = root; level != nullptr; level = level->openChild()) {
        const std::unique_ptr<kwxBitmap> view = level->composeView();
        const wxPoint p = level->GetScreenPosition() - panel->ClientToScreen(wxPoint(0, 0));
        if (view)
            shot.picture.normal(view.get(), p.x, p.y, 1.0f);
        shot.items.push_back({"menu", level == root ? "menu" : "submenu", wxRect(p, level->GetSize()), ""});
    }
    if (child == nullptr) {
        std::fprintf(stderr, "FAIL popup-menu: the submenu did not open\n");
        ++failed;
    }
    if (!writePng(shot.picture, out + "/" + shot.name + ".png") || !writeRects(shot, out + "/" + shot.name + ".txt")) {
        std::fprintf(stderr, "korvanti-screenshots: cannot write %s\n", shot.name.c_str());
        ++failed;
    }
    for (const std::string& f : check(shot)) {
        std::fprintf(stderr, "FAIL %s\n", f.c_str());
        ++failed;
    }
    std::printf("%s.png: %d x %d, %zu rectangles\n", shot.name.c_str(), shot.window.x, shot.window.y, shot.items.size());
    if (kwxPopupMenu::current() != nullptr)
        kwxPopupMenu::current()->closeParentMenu();
    kwxSettle();
    return failed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvanti-screenshots <data folder> <output folder>\n");
        return 2;
    }
    if (std::getenv("DISPLAY") == nullptr) {
        std::printf("korvanti-screenshots: no display, nothing to show (run under xvfb-run)\n");
        return 77;
    }
    wxApp::SetInstance(new ShotApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit()) {
        std::printf("korvanti-screenshots: the display cannot be opened\n");
        return 77;
    }
    const wxString data = wxString::FromUTF8(argv[1]);
    const wxString out = wxString::FromUTF8(argv[2]);
    g_resourceDirectory = data;
    wxFileName::Mkdir(out, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // Only the handlers the skin needs; the panel handler before all others.
    wxXmlResource* resource = wxXmlResource::Get();
    resource->AddHandler(new wxStaticTextXmlHandler);
    resource->AddHandler(new kwxKnobXmlHandler);
    resource->AddHandler(new kwxStaticBitmapXmlHandler);
    resource->AddHandler(new kwxStaticTextXmlHandler);
    resource->AddHandler(new kwxTextDisplayXmlHandler);
    resource->AddHandler(new kwxFilmStripControlXmlHandler);
    resource->AddHandler(new kwxFilmStripControl2XmlHandler);
    resource->AddHandler(new kwxPerspectiveButtonXmlHandler);
    resource->AddHandler(new kwxSliderXmlHandler);
    resource->AddHandler(new kwxSimpleProgressXmlHandler);
    resource->AddHandler(new kwxPushButtonXmlHandler);
    resource->AddHandler(new kwxDropDownXmlHandler);
    resource->InsertHandler(new wxPanelXmlHandler2);
    if (!wxXmlResource::Get()->Load(data + "/skins/KorvantiNova.xrc")) {
        std::fprintf(stderr, "korvanti-screenshots: cannot read the skin in %s/skins\n", argv[1]);
        wxEntryCleanup();
        return 1;
    }

    int failed = 0;
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Korvanti gallery", wxPoint(20, 20));
        auto* panel = new kwxControlPanel;
        if (!panel->load(frame, "IDS_SKIN_GALLERY", "skins/gallery_background.jpg")) {
            std::fprintf(stderr, "korvanti-screenshots: no gallery panel in the skin\n");
            ++failed;
        } else {
            frame->SetClientSize(panel->GetSize());
            panel->setUpPanel(nullptr, true);
            frame->Show();
            // The pressed buttons, and rows for the text display.
            for (const char* name : {"IDS_GALLERY_PERSPECTIVE_LEFT_ON", "IDS_GALLERY_PERSPECTIVE_MIDDLE_ON",
                                     "IDS_GALLERY_PERSPECTIVE_RIGHT_ON"})
                if (auto* b = dynamic_cast<kwxPerspectiveButton*>(panel->FindWindow(XRCID(name))))
                    b->press(true, false);
            if (auto* d = dynamic_cast<kwxTextDisplay*>(panel->FindWindow(XRCID("IDS_GALLERY_TEXT_DISPLAY")))) {
                d->setText("Program 3: Lead", 1);
                d->setText("Bank: Factory", 2);
            }
            // The drop-downs show program names, as in the chain header.
            const char* programs[] = {"Clean Studio", "Crunch", "Lead Stack", "High Gain"};
            for (const char* name :
                 {"IDS_GALLERY_DROPDOWN_PLAIN", "IDS_GALLERY_DROPDOWN_EDITABLE", "IDS_GALLERY_DROPDOWN_DISABLED"})
                if (auto* d = dynamic_cast<kwxDropDown*>(panel->FindWindow(XRCID(name)))) {
                    for (int i = 0; i < 4; ++i)
                        d->AppendRegular(programs[i], i + 1, i == 2);
                }
            // On the screen where the window manager put it: the tip is placed
            // from the knob's place there.
            kwxWaitPainted(frame);
            Shot shot;
            shot.name = "gallery-knobs";
            // The tip of one knob, with the pointer at its centre.
            if (auto* tipKnob = dynamic_cast<kwxControl*>(panel->FindWindow(XRCID("IDS_GALLERY_KNOB_TIP")))) {
                const wxPoint centre(tipKnob->GetSize().x / 2, tipKnob->GetSize().y / 2);
                tipKnob->setMousePosition(centre);
                tipKnob->splashTip();
                shot.pointer = tipKnob->GetPosition() + centre;
                kwxWaitFor("the value tip",
                           [] { return g_kwxTipWindow != nullptr && g_kwxTipWindow->getPicture() != nullptr; });
            }
            compose(panel, shot);
            if (!writePng(shot.picture, out + "/" + shot.name + ".png") ||
                !writeRects(shot, out + "/" + shot.name + ".txt")) {
                std::fprintf(stderr, "korvanti-screenshots: cannot write %s\n", shot.name.c_str());
                ++failed;
            }
            for (const std::string& f : check(shot)) {
                std::fprintf(stderr, "FAIL %s\n", f.c_str());
                ++failed;
            }
            std::printf("%s.png: %d x %d, %zu rectangles\n", shot.name.c_str(), shot.window.x, shot.window.y,
                        shot.items.size());
            if (auto* tipKnob = dynamic_cast<kwxControl*>(panel->FindWindow(XRCID("IDS_GALLERY_KNOB_TIP"))))
                tipKnob->removeTip(false);
            failed += menuShot(frame, panel, out);
        }
        frame->Destroy();
        kwxSettle();
    }
    wxEntryCleanup();
    return failed == 0 ? 0 : 1;
}
