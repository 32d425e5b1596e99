/*
 * Serves script calls that make and drive top-level windows. DefineMethods ties script method
 * names to handlers, which read their arguments from the current dispatch, look up the linked
 * window and hand back a result. InternalCreate comes first: it makes the window, records it in
 * windows_ and links it to the script object; without a linked window the other handlers return
 * and set no result. Timers and the close handler go through TKSWindowEvents and menus through
 * TKSMenuBar, each given a runner that evaluates script code in the engine. SetProp changes the
 * same linked window on property assignments.
 */
#include "runtime/classes/KMC_Win32Wnd.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include "platform/Handles.h"
#include "platform/WindowLimits.h"
#include "runtime/engine/PhpCore.h"
#include "runtime/gui/GuiApp.h"
#include "shared/controls/KSMenu.h"
#include "shared/controls/KSWnd.h"
#include "shared/controls/KSWndEvents.h"
#include "shared/xml/XML.h"

namespace runtime {

namespace {

// The attribute as a decimal number; `fallback` when it is missing, empty or not a number.
int IntAttribute(const TXMLNode& node, std::string_view name, int fallback) {
    const auto n = ks::StrToInt(node.GetAttribute(name));
    return n ? *n : fallback;
}

// Headless platforms (tests, screenshots) have no window opacity, stacking or activation and complain
// about every attempt.
bool HeadlessPlatform() {
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

void SetOpacity(QWidget* w, double opacity) {
    if (!HeadlessPlatform()) {
        w->setWindowOpacity(opacity);
    }
}

// Opacity is restored before showing, so a window left half faded comes up solid. On a window
// already visible this still raises and activates it.
void ShowWindow(QWidget* w) {
    SetOpacity(w, 1.0);
    w->show();
    if (!HeadlessPlatform()) {
        w->raise();
        w->activateWindow();
    }
}

} // namespace

void FadeWindow(QWidget* window, bool in, int ms) {
    // Handlers run by processEvents below may delete the window. The guarded pointer then becomes
    // null, which is why it is tested again in the loop condition and after the loop.
    QPointer<QWidget> w(window);
    if (w == nullptr) {
        return;
    }
    // A window already in the state asked for has nothing to animate.
    if (w->isVisible() == in) {
        if (in) {
            ShowWindow(w);
        }
        return;
    }
    if (in) {
        // Transparent before it is shown, so that it does not flash up solid ahead of the
        // animation.
        SetOpacity(w, 0.0);
        w->show();
    }
    QElapsedTimer clock;
    clock.start();
    // A negative time counts as 0; the loop is then skipped, so the division by the duration never
    // sees zero.
    const qint64 duration = std::max(0, ms);
    while (w != nullptr && clock.elapsed() < duration) {
        // Progress follows the clock and not a step count, so slow event handling makes the fade
        // coarser, not longer by a step each time. With 300 ms, 75 ms elapsed gives 0.25: opacity
        // 0.25 when fading in, 0.75 when fading out.
        const double done = static_cast<double>(clock.elapsed()) / static_cast<double>(duration);
        SetOpacity(w, in ? done : 1.0 - done);
        QCoreApplication::processEvents();
        // Keeps the loop from spinning; a 300 ms fade takes about 30 steps at most.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (w == nullptr) {
        return;
    }
    if (in) {
        // The progress in the loop stays below 1, so full opacity is set here.
        ShowWindow(w);
    } else {
        w->hide();
        // A later show must not bring the window back transparent.
        SetOpacity(w, 1.0);
    }
}

TKMC_Win32Wnd::~TKMC_Win32Wnd() {
    for (const QPointer<TKSWindow>& w : windows_) {
        // The pointer is null for a window already gone, and deleting null does nothing.
        delete w.data();
    }
}

void TKMC_Win32Wnd::DefineMethods() {
    AddMethod("FadeIn", [this] { FadeIn(); });
    AddMethod("FadeOut", [this] { FadeOut(); });
    AddMethod("InternalCreate", [this] { InternalCreate(); });
    // The "get_" prefix lets a script read this as the property Visible.
    AddMethod("get_Visible", [this] { GetVisible(); });
    AddMethod("StartTimer", [this] { StartTimer(); });
    AddMethod("StopTimer", [this] { StopTimer(); });
    AddMethod("KeepOpen", [this] { KeepOpen(); });
    AddMethod("MenuAdd", [this] { MenuAdd(); });
    AddMethod("MenuSet", [this] { MenuSet(); });
    AddMethod("MenuGet", [this] { MenuGet(); });
    AddMethod("MenuClick", [this] { MenuClick(); });
}

// The runner holds on to the engine core that is current at this moment; with no core it is empty.
TCodeRunner TKMC_Win32Wnd::Runner() {
    TPHPCore* core = PHPCore;
    if (core == nullptr) {
        return {};
    }
    return [core](const std::string& code) { core->EvalCallback(code); };
}

void TKMC_Win32Wnd::StartTimer() {
    const std::string handler = GetArgString(0);
    const std::int64_t ms = GetArgInt(1);
    const std::string once = ArgCount() > 2 ? GetArgText(2) : std::string();
    TKSWindow* w = GetNativeObject<TKSWindow>();
    if (w == nullptr) {
        return;
    }
    TKSWindowEvents& events = TKSWindowEvents::Of(w);
    events.SetCodeRunner(Runner());
    // The flag is judged as text: a missing argument, "0" or "NULL" gives a repeating timer, while
    // "1" gives one that runs once.
    const int id = events.StartTimer(handler, ms, !(once.empty() || once == "0" || once == "NULL"));
    if (id == 0) {
        Call().Warning(
            "Win32WndBones::StartTimer: the interval must be a whole number of milliseconds from 1 "
            "to 86400000 and the handler a name (at most " +
            std::to_string(TKSWindowEvents::kMaxTimers) + " timers per window)");
    }
    ReturnInt(id);
}

void TKMC_Win32Wnd::StopTimer() {
    const std::int64_t id = GetArgInt(0);
    TKSWindow* w = GetNativeObject<TKSWindow>();
    if (w == nullptr) {
        return;
    }
    TKSWindowEvents* events = TKSWindowEvents::Find(w);
    // The range is tested before the cast: 4294967297 would otherwise be cut to 1 and stop timer
    // 1.
    ReturnBool(events != nullptr && id > 0 && id <= std::numeric_limits<int>::max() &&
               events->StopTimer(static_cast<int>(id)));
}

void TKMC_Win32Wnd::KeepOpen() {
    TKSWindow* w = GetNativeObject<TKSWindow>();
    if (w == nullptr) {
        return;
    }
    TKSWindowEvents* events = TKSWindowEvents::Find(w);
    ReturnBool(events != nullptr && events->KeepOpen());
}

void TKMC_Win32Wnd::MenuAdd() {
    const std::int64_t parent = GetArgInt(0);
    TXMLNode node("ITEM");
    for (const TKeyValue& kv : ArrayToPairs(1)) {
        node.SetAttribute(kv.Key, kv.Value);
    }
    TKSWindow* w = GetNativeObject<TKSWindow>();
    if (w == nullptr) {
        return;
    }
    TKSMenuBar* bar = InstallMenuBar(w);
    bar->SetCodeRunner(Runner());
    // ItemNumber is not used for the parent, because it turns a bad number into 0, and 0 here
    // means the bar itself. A parent out of range adds nothing and answers 0.
    const int item = parent >= 0 && parent <= std::numeric_limits<int>::max()
                         ? bar->AddItem(static_cast<int>(parent), node)
                         : 0;
    ReturnInt(item);
}

namespace {

// Numbers that fit no int become 0, which MenuAdd never gives to an item it has added; a plain
// cast would turn 4294967298 into item 2.
int ItemNumber(std::int64_t n) {
    return n > 0 && n <= std::numeric_limits<int>::max() ? static_cast<int>(n) : 0;
}

} // namespace

void TKMC_Win32Wnd::MenuSet() {
    const int item = ItemNumber(GetArgInt(0));
    const std::string name = GetArgString(1);
    const std::string value = GetArgString(2);
    TKSWindow* w = GetNativeObject<TKSWindow>();
    if (w == nullptr) {
        return;
    }
    TKSMenuBar* bar = MenuBarOf(w);
    ReturnBool(bar != nullptr && !name.empty() && bar->SetItemAttribute(item, name, value));
}

void TKMC_Win32Wnd::MenuGet() {
    const int item = ItemNumber(GetArgInt(0));
    const std::string name = GetArgString(1);
    TKSWindow* w = GetNativeObject<TKSWindow>();
    if (w == nullptr) {
        return;
    }
    TKSMenuBar* bar = MenuBarOf(w);
    ReturnString(bar != nullptr ? bar->ItemAttribute(item, name) : std::string());
}

void TKMC_Win32Wnd::MenuClick() {
    const int item = ItemNumber(GetArgInt(0));
    TKSWindow* w = GetNativeObject<TKSWindow>();
    if (w == nullptr) {
        return;
    }
    TKSMenuBar* bar = MenuBarOf(w);
    // The item's event runs nested in this call, as a click on a button does.
    ReturnBool(bar != nullptr && bar->Trigger(item));
}

// The result says whether the name, compared without regard to case, is handled here. It is true
// even when no window is linked and nothing changes.
bool TKMC_Win32Wnd::SetProp(const std::string& name, const std::string& value) {
    if (ascii::SameText(name, "onClose")) {
        if (TKSWindow* w = GetNativeObject<TKSWindow>()) {
            TKSWindowEvents& events = TKSWindowEvents::Of(w);
            events.SetCodeRunner(Runner());
            events.SetOnClose(value);
        }
        return true;
    }
    if (ascii::SameText(name, "title") || ascii::SameText(name, "bgColor")) {
        // At once, as the window reads them when it is made.
        if (TKSWindow* w = GetNativeObject<TKSWindow>()) {
            TXMLNode node("WINDOW");
            node.SetAttribute(name, value);
            w->LoadFrom(node);
        }
        return true;
    }
    if (!ascii::SameText(name, "visible")) {
        return false;
    }
    TKSWindow* w = GetNativeObject<TKSWindow>();
    if (w == nullptr) {
        return true;
    }
    if (value == "0") {
        w->hide();
    } else {
        ShowWindow(w);
    }
    return true;
}

// Clamped before the cast, so the value fits an int: -5 gives 0 and 100000000 gives 86400000, one
// day.
int TKMC_Win32Wnd::FadeDuration() const {
    if (ArgCount() < 1) {
        return kDefaultFadeMs;
    }
    // Not an integer (a text "1000", say): no animation.
    return static_cast<int>(std::clamp<std::int64_t>(GetArgInt(0), 0, 24 * 3600 * 1000));
}

void TKMC_Win32Wnd::FadeIn() {
    const int ms = FadeDuration();
    if (TKSWindow* w = GetNativeObject<TKSWindow>()) {
        FadeWindow(w, true, ms);
    }
}

void TKMC_Win32Wnd::FadeOut() {
    const int ms = FadeDuration();
    if (TKSWindow* w = GetNativeObject<TKSWindow>()) {
        FadeWindow(w, false, ms);
    }
}

void TKMC_Win32Wnd::GetVisible() {
    const TKSWindow* w = GetNativeObject<TKSWindow>();
    if (w != nullptr) {
        ReturnBool(w->isVisible());
    }
}

void TKMC_Win32Wnd::InternalCreate() {
    if (!EnsureGuiApplication()) {
        Call().Warning("Win32WndBones::InternalCreate: no window can be made in this process");
        return;
    }
    TXMLNode node("WINDOW");
    for (const TKeyValue& kv : ArrayToPairs(0)) {
        node.SetAttribute(kv.Key, kv.Value);
    }

    auto* window = new TKSWindow();
    // Recorded right after it is made, so the destructor frees it whatever happens in the steps
    // below.
    windows_.emplace_back(window);
    // Closing this window does not count towards Qt's quitting when the last window is closed.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->SetResourceReader([](const std::string& name) {
        return PHPCore != nullptr ? PHPCore->GetResource(name) : std::string();
    });

