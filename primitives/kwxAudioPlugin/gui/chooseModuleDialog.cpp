/*
 * Lets the user pick a module from a list filtered by category, and reads the small text files
 * that describe the modules. Create builds the fixed frame, loadCategoriesAndModules then adds the
 * category buttons, and PopulateScrollWindow builds the rows anew whenever a category is pressed.
 * Control ids carry the data: a base plus a category number or a module index, which the event
 * handlers subtract again. The selected category is a process-wide variable that filters the list,
 * so it has to be set before the list is rebuilt.
 */
#include "chooseModuleDialog.h"

#include "kwxDirectories.h"
#include "kwxGenericGUI.h"
#include "kwxMessage.h"
#include "kwxPushButton.h"
#include "kwxRegularFile.h"
#include "kwxStaticBitmap.h"
#include "kwxStaticText.h"
#include "ulxLog.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/strconv.h>
#include <wx/utils.h>

int g_selectedModuleCategory = 0;
bool g_moduleChooserShown = false;

namespace {

constexpr int kRowWidth = 400;
constexpr int kWrapWidth = 250;
constexpr int kWrapMargin = 30;
constexpr int kListHeight = 512;

// The function-local static is built on first use, and the reference lets the setter and the
// reader share one object. The two functions below work the same way.
chooseModuleDialog::ScreenWidthSource& screenWidthSource()
{
    static chooseModuleDialog::ScreenWidthSource source;
    return source;
}

chooseModuleDialog::BrowserOpener& browserOpener()
{
    static chooseModuleDialog::BrowserOpener opener;
    return opener;
}

wxString& supportAddress()
{
    static wxString address;
    return address;
}

int screenWidth()
{
    if (screenWidthSource())
        return screenWidthSource()();
    return wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
}

void openBrowser(const wxString& url)
{
    if (browserOpener())
        browserOpener()(url);
    else
        wxLaunchDefaultBrowser(url);
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(chooseModuleDialog, wxDialog);

chooseModuleDialog::ScreenWidthSource chooseModuleDialog::setScreenWidthSource(ScreenWidthSource source)
{
    // The old source is copied out before it is replaced, so a caller can put it back later.
    ScreenWidthSource previous = screenWidthSource();
    screenWidthSource() = std::move(source);
    return previous;
}

chooseModuleDialog::BrowserOpener chooseModuleDialog::setBrowserOpener(BrowserOpener opener)
{
    BrowserOpener previous = browserOpener();
    browserOpener() = std::move(opener);
    return previous;
}

wxString chooseModuleDialog::setSupportAddress(const wxString& address)
{
    const wxString previous = supportAddress();
    supportAddress() = address;
    return previous;
}

wxString chooseModuleDialog::getSupportAddress()
{
    return supportAddress();
}

chooseModuleDialog::chooseModuleDialog()
{
    Init();
}

chooseModuleDialog::chooseModuleDialog(wxWindow* parent, int id, const wxString& caption, const wxPoint& position,
                                       const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, position, size, style);
}

chooseModuleDialog::~chooseModuleDialog() = default;

// Runs in the constructors and again in Create, so it must stay free of side effects beyond these
// fields. An index of -1 means that no module has been chosen.
void chooseModuleDialog::Init()
{
    m_iChosenModule = -1;
    m_pModuleListPanel = nullptr;
    m_bCentred = false;
    m_pCategorySizer = nullptr;
    m_pScrolledWindow = nullptr;
}

bool chooseModuleDialog::Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& position,
                                const wxSize& size, long style)
{
    Init();
    // Keeps command events of the controls from travelling on to the dialog's parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, position, size, style, "dialog");
    CreateControls();
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    kwxCentreOverRack(this);
    // Module ids span 20000 to 20999 and category ids 21000 to 21999. A module index must
    // therefore stay below 1000, since index 1000 would already be the id of category 0.
    Bind(wxEVT_BUTTON, &chooseModuleDialog::OnSelectModule, this, kSelectBase, kSelectBase + 999);
    Bind(wxEVT_BUTTON, &chooseModuleDialog::OnSelectCategory, this, kCategoryBase, kCategoryBase + 999);
    return true;
}

void chooseModuleDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    m_pCategorySizer = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_pCategorySizer, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_pScrolledWindow = new wxScrolledWindow(this, kScrolledWindowId, wxDefaultPosition, wxSize(-1, kListHeight),
                                             wxBORDER_NONE | wxVSCROLL | wxHSCROLL, "panel");
    m_pScrolledWindow->SetBackgroundColour(wxColour(255, 255, 255));
    top->Add(m_pScrolledWindow, 0, wxEXPAND | wxALL, 5);
    m_pScrolledWindow->SetScrollRate(1, 1);
    // An invisible spacer, one pixel high, keeps the dialog at least one row wide even when the
    // list is empty.
    top->Add(kRowWidth, 1, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    // Leaves without a module (Escape does the same).
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 5);
    top->Add(buttons, 0, wxALIGN_RIGHT);
    SetEscapeId(wxID_CANCEL);
}

