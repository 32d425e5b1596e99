#pragma once
// The application object of both programs: owns the QApplication (unless one existed already), holds
// the application title that captions every message box, the program's own path and its main window.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

class QApplication;
class QWidget;

namespace platform {

// When the application object makes its QApplication.
enum class TAppStart {
    Now,        // at construction (the IDE: its windows follow at once)
    OnFirstUse, // on the first Instance() (the runtime: a program that only logs never needs one)
};

class TApplication {
public:
    // main() makes one with its arguments before any widget exists. When a QApplication exists already
    // it is used and left alone; otherwise one is made (now, or on first use) and owned by this object.
    // `argc` and `argv` must outlive the object.
    TApplication(int& argc, char** argv, TAppStart start = TAppStart::Now);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The application object of the process, with its QApplication made if it was not yet: the one
    // main() made, or, when there is none (tests, library code run without a main of ours), one made
    // on first use that lives until the process ends. Everything that shows or makes a widget, uses the
    // clipboard or dispatches window events goes through here first.
    static TApplication& Instance();
    // The same object without making the QApplication (title, program path, main window).
    static TApplication& Current();
    // True while an application object exists (Instance() would not have to make one).
    static bool Exists();
    // True once the QApplication exists.
    static bool GuiStarted();
    // Runs `fn` right after the QApplication has been made (at once when it exists already), for
    // things that belong with the first window, such as a hidden console form.
    void WhenGuiStarted(std::function<void()> fn);

    // Caption of message boxes; the program's file name until set.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);

    // Full path of the running program (from /proc/self/exe); needs no application object.
    static std::string ExeName();
    // Folder of the running program, ending with "/".
    static std::string ExePath();

    // The window that owns dialogs (message boxes, folder browser); nullptr when none was set or it is gone.
    QWidget* MainWindow() const;
    void SetMainWindow(QWidget* window);

    // Dispatches the pending window events and returns.
    void ProcessMessages();
    // Runs the event loop until Terminate() or the last window closes; returns the exit code.
    int Run();
    void Terminate();

private:
    void StartGui();

    int* argc_;
    char** argv_;
    std::vector<std::function<void()>> onGuiStarted_;
    std::unique_ptr<QApplication> ownedApp_;
    // True for the object made on first use when main() made none; it lives until the process ends.
    bool forProcess_ = false;
    // No display could be reached (said once on standard error); no widget application is made.
    bool noDisplay_ = false;
    std::string title_;
    QPointer<QWidget> mainWindow_;
};

// True when no person can be asked: unattended mode, or no widget application can be made (no
// display). Message boxes, dialogs and shell actions then answer as in unattended mode.
bool NobodyToAsk();

} // namespace platform
