#include "autoParamMidiMap.h"

#include "II_miscNativeAccess.h"
#include "chooseModuleDialog.h"
#include "kwxDirectories.h"
#include "kwxGenericGUI.h"

#include <algorithm>
#include <map>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

namespace {
const wxColour kEvenRow(248, 248, 248);
const wxColour kOddRow(255, 255, 255);
const char* const kSelectPrompt = "Please select parameter from list...";
const char* const kWaitPrompt = "Waiting for MIDI event...";

// The name a player knows a module by: the "Module name" of its description
// in the skin (as the module chooser shows it), else its identifier.
wxString displayName(const wxString& identifier, std::map<wxString, wxString>& known)
{
    const auto found = known.find(identifier);
    if (found != known.end())
        return found->second;
    wxString text, name;
    const wxString path = g_resourceDirectory + "/skins/" + identifier + ".ini";
    if (!kwxReadModuleDescriptionText(path, text) || !kwxModuleDescriptionValue(text, "Module name", name))
        name = identifier;
    known[identifier] = name;
    return name;
}
} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(autoParamMidiMap, wxDialog);

wxBEGIN_EVENT_TABLE(autoParamMidiMap, wxDialog)
    EVT_LIST_ITEM_SELECTED(autoParamMidiMap::ID_LIST, autoParamMidiMap::OnListctrlSelected)
    EVT_BUTTON(autoParamMidiMap::ID_CLEAR, autoParamMidiMap::OnButton1Click)
    EVT_BUTTON(autoParamMidiMap::ID_CANCEL, autoParamMidiMap::OnButtonCancel)
    EVT_BUTTON(XRCID("APPLY_MIDI_MAP"), autoParamMidiMap::OnApplyMidiMap)
wxEND_EVENT_TABLE()

autoParamMidiMap::autoParamMidiMap() = default;

autoParamMidiMap::autoParamMidiMap(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                   const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

autoParamMidiMap::~autoParamMidiMap()
{
    delete m_pApplyEvent.exchange(nullptr);
}

bool autoParamMidiMap::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                              const wxSize& size, long style)
{
    m_pList = nullptr;
    m_pPrompt = nullptr;
    m_pClear = nullptr;
    m_pCancel = nullptr;
    m_iApplyId = XRCID("APPLY_MIDI_MAP");
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    if (GetSizer() != nullptr) {
        GetSizer()->Fit(this);
        GetSizer()->SetSizeHints(this);
    }
    kwxCentreOverRack(this);
    return true;
}

