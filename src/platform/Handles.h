#pragma once
// Window handles for scripts: every window and control that scripts can reach gets an integer handle,
// unique in the process and never reused. Handle 0 and unknown handles are "not a window".
// Messages sent to a handle act on the widget behind it; an integer parameter is only ever a number,
// never a memory address, and a string parameter is text.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

class QObject;
class QWidget;

namespace platform {

using Handle = std::int64_t;

// A message parameter as a script passed it: a number or a text.
using MsgParam = std::variant<std::int64_t, std::string>;

// Messages understood by SendMessage.
enum Message : int {
    msgEnable = 10,  // wParam: non-zero enables
    msgSetText = 12, // lParam: the new text
    msgGetText = 13, // returns the length of the text (the text itself is read with GetWindowText);
                     // an integer wParam > 0 is the buffer size and caps the length at wParam - 1
    msgGetTextLength = 14,
    msgClose = 16,      // hides a top-level window
    msgShowWindow = 24, // wParam: non-zero shows
    msgChar = 258,      // types wParam (a code point, or a text) into the widget as the keyboard does;
                        // 13 (CR) and 10 (LF) are Enter, 8 Backspace, 9 Tab, 27 Escape
    msgGetCheck = 240,  // returns 1 when checked
    msgSetCheck = 241,  // wParam: non-zero checks
    msgClick = 245,     // clicks a button exactly as the mouse does
};

// A widget that handles some messages itself (a control kind whose text lives elsewhere, say)
// implements this; answering std::nullopt falls back to the registry's default handling.
class IMessageTarget {
public:
    virtual ~IMessageTarget() = default;
    virtual std::optional<std::int64_t> HandleMessage(int msg, const MsgParam& wParam,
                                                      const MsgParam& lParam) = 0;
    // The widget's text when it keeps it itself (GetWindowText, and the lengths of messages 13 and 14
    // when HandleMessage leaves them to the registry); std::nullopt uses the registry's default.
    virtual std::optional<std::string> WindowText() const { return std::nullopt; }
    // True when a run of printable characters typed by message 258 may reach the widget as one key
    // event (one insertion, one change signal) because nothing watches the keys one by one. Key by
    // key, an edit lays out its whole text again at every key: typing a long text takes quadratic time.
    virtual bool TakesTypedRunsWhole() const { return false; }
};

class THandleRegistry {
public:
    // The registry of the process.
    static THandleRegistry& Instance();

    // Gives the widget a handle (the same one when it already has one). The handle dies with the widget.
    Handle Register(QWidget* widget);
    // The widget behind a handle, or nullptr for 0, unknown or destroyed handles.
    QWidget* Find(Handle handle) const;
    // The handle of a registered widget, or 0.
    Handle HandleOf(const QWidget* widget) const;

    // Synchronous message; runs the widget's handling nested in the call. 0 for "not a window" and
    // for messages not understood.
    std::int64_t SendMessage(Handle handle, int msg, const MsgParam& wParam, const MsgParam& lParam);
    // Window title of a top-level window, text of a control. False when the handle is not a window.
    bool SetWindowText(Handle handle, const std::string& text);
    std::string GetWindowText(Handle handle) const;
    // Position in the parent's coordinates (screen for a top-level window); the size stays. Both raise
    // and activate the window.
    void SetWindowPos(Handle handle, int x, int y);
    void SetWindowSize(Handle handle, int width, int height);

    ~THandleRegistry();
    THandleRegistry(const THandleRegistry&) = delete;
    THandleRegistry& operator=(const THandleRegistry&) = delete;

private:
    THandleRegistry();
    Handle next_ = 1;
    // Receiver of the widgets' destroyed() signals; ending with the registry, it cuts them.
    std::unique_ptr<QObject> watcher_;
    std::unordered_map<Handle, QWidget*> widgets_;
    std::unordered_map<const QWidget*, Handle> handles_;
};

} // namespace platform
