/*
 * Runs a file dialog whose state is a current folder, two sorted name arrays and a list control
 * rebuilt from them. Creation comes first, then one of the two Setup calls, which stores root,
 * start and suffixes and reads the folder. Moving to another folder changes m_currentDirectory and
 * reads again, while typing only refilters the names already read. Ok and activating a file row
 * both put a full path in m_result and close the dialog only if validateResult agrees. A single
 * flag, m_listSetText, tells text set by a row click from text that should filter the list.
 */
#include "kwxFileSelector.h"

#include "kwxDirectories.h"
#include "kwxPushButton.h"
#include "kwxStaticText.h"
#include "kwxTopLevel.h"

#include <wx/button.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <system_error>

// The run-time class information creates the dialog through the default constructor, so that one
// has to stay.
wxIMPLEMENT_DYNAMIC_CLASS(kwxFileSelector, wxDialog);

namespace {

bool endsWithSeparator(const wxString& path)
{
    // The empty test comes first because Last() may not be called on an empty string.
    return !path.empty() && (path.Last() == '/' || path.Last() == '\\');
}

// Each handler is looked up first so that it is registered once, however many dialogs are created.
// wxImage owns a handler once it is added.
void ensureImageHandlers()
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    if (wxImage::FindHandler(wxBITMAP_TYPE_JPEG) == nullptr)
        wxImage::AddHandler(new wxJPEGHandler);
}

// Up and Root: skinned toggles with the hover frame, in no radio group.
kwxPushButton* navigationButton(wxWindow* parent, int id, int imageType, const wxString& tip)
{
    auto* button = new kwxPushButton(parent, id, wxDefaultPosition, wxSize(24, 24), wxBORDER_NONE);
    button->SetBackgroundStyle(wxBG_STYLE_PAINT);
    button->setBitmapPath("skins");
    button->setType(imageType);
    button->setGroup(0);
    button->setSticky(true);
    button->setHoveringSquare(true);
    button->setMidiAware(false);
    button->setToolTipText(tip, false);
    button->SetSize(button->GetBestSize());
    return button;
}

// A stand-in icon when the skin has none: a folder tab or a page.
std::unique_ptr<kwxBitmap> drawnIcon(int kind)
{
    // Drawn at 18 x 18 to fit the image list. The kind is the icon's index there: 0 is the folder,
    // 1 the plain page, 2 the blue page of a filtered file.
    auto icon = std::make_unique<kwxBitmap>(18, 18);
    if (kind == 0) {
        icon->set(wxColour(214, 160, 58), 1, 3, 8, 6, 1.0f);
        icon->set(wxColour(232, 182, 74), 1, 5, 17, 15, 1.0f);
    } else {
        const wxColour page = kind == 2 ? wxColour(150, 200, 245) : wxColour(236, 238, 242);
        icon->set(page, 4, 1, 14, 17, 1.0f);
        // Four text lines, at y = 5, 8, 11 and 14, all above the page's lower edge at 17.
        for (int y = 5; y < 15; y += 3)
            icon->set(wxColour(120, 124, 132), 6, y, 12, y + 1, 1.0f);
    }
    return icon;
}

} // namespace

// Leaves the dialog without a window or controls: Create must follow before either Setup call,
// which writes to the label and the list.
kwxFileSelector::kwxFileSelector()
{
    Init();
}

kwxFileSelector::kwxFileSelector(wxWindow* parent, int id, const wxString& caption, const wxPoint& position,
                                 const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, position, size, style);
}

kwxFileSelector::~kwxFileSelector()
{
    // SetImageList leaves ownership with the caller, so the image list is deleted here. It is
    // still null if Create never ran.
    delete m_imageList;
}

void kwxFileSelector::Init()
{
    m_fileNameText = nullptr;
    m_okButton = nullptr;
    m_filterLabel = nullptr;
    m_cancelButton = nullptr;
    m_fileList = nullptr;
}

