// Ways into the code: a designer's handler request writes the click handler into the window's class
// once and puts the caret in it; a line of the execution log that names a file and a line opens that
// file there; Ctrl+G asks for a line and goes to it.

#include <filesystem>

#include <gmock/gmock.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include "UiKit.h"
#include "designer/DesignManager.h"
#include "designer/WindowDesigner.h"
#include "editor/MegaEditor.h"
#include "ide/app/AppObjects.h"
#include "ide/dialogs/HelpWindow.h"
#include "ide/project/KSProject.h"
#include "ide/window/DsgnPage.h"
#include "ide/window/LogView.h"
#include "ide/window/SrcPage.h"

using uikit::ReadFile;
using uikit::WriteFile;

namespace {

const char* const kClassFile = "<?php\r\n"
                               "\r\n"
                               "class MainWnd extends Win32Wnd{\r\n"
                               "  function Ctl_btnClose_onClick(){\r\n"
                               "      $this->Hide();\r\n"
                               "  }\r\n"
                               "\r\n"
                               "}\r\n"
                               "?>";

// The editor's text as lines.
std::vector<std::string> Lines(const TSrcPage& page) {
    std::vector<std::string> lines;
    for (int i = 0; i < page.LineCount(); ++i)
        lines.push_back(page.LineText(i));
    return lines;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class CodeNav : public uikit::UiTest {
protected:
    TMainForm& Open() {
        const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php"});
        folder_ = projects_ + "Calc/";
        WriteFile(folder_ + "MainWnd.php", kClassFile);
        TMainForm& form = Start(file);
        form.show();
        form.activateWindow();
        QApplication::setActiveWindow(&form);
        return form;
    }
    // A double-click on the window's OK button in the designer, then the events that follow it.
    void DoubleClickOk(TMainForm& form) {
        ASSERT_TRUE(form.SelectTab("MainWnd"));
        form.TabChange();
        TWindowDesigner& designer = form.DesignerPage()->Manager().Designer();
        QWidget* ok = designer.ControlOf(designer.WindowElement()->FindChild("CONTROL", "btnOk"));
        ASSERT_NE(ok, nullptr);
        QTest::mousePress(ok, Qt::LeftButton);
        QTest::mouseRelease(ok, Qt::LeftButton);
        QTest::mouseDClick(ok, Qt::LeftButton);
        QTest::mouseRelease(ok, Qt::LeftButton);
        QApplication::processEvents();
    }
    std::string folder_;
};

TEST_F(CodeNav, ADoubleClickedButtonGetsItsHandlerWrittenOnceWithTheCaretInside) {
    TMainForm& form = Open();
    DoubleClickOk(form);
    TSrcPage& page = *form.SourcePage();
    EXPECT_EQ(form.SelectedTab(), "MainWnd.php");
    EXPECT_EQ(form.PageIndex(), mainrules::kSourcePage);
    const std::vector<std::string> written = {"<?php",
                                              "",
                                              "class MainWnd extends Win32Wnd{",
                                              "  function Ctl_btnOk_onClick(){",
                                              "      ",
                                              "  }",
                                              "",
                                              "  function Ctl_btnClose_onClick(){",
                                              "      $this->Hide();",
                                              "  }",
                                              "",
                                              "}",
                                              "?>"};
    EXPECT_EQ(Lines(page), written);
    EXPECT_EQ(page.CaretLine(), 4);
    EXPECT_EQ(page.CaretColumn(), 4);
    EXPECT_TRUE(page.IsModified());
    EXPECT_TRUE(page.isAncestorOf(QApplication::focusWidget()));
    EXPECT_NE(ReadFile(folder_ + "Windows.xml").find("onClick=\"Ctl_btnOk_onClick\""), std::string::npos);

    // Back to the designer (which saves the class file) and once more: only the caret moves.
    page.MoveCaret(0, 0);
    DoubleClickOk(form);
    EXPECT_EQ(form.SelectedTab(), "MainWnd.php");
    EXPECT_EQ(Lines(page), written);
    EXPECT_EQ(page.CaretLine(), 4);
    const std::string saved = ReadFile(folder_ + "MainWnd.php");
    EXPECT_EQ(Count(saved, "function Ctl_btnOk_onClick(){"), 1);
    // The file keeps its CR LF line ends, the new lines included.
    EXPECT_NE(saved.find("Win32Wnd{\r\n  function Ctl_btnOk_onClick(){\r\n      \r\n  }\r\n\r\n"),
              std::string::npos);
}

TEST_F(CodeNav, AClassFileWithoutTheClassGetsNoHandler) {
    TMainForm& form = Open();
    WriteFile(folder_ + "MainWnd.php", "<?php\r\n// nothing here\r\n?>");
    DoubleClickOk(form);
    EXPECT_EQ(form.SelectedTab(), "MainWnd.php");
    EXPECT_EQ(Lines(*form.SourcePage()), (std::vector<std::string>{"<?php", "// nothing here", "?>"}));
    EXPECT_FALSE(form.SourcePage()->IsModified());
    EXPECT_EQ(form.statusBar()->currentMessage().toStdString(),
              "MainWnd.php declares no class MainWnd: no handler was written.");
}

TEST_F(CodeNav, ALogLineThatNamesAProjectFileAndALineOpensItThere) {
    TMainForm& form = Open();
    std::string text = "<?php\n";
    for (int i = 2; i <= 30; ++i)
        text += "// line " + std::to_string(i) + "\n";
    WriteFile(folder_ + "MainWnd.php", text);
    // A stand-in program that reports three places: two in the project, one in the script library.
    const std::string program = folder_ + "exe/Calc.exe";
    WriteFile(program, "#!/bin/sh\n"
                       "echo '[:] PHP Warning:  Undefined variable $x in MainWnd.php on line 12' >&2\n"
                       "echo '[:] PHP Warning:  w in " +
                           folder_ +
                           "Main.php on line 3' >&2\n"
                           "echo '[:] PHP Warning:  w in " +
                           projects_ + "KM.Inc/KMWin32.php on line 3' >&2\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_TRUE(form.SelectTab("Calc.ksp"));
    form.TabChange();
    ASSERT_TRUE(ide_->Logic().Run());
    TLogView* log = form.Log();
    const QTextBlock first = log->document()->findBlockByNumber(0);
    ASSERT_EQ(first.text().toStdString(),
              "[:] PHP Warning:  Undefined variable $x in MainWnd.php on line 12");

    // A double-click on the line.
    QTest::qWait(0);
    const QRect lineBox = log->cursorRect(QTextCursor(first));
    QTest::mouseDClick(log->viewport(), Qt::LeftButton, Qt::NoModifier, lineBox.center() + QPoint(20, 0));
    EXPECT_EQ(form.SelectedTab(), "MainWnd.php");
    EXPECT_EQ(form.PageIndex(), mainrules::kSourcePage);
    EXPECT_EQ(form.SourcePage()->CaretLine(), 11);
    EXPECT_EQ(form.SourcePage()->CaretColumn(), 0);
    EXPECT_EQ(form.SourcePage()->LineText(11), "// line 12");

    // Enter on a line that names the file with its full path.
    ASSERT_TRUE(form.SelectTab("Calc.ksp"));
    form.TabChange();
    QTextCursor second(log->document()->findBlockByNumber(1));
    log->setTextCursor(second);
    log->setFocus();
    QTest::keyClick(log, Qt::Key_Return);
    EXPECT_EQ(form.SelectedTab(), "Main.php");
    EXPECT_EQ(form.SourcePage()->CaretLine(), 2);

    // A file outside the project opens nothing.
    ASSERT_TRUE(form.SelectTab("Calc.ksp"));
    form.TabChange();
    log->setTextCursor(QTextCursor(log->document()->findBlockByNumber(2)));
    QTest::keyClick(log, Qt::Key_Return);
    EXPECT_EQ(form.SelectedTab(), "Calc.ksp");
    EXPECT_EQ(form.statusBar()->currentMessage().toStdString(),
              projects_ + "KM.Inc/KMWin32.php is not a file of the project.");
    // A line beyond the file's end goes to its last line.
    EXPECT_TRUE(form.OpenLogLine("[:] PHP Warning:  w in MainWnd.php on line 400"));
    EXPECT_EQ(form.SourcePage()->CaretLine(), form.SourcePage()->LineCount() - 1);
}

TEST_F(CodeNav, CtrlGAsksForALineWithoutBlockingAndGoesThere) {
    TMainForm& form = Open();
    ASSERT_TRUE(form.SelectTab("MainWnd.php"));
    form.TabChange();
    TSrcPage& page = *form.SourcePage();
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(page.isAncestorOf(editor));
    QTest::keyClick(editor, Qt::Key_G, Qt::ControlModifier);
    auto* dialog = form.findChild<QInputDialog*>("dlgGoToLine");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->intMaximum(), 9);
    EXPECT_EQ(dialog->intValue(), 1);
    auto* field = dialog->findChild<QSpinBox*>();
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, "5");
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(page.CaretLine(), 4);
    EXPECT_EQ(page.LineText(4), "      $this->Hide();");
    EXPECT_EQ(page.CaretColumn(), 0);

    // Away from the source page Ctrl+G asks nothing.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(form.findChild<QInputDialog*>("dlgGoToLine"), nullptr);
    ASSERT_TRUE(form.SelectTab("Calc.ksp"));
    form.TabChange();
    form.Action("aGoToLine")->trigger();
    EXPECT_EQ(form.findChild<QInputDialog*>("dlgGoToLine"), nullptr);
}

TEST_F(CodeNav, F1OnAWordShowsItsReferenceEntryAndOtherwiseSaysThereIsNone) {
    const std::string file = MakeProject("Calc", {"MainWnd"}, {"Main.php"});
    WriteFile(projects_ + "Calc/Main.php", "<?php\n\tRem('x');\n$zzqq = 1;\n$w->Hide();\n?>");
    TMainForm& form = Start(file);
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(form.SelectTab("Main.php"));
    form.TabChange();
    TSrcPage& page = *form.SourcePage();
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(page.isAncestorOf(editor));
    // A global function listed in the reference (the caret inside the word, after a tab): its table row
    // is shown at the top of the reference.
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_End);
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(editor, Qt::Key_Left);
    QTest::keyClick(editor, Qt::Key_F1);
    auto* help = form.findChild<THelpWindow*>("HelpWindow");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->Browser()->textCursor().block().text().toStdString(), "Rem($text)");
    const int top = help->TopPosition();
    EXPECT_LE(top, help->Browser()->textCursor().position());
    EXPECT_GT(top, help->Browser()->textCursor().position() - 400);

    // A word with no entry: the status bar says so, the help stays as it was.
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Right);
    QTest::keyClick(editor, Qt::Key_Right);
    QTest::keyClick(editor, Qt::Key_F1);
    EXPECT_EQ(form.statusBar()->currentMessage().toStdString(), "No reference entry for \"zzqq\"");
    EXPECT_EQ(help->Browser()->textCursor().block().text().toStdString(), "Rem($text)");

    // A method of the script library: the help shows it.
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Left);
    QTest::keyClick(editor, Qt::Key_Left);
    QTest::keyClick(editor, Qt::Key_Left);
    QTest::keyClick(editor, Qt::Key_F1);
    EXPECT_THAT(help->Browser()->toPlainText().toStdString(), testing::HasSubstr("Hide"));
    // The file was not changed by any of it.
    EXPECT_FALSE(page.Editor()->Modified());
    // The contents' links lead to their headings.
    help->FollowLink(QUrl("#the-log"));
    EXPECT_EQ(help->Browser()->textCursor().block().text().toStdString(), "The log");
}

} // namespace

