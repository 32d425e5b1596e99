// Program entry of Scrivel, the IDE.

#include <iostream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QWidget>

#include "ide/app/CommandLine.h"
#include "ide/app/MultiLog.h"
#include "ide/app/Startup.h"
#include "ide/window/MainWindowFactory.h"
#include "platform/App.h"
#include "platform/StandardFds.h"
#include "shared/progdata/VersionRecord.h"

SCRIVEL_VERSION_RECORD(kScrivelVersionRecord, "Scrivel", SCRIVEL_VERSION_MAJOR, SCRIVEL_VERSION_MINOR,
                       SCRIVEL_VERSION_PATCH, SCRIVEL_VERSION_BUILD, false);

namespace {

// The IDE's window and event loop; its exit code.
int RunIde(platform::TApplication& app) {
    app.SetTitle("Scrivel");
    TIDE ide;
    QWidget* window = CreateMainWindow(ide.Objects(), ide.Logic());
    app.SetMainWindow(window);
    window->show();
    const int code = app.Run();
    ide.Shutdown();
    return code;
}

} // namespace

int main(int argc, char** argv) {
    // Before the log or any project file is opened: diagnostics go to descriptor 2.
    platform::OpenClosedStandardFds();
    const std::vector<std::string> args(argv + 1, argv + argc);

    multilog::TMultiLog log(multilog::DefaultLogPath(platform::TApplication::ExeName()));
    multilog::SetLog(&log);
    log.Start();

    int code = 0;
    if (IsCommandLine(args)) {
        // No display needed: a core application only (image reading, paths).
        QCoreApplication core(argc, argv);
        code = RunCommandLine(args, std::cout, std::cerr);
    } else {
        platform::TApplication app(argc, argv);
        // Without a display (said on standard error) there is no IDE to show; the command-line modes
        // above need none.
        code = platform::TApplication::GuiStarted() ? RunIde(app) : 1;
    }

    log.Close();
    multilog::SetLog(nullptr);
    return code;
}