bool kwxFileSelector::Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& position,
                             const wxSize& size, long style)
{
    // Keeps the controls' command events from travelling on to the parent window, where ids such
    // as 10003 could meet other handlers.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, position, size, style, "dialog");
    kwxApplyTopLevelStyle(this);
    // Must come before CreateControls, which loads the PNG icons.
    ensureImageHandlers();
    CreateControls();
    Centre(wxBOTH);
    m_listSetText = false;
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    // Centred again because SetSizeHints has just fitted the dialog to its contents and may have
    // changed its size.
    Centre(wxBOTH);
    return true;
}

void kwxFileSelector::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* middle = new wxBoxSizer(wxVERTICAL);
    top->Add(middle, 1, wxGROW, 0);
    auto* inner = new wxBoxSizer(wxVERTICAL);
    middle->Add(inner, 0, wxGROW, 0);
    // The grid fills row by row, so the order of the Add calls is the layout: label, name box and
    // Ok first, then the navigation buttons, filter text and Cancel. Only the middle column takes
    // extra width.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    grid->AddGrowableCol(1);
    inner->Add(grid, 0, wxGROW, 0);

    grid->Add(new wxStaticText(this, wxID_STATIC, _("File name:")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_fileNameText = new wxTextCtrl(this, kNameBox, wxString(), wxDefaultPosition, wxSize(300, -1));
    grid->Add(m_fileNameText, 1, wxGROW | wxALL, 5);
    m_okButton = new wxButton(this, kOk, _("Ok"));
    m_okButton->SetDefault();
    grid->Add(m_okButton, 0, wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    wxWindow* up = navigationButton(this, kUp, 300, "Up one level");
    wxWindow* root = navigationButton(this, kRoot, 301, "Go to allowed root level of this file selector");
    buttons->Add(up, 0, wxALL, 5);
    buttons->Add(root, 0, wxALL, 5);
    grid->Add(buttons, 0, wxALL, 0);
    m_filterLabel = new wxStaticText(this, wxID_STATIC, _("Wildcard"));
    grid->Add(m_filterLabel, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_cancelButton = new wxButton(this, kCancel, _("Cancel"));
    SetEscapeId(kCancel); // Escape presses Cancel, whose id is not wxID_CANCEL
    grid->Add(m_cancelButton, 0, wxALL, 5);

    m_fileList = new wxListCtrl(this, kList, wxDefaultPosition, wxSize(-1, 200), wxLC_LIST | wxLC_SINGLE_SEL);
    inner->Add(m_fileList, 1, wxGROW | wxALL, 5);

    const char* names[3] = {"generic_folder.png", "generic_file.png", "filtered_file.png"};
    m_imageList = new wxImageList(18, 18, false, 3);
    for (int i = 0; i < 3; ++i) {
        m_icons[i] = std::make_unique<kwxBitmap>(g_resourceDirectory + "/skins/" + names[i], wxBITMAP_TYPE_ANY);
        // The image list needs pictures of one size, so an icon that fails to load or is not 18 x
        // 18 gives way to a drawn one. One icon is added per pass, which keeps the indices 0, 1
        // and 2 that AddItemsToListControl uses.
        if (!m_icons[i]->Ok() || m_icons[i]->GetWidth() != 18 || m_icons[i]->GetHeight() != 18)
            m_icons[i] = drawnIcon(i);
        m_imageList->Add(wxBitmap(m_icons[i]->cloneToImage()));
    }
    m_fileList->SetImageList(m_imageList, wxIMAGE_LIST_SMALL);
    // Creation resets the option, so a caller that wants the suffix hidden sets m_hideSuffix after
    // Create and before Setup.
    m_hideSuffix = false;
    m_hiddenSuffix.clear();

    // SetValue sends this event before it returns. After a row click the flag is true, so the list
    // is left alone; refiltering would delete the row just selected. The flag is cleared each
    // time, so the next typed character filters again.
    m_fileNameText->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!m_listSetText)
            AddItemsToListControl(m_fileNameText->GetValue());
        m_listSetText = false;
    });
    m_fileList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { selectRow(static_cast<int>(e.GetIndex())); });
    m_fileList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { activateRow(static_cast<int>(e.GetIndex())); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { pressOk(); }, kOk);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { pressCancel(); }, kCancel);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { goUp(); }, kUp);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { goRoot(); }, kRoot);
}

