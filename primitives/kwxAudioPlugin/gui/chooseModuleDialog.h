#pragma once
// The module chooser: one picture button per category across the top, below
// a scrolling list of the available modules of the chosen category (logo,
// "Select", name and description from the module's "<id>.ini" in the skins
// folder). "Select" ends the modal loop; the caller reads the chosen index
// into the module list it gave. The category shown last is kept for the next
// chooser of the process. GUI thread only.
#include "MODULE_CORE_CATEGORIES.h"
#include "MODULE_CORE_INFO.h"

#include <functional>
#include <vector>
#include <wx/dialog.h>

class wxBoxSizer;
class wxPanel;
class wxScrolledWindow;

// The category shown last (0 in a fresh process).
extern int g_selectedModuleCategory;
// Whether a chooser has shown its categories in this process: until then
// an insert opens on Amps, afterwards on the category shown last.
extern bool g_moduleChooserShown;

class chooseModuleDialog : public wxDialog
{
public:
    static constexpr int kSelectBase = 20000;   // + index in the module list
    static constexpr int kCategoryBase = 21000; // + category number
    static constexpr int kScrolledWindowId = 10019;
    static constexpr int kTwoColumnWidth = 810;

    chooseModuleDialog();
    chooseModuleDialog(wxWindow* parent, int id, const wxString& caption, const wxPoint& position,
                       const wxSize& size, long style);
    ~chooseModuleDialog() override;
    bool Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& position, const wxSize& size,
                long style);
    void CreateControls();

    void loadCategoriesAndModules(const std::vector<MODULE_CORE_CATEGORIES>& categories,
                                  const std::vector<MODULE_CORE_INFO>& modules, int category);
    void pressButtonInGroup(int category);
    void PopulateScrollWindow();
    wxPanel* createOneModulePanel(wxWindow* parent, int index);
    void OnSelectCategory(wxCommandEvent& event);
    void OnSelectModule(wxCommandEvent& event);

    int getChosenModule() const { return m_iChosenModule; }
    wxPanel* getModuleListPanel() const { return m_pModuleListPanel; }
    wxScrolledWindow* getScrolledWindow() const { return m_pScrolledWindow; }
    // Columns of the list as built last.
    int getColumns() const { return m_iColumns; }

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);

    // Seams: the screen width the list's columns follow, the browser that
    // opens a help page, and the support site's address (empty: no page
    // opens). Each setter answers the previous value; an empty function
    // restores the system's.
    using ScreenWidthSource = std::function<int()>;
    using BrowserOpener = std::function<void(const wxString& url)>;
    static ScreenWidthSource setScreenWidthSource(ScreenWidthSource source);
    static BrowserOpener setBrowserOpener(BrowserOpener opener);
    static wxString setSupportAddress(const wxString& address);
    static wxString getSupportAddress();

private:
    void Init();

    int m_iChosenModule = -1;
    wxPanel* m_pModuleListPanel = nullptr;
    bool m_bCentred = false;
    std::vector<MODULE_CORE_CATEGORIES> m_categories;
    std::vector<MODULE_CORE_INFO> m_modules;
    wxBoxSizer* m_pCategorySizer = nullptr;
    wxScrolledWindow* m_pScrolledWindow = nullptr;
    int m_iColumns = 0;

    wxDECLARE_DYNAMIC_CLASS(chooseModuleDialog);
};

// The trade signs written "(R)", "(C)" and "(TM)" (or as Windows-1252 bytes
// read as Latin-1) become the signs themselves.
void kwxPseudoAndWin2NativeRCTM(wxString& text);

// The text of a module description file: UTF-8, else Windows-1252. Answers
// false when the file cannot be read.
bool kwxReadModuleDescriptionText(const wxString& path, wxString& text);
// The value of key in such a text (the chooser's rules); false when the key
// is not defined.
bool kwxModuleDescriptionValue(const wxString& text, const wxString& key, wxString& value);
