// Program entry of ScrivelLdr, the runtime loader that every built program consists of.

#include "App.h"
#include "PhpCore.h"

int main(int argc, char** argv) {
    // The application object first: the core's construction sets its title.
    platform::TApplication app(argc, argv);
    auto core = std::make_unique<runtime::TPHPCore>();
    if (!core->StartProject()) {
        runtime::TPHPCore::EndWithoutEngine();
    }
    core->StopProject();
    core.reset();
    return 0;
}