void kwxFileSelector::SetupLoad(const wxString& root, const wxString& start, const wxArrayString& suffixes,
                                const wxString& title)
{
    setup(root, start, suffixes, title, true);
}

void kwxFileSelector::SetupSave(const wxString& root, const wxString& start, const wxArrayString& suffixes,
                                const wxString& title)
{
    setup(root, start, suffixes, title, false);
}

// Shared by load and save, which differ here only in m_isLoad; validateResult reads it later. An
// empty start opens the root.
void kwxFileSelector::setup(const wxString& root, const wxString& start, const wxArrayString& suffixes,
                            const wxString& title, bool isLoad)
{
    m_shownDirectory = start;
    m_rootDirectory = root;
    m_currentDirectory = start.empty() ? root : start;
    m_suffixes = suffixes;
    m_title = title;
    m_isLoad = isLoad;
    SetTitle(title);
    wxString description;
    if (m_hideSuffix) {
        description = "Displaying files.";
        if (!suffixes.empty()) {
            // Kept with its dot, so "cfg" becomes ".cfg", the form displayName searches for.
            m_hiddenSuffix = suffixes[0];
            if (!m_hiddenSuffix.StartsWith("."))
                m_hiddenSuffix = "." + m_hiddenSuffix;
        }
    } else if (!suffixes.empty()) {
        description = "Displaying files of type: ";
        for (size_t i = 0; i < suffixes.size(); ++i) {
            if (i > 0)
                description += ", ";
            // Suffixes may come with or without a dot: "wav" and ".aif" give "*.wav, *.aif".
            description += suffixes[i].StartsWith(".") ? "*" + suffixes[i] : "*." + suffixes[i];
        }
    } else {
        description = "Displaying files of all types.";
    }
    m_filterLabel->SetLabel(description);
    resetToCurrentDirectory();
}

// Compares the end of the name without regard to case. The added dot matters: "wav" accepts
// "LEAD.WAV" but not "leadwav". With no suffixes every file passes.
bool kwxFileSelector::accepted(const wxString& name) const
{
    if (m_suffixes.empty())
        return true;
    for (const wxString& s : m_suffixes) {
        const wxString suffix = s.StartsWith(".") ? s : "." + s;
        if (name.length() >= suffix.length() && name.Right(suffix.length()).IsSameAs(suffix, false))
            return true;
    }
    return false;
}

wxString kwxFileSelector::inCurrent(const wxString& name) const
{
    return m_currentDirectory + (endsWithSeparator(m_currentDirectory) ? "" : "/") + name;
}

wxString kwxFileSelector::typedPath(const wxString& text) const
{
    return text.StartsWith("/") ? text : inCurrent(text);
}

void kwxFileSelector::resetToCurrentDirectory()
{
    m_folderNames.clear();
    m_fileNames.clear();
    wxDir dir;
    // A folder that is missing or cannot be opened shows as an empty list, since both arrays were
    // cleared above.
    if (wxDir::Exists(m_currentDirectory) && dir.Open(m_currentDirectory)) {
        wxString name;
        // Without the hidden flag, wxDir leaves out dot files, and "." and ".." as well.
        for (bool more = dir.GetFirst(&name, wxString(), wxDIR_FILES | wxDIR_DIRS); more; more = dir.GetNext(&name)) {
            // Asks about the entry's full path, so a link to a folder is listed as a folder.
            // Folders skip the suffix test.
            if (wxDir::Exists(inCurrent(name)))
                m_folderNames.Add(name);
            else if (accepted(name))
                m_fileNames.Add(name);
        }
    }
    // The platform's order is arbitrary: each group is sorted.
    m_folderNames.Sort();
    // Sorting has to precede the listing, because rows are inserted in array order. The sort is by
    // case: "Zed" comes before "alpha".
    m_fileNames.Sort();
    AddItemsToListControl(wxString());
    m_shownDirectory = m_currentDirectory;
}

