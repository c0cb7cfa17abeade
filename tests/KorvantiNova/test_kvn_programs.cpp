// Programs from the chain header with the real mouse and keyboard. A program
// switch as the player makes it, with the real mouse on the chain
// header's program list, watched from another X connection every 10 ms: no
// picture of the rack between the click and the new program is empty or half
// built; each one shows the old program or the new one whole.
#include "kvnGuiTestEnvironment.h"
#include "kvnGuiRack.h"

#include "chainHeaderPanel.h"
#include "kwxDropDown.h"
#include "kwxGuiWait.h"
#include "kwxWindowGrab.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <gtk/gtk.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const auto* g_env = ::testing::AddGlobalTestEnvironment(new kvngui::GuiEnvironment("test_kvn_programs"));

using kvngui::Rack;
using kwxguitest::pump;

// Runs the event loop and the GUI thread's queue until done, up to the
// shared limit; the test fails when it never came.
bool waitFor(const std::function<bool()>& done, const char* what)
{
    if (kwxWaitFor(what, done, pump))
        return true;
    ADD_FAILURE() << "gave up waiting for " << what;
    return false;
}

// One picture of a rectangle of an X window, as 0x00RRGGBB.
struct Picture
{
    long ms = 0; // since the grabbing started
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

bool grabInto(Display* display, Window window, const wxRect& area, Picture& out)
{
    XImage* image = XGetImage(display, window, area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    const bool plain = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                       image->blue_mask == 0xFF;
    if (plain) {
        out.width = area.width;
        out.height = area.height;
        out.pixels.resize(static_cast<std::size_t>(area.width) * area.height);
        for (int y = 0; y < area.height; ++y)
            std::memcpy(&out.pixels[static_cast<std::size_t>(y) * area.width], image->data + y * image->bytes_per_line,
                        static_cast<std::size_t>(area.width) * 4);
        for (std::uint32_t& p : out.pixels)
            p &= 0xFFFFFF;
    }
    XDestroyImage(image);
    return plain;
}

// Grabs the area of the window every 10 ms on a connection of its own, so
// that it goes on while the GUI thread is busy with the switch.
class Watcher
{
public:
    Watcher(Window window, const wxRect& area) : m_window(window), m_area(area)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Watcher() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pictures.size();
    }
    std::vector<Picture> pictures()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pictures;
    }
    bool failed() const { return m_failed; }

private:
    void run()
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            m_failed = true;
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        auto next = start;
        while (!m_stop) {
            Picture picture;
            if (!grabInto(display, m_window, m_area, picture)) {
                m_failed = true;
                break;
            }
            picture.ms = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_pictures.push_back(std::move(picture));
            }
            next += std::chrono::milliseconds(10); // the sampling period
            std::this_thread::sleep_until(next);
        }
        XCloseDisplay(display);
    }

    Window m_window;
    wxRect m_area;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    std::mutex m_mutex;
    std::vector<Picture> m_pictures;
};

// The share of pixels (outside the masked rectangle) that differ clearly.
double differingShare(const Picture& a, const Picture& b, const wxRect& mask)
{
    if (a.width != b.width || a.height != b.height || a.pixels.empty())
        return 1.0;
    long differing = 0, compared = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (mask.Contains(x, y))
                continue;
            ++compared;
            const std::uint32_t p = a.pixels[static_cast<std::size_t>(y) * a.width + x];
            const std::uint32_t q = b.pixels[static_cast<std::size_t>(y) * a.width + x];
            for (int shift = 0; shift <= 16; shift += 8) {
                const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
                if (d > 24 || d < -24) {
                    ++differing;
                    break;
                }
            }
        }
    return compared > 0 ? static_cast<double>(differing) / static_cast<double>(compared) : 1.0;
}

bool writePicture(const Picture& p, const std::string& name)
{
    kwxWindowGrab shot;
    shot.width = p.width;
    shot.height = p.height;
    shot.pixels = p.pixels;
    return shot.writePng(kwxScreenshotPath(name));
}

} // namespace

