// The editor's hosting windows on X11: wrapped into the host's window or
// floating above it, with the engine's GUI inside. The toolkit starts at the
// first opening, never when an effect is made (headless hosts have no display).
#include "kwxVstHostingWindows.h"

#include "II_miscNativeAccess.h"
#include "kwxDllApp.h"
#include "kwxHostingContent.h"
#include "kwxMacTLW.h"
#include "kwxMacTlwHook.h"
#include "kwxPluginGui.h"
#include "kwxX11Host.h"
#include "ulxLog.h"
#include "wxVstEditor.h"

#include <wx/weakref.h>

#include <cstdint>

namespace {

class kwxVstX11Window : public kwxVstHostingWindow
{
public:
    kwxVstX11Window(kwxMacTlwHook* wrapped, kwxMacTLW* floating) : m_wrapped(wrapped), m_floating(floating) {}

    void setContent(wxWindow* content) { m_content = content; }

    void idle() override { kwxDllAppPump(kwxPumpPerIdle); }

    void refresh(int x, int y, int width, int height) override
    {
        if (m_content == nullptr)
            return;
        const wxRect r(x, y, width, height);
        m_content->Refresh(true, &r);
        m_content->Update();
    }

    void close() override
    {
        closeKwxTlwHook(m_wrapped);
        closeKwxTlw(m_floating);
        delete this;
    }

private:
    kwxMacTlwHook* m_wrapped;
    kwxMacTLW* m_floating;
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
    auto* result = new kwxVstX11Window(wrapped, floating);
    result->setContent(kwxFillHostingWindow(window, [engine](wxWindow* p) { return kwxMakePluginGui(p, engine); }));
    return result;
}

} // namespace

void kwxVstInstallHostingWindows()
{
    kwxVstSetHostingWindowFactory(&makeHostingWindow);
    kwxVstSetInstanceHooks(&kwxDllAppAddInstance, &kwxDllAppRemoveInstance);
    kwxVstSetFinishWindowsHook(&kwxDllAppFinishDestroys);
}
