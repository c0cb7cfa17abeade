/*
 * Shows the tweak overview as a modal dialog and runs the editors clicked in it. Create takes the
 * module from the parent panel, fills the entry list and loads its pictures; the first paint then
 * composes the board, which also gives the entries their positions. Mouse events set the hover
 * index, which paint and a click both read. The module can be removed while an editor is open:
 * each overview is first detached, dropping its pointers, and then the open modal windows are left
 * from the innermost outwards, each once the loop before it has returned.
 */
#include "tweakModuleDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include <algorithm>
#include <vector>

#include "II_miscCoreAccess.h"
#include "kwxDirectories.h"
#include "kwxModulePanel.h"
#include "kwxModulePanelBridge.h"
#include "kwxTweakEditorTable.h"
#include "ulxLog.h"

wxIMPLEMENT_DYNAMIC_CLASS(tweakModuleDialog, wxDialog);

namespace {
const wxColour kOutline(127, 100, 90);
const wxColour kPlainBoard(22, 74, 46);

// Holds the created overviews, oldest first; Create adds one and the destructor takes it out, so
// no pointer here outlives its dialog.
std::vector<tweakModuleDialog*>& openOverviews()
{
    static std::vector<tweakModuleDialog*> open;
    return open;
}
// Goes up once per call that detached at least one overview, so two differing readings mean a
// module change in between.
int g_moduleChanges = 0;

bool descendsFrom(wxWindow* w, wxWindow* ancestor)
{
    for (; w != nullptr; w = w->GetParent())
        if (w == ancestor)
            return true;
    return false;
}

// Ends the innermost modal window over a detached overview (or the overview
// itself) and comes back once that window's loop has unwound, until all are
// closed: a loop can only be left from inside, innermost first.
void endInnermost(wxEventLoopBase* waitingFor)
{
    // The ended loop is still running, so the check is queued again. The pointer is merely
    // compared, not followed, because the loop may be gone by then.
    if (waitingFor != nullptr && wxEventLoopBase::GetActive() == waitingFor) {
        wxTheApp->CallAfter([waitingFor] { endInnermost(waitingFor); });
        return;
    }
    for (auto it = openOverviews().rbegin(); it != openOverviews().rend(); ++it) {
        tweakModuleDialog* overview = *it;
        if (!overview->endedForModuleChange())
            continue;
        wxDialog* innermost = nullptr;
        // Keeps the deepest modal dialog: with overview A, its editor B and a message dialog C
        // over B, all three descend from A, and C is kept because it also descends from B.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d != nullptr && d->IsModal() && descendsFrom(d, overview))
                if (innermost == nullptr || descendsFrom(d, innermost))
                    innermost = d;
        if (innermost == nullptr)
            continue;
        if (innermost == overview) {
            overview->endOnce();
            return;
        }
        // Taken before EndModal, which merely asks the loop to stop; the queued call uses it to
        // wait until that loop is left.
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        innermost->EndModal(wxID_CANCEL);
        wxTheApp->CallAfter([loop] { endInnermost(loop); });
        return;
    }
}
} // namespace

int kwxTweakModuleChanges()
{
    return g_moduleChanges;
}

void kwxEndTweakOverviews()
{
    // Each overview is ended once: a program load removes every module in turn.
    bool fresh = false;
    for (tweakModuleDialog* overview : openOverviews())
        if (!overview->endedForModuleChange()) {
            overview->endForModuleChange();
            fresh = true;
        }
    if (!fresh)
        return;
    ++g_moduleChanges;
    // Runs after the overviews are detached, since it passes over those without the mark; null
    // means there is no loop to wait for.
    endInnermost(nullptr);
}

void tweakModuleDialog::endForModuleChange()
{
    if (m_detached)
        return;
    KWX_LOG(ULX_LOG_STATUS, "The module changes: the tweak overview closes");
    m_detached = true;
    m_module = nullptr;
    m_engine = nullptr;
    // With nothing hovered, paint stops before the caption, which would read a tube's record;
    // hover ignores the mouse from here on.
    m_hoverIndex = -1;
    // The panel goes with the module; the overview (a local of its opener)
    // must not go with it.
    if (GetParent() != nullptr)
        GetParent()->RemoveChild(this);
}

