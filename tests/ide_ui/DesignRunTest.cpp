// End to end: a window designed only through the designer (a new window, a dropped button that is
// moved, resized and renamed in the inspector, a double-click for its click handler), the handler's
// body typed where the caret was left, then Run: the IDE saves, builds with the runtime's loader and
// starts the program, whose click on the button runs the written handler.

#include <filesystem>

#include <QApplication>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>

#include "UiKit.h"
#include "designer/DesignManager.h"
#include "designer/ObjectInspector.h"
#include "designer/WindowDesigner.h"
#include "ide/app/AppObjects.h"
#include "ide/project/KSProject.h"
#include "ide/window/DsgnPage.h"
#include "ide/window/SrcPage.h"
#include "shared/controls/KSWnd.h"
#include "shared/xml/XML.h"

using uikit::ReadFile;
using uikit::WriteFile;
namespace fs = std::filesystem;

namespace {

class DesignRun : public uikit::UiTest {
protected:
    // The runtime's loader and its modules in the IDE's loader folder, the script library beside the
    // projects.
    void RealRuntime() {
        const fs::path loader = SCRIVEL_LOADER;
        fs::create_directories(root_ + "loader");
        for (const auto& e : fs::directory_iterator(loader.parent_path())) {
            const std::string name = e.path().filename().string();
            if (name == "ScrivelLdr" || (name.rfind("libscrivel_", 0) == 0 && e.path().extension() == ".so"))
                fs::copy_file(e.path(), root_ + "loader/" + name, fs::copy_options::overwrite_existing);
        }
        fs::copy(std::string(SCRIVEL_SOURCE_DIR) + "/data/KM.Inc", projects_ + "KM.Inc",
                 fs::copy_options::recursive);
    }
};

// Types a value into the inspector row `key` and presses Enter, as a user does.
void EditValue(TObjectInspector& inspector, const std::string& key, const std::string& text) {
    ASSERT_TRUE(inspector.SelectKey(key)) << key;
    inspector.editItem(inspector.item(inspector.currentRow(), 1));
    auto* editor = inspector.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QString::fromStdString(text));
    QTest::keyPress(editor, Qt::Key_Return);
    QTest::keyRelease(&inspector, Qt::Key_Return);
    QApplication::processEvents();
}