    const int w = platform::BoundedExtent(IntAttribute(node, "w", 400));
    const int h = platform::BoundedExtent(IntAttribute(node, "h", 250));
    Qt::WindowFlags flags = Qt::Window;
    // Only the exact text "0" fixes the size; a missing attribute leaves the window resizable.
    const bool fixed = node.GetAttribute("sizeable") == "0";
    if (node.GetAttribute("sysframe") == "0") {
        // No frame at all; this wins over the dialog frame.
        flags |= Qt::FramelessWindowHint;
    } else if (fixed) {
        // A dialog frame: caption and close button only, no resizing, no minimise or maximise.
        flags |= Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    // Set before the window is shown, since Qt hides a visible window when its flags change.
    window->setWindowFlags(flags);

    // Without a primary screen the rectangle stays empty and the window is centred on the origin.
    QRect screen(0, 0, 0, 0);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        screen = s->geometry();
    }
    // Centred; a window larger than the screen gets a negative edge (the division truncates). Worked
    // out in 64 bits: any int size gives a position, never an overflow.
    const int left = ks::ClampCoordinate(screen.x() + (static_cast<long long>(screen.width()) - w) / 2);
    // On a 1920 by 1080 screen at the origin, a 400 by 250 window goes to 760, 415; a height of
    // 1201 gives a top of -60.
    const int top = ks::ClampCoordinate(screen.y() + (static_cast<long long>(screen.height()) - h) / 2);
    window->resize(std::max(0, w), std::max(0, h));
    window->move(left, top);
    if (fixed) {
        // Depends on "sizeable" alone, so a frameless window is held to its size too.
        window->setFixedSize(std::max(0, w), std::max(0, h));
    }
    // A default caption, set before LoadFrom so that a "title" attribute can replace it.
    window->setWindowTitle(QStringLiteral("Kestrum Window"));
    window->LoadFrom(node);
    if (const std::string onClose = node.GetAttribute("onClose"); !onClose.empty()) {
        TKSWindowEvents& events = TKSWindowEvents::Of(window);
        events.SetCodeRunner(Runner());
        events.SetOnClose(onClose);
    }

    // The link goes through a guarded pointer: once the window is deleted it yields null, and the
    // handlers' null checks take over.
    LinkNativeObject<TKSWindow>([p = QPointer<TKSWindow>(window)]() -> TKSWindow* { return p.data(); });
    ReturnInt(platform::THandleRegistry::Instance().HandleOf(window));
}

} // namespace runtime
