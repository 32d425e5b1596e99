#pragma once
// The application object of both programs: owns the QApplication (unless one existed already), holds
// the application title that captions every message box, the program's own path and its main window.

#include <memory>
#include <string>

#include <QPointer>

class QApplication;
class QWidget;

namespace platform {

class TApplication {
public:
    // main() makes one with its arguments before any widget exists. When a QApplication exists already
    // it is used and left alone; otherwise one is made and owned by this object.
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The application object of the process: the one main() made, or, when there is none (tests,
    // library code run without a main of ours), one made on first use that lives until the process ends.
    static TApplication& Instance();
    // True while an application object exists (Instance() would not have to make one).
    static bool Exists();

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
    std::unique_ptr<QApplication> ownedApp_;
    std::string title_;
    QPointer<QWidget> mainWindow_;
};

} // namespace platform