tweakModuleDialog::tweakModuleDialog() : m_binding(this, m_list), m_fonts(wxString())
{
}

tweakModuleDialog::tweakModuleDialog(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style, II_miscCoreAccess* module)
    : m_binding(this, m_list), m_fonts(wxString())
{
    Create(parent, id, caption, pos, size, style, module);
}

tweakModuleDialog::~tweakModuleDialog()
{
    m_timer.Stop();
    auto& open = openOverviews();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

bool tweakModuleDialog::Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style, II_miscCoreAccess* module)
{
    m_boardRow = nullptr;
    m_panel = parent;
    m_hoverIndex = -1;
    m_board.reset();
    m_module = module;
    // A module panel as parent overrides the module argument and supplies the engine; with another
    // parent the argument stands. This has to precede CreateControls, which asks m_module for its
    // entries.
    if (auto* panel = dynamic_cast<kwxModulePanel*>(parent); panel != nullptr) {
        m_module = panel->getCore();
        m_engine = panel->getEngine();
        m_modal.set(this, panel->getMainGUI());
    }
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    // wxAutoBufferedPaintDC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    openOverviews().push_back(this);
    CreateControls();
    // Fits the dialog to the board and button, whatever size was passed in; centring waits for
    // that final size.
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);

    Bind(wxEVT_CLOSE_WINDOW, &tweakModuleDialog::OnCloseWindow, this);
    Bind(wxEVT_PAINT, &tweakModuleDialog::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &tweakModuleDialog::OnEraseBackground, this);
    Bind(wxEVT_LEFT_DOWN, &tweakModuleDialog::OnLeftDown, this);
    Bind(wxEVT_MOTION, &tweakModuleDialog::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &tweakModuleDialog::OnLeaveWindow, this);
    Bind(wxEVT_BUTTON, &tweakModuleDialog::OnCancelClick, this, wxID_CANCEL);
    Bind(wxEVT_TIMER, &tweakModuleDialog::OnTimerDistFactors, this);
    return true;
}

void tweakModuleDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    m_boardRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_boardRow, 0, wxALIGN_CENTER_HORIZONTAL, 5);
    m_boardRow->Add(kwxBoardWidth, kwxBoardHeight, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // With the id wxID_CANCEL, Escape ends the overview the same way as this button.
    auto* done = new wxButton(this, wxID_CANCEL, wxGetTranslation("Done"));
    done->SetDefault();
    buttons->Add(done, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    kwxFillTweakOverview(m_list, m_module, this);
    // Every picture is read once, when the list is made.
    for (const TWEAK_PARAM& e : m_list.entries)
        picture(e.picture);
}

// A missing or unreadable file is stored as null, so it is not tried again on the next call. The
// cache owns the bitmap; the pointer holds until the entry is erased or replaced.
const kwxBitmap* tweakModuleDialog::picture(const std::string& name)
{
    auto it = m_pictures.find(name);
    if (it != m_pictures.end())
        return it->second.get();
    std::unique_ptr<kwxBitmap> loaded;
    const wxString path = g_resourceDirectory + "/skins/" + wxString::FromUTF8(name);
    if (!name.empty() && wxFileName::FileExists(path)) {
        loaded = std::make_unique<kwxBitmap>(path, wxBITMAP_TYPE_ANY);
        if (!loaded->Ok())
            loaded.reset();
    }
    const kwxBitmap* shown = loaded.get();
    m_pictures[name] = std::move(loaded);
    return shown;
}

// Reads the cache without loading: a name not yet loaded counts as 0 x 0, so pictures must be
// loaded before positions are worked out.
kwxPictureSize tweakModuleDialog::pictureSize(const std::string& name) const
{
    auto it = m_pictures.find(name);
    if (it == m_pictures.end() || it->second == nullptr)
        return {};
    return {it->second->GetWidth(), it->second->GetHeight()};
}

void tweakModuleDialog::setXandY()
{
    const int w = m_board != nullptr ? m_board->GetWidth() : kwxBoardWidth;
    const int h = m_board != nullptr ? m_board->GetHeight() : kwxBoardHeight;
    kwxSetXandY(m_list, [this](const std::string& p) { return pictureSize(p); }, w, h);
}

// Builds the board once and keeps it until dropBoard; hovering therefore repaints without
// composing again.
const kwxBitmap* tweakModuleDialog::composeBoard()
{
    if (m_board != nullptr)
        return m_board.get();
    m_board = std::make_unique<kwxBitmap>(g_resourceDirectory + "/skins/circuitboard.jpg", wxBITMAP_TYPE_ANY);
    if (!m_board->Ok() || m_board->GetWidth() <= 0) {
        // No board picture: a plain board of the usual size.
        m_board = std::make_unique<kwxBitmap>(kwxBoardWidth, kwxBoardHeight);
        m_board->setupRawInterfaceIfNeeded();
        m_board->set(kPlainBoard, true);
    }
    m_board->setupRawInterfaceIfNeeded();
    // Needs m_board in place, as the columns are centred on its real size, and comes before
    // drawing, which uses the positions.
    setXandY();
    for (const TWEAK_PARAM& e : m_list.entries) {
        const kwxBitmap* p = picture(e.picture);
        if (p == nullptr)
            continue;
        m_board->normal(p, e.x - p->GetWidth() / 2, e.y - p->GetHeight() / 2, 1.0f);
    }
    m_boardView.forget();
    return m_board.get();
}

void tweakModuleDialog::dropBoard()
{
    m_board.reset();
    m_boardView.forget();
}

int tweakModuleDialog::mouseInsideWhichTweakRect(int x, int y)
{
    return kwxTweakHitTest(m_list, [this](const std::string& p) { return pictureSize(p); }, x, y);
}

void tweakModuleDialog::paint(wxDC& dc)
{
    composeBoard();
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxPoint origin = m_boardRow != nullptr ? m_boardRow->GetPosition() : wxPoint(0, 0);
    m_boardView.draw(dc, m_board.get(), wxPoint(origin.x + kwxBoardOffset, origin.y + kwxBoardOffset));
    if (m_hoverIndex < 0 || m_hoverIndex >= static_cast<int>(m_list.entries.size()))
        return;
    const TWEAK_PARAM& e = m_list.entries[static_cast<std::size_t>(m_hoverIndex)];
    const kwxPictureSize size = pictureSize(e.picture);
    kwxOverviewRect outline;
    if (kwxTweakOutline(e, size, outline)) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(kOutline, 1, wxPENSTYLE_DOT));
        dc.DrawRectangle(outline.x, outline.y, outline.w, outline.h);
    }
    const wxString caption = wxString::FromUTF8(kwxTweakCaption(e).c_str());
    if (caption.empty())
        return;
    dc.SetFont(*m_fonts.getFont(12, false));
    dc.SetBackgroundMode(wxTRANSPARENT);
    dc.SetTextForeground(*wxBLACK);
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(caption, &tw, &th);
    kwxOverviewRect box = kwxTweakCaptionBox(e, size, tw, th);
    int tx = 0, ty = 0;
    kwxTweakCaptionOrigin(e, size, tw, tx, ty);
    // A caption of a picture near the edge is moved inside, so it stays readable.
    const int right = GetClientSize().x;
    // A client width of 760 and a box from 700 to 800 give a shift of -40. The left edge is
    // checked last and wins, so a caption wider than the dialog starts at 0 and is cut on the
    // right. Box and text move together.
    int shift = 0;
    if (box.x + box.w > right)
        shift = right - (box.x + box.w);
    if (box.x + shift < 0)
        shift = -box.x;
    box.x += shift;
    tx += shift;
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(box.x, box.y, box.w, box.h);
    dc.DrawText(caption, tx, ty);
}

