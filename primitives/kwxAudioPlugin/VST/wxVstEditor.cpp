/*
 * Connects the host's editor calls to a hosting window made by a registered factory. The window
 * layer is reached only through process-wide function pointers, each with a fallback while it is
 * null. open settles the style and obtains the window, idle and draw forward to it, and close
 * gives it up; m_window being non-null is what marks the editor as open. getRect also remembers
 * the unit height it measured, which idle compares to notice a resized GUI.
 */
#include "wxVstEditor.h"

#include "II_miscNativeAccess.h"
#include "kwxVSTWrapper.h"
#include "ulxLog.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

std::atomic<kwxVstHostingWindowFactory> g_hostingWindowFactory{nullptr};
std::atomic<kwxVstInstanceHook> g_instanceAdded{nullptr};
std::atomic<kwxVstInstanceHook> g_instanceRemoved{nullptr};
std::atomic<kwxVstInstanceHook> g_finishWindows{nullptr};
std::atomic<kwxVstLoopsRunningHook> g_loopsRunning{nullptr};
std::atomic<kwxVstWhenUnwoundHook> g_whenUnwound{nullptr};

std::int16_t toRectCoordinate(int v)
{
    // Clamped before narrowing, because a plain cast would wrap: 40000 becomes 32767 here instead
    // of -25536.
    return static_cast<std::int16_t>(std::clamp(v, 0, 32767));
}

} // namespace

void kwxVstSetHostingWindowFactory(kwxVstHostingWindowFactory factory) { g_hostingWindowFactory.store(factory); }

void kwxVstSetInstanceHooks(kwxVstInstanceHook added, kwxVstInstanceHook removed)
{
    g_instanceAdded.store(added);
    g_instanceRemoved.store(removed);
}

void kwxVstSetFinishWindowsHook(kwxVstInstanceHook finish) { g_finishWindows.store(finish); }

void kwxVstSetUnwindHooks(kwxVstLoopsRunningHook running, kwxVstWhenUnwoundHook whenUnwound)
{
    g_loopsRunning.store(running);
    g_whenUnwound.store(whenUnwound);
}

bool kwxVstLoopsRunning()
{
    const kwxVstLoopsRunningHook running = g_loopsRunning.load();
    return running != nullptr && running();
}

void kwxVstWhenUnwound(std::function<void()> call)
{
    // Loaded once into a local, so the null test and the call use the same pointer. Without a hook
    // the call runs before this function returns, so callers must be ready for either timing.
    if (const kwxVstWhenUnwoundHook whenUnwound = g_whenUnwound.load(); whenUnwound != nullptr)
        whenUnwound(std::move(call));
    else
        call();
}

void kwxVstFinishWindows()
{
    if (const kwxVstInstanceHook finish = g_finishWindows.load(); finish != nullptr)
        finish();
}

wxVstEditor::wxVstEditor(kwxVSTWrapper* effect, II_miscNativeAccess* engine)
    : m_engine(engine), m_effect(effect), m_removed(g_instanceRemoved.load())
{
    // The removed hook was captured at construction, so the destructor uses that one even if the
    // hooks are replaced meanwhile. Without it nothing is counted, as the count could not be taken
    // back.
    if (const kwxVstInstanceHook added = g_instanceAdded.load(); added != nullptr && m_removed != nullptr)
        added();
}

// Closes no window: the host closes the editor before the effect, and the
// effect closes an editor still open before it deletes it.
wxVstEditor::~wxVstEditor()
{
    if (m_removed != nullptr)
        m_removed();
}

std::intptr_t wxVstEditor::getRect(kwxVstRect** rect)
{
    if (m_engine != nullptr) {
        const wxSize size = m_engine->getGUISize();
        // Height comes before width because the rectangle runs top, left, bottom, right: a GUI 800
        // wide and 600 high gives {0, 0, 600, 800}.
        m_rect = {0, 0, toRectCoordinate(size.GetHeight()), toRectCoordinate(size.GetWidth())};
        m_rectUnits = m_engine->getCurrentUnitHeight();
    }
    // The host receives a pointer to the member, so it lasts no longer than the editor and its
    // contents change with the next call. idle passes null to refresh the member alone.
    if (rect != nullptr)
        *rect = &m_rect;
    return 1;
}

