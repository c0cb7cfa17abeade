#pragma once
// The editor of the VST effect: reports the GUI's size to the host, decides
// the hosting window's style at every opening (kwxVstWindowStyle) and hands
// the engine's GUI to a hosting window, closing it again on request.
//
// The hosting windows (wrapped into the host's X11 window, or floating above
// it) come from the plug-in window layer, which registers itself through
// kwxVstSetHostingWindowFactory. Without one, open fails cleanly (answers 0)
// and everything else behaves as with a closed editor.
#include "kwxVstEffectBase.h"
#include "kwxVstWindowStyle.h"

#include <functional>

class II_miscNativeAccess;
class kwxVSTWrapper;

// A hosting window as the editor sees it.
class kwxVstHostingWindow
{
public:
    virtual ~kwxVstHostingWindow() = default;
    // Pumps pending toolkit events; called on the host's editor idle.
    virtual void idle() = 0;
    // Redraws part of the GUI inside (x, y, width, height), erasing first.
    virtual void refresh(int x, int y, int width, int height) = 0;
    // Closes the window and with it the GUI inside.
    virtual void close() = 0;
};

// Creates the hosting window on the host's window with the decided style and
// has the engine build its GUI inside; null when it could not.
using kwxVstHostingWindowFactory = kwxVstHostingWindow* (*)(void* hostWindow, int width, int height,
                                                           const kwxVstWindowStyle& style,
                                                           II_miscNativeAccess* engine);
void kwxVstSetHostingWindowFactory(kwxVstHostingWindowFactory factory);

// The window layer counts the effects (every effect has one editor): the
// toolkit it starts at the first opening ends with the last effect.
using kwxVstInstanceHook = void (*)();
void kwxVstSetInstanceHooks(kwxVstInstanceHook added, kwxVstInstanceHook removed);
// The window layer may keep a closed window (and the GUI in it) until the
// modal loops running over it have returned; the effect has it destroyed
// before its engine goes.
void kwxVstSetFinishWindowsHook(kwxVstInstanceHook finish);
void kwxVstFinishWindows();
// Whether modal loops run now on this thread's stack, and a call made once
// they have all returned (at once without a window layer).
using kwxVstLoopsRunningHook = bool (*)();
using kwxVstWhenUnwoundHook = void (*)(std::function<void()>);
void kwxVstSetUnwindHooks(kwxVstLoopsRunningHook running, kwxVstWhenUnwoundHook whenUnwound);
bool kwxVstLoopsRunning();
void kwxVstWhenUnwound(std::function<void()> call);

class wxVstEditor : public kwxVstEditorBase
{
public:
    wxVstEditor(kwxVSTWrapper* effect, II_miscNativeAccess* engine);
    ~wxVstEditor() override;

    std::intptr_t getRect(kwxVstRect** rect) override;
    std::intptr_t open(void* hostWindow) override;
    void close() override;
    void idle() override;
    bool isOpen() const override { return m_window != nullptr; }

    // Redraws that part of the GUI; nothing while the engine has no GUI.
    void draw(const kwxVstRect& rect);
    kwxVSTWrapper* getEffect() const { return m_effect; }
    // The style the last opening decided.
    const kwxVstWindowStyle& lastStyle() const { return m_style; }

private:
    II_miscNativeAccess* m_engine;
    kwxVSTWrapper* m_effect;
    kwxVstRect m_rect{0, 0, 10, 10};
    int m_rectUnits = 0; // the rack's height in units when m_rect was given
    void* m_hostWindow = nullptr;
    kwxVstHostingWindow* m_window = nullptr;
    kwxVstWindowStyle m_style;
    kwxVstInstanceHook m_removed; // pairs with the added call of this editor
};