TEST_F(DesignRun, ADesignedButtonsClickRunsTheHandlerWrittenForIt) {
    RealRuntime();
    const std::string file = MakeProject("Clicker", {}, {});
    const std::string folder = projects_ + "Clicker/";
    // The program shows nothing: it reads what the description gives the button and clicks it.
    WriteFile(folder + "Main.php",
              "<?php\n"
              "Uses('KMInc');\n"
              "$App = new Win32App('Windows.xml');\n"
              "$b = $App->Wnd('NewWnd01')->btnGo;\n"
              "Rem('button ' . $b->Get('x') . ',' . $b->Get('y') . ' ' . $b->Get('w') . 'x' .\n"
              "    $b->Get('h') . ' ' . $b->Get('onClick'));\n"
              "SendMessage($b->Handle, 245, 0, 0);\n"
              "Rem('done');\n"
              "?>");
    TMainForm& form = Start(file);
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);

    form.NewWindow();
    ASSERT_EQ(form.SelectedTab(), "NewWnd01");
    TDesignManager& manager = form.DesignerPage()->Manager();
    TWindowDesigner& designer = manager.Designer();
    ASSERT_NE(designer.Window(), nullptr);

    // Drop a Button, move it, make it larger, name it and caption it.
    designer.DropControl("Button", designer.Window()->mapToGlobal(QPoint(45, 60)));
    QWidget* button = designer.Selection();
    ASSERT_NE(designer.ElementOf(button), nullptr);
    ASSERT_EQ(designer.ElementOf(button)->GetAttribute("type"), "Button");
    designer.MoveSelection(30, 40);
    designer.ResizeSelection(20, 5);
    EditValue(manager.Inspector(), "id", "btnGo");
    EditValue(manager.Inspector(), "text", "Go");
    button = designer.Selection();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), QRect(30, 40, 90, 30));

    // The handler request: the class file's tab with the caret in the new handler's body.
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    QTest::mouseDClick(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(form.SelectedTab(), "NewWnd01.php");
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(form.SourcePage()->isAncestorOf(editor));
    QTest::keyClicks(editor, "Rem('clicked ' . $this->btnGo->text);");

    form.RunProject();
    const std::string log = form.Log()->toPlainText().toStdString();
    EXPECT_NE(log.find("[#] button 30,40 90x30 Ctl_btnGo_onClick\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[#] clicked Go\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[#] done"), std::string::npos) << log;
    EXPECT_LT(log.find("clicked Go"), log.find("done")) << log;
    EXPECT_EQ(ide_->Logic().RunOutcome().ExitCode, 0) << log;

    // What reached the disk.
    EXPECT_EQ(ReadFile(folder + "NewWnd01.php"), "<?php\r\n\r\nclass NewWnd01 extends Win32Wnd{\r\n"
                                                 "  function Ctl_btnGo_onClick(){\r\n"
                                                 "    Rem('clicked ' . $this->btnGo->text);  \r\n"
                                                 "  }\r\n\r\n}\r\n?>");
    TXMLTree saved;
    saved.LoadFromString(ReadFile(folder + "Windows.xml"));
    const TXMLNode* go = saved.Root()->FindChild("WINDOW", "NewWnd01")->FindChild("CONTROL", "btnGo");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetAttribute("onClick"), "Ctl_btnGo_onClick");
    EXPECT_EQ(go->GetAttribute("text"), "Go");
}

TEST_F(DesignRun, RunStopsAtAWindowClassThatDoesNotCompileAndShowsTheError) {
    RealRuntime();
    const std::string file = MakeProject("Broken", {}, {});
    const std::string folder = projects_ + "Broken/";
    WriteFile(folder + "Main.php", "<?php Rem('ran'); ?>");
    WriteFile(folder + "Wnd.php", "<?php\nclass Wnd extends Win32Wnd {\n\n  function f() { return 1 }\n}\n");
    TMainForm& form = Start(file);
    form.show();
    form.RunProject();
    EXPECT_FALSE(fs::exists(ide_->Logic().ProgramPath()));
    const std::string status = form.statusBar()->currentMessage().toStdString();
    EXPECT_NE(status.find("Wnd.php:4: Parse error: syntax error"), std::string::npos) << status;
    const std::string log = form.Log()->toPlainText().toStdString();
    EXPECT_NE(log.find("[x] Parse error: syntax error"), std::string::npos) << log;
    EXPECT_NE(log.find(" in Wnd.php on line 4"), std::string::npos) << log;
    // The editor shows the file with the caret on the error line.
    EXPECT_EQ(form.SelectedTab(), "Wnd.php");
    EXPECT_EQ(form.SourcePage()->CaretLine(), 3);
}

TEST_F(DesignRun, AfterARunTheStatusBarCountsTheReportedErrorsAndWarnings) {
    RealRuntime();
    const std::string file = MakeProject("Noisy", {}, {});
    WriteFile(projects_ + "Noisy/Main.php",
              "<?php Files()->Nope(); trigger_error('careful', E_USER_WARNING);\n"
              "echo \"plain output\\n\"; trigger_error('bad', E_USER_ERROR); ?>");
    TMainForm& form = Start(file);
    form.show();
    form.RunProject();
    const std::string status = form.statusBar()->currentMessage().toStdString();
    EXPECT_NE(status.find("exit code 255. 1 error, 2 warnings."), std::string::npos) << status;
    const std::string log = form.Log()->toPlainText().toStdString();
    EXPECT_NE(log.find("\nThe program reported 1 error, 2 warnings."), std::string::npos) << log;
}

} // namespace
