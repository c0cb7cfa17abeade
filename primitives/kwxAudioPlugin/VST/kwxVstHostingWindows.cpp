// The editor's hosting windows on X11: wrapped into the host's window or
// floating above it, with the engine's GUI inside. The toolkit starts at the
// first opening, never when an effect is made (headless hosts have no display).
#include "kwxVstHostingWindows.h"

#include "II_miscNativeAccess.h"
#include "kwxDllApp.h"
#include "kwxGenericGUI.h"
#include "kwxHostingContent.h"
#include "kwxMacTLW.h"
#include "kwxMacTlwHook.h"
#include "kwxMessage.h"
#include "kwxMessageBox.h"
#include "kwxPluginGui.h"
#include "kwxX11Host.h"
#include "ulxLog.h"
#include "wxVstEditor.h"

#include <wx/weakref.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The engines whose editors are open now, oldest first.
std::vector<II_miscNativeAccess*> g_openEngines;

// An engine's message while an editor is open: the newest rack shows it as
// its skinned box, which the editor's close ends with its other dialogs;
// without a rack, the plain box.
int presentEngineMessage(int style, const char* text)
{
    for (auto it = g_openEngines.rbegin(); it != g_openEngines.rend(); ++it) {
        if (kwxGenericGUI* gui = (*it)->getGUI(); gui != nullptr && gui->GetHandle() != nullptr)
            return gui->kwxMessage(style, "%s", text);
    }
    return kwxMessageShowBox(style, text);
}

class kwxVstX11Window : public kwxVstHostingWindow
{
public:
    kwxVstX11Window(kwxMacTlwHook* wrapped, kwxMacTLW* floating, II_miscNativeAccess* engine)
        : m_wrapped(wrapped), m_floating(floating), m_engine(engine)
    {
        g_openEngines.push_back(engine);
    }

    void setContent(wxWindow* content) { m_content = content; }

    void idle() override { kwxDllAppPump(kwxPumpPerIdle); }

    void refresh(int x, int y, int width, int height) override
    {
        // The note that the rack is open elsewhere gives way to the rack
        // itself once that window closes: what shows now is the window's child.
        wxWindow* shown = m_content;
        wxWindow* window = m_wrapped != nullptr ? static_cast<wxWindow*>(m_wrapped) : m_floating;
        if (shown == nullptr && window != nullptr && !window->GetChildren().empty())
            shown = window->GetChildren().front();
        if (shown == nullptr)
            return;
        const wxRect r(x, y, width, height);
        shown->Refresh(true, &r);
        shown->Update();
    }

    void close() override
    {
        g_openEngines.erase(std::find(g_openEngines.begin(), g_openEngines.end(), m_engine));
        closeKwxTlwHook(m_wrapped);
        closeKwxTlw(m_floating);
        delete this;
    }

private:
    kwxMacTlwHook* m_wrapped;
    kwxMacTLW* m_floating;
    II_miscNativeAccess* m_engine;
    wxWeakRef<wxWindow> m_content;
};

kwxVstHostingWindow* makeHostingWindow(void* hostWindow, int width, int height, const kwxVstWindowStyle& style,
                                       II_miscNativeAccess* engine)
{
    if (!kwxDllAppStart()) {
        KWX_LOG(ULX_LOG_WARNING, "No toolkit for the editor: %s", kwxDllAppRefusal());
        return nullptr;
    }
    // A window closed under modal loops still holds the GUI: it goes first,
    // unless those loops still run (then the rack shows in its place).
    if (!kwxDllAppModalRunning())
        kwxDllAppFinishDestroys();
    const auto parent = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(hostWindow));
    kwxX11LogParentCompositing(parent);
    const wxSize size(width, height);
    kwxMacTlwHook* wrapped = nullptr;
    kwxMacTLW* floating = nullptr;
    wxTopLevelWindow* window = nullptr;
    if (style.standard)
        window = wrapped = new kwxMacTlwHook(parent, size, style.stayOnTop, false);
    else
        window = floating = new kwxMacTLW(parent, size, style.stayOnTop, true, style.emulateMovements,
                                          style.offsetX, style.offsetY);
    int w = 0, h = 0, x = 0, y = 0;
    window->GetSize(&w, &h);
    window->GetPosition(&x, &y);
    KWX_LOG(ULX_LOG_STATUS, "GetSize of parent window %dx%d", w, h);
    KWX_LOG(ULX_LOG_STATUS, "GetPosition of parent window %dx%d", x, y);
    auto* result = new kwxVstX11Window(wrapped, floating, engine);
    // After the rack's installation, which installs the plain box.
    kwxEnsurePluginGuiInstalled();
    kwxSetMessagePresenter(&presentEngineMessage);
    result->setContent(kwxFillHostingWindow(window, [engine](wxWindow* p) { return kwxMakePluginGui(p, engine); }));
    return result;
}

} // namespace

void kwxVstInstallHostingWindows()
{
    kwxVstSetHostingWindowFactory(&makeHostingWindow);
    kwxVstSetInstanceHooks(&kwxDllAppAddInstance, &kwxDllAppRemoveInstance);
    kwxVstSetFinishWindowsHook(&kwxDllAppFinishDestroys);
    kwxVstSetUnwindHooks(&kwxDllAppModalRunning, &kwxDllAppDestroyWhenUnwound);
}