wxBitmap chooseModuleDialog::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon chooseModuleDialog::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

// Needs the sizers that Create makes. The lists are copied, so the caller's vectors may go away
// afterwards. A category of -1 keeps the one selected last. Call it once per dialog, because the
// buttons are appended to those already there.
void chooseModuleDialog::loadCategoriesAndModules(const std::vector<MODULE_CORE_CATEGORIES>& categories,
                                                  const std::vector<MODULE_CORE_INFO>& modules, int category)
{
    m_categories = categories;
    m_modules = modules;
    if (category != -1)
        g_selectedModuleCategory = category;
    g_moduleChooserShown = true;
    for (const MODULE_CORE_CATEGORIES& entry : m_categories) {
        // Category 3 gets id 21003, which OnSelectCategory turns back into 3.
        const int id = kCategoryBase + entry.iNumber;
        auto* column = new wxBoxSizer(wxVERTICAL);
        m_pCategorySizer->Add(column, 0, wxALIGN_CENTER_VERTICAL, 0);
        auto* button = new kwxPushButton(this, id, wxDefaultPosition, wxSize(64, 64), wxBORDER_NONE,
                                         wxDefaultValidator, "control");
        button->setType(entry.iButtonType);
        button->setToolTip(wxString(), false);
        button->setBitmapPath("skins");
        button->loadBitmaps();
        button->setHSLModifiers(0.0f, 0.0f, 0.0f);
        button->setGroup(1);
        button->setSticky(true);
        column->Add(button, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
        auto* label = new kwxStaticText(this, wxID_ANY, wxDefaultPosition, wxSize(64, 14), wxBORDER_NONE,
                                        wxDefaultValidator, "control");
        label->setAdditionalID_int(id);
        label->setLabel(entry.strLabel);
        column->Add(label, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    }
    Fit();
    Layout();
    // Comes last because the button is looked up by its id and must exist by now.
    pressButtonInGroup(g_selectedModuleCategory);
}

// Presses the button for category and rebuilds the list. The list is filtered by
// g_selectedModuleCategory and not by the argument, so the caller must have stored the category
// there. Without a matching button only the list is rebuilt.
void chooseModuleDialog::pressButtonInGroup(int category)
{
    if (auto* button = dynamic_cast<kwxPushButton*>(FindWindow(kCategoryBase + category)))
        button->press(true, false);
    PopulateScrollWindow();
}

void chooseModuleDialog::OnSelectCategory(wxCommandEvent& event)
{
    g_selectedModuleCategory = event.GetId() - kCategoryBase;
    if (auto* button = dynamic_cast<kwxPushButton*>(FindWindow(event.GetId())))
        button->press(true, false);
    PopulateScrollWindow();
}

// Replaces the whole list panel instead of updating rows, then resizes the scroll area and the
// dialog to fit. Both the first display and a category change end up here.
void chooseModuleDialog::PopulateScrollWindow()
{
    KWX_SCOPE("PopulateScrollWindow");
    m_pScrolledWindow->Scroll(0, 0);
    // Holds back repainting while the rows are swapped; it must be matched by the Thaw below, or
    // the dialog stays frozen.
    Freeze();
    // Destroying the old panel also destroys its rows, so their button ids are free for the new
    // ones.
    if (m_pModuleListPanel != nullptr)
        m_pModuleListPanel->Destroy();
    m_pModuleListPanel = new wxPanel(m_pScrolledWindow, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    const int width = screenWidth();
    // A screen 810 pixels wide gets two columns, one of 809 a single column.
    m_iColumns = width >= kTwoColumnWidth ? 2 : 1;
    KWX_LOG(ULX_LOG_STATUS, "Screen width is %d pixels. Using %d columns in module chooser", width, m_iColumns);
    auto* grid = new wxFlexGridSizer(m_iColumns, 0, 0);
    m_pModuleListPanel->SetSizer(grid);
    for (std::size_t i = 0; i < m_modules.size(); ++i) {
        // With no categories at all the filter is off and modules of any category are listed. The
        // index passed on is the position in the full list, not in the filtered one, so the caller
        // can use it directly.
        if (!m_categories.empty() && m_modules[i].iCategory != g_selectedModuleCategory)
            continue;
        if (wxPanel* row = createOneModulePanel(m_pModuleListPanel, static_cast<int>(i)))
            grid->Add(row, 0, 0, 0);
    }
    grid->Fit(m_pModuleListPanel);
    m_pModuleListPanel->Layout();
    const wxSize size = m_pModuleListPanel->GetSize();
    m_pScrolledWindow->SetVirtualSize(size);
    // The scroll bar's width is added so that it does not cover the rows: a list 800 wide with a
    // bar of 17 asks for 817.
    m_pScrolledWindow->SetMinSize(wxSize(size.x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X), kListHeight));
    m_pScrolledWindow->SetScrollbars(10, 1, 1, size.y, 0, 0);
    Thaw();
    Fit();
    Layout();
    Refresh(true);
    Update();
    // The dialog has its real size only once the list is filled, so it is centred again here.
    // Later category changes leave it where the user has moved it.
    if (!m_bCentred) {
        kwxCentreOverRack(this);
        m_bCentred = true;
    }
}

// Builds one row as a child of parent, which owns it. Returns null for an index out of range or an
// unavailable module, and the caller then skips the entry. The module's strName doubles as the
// stem of its logo and description file names.
wxPanel* chooseModuleDialog::createOneModulePanel(wxWindow* parent, int index)
{
    if (index < 0 || index >= static_cast<int>(m_modules.size()))
        return nullptr;
    const MODULE_CORE_INFO& module = m_modules[static_cast<std::size_t>(index)];
    if (!module.bAvailable)
        return nullptr;
    const wxString id = module.strName;
    auto* row = new wxPanel(parent, wxID_ANY, wxPoint(0, 0), wxSize(kRowWidth, -1), wxTAB_TRAVERSAL | wxBORDER_NONE,
                            "panel");
    row->SetBackgroundColour(wxColour(255, 255, 255));
    auto* rowSizer = new wxBoxSizer(wxVERTICAL);
    row->SetSizer(rowSizer);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    rowSizer->Add(line, 0, 0, 0);

    auto* logo = new kwxStaticBitmap(row, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    const wxString logoFile = "skins/" + id + "_logo.jpg";
    // The check needs the full path, while the bitmap control is given the path relative to the
    // resource directory.
    if (wxFileName::FileExists(g_resourceDirectory + "/" + logoFile)) {
        logo->setBitmapFile(logoFile);
    } else {
        ::kwxMessage(wxOK | wxICON_HAND, "jpg logo for module %s does not exist.",
                     static_cast<const char*>(id.utf8_str()));
        logo->setBitmapFile("skins/no_logo.jpg");
    }
    logo->SetSize(logo->getBestSizeNow());
    // The minimum size stops the sizer from shrinking the logo.
    logo->SetMinSize(logo->getBestSizeNow());
    line->Add(logo, 0, wxALL, 5);
    // A one-pixel black frame along the logo's outer edge.
    row->Bind(wxEVT_PAINT, [row, logo](wxPaintEvent&) {
        wxPaintDC dc(row);
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // A logo of 100 by 80 at (5, 5) gets a rectangle of 102 by 82 at (4, 4), which fits inside
        // the 5-pixel border around it.
        dc.DrawRectangle(wxRect(logo->GetPosition(), logo->GetSize()).Inflate(1));
    });

    auto* texts = new wxBoxSizer(wxVERTICAL);
    line->Add(texts, 0, 0, 0);
    auto* buttonLine = new wxBoxSizer(wxHORIZONTAL);
    texts->Add(buttonLine, 0, 0, 0);
    buttonLine->Add(new wxButton(row, kSelectBase + index, "Select", wxDefaultPosition, wxDefaultSize, 0), 0,
                    wxALL, 5);

    // Both stay empty when the description file is missing or unreadable; the row is still built
    // and its module can still be selected.
    wxString name;
    wxString description;
    const wxString path = wxString::Format("%s/skins/%s.ini", g_resourceDirectory, id);
    wxString text;
    if (!wxFileName::FileExists(path)) {
        ::kwxMessage(wxOK | wxICON_HAND, "*.ini file for module %s does not exist.",
                     static_cast<const char*>(id.utf8_str()));
        KWX_LOG(ULX_LOG_WARNING, "Could not find ini file. Couldn't release filelock?");
        // The page name is appended without a separator, so the address has to end with its own
        // slash.
        if (!supportAddress().empty())
            openBrowser(supportAddress() + "kb_help.php?" + id + "_dot_ini");
    } else if (!kwxReadModuleDescriptionText(path, text)) {
        KWX_LOG(ULX_LOG_ERROR, "Could not open %s", static_cast<const char*>(path.utf8_str()));
    } else {
        // A key that is absent or has an empty value falls back to the module's id, or to a fixed
        // sentence for the description.
        if (!kwxModuleDescriptionValue(text, "Module name", name))
            name = id;
        if (!kwxModuleDescriptionValue(text, "Description", description))
            description = "No description available";
        kwxPseudoAndWin2NativeRCTM(name);
        kwxPseudoAndWin2NativeRCTM(description);
    }
    // The toolkit's label measures text a little wider than the wrapping
    // does: wrapped with a margin, it is never wrapped a second time.
    auto* nameText = new wxStaticText(row, wxID_ANY, name, wxDefaultPosition, wxDefaultSize, 0);
    nameText->Wrap(kWrapWidth - kWrapMargin);
    buttonLine->Add(nameText, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* descriptionText = new wxStaticText(row, wxID_ANY, "Description: " + description, wxDefaultPosition,
                                             wxDefaultSize, 0);
    descriptionText->Wrap(kWrapWidth - kWrapMargin);
    // The height is measured after wrapping. The fixed width of 250 keeps short descriptions from
    // making the text column narrower.
    descriptionText->SetMinSize(wxSize(kWrapWidth, descriptionText->GetBestSize().y));
    texts->Add(descriptionText, 0, wxALL, 5);

    rowSizer->Fit(row);
    row->Layout();
    return row;
}

// Stores the index before closing, so 20007 leaves 7 for getChosenModule. The return code is -1
// for any module, so the caller must read the index to learn which one it was.
void chooseModuleDialog::OnSelectModule(wxCommandEvent& event)
{
    m_iChosenModule = event.GetId() - kSelectBase;
    // EndModal is valid only inside a modal loop; otherwise just the return code is set and the
    // dialog stays open.
    if (IsModal())
        EndModal(-1);
    else
        SetReturnCode(-1);
}

void kwxPseudoAndWin2NativeRCTM(wxString& text)
{
    // The match is case-sensitive, so "(r)" stays as it is; repeated marks are all replaced.
    text.Replace("(R)", wxString::FromUTF8("\xC2\xAE"));
    text.Replace("(C)", wxString::FromUTF8("\xC2\xA9"));
    text.Replace("(TM)", wxString::FromUTF8("\xE2\x84\xA2"));
}

bool kwxReadModuleDescriptionText(const wxString& path, wxString& text)
{
    // Silences the toolkit's own error messages until the function returns; the caller logs the
    // failure instead.
    wxLogNull quiet;
    const int fd = kwxOpenRegularFile(path);
    if (fd < 0)
        return false;
    // The file object takes over the descriptor and closes it on each return below.
    wxFile file(fd);
    const wxFileOffset length = file.Length();
    if (length < 0 || length > 1024 * 1024)
        return false; // a description is a few lines; anything larger is not one
    std::string bytes(static_cast<std::size_t>(length), '\0');
    // An empty file skips the read and succeeds with an empty text.
    if (length > 0 && file.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return false;
    // A byte order mark left in place would become part of the first key and keep it from
    // matching.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    text = wxString::FromUTF8(bytes.data(), bytes.size());
    // FromUTF8 gives an empty string for invalid input, so empty text from a non-empty file means
    // that the decoding failed.
    if (text.empty() && !bytes.empty()) {
        // Not UTF-8: an older file in the Windows code page.
        wxCSConv cp1252(wxFONTENCODING_CP1252);
        text = wxString(bytes.data(), cp1252, bytes.size());
    }
    return true;
}

// Scans line by line and takes the first line whose trimmed key equals key, case included. Only
// the first equals sign splits, so "Description = Gain=5 dB" yields "Gain=5 dB". Trimming also
// removes the carriage return of Windows line ends. When nothing matches, value is left unchanged.
bool kwxModuleDescriptionValue(const wxString& text, const wxString& key, wxString& value)
{
    std::size_t start = 0;
    // The last line sets start to length + 1, which ends the loop even when the text has no final
    // line break.
    while (start <= text.length()) {
        std::size_t end = text.find('\n', start);
        if (end == wxString::npos)
            end = text.length();
        wxString line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = line.find('=');
        // Lines without an equals sign, or starting with one, define nothing.
        if (equals == wxString::npos || equals == 0)
            continue;
        wxString k = line.substr(0, equals);
        wxString v = line.substr(equals + 1);
        k.Trim(true).Trim(false);
        v.Trim(true).Trim(false);
        // An empty value counts as undefined, so a later line with the same key can still supply
        // one.
        if (k.empty() || v.empty() || k != key)
            continue;
        value = v;
        return true;
    }
    return false;
}