void tweakModuleDialog::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    paint(dc);
}

void tweakModuleDialog::OnEraseBackground(wxEraseEvent& event)
{
    event.Skip();
}

void tweakModuleDialog::hover(int x, int y)
{
    if (m_detached)
        return;
    const int index = mouseInsideWhichTweakRect(x, y);
    if (index != m_hoverIndex) {
        m_hoverIndex = index;
        Refresh(false);
    }
}

void tweakModuleDialog::OnMotion(wxMouseEvent& event)
{
    hover(event.GetX(), event.GetY());
}

void tweakModuleDialog::OnLeaveWindow(wxMouseEvent&)
{
    m_hoverIndex = -1;
    Refresh(false);
}

void tweakModuleDialog::OnLeftDown(wxMouseEvent& event)
{
    // Updates the hover index first, so the click counts for the point under it even without a
    // preceding move. On a detached overview the index stays -1 and nothing opens.
    hover(event.GetX(), event.GetY());
    if (m_hoverIndex != -1)
        openEditor(m_hoverIndex);
}

void tweakModuleDialog::openEditor(int index)
{
    // The list never changes size while the overview lives, so the entry stays put.
    TWEAK_PARAM& entry = m_list.entries[static_cast<std::size_t>(index)];
    const int type = entry.type;
    if (type == kwxTweakList::kPicture)
        return;
    kwxTweakEditorContext context;
    context.parent = this;
    context.entry = &entry;
    context.module = m_module;
    context.engine = m_engine;
    if (!kwxOpenTweakEditor(type, context)) {
        KWX_LOG(ULX_LOG_STATUS, "No editor for component type %d: nothing opens", type);
        return;
    }
    // The module went while the editor was open: nothing of it is touched.
    if (m_detached) {
        // The editor's loop has unwound, so the overview's own loop can now end; endOnce ignores a
        // second request.
        endOnce();
        return;
    }
    if (kwxOverviewEditorOf(type).renewsPicture) {
        const std::string renewed = kwxTweakRenewedPicture(entry);
        // Both names leave the cache, so the picture is read from disk again even when the name is
        // unchanged.
        m_pictures.erase(entry.picture);
        m_pictures.erase(renewed);
        entry.picture = renewed;
        picture(renewed);
        dropBoard();
        Refresh(false);
    }
    kwxOverviewAfterEditor(type, m_module);
}

void tweakModuleDialog::endOnce()
{
    // The close box, the Done button and a module change can all ask; EndModal must be called once
    // and just for a dialog shown modally.
    if (m_ending || !IsModal())
        return;
    m_ending = true;
    m_timer.Stop();
    EndModal(0);
}

void tweakModuleDialog::OnCloseWindow(wxCloseEvent&)
{
    endOnce();
}

void tweakModuleDialog::OnCancelClick(wxCommandEvent&)
{
    endOnce();
}

void tweakModuleDialog::OnTimerDistFactors(wxTimerEvent&)
{
    // No live meters: the timer is never started.
    m_timer.Stop();
}

void kwxRunTweakOverview(II_miscNativeAccess*, kwxModulePanel* panel)
{
    // Registers the openers before a click can look one up; later runs find them in place.
    kwxInstallTweakEditors();
    tweakModuleDialog dialog(panel, 10010, wxGetTranslation("Module Tweak GUI"), wxDefaultPosition, wxSize(400, 300),
                             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog.ShowModal();
}

void kwxInstallTweakOverview()
{
    // Starts from the present hooks and replaces two, so the others survive.
    kwxGuiShellHooks hooks = kwxGetGuiShellHooks();
    hooks.openModuleTweak = &kwxRunTweakOverview;
    hooks.endModuleEditors = &kwxEndTweakOverviews;
    kwxSetGuiShellHooks(hooks);
}