wxString kwxFileSelector::displayName(const wxString& name) const
{
    wxString shown = name;
    // Replace needs a non-empty search text, hence the test. With ".cfg" hidden, "lead.cfg" is
    // shown as "lead" and two spaces, the mark that restoreSuffix turns back into ".cfg".
    if (!m_hiddenSuffix.empty())
        shown.Replace(m_hiddenSuffix, "  ");
    return shown;
}

wxString kwxFileSelector::restoreSuffix(const wxString& text) const
{
    wxString restored = text;
    restored.Replace("  ", m_hiddenSuffix);
    return restored;
}

void kwxFileSelector::AddItemsToListControl(const wxString& filter)
{
    // Folders take the first rows whatever the filter, so a row below m_folderNames.size() is a
    // folder; selectRow and activateRow rely on this. File rows do not match m_fileNames by index
    // once a filter drops some, so their names are read back from the row text.
    m_fileList->DeleteAllItems();
    long row = 0;
    for (const wxString& folder : m_folderNames)
        m_fileList->InsertItem(row++, folder, 0);
    const wxString upper = filter.Upper();
    for (const wxString& file : m_fileNames) {
        // The filter is looked for anywhere in the real file name, ignoring case and including a
        // hidden suffix: "ea" finds "LEAD.wav". Matches get icon 2.
        if (filter.empty())
            m_fileList->InsertItem(row++, displayName(file), 1);
        else if (file.Upper().Contains(upper))
            m_fileList->InsertItem(row++, displayName(file), 2);
    }
}

int kwxFileSelector::rowCount() const
{
    return m_fileList->GetItemCount();
}

wxString kwxFileSelector::rowText(int row) const
{
    return m_fileList->GetItemText(row);
}

int kwxFileSelector::rowIcon(int row) const
{
    wxListItem item;
    item.SetId(row);
    // The mask names the fields GetItem fills in; without it the image index would not be fetched.
    item.SetMask(wxLIST_MASK_IMAGE);
    m_fileList->GetItem(item);
    return item.GetImage();
}

wxString kwxFileSelector::getFilterText() const
{
    return m_filterLabel->GetLabel();
}

wxString kwxFileSelector::getNameText() const
{
    return m_fileNameText->GetValue();
}

void kwxFileSelector::typeName(const wxString& text)
{
    m_fileNameText->SetValue(text); // sends the text event
}

void kwxFileSelector::selectRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Set before SetValue, whose event reads it. A folder row empties the name box, a file row
    // copies its shown name there.
    m_listSetText = true;
    m_fileNameText->SetValue(row < static_cast<int>(m_folderNames.size()) ? wxString() : rowText(row));
}

void kwxFileSelector::activateRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    if (row < static_cast<int>(m_folderNames.size())) {
        // Entering a folder reads it at once and leaves the dialog open; only a file row goes on
        // to become a result.
        m_currentDirectory = inCurrent(rowText(row));
        resetToCurrentDirectory();
        return;
    }
    m_result = restoreSuffix(inCurrent(rowText(row)));
    if (validateResult())
        endDialog();
}

void kwxFileSelector::goUp()
{
    wxString path = m_currentDirectory;
    // Drops the last character first, so that a trailing slash is not itself the slash to cut back
    // to.
    if (!path.empty())
        path.RemoveLast();
    kwxShaveOffToSlash(path);
    // A path shorter than the root has climbed above it, so Up stops at the root.
    if (path.length() < m_rootDirectory.length())
        path = m_rootDirectory;
    m_currentDirectory = path;
    resetToCurrentDirectory();
}

void kwxFileSelector::goRoot()
{
    m_currentDirectory = m_rootDirectory;
    resetToCurrentDirectory();
}

void kwxFileSelector::pressOk()
{
    m_result = restoreSuffix(typedPath(m_fileNameText->GetValue()));
    if (validateResult())
        endDialog();
}

void kwxFileSelector::pressCancel()
{
    m_result.clear();
    endDialog();
}

