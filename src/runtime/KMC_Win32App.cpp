#include "KMC_Win32App.h"

#include <chrono>
#include <thread>

#include <QApplication>
#include <QWidget>

#include "App.h"
#include "PhpCore.h"

namespace runtime {

void TKMC_Win32App::DefineMethods() {
    AddMethod("ProcessMessages", [this] { ProcessMessages(); });
    AddMethod("AllWindowsHidden", [this] { AllWindowsHidden(); });
    AddMethod("get_ExeName", [this] { GetExeName(); });
    AddMethod("get_ExePath", [this] { GetExePath(); });
    AddMethod("GetResource", [this] { GetResource(); });
}

void TKMC_Win32App::SetProp(const std::string& name, const std::string& value) {
    if (SameTextAscii(name, "title")) {
        platform::TApplication::Instance().SetTitle(value);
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
    bool hidden = true;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) {
                hidden = false;
            }
        }
    }
    ReturnBool(hidden);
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
