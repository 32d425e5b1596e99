// The runtime's native classes in their registration order. The debug console joins the run's core
// here too: the classes are named at engine start, before any script line can be logged.

#include "Debug.h"
#include "KMC_ClipBoard.h"
#include "KMC_Explorer.h"
#include "KMC_Files.h"
#include "KMC_Win32App.h"
#include "KMC_Win32Ctl.h"
#include "KMC_Win32Wnd.h"
#include "PhpCore.h"

namespace runtime {

void RegisterRuntimeClasses(TKestrumClasses& classes) {
    classes.RegisterClass<TKMC_Win32App>();
    classes.RegisterClass<TKMC_Win32Wnd>();
    classes.RegisterClass<TKMC_Win32Ctl>();
    classes.RegisterClass<TKMC_Files>();
    classes.RegisterClass<TKMC_Clipboard>();
    classes.RegisterClass<TKMC_Explorer>();
    if (PHPCore != nullptr) {
        AttachDebugConsole(*PHPCore);
    }
}

} // namespace runtime
