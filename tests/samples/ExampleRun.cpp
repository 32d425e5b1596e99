// Runs one example project as a built program runs, with the runtime linked in instead of loaded: the
// project lives where a program without a package looks for it ({documents}KS Projects/CDAR/, with the
// script library in the sibling folder KM.Inc), the program file is the project's exe/Example, and
// the program runs in that folder. Every window the script shows is closed a moment after it appeared,
// as a user would close it, so a program that runs its message loop ends by itself.
//
// Usage: example_run DOCUMENTS_FOLDER/   (exit code 0 when the run ended normally)

#include <cstdio>
#include <map>
#include <string>

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/App.h"
#include "runtime/engine/PhpCore.h"
#include "runtime/gui/GuiLink.h"
#include "shared/controls/KSWnd.h"

namespace {

// How long a window stays open before the stand-in user closes it.
constexpr int kOpenMs = 300;

void CloseShownWindows() {
    static std::map<QWidget*, qint64> shownAt;
    static QElapsedTimer clock;
    if (!clock.isValid()) {
        clock.start();
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TKSWindow*>(w) == nullptr || !w->isVisible()) {
            shownAt.erase(w);
            continue;
        }
        const auto [it, added] = shownAt.emplace(w, clock.elapsed());
        if (!added && clock.elapsed() - it->second >= kOpenMs) {
            w->close();
            shownAt.erase(it);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: example_run DOCUMENTS_FOLDER/\n");
        return 2;
    }
    const std::string documents = argv[1];
    const std::string project = documents + "KS Projects/CDAR/";
    if (chdir((project + "exe").c_str()) != 0) {
        std::perror("example_run");
        return 2;
    }
    platform::TApplication app(argc, argv, platform::TAppStart::OnFirstUse);
    app.WhenGuiStarted([] {
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, [] { CloseShownWindows(); });
        timer->start(50);
    });
    runtime::gui::SetArguments(argc, argv);
    {
        runtime::TPHPCore::TOptions options;
        options.ExeName = project + "exe/Example";
        options.DocumentsFolder = documents;
        runtime::TPHPCore core(std::move(options));
        if (!core.StartProject()) {
            std::fprintf(stderr, "example_run: %s\n", core.Executor().LoadError().c_str());
            return 3;
        }
        core.StopProject();
    }
    runtime::gui::Release();
    return 0;
}
