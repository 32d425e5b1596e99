#pragma once
// Win32WndBones: top-level windows made from attribute arrays, shown and hidden by scripts, with fade
// animations. The windows live until the process ends (the class owns them); closing one only hides it,
// unless the handler of its `onClose` keeps it open (KeepOpen). A window also runs the timers a script
// starts on it and carries the menu bar a script builds item by item.

#include <QPointer>
#include <vector>

#include "runtime/classes/KMC.h"
#include "shared/controls/KSCtl.h"

class TKSWindow;
class QWidget;

namespace runtime {

class TKMC_Win32Wnd final : public TKestrumClass {
public:
    using TKestrumClass::TKestrumClass;
    ~TKMC_Win32Wnd() override;
    void DefineMethods() override;
    std::string GetName() const override { return "Win32WndBones"; }
    // "visible": "0" hides the window, any other text shows it; "onClose" names the close handler;
    // "title" and "bgColor" change the caption and the colour at once; others are ignored.
    bool SetProp(const std::string& name, const std::string& value) override;

    // Default duration of FadeIn and FadeOut without an argument, in milliseconds.
    static constexpr int kDefaultFadeMs = 300;

private:
    void FadeIn();
    void FadeOut();
    void InternalCreate();
    void GetVisible();
    int FadeDuration() const;
    // StartTimer(handler, ms, once = false): the timer's number, 0 when it cannot run.
    void StartTimer();
    // StopTimer(number): false when no such timer runs.
    void StopTimer();
    // KeepOpen(): inside the onClose handler, the window stays open; false anywhere else.
    void KeepOpen();
    // MenuAdd(parent, attributes): an item of the menu bar (made on the first item), inside the item
    // numbered `parent` (0: on the bar); the item's number, 0 when the parent is no item.
    void MenuAdd();
    // MenuSet(item, name, value), MenuGet(item, name), MenuClick(item): see TKSMenuBar.
    void MenuSet();
    void MenuGet();
    void MenuClick();
    // The code runner of the run, for the window's events, timers and menu.
    static TCodeRunner Runner();

    // Every window made by scripts; windows that something else freed are skipped at the end.
    std::vector<QPointer<TKSWindow>> windows_;
};

// Shows (`in`) or hides the window with an opacity animation of `ms` milliseconds that dispatches
// events while it runs and returns when it has finished. The window ends fully opaque.
void FadeWindow(QWidget* window, bool in, int ms);

} // namespace runtime
