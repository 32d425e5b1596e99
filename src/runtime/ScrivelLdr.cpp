// Program entry of ScrivelLdr, the runtime loader that every built program consists of.

#include "App.h"
#include "PhpCore.h"

int main(int argc, char** argv) {
    // The application object first: the core's construction sets its title. Its QApplication is made
    // only when the program first needs one (a window, a message box, the clipboard, the message
    // pump), so a program that only computes and logs starts and ends without the GUI.
    platform::TApplication app(argc, argv, platform::TAppStart::OnFirstUse);
    auto core = std::make_unique<runtime::TPHPCore>();
    if (!core->StartProject()) {
        runtime::TPHPCore::EndWithoutEngine();
    }
    core->StopProject();
    core.reset();
    return 0;
}
