// The X11 UI half of the library: reaches the plug-in object in the same
// process (instance-access, data-access), hosts the engine's GUI in a window
// wrapped into the host's ui:parent or floating above it, and writes the
// control ports the engine reports through the host. Runs on the host's UI
// thread; the toolkit starts with the first UI, never with a plug-in.
#include "II_miscNativeAccess.h"
#include "KvgGUI.h"
#include "kwxDllApp.h"
#include "kwxGuiThreadPost.h"
#include "kwxGenericGUI.h"
#include "kwxHostingContent.h"
#include "kwxLv2FilterObject.h"
#include "kwxLv2Ids.h"
#include "kwxLv2Plugin.h"
#include "kwxLv2UiStyle.h"
#include "kwxMacTLW.h"
#include "kwxMacTlwHook.h"
#include "kwxMessage.h"
#include "kwxMessageBox.h"
#include "kwxPluginGui.h"
#include "kwxX11Host.h"
#include "ulxLog.h"

#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct kwxLv2Ui
{
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2UI_Touch* touch = nullptr;
    LV2_Handle plugin = nullptr;
    const kwxLv2FilterObject* filter = nullptr;
    II_miscNativeAccess* engine = nullptr;
    kwxMacTLW* floating = nullptr;
    kwxMacTlwHook* wrapped = nullptr;
    const LV2UI_Resize* resize = nullptr;
    wxSize reportedSize;
    bool pluginGone = false;
};

// The UIs open now, oldest first.
std::vector<kwxLv2Ui*> g_openUis;

// An engine's message while a UI is open: the newest rack shows it as its
// skinned box; without a rack, the plain box.
int presentEngineMessage(int style, const char* text)
{
    for (auto it = g_openUis.rbegin(); it != g_openUis.rend(); ++it) {
        kwxLv2Ui* ui = *it;
        if (ui->pluginGone || ui->engine == nullptr)
            continue;
        if (kwxGenericGUI* gui = ui->engine->getGUI(); gui != nullptr && gui->GetHandle() != nullptr)
            return gui->kwxMessage(style, "%s", text);
    }
    return kwxMessageShowBox(style, text);
}

// The product's rack, installed once per process, and the rack's skinned box
// for the engines' messages.
void installGui()
{
    kwxMarkGuiThreadIfUnset();
    kwxSetPluginGuiInstaller(&kvnInstallProductGui);
    kwxEnsurePluginGuiInstalled();
    kwxSetMessagePresenter(&presentEngineMessage);
}

void closeWindows(kwxLv2Ui* ui)
{
    closeKwxTlwHook(ui->wrapped);
    closeKwxTlw(ui->floating);
    ui->wrapped = nullptr;
    ui->floating = nullptr;
}

// The plug-in is cleaned up before its UI: the GUI goes now, the plug-in is
// never touched again.
void unhookGUI(void* view)
{
    KWX_SCOPE("unhookGUI");
    auto* ui = static_cast<kwxLv2Ui*>(view);
    // The other UIs' windows waiting for the rack close next: none builds it.
    kwxPluginGuiEngineGoing(ui->engine);
    closeWindows(ui);
    // The engine goes after this: no window of ours may still hold its GUI.
    // Dialogs over it that still unwind on this thread's stack keep it until
    // they have returned; the plug-in keeps its engine as long as the GUI lives.
    if (!kwxDllAppModalRunning())
        kwxDllAppFinishDestroys();
    ui->pluginGone = true;
    ui->engine = nullptr;
}

void writeParameter(void* view, int index, float value)
{
    auto* ui = static_cast<kwxLv2Ui*>(view);
    if (ui->pluginGone || ui->write == nullptr)
        return;
    ui->write(ui->controller, ui->filter->controlPort(ui->plugin, index), sizeof(float), 0, &value);
}

