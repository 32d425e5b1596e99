#include "KMC_Win32App.h"

#include <chrono>
#include <thread>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "App.h"
#include "KSWnd.h"
#include "LoaderIcon.h"
#include "PhpCore.h"

namespace runtime {

bool EnsureGuiApplication() {
    if (QCoreApplication::instance() == nullptr) {
        platform::TApplication::Instance();
    }
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        return false;
    }
    if (QApplication::windowIcon().isNull()) {
        // The icon image is read from the program file as mapped, so a built program shows the icon
        // of its project.
        const QImage icon = loadericon::IconToImage(loadericon::LoaderIconBytes());
        if (!icon.isNull()) {
            QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
        }
    }
    return true;
}

bool NoScriptWindowVisible() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return true;
    }
    // Only the program's own windows count: message boxes, tool tips and the debug console do not
    // keep a program alive.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TKSWindow*>(w) != nullptr && w->isVisible()) {
            return false;
        }
    }
    return true;
}

void TKMC_Win32App::DefineMethods() {
    AddMethod("ProcessMessages", [this] { ProcessMessages(); });
    AddMethod("AllWindowsHidden", [this] { AllWindowsHidden(); });
    AddMethod("get_ExeName", [this] { GetExeName(); });
    AddMethod("get_ExePath", [this] { GetExePath(); });
    AddMethod("GetResource", [this] { GetResource(); });
}

void TKMC_Win32App::SetProp(const std::string& name, const std::string& value) {
    if (SameTextAscii(name, "title")) {
        // The title alone needs no widget application.
        platform::TApplication::Current().SetTitle(value);
    }
}

void TKMC_Win32App::ProcessMessages() {
    // Control events dispatched here run their PHP code nested in this call.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

void TKMC_Win32App::AllWindowsHidden() {
    ReturnBool(NoScriptWindowVisible());
}

void TKMC_Win32App::GetExeName() {
    ReturnString(PHPCore != nullptr ? PHPCore->GetExeName() : std::string());
}

void TKMC_Win32App::GetExePath() {
    ReturnString(PHPCore != nullptr ? PHPCore->GetExePath() : std::string());
}

void TKMC_Win32App::GetResource() {
    const std::string name = GetArgString(0);
    ReturnString(PHPCore != nullptr ? PHPCore->GetResource(name) : std::string());
}

} // namespace runtime