std::intptr_t wxVstEditor::open(void* hostWindow)
{
    KWX_SCOPE("open");
    if (m_window != nullptr) {
        KWX_LOG(ULX_LOG_WARNING, "The editor is already open");
        return 1;
    }
    if (m_engine == nullptr || m_effect == nullptr)
        return 0;
    m_hostWindow = hostWindow;
    // Silence while the GUI is built.
    m_engine->doSkipProcessing(false, false);

    char vendor[kwxVstEffectBase::kHostTextBytes] = {};
    char product[kwxVstEffectBase::kHostTextBytes] = {};
    m_effect->getHostVendorString(vendor);
    m_effect->getHostProductString(product);
    // The host fills these buffers, so the last byte is forced to zero in case a text takes the
    // full length.
    vendor[sizeof vendor - 1] = '\0';
    product[sizeof product - 1] = '\0';
    const int vendorVersion = m_effect->getHostVendorVersion();
    const int vstVersion = m_effect->getMasterVersion();
    KWX_LOG(ULX_LOG_STATUS, "VST host Vendor: \"%s\"", vendor);
    KWX_LOG(ULX_LOG_STATUS, "VST host Product: \"%s\"", product);
    KWX_LOG(ULX_LOG_STATUS, "VST host Product version: %d", vendorVersion);
    KWX_LOG(ULX_LOG_STATUS, "VST host version, %d", vstVersion);
    KWX_LOG(ULX_LOG_STATUS, "GUI offset (%d, %d)", m_effect->getGuiOffsetX(), m_effect->getGuiOffsetY());

    // The reader below captures this pointer, so it may be called only until closeOptionsFile; the
    // style decision makes its reads before returning.
    kwxTextFile* options = m_engine->openOptionsFile(false);
    m_style = kwxVstDecideWindowStyle(product, vstVersion, m_effect->getGuiOffsetX(), m_effect->getGuiOffsetY(),
                                      m_effect->getGUIoverrides(), [this, options](const char* key, bool def) {
                                          return m_engine->getPrefBool(options, key, def);
                                      });
    m_engine->closeOptionsFile(options);

    const wxSize size = m_engine->getGUISize();
    const kwxVstHostingWindowFactory factory = g_hostingWindowFactory.load();
    m_window = factory != nullptr ? factory(hostWindow, size.GetWidth(), size.GetHeight(), m_style, m_engine) : nullptr;
    // Placed ahead of the null test so that processing resumes when no window was made, too.
    m_engine->dontSkipProcessing();
    if (m_window == nullptr) {
        KWX_LOG(ULX_LOG_WARNING, "No hosting window could be created: the editor stays closed");
        m_hostWindow = nullptr;
        return 0;
    }
    return 1;
}

void wxVstEditor::close()
{
    KWX_SCOPE("close");
    if (m_window == nullptr) {
        KWX_LOG(ULX_LOG_VERBOSE, "The editor is not open");
        m_hostWindow = nullptr;
        return;
    }
    // The window layer ends open modal dialogs before it destroys the GUI.
    kwxVstHostingWindow* window = m_window;
    // Cleared before the window closes, so a nested close, idle or isOpen call finds the editor
    // already closed.
    m_window = nullptr;
    m_hostWindow = nullptr;
    window->close();
}

void wxVstEditor::idle()
{
    // A new rack height (the options): the host's window follows.
    if (m_window != nullptr && m_engine != nullptr && m_engine->getCurrentUnitHeight() != m_rectUnits) {
        // Also updates m_rectUnits, so one height change asks the host for one resize only.
        getRect(nullptr);
        m_effect->sizeWindow(m_rect.right, m_rect.bottom);
    }
    // Tested again, since a close during sizeWindow would have cleared the pointer.
    if (m_window != nullptr)
        m_window->idle();
}

void wxVstEditor::draw(const kwxVstRect& rect)
{
    KWX_SCOPE("draw");
    if (m_engine == nullptr || m_engine->getGUI() == nullptr || m_window == nullptr)
        return;
    KWX_LOG(ULX_LOG_VERBOSE, "Updating part of screen...");
    // Edges become a position and extent: left 10 and right 110 give a width of 100.
    m_window->refresh(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}