// Every factory program in turn is picked from the list with the real mouse;
// every picture from the click until the new rack stands is one of the two
// racks (the list's own rectangle left out, as the list closes first).
TEST(KvnProgramSwitch, EveryPictureFromTheClickShowsTheOldRackOrTheNewWhole)
{
    KWX_NEED_GUI();
    Rack rack(8, 5);
    auto* header = dynamic_cast<chainHeaderPanel*>(rack.gui->getHeaderPanel());
    ASSERT_NE(header, nullptr);
    kwxDropDown* programs = header->programSelector();
    ASSERT_NE(programs, nullptr);
    rack.frame->Move(0, 0);
    rack.frame->Raise();
    ASSERT_TRUE(kwxSettleWindow(rack.frame));

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window top = kwxXWindowOf(rack.frame);
    ASSERT_NE(top, 0u);
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, top, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child);
    // The module panels and fillers below the header, as far as the screen shows them.
    const wxPoint rackAt = rack.gui->GetScreenPosition();
    const int headerHeight = header->GetSize().y;
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    const int bottom = std::min(rackAt.y + rack.gui->getVisibleHeight(), screenHeight);
    const wxRect area(rackAt.x - rootX, rackAt.y - rootY + headerHeight, kwxGenericGUI::kColumnWidth,
                      bottom - rackAt.y - headerHeight);
    ASSERT_GT(area.height, 200);
    const wxPoint areaOnScreen(rootX + area.x, rootY + area.y);

    wxUIActionSimulator sim;
    int from = 5;
    for (const int to : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE("program " + std::to_string(from) + " to " + std::to_string(to));
        Picture before;
        ASSERT_TRUE(grabInto(display, top, area, before));

        // The list opens on a real click on the program selector.
        sim.MouseMove(programs->ClientToScreen(wxPoint(programs->GetSize().x - 20, programs->GetSize().y / 2)));
        ASSERT_TRUE(waitFor([&] { return programs->GetScreenRect().Contains(wxGetMousePosition()); }, "the pointer"));
        sim.MouseClick();
        ASSERT_TRUE(waitFor([&] { return programs->getExpanded() != nullptr && programs->getExpanded()->IsShown(); },
                            "the program list"));
        kwxDropDownExpanded2* list = programs->getExpanded();
        ASSERT_TRUE(kwxSettleWindow(list));
        const dd_content_expanded* row = nullptr;
        for (const dd_content_expanded& r : list->rows())
            if (r.iExtra == to && r.rRow.width > 0)
                row = &r;
        ASSERT_NE(row, nullptr) << "no visible row for the program";
        const wxPoint rowAt = list->ClientToScreen(wxPoint(row->rRow.x + 60, row->rRow.y + row->rRow.height / 2));
        sim.MouseMove(rowAt);
        ASSERT_TRUE(waitFor([&] { return list->getHoverRow() >= 0 && list->rows()[list->getHoverRow()].iExtra == to; },
                            "the pointer on the program's row"));
        wxRect listRect = list->GetScreenRect();
        listRect.Offset(-areaOnScreen.x, -areaOnScreen.y);
        listRect.Inflate(4);

        Watcher watcher(top, area);
        sim.MouseClick();
        // Off the rack, so that no hover frame or tip lies over what is compared.
        sim.MouseMove(wxPoint(rootX + 1100, rootY + 10));
        ASSERT_TRUE(waitFor([&] { return rack.engine->getCurrentlySelectedPreset() == to; }, "the new program"));
        ASSERT_TRUE(waitFor([&] { return !rack.gui->isFrozen(); }, "the rebuilt rack"));
        ASSERT_TRUE(kwxSettleWindow(rack.frame));
        Picture after;
        ASSERT_TRUE(grabInto(display, top, area, after));
        // The watcher has seen the new rack standing.
        const std::size_t seen = watcher.count();
        ASSERT_TRUE(waitFor([&] { return watcher.count() > seen + 2; }, "pictures after the switch"));
        watcher.stop();
        ASSERT_FALSE(watcher.failed()) << "grabbing failed";
        const std::vector<Picture> pictures = watcher.pictures();
        const wxRect none(-10, -10, 1, 1);
        EXPECT_GT(differingShare(before, after, none), 0.05) << "the two programs look alike: the test shows nothing";
        int strays = 0;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const Picture& p = pictures[i];
            const double old = differingShare(p, before, listRect);
            const double now = differingShare(p, after, none);
            if (old > 0.01 && now > 0.01) {
                if (strays++ == 0) {
                    const std::string name = "program-switch-" + std::to_string(from) + "-" + std::to_string(to);
                    writePicture(p, name + "-stray");
                    writePicture(before, name + "-before");
                    writePicture(after, name + "-after");
                }
                ADD_FAILURE() << "the picture at " << p.ms << " ms shows neither rack (" << old * 100
                              << " % off the old, " << now * 100 << " % off the new)";
            }
        }
        EXPECT_EQ(strays, 0) << "of " << pictures.size() << " pictures";
        from = to;
    }
    XCloseDisplay(display);
}

