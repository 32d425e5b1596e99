// Program entry of ScrivelLdr, the runtime loader that every built program consists of.
//
// The loader does not link Qt: the window side (windows, controls, message boxes, clipboard, shell, the
// message pump) is the module libscrivel_gui.so, opened when a script first needs it, so a program
// that only computes and logs starts and ends without loading Qt at all.

#include <memory>

#include "GuiLink.h"
#include "PhpCore.h"

int main(int argc, char** argv) {
    // The widget application, once the window side makes one, is made from the program's arguments.
    runtime::gui::SetArguments(argc, argv);
    auto core = std::make_unique<runtime::TPHPCore>();
    if (!core->StartProject()) {
        runtime::TPHPCore::EndWithoutEngine();
    }
    core->StopProject();
    core.reset();
    // The window side's windows and widget application end after the core.
    runtime::gui::Release();
    return 0;
}