// Tests the path twice: first as text with dots resolved, then on disk with links followed. Both
// must lie under the root.
bool kwxFileSelector::insideRoot(const wxString& path) const
{
    wxFileName name(path);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    wxFileName root = wxFileName::DirName(m_rootDirectory);
    root.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    const wxString full = name.GetFullPath();
    // The closing separator keeps siblings out: for the root "/a/b", the base "/a/b/" does not
    // match "/a/bc/x".
    const wxString base = root.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
    if (!full.StartsWith(base))
        return false;
    // A link inside the root may point out of it: compare where the path
    // really leads, with every existing link along it followed.
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target(full.utf8_string());
    // Looks at the link itself rather than its target. weakly_canonical would keep a dangling
    // link's own name as if it were a new file, so it is refused before that call. A file that
    // does not exist yet is no link and goes on.
    const fs::file_status own = fs::symlink_status(target, error);
    if (fs::is_symlink(own) && !fs::exists(target, error))
        return false; // a dangling link: where a write would land is unknown
    // Resolves the part of the path that exists and appends the rest, so a new save name can be
    // tested too.
    const fs::path realTarget = fs::weakly_canonical(target, error);
    if (error)
        return false;
    const fs::path realRoot = fs::weakly_canonical(fs::path(base.utf8_string()), error);
    if (error)
        return false;
    // Joining an empty name adds the closing slash, for the same reason as in the text test above.
    const std::string rootText = (realRoot / "").string();
    const std::string targetText = realTarget.string();
    // The second test admits the root folder itself, which resolves to "/a/b" while rootText is
    // "/a/b/".
    return targetText.compare(0, rootText.size(), rootText) == 0 || (targetText + "/") == rootText;
}

bool kwxFileSelector::savedName()
{
    wxFileName name(m_result);
    const wxString typed = name.GetFullName();
    // An empty name answers the folder itself, as before.
    if (typed.empty())
        return true;
    // A name of dots only ("." or "..") names no file of its own.
    if (typed.find_first_not_of('.') == wxString::npos) {
        m_result.clear();
        m_listSetText = false;
        m_fileNameText->SetValue(wxString());
        return false;
    }
    // The caller gives the file this suffix in place of any typed one: the
    // question below asks about that file.
    if (!m_suffixes.empty()) {
        wxString suffix = m_suffixes[0];
        if (suffix.StartsWith("."))
            suffix.Remove(0, 1);
        // SetExt wants the suffix without its dot and replaces what follows the last dot:
        // "lead.txt" becomes "lead.cfg" for the suffix ".cfg".
        name.SetExt(suffix);
        m_result = name.GetFullPath();
    }
    return true;
}

// True means m_result is final and the dialog may close; each false return leaves it empty and the
// dialog open. For a save, savedName runs before the existence test, so the overwrite question
// concerns the name with its suffix.
bool kwxFileSelector::validateResult()
{
    // A typed name such as "../x" or an absolute path may not leave the root.
    if (!insideRoot(m_result)) {
        m_result.clear();
        // With the flag down, emptying the box also refilters, which brings back the full list.
        m_listSetText = false;
        m_fileNameText->SetValue(wxString());
        return false;
    }
    if (m_isLoad) {
        if (wxFileName::FileExists(m_result))
            return true;
        m_result.clear();
        m_listSetText = false;
        m_fileNameText->SetValue(wxString());
        return false;
    }
    if (!savedName())
        return false;
    if (!wxFileName::FileExists(m_result))
        return true;
    wxMessageDialog ask(this, "Overwrite file?", "File exists", wxYES_NO | wxICON_QUESTION);
    ask.SetExtendedMessage(m_result); // the file that would be replaced
    if (ask.ShowModal() == wxID_YES)
        return true;
    // Declining keeps the typed name in the box, so the player can change it.
    m_result.clear();
    return false;
}

void kwxFileSelector::endDialog()
{
    m_ended = true;
    // EndModal is valid only while ShowModal runs; otherwise m_ended alone records the end.
    if (IsModal())
        EndModal(0);
}