namespace {

// Lets message boxes show for real and notes them; any other dialog (the file
// selector) is noted with its title and answered Cancel unseen.
class DialogNotes : public wxModalDialogHook
{
public:
    DialogNotes() { Register(); }
    std::vector<std::string> boxes, others;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            boxes.push_back(box->GetMessage().utf8_string());
            return wxID_NONE;
        }
        others.push_back(dialog->GetTitle().utf8_string());
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// The toolkit's message window that is on the screen and has the keyboard.
GtkWindow* activeMessageWindow()
{
    GtkWindow* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* item = all; item != nullptr; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        if (GTK_IS_MESSAGE_DIALOG(window) && gtk_widget_get_mapped(GTK_WIDGET(window)) && gtk_window_is_active(window))
            found = window;
    }
    g_list_free(all);
    return found;
}

} // namespace

// Import program asks whether to replace the current program: Escape from the
// real keyboard cancels the whole import, as a closed question does; no file
// selector follows and the bank stays as it was.
TEST(KvnProgramImport, EscapeOnTheReplaceQuestionCancelsTheImport)
{
    KWX_NEED_GUI();
    Rack rack(8, 2);
    const int bank = rack.engine->newBank();
    ASSERT_GE(bank, 1);
    const int program = rack.engine->savePresetToBank("", bank, "Mine", -1);
    ASSERT_GE(program, 0);
    ASSERT_TRUE(rack.engine->loadProgram(program));
    ASSERT_EQ(rack.engine->getCurrentlySelectedPreset(), program);
    const int programsBefore = rack.engine->getProgramsInBank();
    auto* header = dynamic_cast<chainHeaderPanel*>(rack.gui->getHeaderPanel());
    ASSERT_NE(header, nullptr);
    wxWindow* import = header->FindWindow(XRCID("IDS_IMPORT_PROGRAM"));
    ASSERT_NE(import, nullptr);
    rack.frame->Raise();
    ASSERT_TRUE(kwxSettleWindow(rack.frame));

    DialogNotes notes;
    wxUIActionSimulator sim;
    // Escape goes to the question once it is up and has the keyboard; a
    // question that never takes it is answered No after the shared limit, so
    // that the test fails instead of hanging.
    bool escaped = false;
    wxStopWatch clock;
    wxTimer keys;
    keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GtkWindow* question = activeMessageWindow();
        if (question != nullptr && !escaped) {
            escaped = true;
            sim.Char(WXK_ESCAPE);
        } else if (question == nullptr && clock.Time() > kwxWaitLimitMs()) {
            GList* all = gtk_window_list_toplevels();
            for (GList* item = all; item != nullptr; item = item->next)
                if (GTK_IS_MESSAGE_DIALOG(item->data))
                    gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_NO);
            g_list_free(all);
        }
    });
    keys.Start(20);
    const wxRect r = import->GetScreenRect();
    sim.MouseMove(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
    ASSERT_TRUE(waitFor([&] { return r.Contains(wxGetMousePosition()); }, "the pointer on Import program"));
    sim.MouseClick();
    ASSERT_TRUE(waitFor([&] { return !notes.boxes.empty(); }, "the replace question"));
    ASSERT_TRUE(waitFor([&] { return escaped && activeMessageWindow() == nullptr; }, "the question answered"));
    keys.Stop();
    pump();
    EXPECT_NE(notes.boxes.front().find("Replace current preset?"), std::string::npos) << notes.boxes.front();
    EXPECT_TRUE(notes.others.empty()) << "a dialog followed Escape: " << notes.others.front();
    EXPECT_EQ(notes.boxes.size(), 1u) << "a box followed Escape: " << notes.boxes.back();
    EXPECT_EQ(rack.engine->getProgramsInBank(), programsBefore);
    EXPECT_EQ(rack.engine->getCurrentlySelectedPreset(), program);
    EXPECT_STREQ(rack.engine->getProgramNameIndexed(program), "Mine");
}