void touchParameter(void* view, int index, bool grabbed)
{
    auto* ui = static_cast<kwxLv2Ui*>(view);
    if (ui->pluginGone || ui->touch == nullptr)
        return;
    ui->touch->touch(ui->touch->handle, ui->filter->controlPort(ui->plugin, index), grabbed);
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    KWX_SCOPE("instantiate");
    LV2_Handle plugin = nullptr;
    const LV2_Extension_Data_Feature* data = nullptr;
    void* parent = nullptr;
    const LV2UI_Resize* resize = nullptr;
    const LV2UI_Touch* touch = nullptr;
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
        const char* uri = features[i]->URI;
        if (std::strcmp(uri, LV2_INSTANCE_ACCESS_URI) == 0)
            plugin = features[i]->data;
        else if (std::strcmp(uri, LV2_DATA_ACCESS_URI) == 0)
            data = static_cast<const LV2_Extension_Data_Feature*>(features[i]->data);
        else if (std::strcmp(uri, LV2_UI__parent) == 0)
            parent = features[i]->data;
        else if (std::strcmp(uri, LV2_UI__resize) == 0)
            resize = static_cast<const LV2UI_Resize*>(features[i]->data);
        else if (std::strcmp(uri, LV2_UI__touch) == 0)
            touch = static_cast<const LV2UI_Touch*>(features[i]->data);
    }
    // The engine lives in the plug-in object: a UI in another process has none.
    const auto* filter = plugin != nullptr && data != nullptr && data->data_access != nullptr
                             ? static_cast<const kwxLv2FilterObject*>(data->data_access(KWX_LV2_FILTER_OBJECT_URI))
                             : nullptr;
    II_miscNativeAccess* engine = filter != nullptr ? filter->engine(plugin) : nullptr;
    if (engine == nullptr || parent == nullptr) {
        KWX_LOG(ULX_LOG_ERROR, "The UI needs the plug-in object in this process and a parent window: no UI");
        return nullptr;
    }

    kwxDllAppAddInstance();
    if (!kwxDllAppStart()) {
        KWX_LOG(ULX_LOG_ERROR, "No toolkit for the UI: %s", kwxDllAppRefusal());
        kwxDllAppRemoveInstance();
        return nullptr;
    }
    // A window closed under modal loops still holds the GUI: it goes first,
    // unless those loops still run.
    if (!kwxDllAppModalRunning())
        kwxDllAppFinishDestroys();
    auto* ui = new kwxLv2Ui;
    ui->write = write;
    ui->controller = controller;
    ui->touch = touch;
    ui->plugin = plugin;
    ui->filter = filter;
    ui->engine = engine;

    g_openUis.push_back(ui);
    installGui();
    engine->doSkipProcessing(false, false);
    kwxTextFile* options = engine->openOptionsFile(false);
    const kwxLv2UiStyle style = kwxLv2DecideUiStyle(
        [engine, options](const char* key, bool def) { return engine->getPrefBool(options, key, def); });
    engine->closeOptionsFile(options);
    KWX_LOG(ULX_LOG_STATUS,
            "Window settings: Override: %s, Using Standard style :%s, Using Stay On Top: %s, Using EmMove: %s",
            style.overridden ? "Yes" : "No", style.standard ? "Yes" : "No", style.stayOnTop ? "Yes" : "No",
            style.emulateMovements ? "Yes" : "No");
    const auto parentXid = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent));
    kwxX11LogParentCompositing(parentXid);
    const wxSize size = engine->getGUISize();
    wxTopLevelWindow* window = nullptr;
    if (style.standard)
        window = ui->wrapped = new kwxMacTlwHook(parentXid, size, style.stayOnTop, false);
    else
        window = ui->floating = new kwxMacTLW(parentXid, size, style.stayOnTop, true, style.emulateMovements, 0.0f,
                                              0.0f);
    kwxFillHostingWindow(window, [engine](wxWindow* p) { return kwxMakePluginGui(p, engine); });
    engine->dontSkipProcessing();
    ui->resize = resize;
    ui->reportedSize = size;
    if (resize != nullptr && resize->ui_resize != nullptr)
        resize->ui_resize(resize->handle, size.GetWidth(), size.GetHeight());
    if (widget != nullptr)
        *widget = reinterpret_cast<LV2UI_Widget>(static_cast<std::uintptr_t>(kwxX11WindowOf(window)));

    const kwxLv2AnnouncedView view{ui, &unhookGUI, &writeParameter, &touchParameter};
    filter->announce(plugin, &view);
    return ui;
}

void cleanup(LV2UI_Handle handle)
{
    KWX_SCOPE("cleanup");
    auto* ui = static_cast<kwxLv2Ui*>(handle);
    // Only this UI withdraws: others on the same instance stay announced. A
    // plug-in cleaned up before has unhooked us and is not called again.
    if (!ui->pluginGone)
        ui->filter->withdraw(ui->plugin, ui);
    closeWindows(ui);
    g_openUis.erase(std::find(g_openUis.begin(), g_openUis.end(), ui));
    delete ui;
    kwxDllAppRemoveInstance();
}

// The engine's GUI follows the engine, not the ports.
void portEvent(LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*) {}

int idle(LV2UI_Handle handle)
{
    auto* ui = static_cast<kwxLv2Ui*>(handle);
    // The rack took a new height (the options): the host's window follows.
    // Asked before the pump: the host's own sources run in it and may clean
    // this UI up.
    if (ui != nullptr && ui->resize != nullptr && ui->resize->ui_resize != nullptr) {
        wxTopLevelWindow* window = ui->wrapped != nullptr ? static_cast<wxTopLevelWindow*>(ui->wrapped)
                                                          : static_cast<wxTopLevelWindow*>(ui->floating);
        if (window != nullptr && window->GetClientSize() != ui->reportedSize) {
            ui->reportedSize = window->GetClientSize();
            ui->resize->ui_resize(ui->resize->handle, ui->reportedSize.x, ui->reportedSize.y);
        }
    }
    if (ui != nullptr && !ui->pluginGone)
        kwxLv2Plugin::serviceGuiWork();
    kwxDllAppPump(kwxPumpPerIdle);
    return 0;
}

const LV2UI_Idle_Interface g_idle{&idle};

const void* extensionData(const char* uri)
{
    return std::strcmp(uri, LV2_UI__idleInterface) == 0 ? &g_idle : nullptr;
}

const LV2UI_Descriptor g_descriptor{KWX_LV2_UI_URI, &instantiate, &cleanup, &portEvent, &extensionData};

} // namespace

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    kwxDllAppLibraryLoaded();
    return index == 0 ? &g_descriptor : nullptr;
}
