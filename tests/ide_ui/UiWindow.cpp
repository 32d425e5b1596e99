// Opens the IDE's main window the way the program does, on a given settings file, for screenshots:
//   ide_ui_window SETTINGS [--loader DIR] [--tab TEXT] [--run] [--about] [--config]
// --tab selects a tab after start, --run runs the open project (build, run, show its log), --about
// shows the About box and --config the configuration dialog over the window.

#include <string>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "About.h"
#include "App.h"
#include "AppObjects.h"
#include "Config.h"
#include "ConfigManager.h"
#include "Main.h"
#include "MainWindowFactory.h"
#include "Startup.h"
#include "VersionRecord.h"

// The same version record the IDE program carries, so the About box shows the product's version.
SCRIVEL_VERSION_RECORD(kUiWindowVersionRecord, "Scrivel", SCRIVEL_VERSION_MAJOR, SCRIVEL_VERSION_MINOR,
                       SCRIVEL_VERSION_PATCH, 1, false);

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return 2;
    platform::TApplication app(argc, argv);
    app.SetTitle("Scrivel");
    TIDEPaths paths;
    paths.SettingsFile = args[0];
    std::string tab;
    bool run = false, about = false, config = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--loader" && i + 1 < args.size())
            paths.LoaderFolder = args[++i];
        else if (args[i] == "--tab" && i + 1 < args.size())
            tab = args[++i];
        else if (args[i] == "--run")
            run = true;
        else if (args[i] == "--about")
            about = true;
        else if (args[i] == "--config")
            config = true;
    }
    TIDE ide(paths);
    auto* window = static_cast<TMainForm*>(CreateMainWindow(ide.Objects(), ide.Logic()));
    app.SetMainWindow(window);
    window->show();
    QTimer::singleShot(300, window, [&] {
        if (run)
            window->RunProject();
        if (!tab.empty() && window->SelectTab(tab))
            window->TabChange();
        if (about) {
            auto* box = new TAboutForm(window);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->show();
        }
        if (config) {
            static TConfigManager manager(ide.Objects().Settings());
            auto* box = new TConfigForm(window, manager);
            box->setAttribute(Qt::WA_DeleteOnClose);
            manager.LoadControls();
            box->show();
        }
    });
    const int code = app.Run();
    ide.Shutdown();
    return code;
}