namespace {

// A jump into a file whose stored scroll position lies elsewhere: once the events that follow the
// opening have run, the line jumped to is still on screen with the caret on it.
TEST_F(CodeNav, AJumpIntoAFileStaysWhereItWentAfterTheStoredPositionComesBack) {
    TMainForm& form = Open();
    std::string text = "<?php\n";
    for (int i = 2; i <= 400; ++i)
        text += "// line " + std::to_string(i) + "\n";
    WriteFile(folder_ + "MainWnd.php", text);
    ASSERT_TRUE(form.SelectTab("MainWnd.php"));
    form.TabChange();
    TSrcPage& page = *form.SourcePage();
    QTest::qWait(20); // the file is open and laid out
    page.SetOrigin(0, 300);
    page.MoveCaret(0, 310);
    ASSERT_EQ(page.Editor()->TopRow(), 300);
    ASSERT_TRUE(form.SelectTab("Calc.ksp")); // stores the position of MainWnd.php
    form.TabChange();

    ASSERT_TRUE(form.OpenLogLine("[:] PHP Warning:  w in MainWnd.php on line 20"));
    QTest::qWait(50);
    TMegaEditor& editor = *page.Editor();
    EXPECT_EQ(page.CaretLine(), 19);
    EXPECT_LE(editor.TopRow(), 19);
    EXPECT_GE(editor.LastVisibleRow(), 19);
}

} // namespace
