// Opens the IDE's main window the way the program does, on a given settings file, for screenshots:
//   ide_ui_window SETTINGS [--loader DIR] [--tab TEXT] [--run] [--about] [--config]
//                 [--select ID] [--edit KEY VALUE]... [--geometry] [--handler ID] [--open-log-place]
// --tab selects a tab after start, --run runs the open project (build, run, show its log), --about
// shows the About box and --config the configuration dialog over the window. On a window's tab,
// --select selects the control with that id in the designer ("window": the window itself), --edit
// enters a value into the inspector's row KEY as Enter does, and --geometry prints the screen places
// that a script driving the mouse needs: "palette KIND X Y" (a palette row's centre), "client X Y W H"
// (the designed window's client area) and "control ID X Y W H". --handler asks the designer for the
// click handler of the control with that id (as a double-click does); --open-log-place opens the place
// that the first line of the execution log naming one names (as a double-click on it does).

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "designer/ComponentPalette.h"
#include "designer/DesignManager.h"
#include "designer/ObjectInspector.h"
#include "designer/WindowDesigner.h"
#include "ide/app/AppObjects.h"
#include "ide/app/Config.h"
#include "ide/app/ConfigManager.h"
#include "ide/app/Startup.h"
#include "ide/codenav/SourceRef.h"
#include "ide/dialogs/About.h"
#include "ide/window/DsgnPage.h"
#include "ide/window/LogView.h"
#include "ide/window/Main.h"
#include "ide/window/MainWindowFactory.h"
#include "platform/App.h"
#include "shared/controls/KSWnd.h"
#include "shared/progdata/VersionRecord.h"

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
    bool run = false, about = false, config = false, geometry = false, openLogPlace = false;
    std::string select, handler;
    std::vector<std::pair<std::string, std::string>> edits;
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
        else if (args[i] == "--select" && i + 1 < args.size())
            select = args[++i];
        else if (args[i] == "--edit" && i + 2 < args.size()) {
            edits.emplace_back(args[i + 1], args[i + 2]);
            i += 2;
        } else if (args[i] == "--geometry")
            geometry = true;
        else if (args[i] == "--handler" && i + 1 < args.size())
            handler = args[++i];
        else if (args[i] == "--open-log-place")
            openLogPlace = true;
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
        TDesignManager& design = window->DesignerPage()->Manager();
        TWindowDesigner& designer = design.Designer();
        if (!select.empty() && designer.WindowElement()) {
            QWidget* chosen = designer.Window();
            for (const auto& child : designer.WindowElement()->Children())
                if (child->GetAttribute("id") == select)
                    chosen = designer.ControlOf(child.get());
            designer.Select(chosen);
        }
        for (const auto& [key, value] : edits) {
            TObjectInspector& inspector = design.Inspector();
            if (inspector.SelectKey(key)) {
                inspector.item(inspector.currentRow(), 1)->setText(QString::fromStdString(value));
                inspector.ApplyCurrentRow();
            }
        }
        if (!handler.empty() && designer.WindowElement()) {
            for (const auto& child : designer.WindowElement()->Children())
                if (child->GetAttribute("id") == handler)
                    designer.Select(designer.ControlOf(child.get()));
            designer.RequestHandler("onClick()");
        }
        if (openLogPlace) {
            const QStringList lines = window->Log()->toPlainText().split('\n');
            for (const QString& line : lines)
                if (FindSourceRef(line.toStdString())) {
                    window->OpenLogLine(line.toStdString());
                    break;
                }
        }
        if (geometry) {
            // Printed once the window has its final place and size.
            QTimer::singleShot(1500, window, [window] {
                TDesignManager& design = window->DesignerPage()->Manager();
                TComponentPalette& palette = design.Palette();
                for (std::size_t row = 0; row < palette.Kinds().size(); ++row) {
                    const QPoint at = palette.mapToGlobal(palette.RowRect(static_cast<int>(row)).center());
                    std::printf("palette %s %d %d\n", palette.Kinds()[row].c_str(), at.x(), at.y());
                }
                TWindowDesigner& designer = design.Designer();
                if (QWidget* client = designer.Window()) {
                    const QPoint at = client->mapToGlobal(QPoint(0, 0));
                    std::printf("client %d %d %d %d\n", at.x(), at.y(), client->width(), client->height());
                    for (const auto& child : designer.WindowElement()->Children())
                        if (QWidget* control = designer.ControlOf(child.get())) {
                            const QPoint c = control->mapToGlobal(QPoint(0, 0));
                            std::printf("control %s %d %d %d %d\n", child->GetAttribute("id").c_str(), c.x(),
                                        c.y(), control->width(), control->height());
                        }
                }
                std::fflush(stdout);
            });
        }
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
