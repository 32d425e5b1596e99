#include "App.h"

#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QWidget>

namespace platform {

namespace {

TApplication* current = nullptr;

std::string FileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TApplication::TApplication(int& argc, char** argv) {
    if (!QCoreApplication::instance())
        ownedApp_ = std::make_unique<QApplication>(argc, argv);
    title_ = FileNameOf(ExeName());
    if (!current)
        current = this;
}

TApplication::~TApplication() {
    if (current == this)
        current = nullptr;
}

TApplication& TApplication::Instance() {
    if (current)
        return *current;
    // No main of ours made one: make one for the rest of the process, with the program path as the
    // only argument (QApplication keeps references to both, so they live as long).
    static std::string arg0 = ExeName();
    static char* argv[] = {arg0.data(), nullptr};
    static int argc = 1;
    static TApplication fallback(argc, argv);
    current = &fallback;
    return fallback;
}

bool TApplication::Exists() {
    return current != nullptr;
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
}

std::string TApplication::ExeName() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return path.string();
}

std::string TApplication::ExePath() {
    const std::string name = ExeName();
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? std::string("/") : name.substr(0, slash + 1);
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
    return QCoreApplication::exec();
}

void TApplication::Terminate() {
    QCoreApplication::quit();
}

} // namespace platform
