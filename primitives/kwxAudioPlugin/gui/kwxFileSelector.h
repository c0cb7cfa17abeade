#pragma once
// The modal dialog for choosing a file to load or a name to save, confined to
// one folder tree (the allowed root): a name box, the filtered list of the
// current folder's folders and files (each group sorted), Up and Root buttons,
// Ok and Cancel. The dialog ends with code 0 either way; GetResult() is empty
// after Cancel.
#include "kwxBitmap.h"

#include <memory>
#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxImageList;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;
class wxButton;

class kwxFileSelector : public wxDialog
{
public:
    static constexpr int kNameBox = 10001;
    static constexpr int kList = 10002;
    static constexpr int kOk = 10003;
    static constexpr int kCancel = 10004;
    static constexpr int kUp = 10005;
    static constexpr int kRoot = 10006;

    kwxFileSelector();
    kwxFileSelector(wxWindow* parent, int id, const wxString& caption, const wxPoint& position, const wxSize& size,
                    long style);
    ~kwxFileSelector() override;
    bool Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& position, const wxSize& size,
                long style);

    void SetupLoad(const wxString& root, const wxString& start, const wxArrayString& suffixes, const wxString& title);
    // A save's result carries the first suffix (the one its caller writes), in
    // place of any the player typed; an existing file of that name is asked about.
    void SetupSave(const wxString& root, const wxString& start, const wxArrayString& suffixes, const wxString& title);
    wxString GetResult() const { return m_result; }
    static bool ShowToolTips() { return true; }

    // The user's actions, as the controls' handlers run them.
    void typeName(const wxString& text);
    void selectRow(int row);
    void activateRow(int row);
    void goUp();
    void goRoot();
    void pressOk();
    void pressCancel();

    // What the list shows: one row per entry, and its icon (0 folder, 1 file, 2 filtered file).
    int rowCount() const;
    wxString rowText(int row) const;
    int rowIcon(int row) const;
    wxString getFilterText() const;
    wxString getNameText() const;
    bool isEnded() const { return m_ended; }

    bool m_hideSuffix = false;   // set before setup: the first suffix is hidden
    wxString m_shownDirectory;   // the folder last listed
    wxString m_rootDirectory;
    wxString m_currentDirectory;
    wxString m_result;

private:
    void Init();
    void CreateControls();
    void setup(const wxString& root, const wxString& start, const wxArrayString& suffixes, const wxString& title,
               bool isLoad);
    void resetToCurrentDirectory();
    void AddItemsToListControl(const wxString& filter);
    bool accepted(const wxString& name) const;
    wxString displayName(const wxString& name) const;
    wxString restoreSuffix(const wxString& text) const;
    wxString inCurrent(const wxString& name) const;
    // A typed name: an absolute path stands for itself, anything else is
    // taken in the current folder.
    wxString typedPath(const wxString& text) const;
    bool insideRoot(const wxString& path) const;
    bool validateResult();
    // A save's name as it is written: the first suffix in place of a typed one.
    bool savedName();
    void endDialog();

    wxTextCtrl* m_fileNameText = nullptr;
    wxButton* m_okButton = nullptr;
    wxStaticText* m_filterLabel = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxListCtrl* m_fileList = nullptr;
    wxArrayString m_suffixes;
    wxString m_title;
    wxString m_hiddenSuffix;
    bool m_isLoad = true;
    wxImageList* m_imageList = nullptr;
    std::unique_ptr<kwxBitmap> m_icons[3];
    wxArrayString m_folderNames;
    wxArrayString m_fileNames;
    bool m_listSetText = false;
    bool m_ended = false;

    wxDECLARE_DYNAMIC_CLASS(kwxFileSelector);
};
