// The runtime's native classes in their registration order. The debug console joins the run's core
// here too: the classes are named at engine start, before any script line can be logged.

#include "runtime/classes/KMC_ClipBoard.h"
#include "runtime/classes/KMC_Explorer.h"
#include "runtime/classes/KMC_Files.h"
#include "runtime/classes/KMC_GuiClass.h"
#include "runtime/classes/KMC_Win32App.h"
#include "runtime/engine/PhpCore.h"
#include "runtime/gui/GuiLink.h"

namespace runtime {

void RegisterRuntimeClasses(TKestrumClasses& classes) {
    classes.RegisterClass<TKMC_Win32App>();
    classes.RegisterClass<TKMC_GuiClass>("Win32WndBones", TKMC_GuiClass::Win32WndMethods());
    classes.RegisterClass<TKMC_GuiClass>("Win32CtlBones", TKMC_GuiClass::Win32CtlMethods());
    classes.RegisterClass<TKMC_Files>();
    classes.RegisterClass<TKMC_Clipboard>();
    classes.RegisterClass<TKMC_Explorer>();
    if (PHPCore != nullptr) {
        // The console lives on the window side. A hidden console shows nothing, so the loader gives
        // the core one only when it is to show at start; linked-in window sides always give one.
        IGuiModule* gui = gui::IfLoaded();
        if (gui == nullptr && gui::DebugConsoleAtStart()) {
            gui = gui::Require();
        }
        if (gui != nullptr) {
            gui->AttachDebugConsole(*PHPCore);
        }
    }
}

} // namespace runtime
