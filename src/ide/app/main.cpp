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
        app.SetTitle("Scrivel");
        TIDE ide;
        QWidget* window = CreateMainWindow(ide.Objects(), ide.Logic());
        app.SetMainWindow(window);
        window->show();
        code = app.Run();
        ide.Shutdown();
    }

    log.Close();
    multilog::SetLog(nullptr);
    return code;
}
