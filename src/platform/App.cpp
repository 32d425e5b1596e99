#include "platform/App.h"

#include <cstdio>

#include <QApplication>
#include <QWidget>

#include "platform/Display.h"
#include "platform/ProgramPath.h"
#include "platform/Unattended.h"

namespace platform {

namespace {

TApplication* current = nullptr;

} // namespace

TApplication::TApplication(int& argc, char** argv, TAppStart start) : argc_(&argc), argv_(argv) {
    title_ = FileNameOf(ExeName());
    if (!current)
        current = this;
    if (start == TAppStart::Now)
        StartGui();
}

TApplication::~TApplication() {
    if (current == this)
        current = nullptr;
}

void TApplication::StartGui() {
    if (!QCoreApplication::instance()) {
        // Qt would end the process here; without a display the program carries on without windows
        // (message boxes are written to standard error, see NobodyToAsk).
        // Probed once: without a display every later box would otherwise try the socket again.
        if (noDisplay_ || !DisplayReachable()) {
            if (!noDisplay_) {
                noDisplay_ = true;
                std::fputs(
                    "[x] No display to show windows on: DISPLAY (or WAYLAND_DISPLAY) is not set or its "
                    "server does not answer\n",
                    stderr);
                std::fflush(stderr);
            }
            return;
        }
        if (forProcess_) {
            // The process-long object is itself a static: its QApplication is one too, made here, so
            // that it ends before the statics that Qt sets up while making it.
            static QApplication processApp(*argc_, argv_);
        } else {
            ownedApp_ = std::make_unique<QApplication>(*argc_, argv_);
        }
    }
    // Each waiting callback runs once; one that asks for another gets it run at once.
    std::vector<std::function<void()>> waiting;
    waiting.swap(onGuiStarted_);
    for (auto& fn : waiting)
        fn();
}

TApplication& TApplication::Current() {
    if (current)
        return *current;
    // No main of ours made one: make one for the rest of the process, with the program path as the
    // only argument (QApplication keeps references to both, so they live as long).
    static std::string arg0 = ExeName();
    static char* argv[] = {arg0.data(), nullptr};
    static int argc = 1;
    static TApplication fallback(argc, argv, TAppStart::OnFirstUse);
    fallback.forProcess_ = true;
    current = &fallback;
    return fallback;
}

TApplication& TApplication::Instance() {
    TApplication& app = Current();
    app.StartGui();
    return app;
}

bool TApplication::Exists() {
    return current != nullptr;
}

bool TApplication::GuiStarted() {
    return QCoreApplication::instance() != nullptr;
}

void TApplication::WhenGuiStarted(std::function<void()> fn) {
    if (!fn)
        return;
    if (GuiStarted()) {
        fn();
        return;
    }
    onGuiStarted_.push_back(std::move(fn));
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
}

std::string TApplication::ExeName() {
    return ProgramFile();
}

std::string TApplication::ExePath() {
    return ProgramFolder();
}

QWidget* TApplication::MainWindow() const {
    return mainWindow_.data();
}

void TApplication::SetMainWindow(QWidget* window) {
    mainWindow_ = window;
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int TApplication::Run() {
    StartGui();
    return QCoreApplication::exec();
}

void TApplication::Terminate() {
    QCoreApplication::quit();
}

bool NobodyToAsk() {
    return IsUnattended() || !TApplication::Instance().GuiStarted();
}

} // namespace platform
