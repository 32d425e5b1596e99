// The child of the Save All kill test: opens the big project in the IDE's main window (the project named
// by IDE.LastProject of the settings file), shows Big.php in the editor, then changes the window
// descriptions, the project file and the editor's text to the next generation and saves all, for ever,
// printing each generation number once it is saved. The test kills it at a random moment.
//   ide_saveall_child SETTINGS

#include <cstdio>
#include <string>

#include "SaveAllKit.h"
#include "editor/MegaEditor.h"
#include "ide/app/AppObjects.h"
#include "ide/app/Startup.h"
#include "ide/window/Main.h"
#include "ide/window/MainWindowFactory.h"
#include "ide/window/SrcPage.h"
#include "platform/App.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    platform::TApplication app(argc, argv);
    app.SetTitle("Scrivel");
    TIDEPaths paths;
    paths.SettingsFile = argv[1];
    TIDE ide(paths);
    auto* form = static_cast<TMainForm*>(CreateMainWindow(ide.Objects(), ide.Logic()));
    if (!form->SelectTab("Big.php"))
        return 3;
    form->TabChange();
    TKSProject& project = ide.Objects().Project();
    TMegaEditor* editor = form->SourcePage()->Editor();
    for (int generation = 1;; ++generation) {
        const std::string g = std::to_string(generation);
        for (const auto& window : project.Windows.Root()->Children())
            window->SetAttribute("gen", g);
        project.Store.WriteString("Project.Description", "generation " + g);
        // The file's final line break is the editor's to keep: the text put in has none.
        std::string text = saveallkit::SourceText(generation);
        text.pop_back();
        editor->ExecuteCommand(ecSelectAll);
        editor->InsertText(TCompactString::FromUtf8(text));
        form->SaveAll();
        std::printf("%d\n", generation);
        std::fflush(stdout);
    }
}