void autoParamMidiMap::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    m_pList = new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxSize(512, 300), wxLC_REPORT | wxLC_SINGLE_SEL);
    top->Add(m_pList, 0, wxGROW | wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_pPrompt = new wxStaticText(this, wxID_STATIC, wxGetTranslation(kSelectPrompt), wxDefaultPosition,
                                 wxSize(200, -1));
    // Wide enough for the longer of its two texts, which are never cut.
    const int promptWidth = std::max(GetTextExtent(wxGetTranslation(kSelectPrompt)).x,
                                     GetTextExtent(wxGetTranslation(kWaitPrompt)).x) + 8;
    m_pPrompt->SetMinSize(wxSize(std::max(200, promptWidth), -1));
    row->Add(m_pPrompt, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pClear = new wxButton(this, ID_CLEAR, wxGetTranslation("Clear"));
    row->Add(m_pClear, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pCancel = new wxButton(this, ID_CANCEL, wxGetTranslation("Cancel"));
    row->Add(m_pCancel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(5, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxButton(this, wxID_CANCEL, wxGetTranslation("Done")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

wxBitmap autoParamMidiMap::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon autoParamMidiMap::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

int autoParamMidiMap::mappingColumn() const
{
    return m_bSubModules ? 3 : 1;
}

wxString autoParamMidiMap::sayMidiMap(int status, int data)
{
    switch (status) {
    case 144: return wxString::Format("Note On (%d)", data);
    case 176: return wxString::Format("CC (%d)", data);
    case 192: return wxString::Format("Program Change (%d)", data);
    case 224: return wxString::Format("Pitch Bend (%d)", data);
    case -1: return wxString();
    default: return wxString::Format("Status=%d (ByteA=%d)", status, data);
    }
}

void autoParamMidiMap::setPlugin(II_miscNativeAccess* engine, int module, int parameter)
{
    m_iChosenRow = -1;
    m_pEngine = engine;
    m_iModule = module;
    m_iParameter = parameter;
    disarm();
    if (engine == nullptr || m_pList == nullptr)
        return;
    m_bSubModules = engine->hasSubModules();
    m_pList->ClearAll();
    if (m_bSubModules) {
        m_pList->AppendColumn(wxGetTranslation("#"), wxLIST_FORMAT_LEFT, 32);
        m_pList->AppendColumn(wxGetTranslation("Module name"), wxLIST_FORMAT_LEFT, 120);
    }
    m_pList->AppendColumn(wxGetTranslation("Parameter name"), wxLIST_FORMAT_LEFT, 200);
    m_pList->AppendColumn(wxGetTranslation("MIDI mapping"), wxLIST_FORMAT_LEFT, 120);
    m_pList->DeleteAllItems();
    kwxAutoParamList entries = *engine->getAutoParamList();
    std::map<wxString, wxString> names;
    if (isListMode()) {
        long row = 0;
        for (auto entry = entries.begin(); entry != entries.end(); ++entry, ++row) {
            m_pList->InsertItem(row, " ");
            int status = -1, data = -1;
            engine->getAutoParamMidiMap(entry, status, data);
            int column = 0;
            if (m_bSubModules) {
                m_pList->SetItem(row, column++, wxString::Format("%d", engine->getAutoParamSubModuleNumber(entry)));
                m_pList->SetItem(row, column++, displayName(engine->getAutoParamSubModuleName(entry), names));
            }
            m_pList->SetItem(row, column++, engine->getAutoParameterName(entry));
            m_pList->SetItem(row, column, sayMidiMap(status, data));
            m_pList->SetItemBackgroundColour(row, row % 2 == 0 ? kEvenRow : kOddRow);
        }
        return;
    }
    m_pList->Destroy();
    m_pClear->Destroy();
    m_pCancel->Destroy();
    m_pList = nullptr;
    m_pClear = nullptr;
    m_pCancel = nullptr;
    // The whole map's size was its minimum: the prompt alone is smaller, and
    // the window is centred again at that size, not left where the map's top
    // left corner would have been.
    SetMinSize(wxDefaultSize);
    if (GetSizer() != nullptr)
        GetSizer()->SetSizeHints(this);
    else
        Fit();
    Layout();
    kwxCentreOverRack(this);
    chooseRow(0);
}

void autoParamMidiMap::arm()
{
    if (m_pApplyEvent.load() == nullptr)
        m_pApplyEvent.store(new wxCommandEvent(wxEVT_BUTTON, m_iApplyId));
    m_bArmed.store(true);
}

void autoParamMidiMap::chooseRow(int row)
{
    m_iChosenRow = row;
    if (m_pCancel != nullptr)
        m_pCancel->Enable(true);
    if (m_pClear != nullptr)
        m_pClear->Enable(true);
    arm();
    m_pPrompt->SetLabel(kWaitPrompt);
}

void autoParamMidiMap::OnListctrlSelected(wxListEvent& event)
{
    chooseRow(static_cast<int>(event.GetIndex()));
}

int autoParamMidiMap::processMidiMessage(unsigned char status, unsigned char data1, unsigned char)
{
    if (!m_bArmed.exchange(false))
        return 0;
    m_iLearnedStatus.store(status);
    m_iLearnedData.store(data1);
    // The rest happens on the GUI thread when the queued event arrives.
    if (wxCommandEvent* event = m_pApplyEvent.exchange(nullptr))
        wxQueueEvent(this, event);
    return 1;
}

void autoParamMidiMap::OnApplyMidiMap(wxCommandEvent&)
{
    apply(m_iLearnedStatus.load(), m_iLearnedData.load());
}

void autoParamMidiMap::apply(int status, int data)
{
    if (m_pEngine == nullptr)
        return;
    int module = m_iModule, parameter = m_iParameter;
    if (isListMode()) {
        // No chosen row, or a row the map no longer has: nothing changes.
        if (m_iChosenRow < 0)
            return;
        kwxAutoParamList entries = *m_pEngine->getAutoParamList();
        auto entry = entries.begin();
        for (int i = 0; i < m_iChosenRow && entry != entries.end(); ++i)
            ++entry;
        if (entry == entries.end())
            return;
        module = entry->iModule;
        parameter = entry->iParamId;
    }
    m_pEngine->createNewMidiMap(module, parameter, status, data);
    if (isListMode()) {
        if (m_pList != nullptr && m_iChosenRow < m_pList->GetItemCount())
            m_pList->SetItem(m_iChosenRow, mappingColumn(), sayMidiMap(status, data));
        disarm();
    } else if (IsModal()) {
        EndModal(1);
    }
}

void autoParamMidiMap::OnButton1Click(wxCommandEvent&)
{
    m_iLearnedStatus.store(-1);
    m_iLearnedData.store(-1);
    apply(-1, -1);
}

void autoParamMidiMap::disarm()
{
    m_bArmed.store(false);
    if (m_pCancel != nullptr)
        m_pCancel->Enable(false);
    if (m_pClear != nullptr)
        m_pClear->Enable(false);
    m_iChosenRow = -1;
    if (m_pPrompt != nullptr)
        m_pPrompt->SetLabel(kSelectPrompt);
}

void autoParamMidiMap::OnButtonCancel(wxCommandEvent&)
{
    disarm();
    if (!isListMode() && IsModal())
        EndModal(1);
}

void autoParamMidiMap::showModal()
{
    ShowModal();
}

kwxMidiLearnDialog* kvnMakeMidiLearnDialog(wxWindow* parent, II_miscNativeAccess* engine, int module, int paramId)
{
    auto* dialog = new autoParamMidiMap(parent, autoParamMidiMap::ID_DIALOG, wxGetTranslation("MIDI map"),
                                        wxDefaultPosition, wxSize(512, 300),
                                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    dialog->setPlugin(engine, module, paramId);
    return dialog;
}
