// The completion list window on a real editor: the delay timer opens it under the caret, keys and
// the mouse choose and insert rows, and with the defaults typing never shows it.

#include "editor/completion/CompletionList.h"
#include "editor/completion/Completion.h"
#include "editor/completion/PhpCompletion.h"
#include "editor/view/AdvEdit.h"

#include "kit/QtApp.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Gives each test its own shown and focused editor, together with short ways to reach its
// completion engine, its list window and its text.
class CompletionListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs an application object before the first widget is made, so this comes before the
        // editor.
        kit::QtApp();
        ed = std::make_unique<TAdvancedEditor>();
        ed->resize(600, 300);
        ed->show();
        QApplication::setActiveWindow(ed.get());
        ed->setFocus();
        // Lets the show and focus requests take effect before a test sends keys.
        QCoreApplication::processEvents();
    }
    TCompletion& Engine() { return ed->Completion(); }
    TAdvEditCompletionList& List() { return ed->CompletionList(); }
    std::string Line(int i) { return ed->Lines().Get(i).ToUtf8(); }
    void Keys(const char* s) { QTest::keyClicks(ed.get(), s); }
    // A point in the middle of a row of the list, in its viewport.
    QPoint RowPoint(int row) {
        // visualRect gives viewport coordinates, so mouse events that use this point must go to
        // the list's viewport. The result depends on the scroll position and should be taken fresh
        // for each event.
        const QRect r = List().visualRect(List().model()->index(row, 0));
        return r.center();
    }

    // Runs the event loop until the condition holds (at most two seconds); whether it holds.
    template <class F> static bool WaitFor(F cond) {
        // Waiting with qWait keeps the event loop running, without which the completion timer
        // could not fire. The condition is tested once more at the end, so one that comes true
        // just at the limit still counts.
        QElapsedTimer t;
        t.start();
        while (!cond() && t.elapsed() < 2000)
            QTest::qWait(5);
        return cond();
    }

    // Made in SetUp rather than as a plain member, which would be constructed before the
    // application object is there.
    std::unique_ptr<TAdvancedEditor> ed;
};

TEST_F(CompletionListTest, WithTheDefaultsTypingNeverOpensTheList) {
    Keys("pri");
    EXPECT_FALSE(List().TimerActive());
    // Time for a delay timer to fire, had one been started unnoticed. The two commands after it
    // check that asking for completion directly opens nothing either.
    QTest::qWait(50);
    ed->ExecuteCommand(ecCompleteIdentifier);
    ed->ExecuteCommand(ecCompleteTemplate);
    EXPECT_FALSE(List().isVisible());
    EXPECT_FALSE(ed->CompletionVisible());
    EXPECT_EQ(Line(0), "pri");
}

TEST_F(CompletionListTest, DelayOpensTheListUnderTheCaretWithTheDescription) {
    Engine().Enabled = true;
    Engine().Interval = 30;
    // The part before the equals sign is what gets inserted, the part after it is what the row
    // shows.
    Engine().SetIdentifiers({U"echo=echo a string", U"print=print a line of text"});
    Keys("pri");
    // The keys only start the timer; the list itself appears later, from the event loop.
    EXPECT_TRUE(List().TimerActive());
    ASSERT_TRUE(WaitFor([&] { return List().isVisible(); }));
    QTest::qWait(30); // showing it took no focus away: it stays
    ASSERT_TRUE(List().isVisible());
    EXPECT_EQ(List().CurrentRow(), 0);
    EXPECT_EQ(List().model()->index(0, 0).data().toString(), QString("print a line of text"));
    // Under the caret cell, not a child of the editor, and the editor keeps the focus.
    const QRect cell = ed->CellRect(ed->CaretX(), ed->CaretY());
    // The list is a window of its own, so its position is in screen coordinates and the caret cell
    // has to be mapped to them first.
    const QPoint below = ed->viewport()->mapToGlobal(QPoint(cell.left(), cell.top() + ed->LineHeight()));
    EXPECT_EQ(List().geometry().top(), below.y() - List().frameWidth());
    EXPECT_EQ(List().geometry().left(), below.x() - 2 * List().frameWidth());
    EXPECT_EQ(List().height(), Engine().ItemHeight + 2); // the one entry that matches
    EXPECT_TRUE(List().isWindow());
    EXPECT_TRUE(ed->hasFocus());
    // Tab completes the typed "pri" to "print" instead of indenting.
    QTest::keyClick(ed.get(), Qt::Key_Tab);
    EXPECT_FALSE(List().isVisible());
    EXPECT_EQ(Line(0), "print");
}

// A list the delay timer opened inserts only on Enter or Tab; other keys close it and type as usual.
// The list offers the PHP keywords, and the project's words before the engine's functions.
TEST_F(CompletionListTest, TimerListInsertsOnlyOnEnterOrTab) {
    // The project source supplies $items, $index and printAll, chosen so that the prefixes typed
    // below match project words as well as PHP's own.
    SetupPhpCompletion(*ed, {TIdentifierSource::PhpSource(
                                 "<?php $items = []; $index = 0; function printAll() {}", "Main.php"),
                             TIdentifierSource::Engine()});
    Engine().Interval = 20;
    // The same prefix shows the difference: "prin" and Return inserts printAll, the project's word
    // coming first, while "prin" and T just types the t, and the bracket makes it "print(". Space
    // after "cla" likewise stays a plain space.
    const struct {
        const char* before; // typed, then the list opens
        Qt::Key key;        // pressed while the list is shown
        const char* after;  // typed then
        const char* line;
    } cases[] = {
        {"functio", Qt::Key_N, " ", "function "}, {"functio", Qt::Key_Return, "", "function"},
        {"cla", Qt::Key_Space, "", "cla "},       {"cla", Qt::Key_Tab, " A", "class A"},
        {"prin", Qt::Key_T, "(", "print("},       {"prin", Qt::Key_Return, "", "printAll"},
        {"arra", Qt::Key_Y, "(", "array("},       {"$i", Qt::Key_Space, "= 1;", "$i = 1;"},
        {"in", Qt::Key_T, " $x", "int $x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " " + std::to_string(c.key));
        // All rows share one editor, so the text and caret of the row before must go first.
        ed->Lines().SetTextStr(U"");
        ed->SetCaret(0, 0);
        Keys(c.before);
        ASSERT_TRUE(WaitFor([&] { return List().isVisible(); }));
        QTest::keyClick(ed.get(), c.key);
        Keys(c.after);
        EXPECT_FALSE(List().isVisible());
        EXPECT_EQ(Line(0), c.line);
        // Typing the last characters can start completion again; closing it here keeps that out of
        // the next row.
        Engine().Close(false);
    }
}

TEST_F(CompletionListTest, KeysMoveInTheListEnterInsertsEscapeCloses) {
    Engine().Enabled = true;
    Engine().SetIdentifiers({U"alpha=alpha", U"beta=beta", U"gamma=gamma", U"delta=delta"});
    // The test binds Ctrl+Space itself, so it does not depend on the PHP setup.
    ed->Keyboard().AddKey(ecCompleteIdentifier, vk::Space, ssCtrl);
    QTest::keyClick(ed.get(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(List().isVisible());
    QTest::keyClick(ed.get(), Qt::Key_Down);
    QTest::keyClick(ed.get(), Qt::Key_Down);
    QTest::keyClick(ed.get(), Qt::Key_Down);
    QTest::keyClick(ed.get(), Qt::Key_Up);
    // With no word typed the list opens without a chosen row: three times Down leads to rows 0, 1
    // and 2, and Up goes back to 1, which is beta.
    EXPECT_EQ(List().CurrentRow(), 1);
    EXPECT_EQ(ed->CaretY(), 0); // the keys went to the list, not the caret
    QTest::keyClick(ed.get(), Qt::Key_Return);
    EXPECT_FALSE(List().isVisible());
    EXPECT_EQ(Line(0), "beta");
    EXPECT_EQ(ed->Lines().Count(), 1); // Enter did not break the line
    // The space ends the word, so the next list is not narrowed to names that begin with "beta".
    Keys(" ");
    QTest::keyClick(ed.get(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(List().isVisible());
    QTest::keyClick(ed.get(), Qt::Key_PageDown);
    // Four entries make row 3 the last one, where Page Down stops.
    EXPECT_EQ(List().CurrentRow(), 3);
    QTest::keyClick(ed.get(), Qt::Key_Escape);
    EXPECT_FALSE(List().isVisible());
    EXPECT_EQ(Line(0), "beta ");
}

TEST_F(CompletionListTest, MouseReleaseOverTheListInsertsElsewhereCloses) {
    Engine().Enabled = true;
    Engine().SetIdentifiers({U"alpha=alpha", U"beta=beta", U"gamma=gamma"});
    Keys("x ");
    ed->ExecuteCommand(ecCompleteIdentifier);
    ASSERT_TRUE(List().isVisible());
    // Pressing only chooses the row; the insertion waits for the release, so the user can still
    // drag to another row or off the list.
    QTest::mousePress(List().viewport(), Qt::LeftButton, {}, RowPoint(2));
    EXPECT_EQ(List().CurrentRow(), 2);
    QTest::mouseRelease(List().viewport(), Qt::LeftButton, {}, RowPoint(2));
    EXPECT_FALSE(List().isVisible());
    EXPECT_EQ(Line(0), "x gamma");

    // Separates the inserted word from the caret, so that all three names are offered again.
    Keys(" ");
    ed->ExecuteCommand(ecCompleteIdentifier);
    ASSERT_TRUE(List().isVisible());
    QTest::mousePress(List().viewport(), Qt::LeftButton, {}, RowPoint(0));
    // A release below the list's lower edge cancels: the list closes and row 0, though chosen by
    // the press, is not inserted.
    QTest::mouseRelease(List().viewport(), Qt::LeftButton, {}, QPoint(5, List().height() + 40));
    EXPECT_FALSE(List().isVisible());
    EXPECT_EQ(Line(0), "x gamma ");
}

TEST_F(CompletionListTest, DraggingBelowTheListScrollsRowByRow) {
    Engine().Enabled = true;
    // Thirty names, name10 to name39, are more than the list shows at once, so dragging on has to
    // move the scroll bar.
    std::vector<TCompactString> ids;
    for (int i = 0; i < 30; ++i)
        ids.push_back(TCompactString::FromUtf8("name" + std::to_string(10 + i)));
    Engine().SetIdentifiers(ids);
    ed->ExecuteCommand(ecCompleteIdentifier);
    ASSERT_TRUE(List().isVisible());
    QTest::mousePress(List().viewport(), Qt::LeftButton, {}, RowPoint(0));
    // Far below: a row every 50 ms.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, List().height() + 60),
                     List().viewport()->mapToGlobal(QPointF(5, List().height() + 60)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // Built by hand so that it reports the left button as held. It is sent only once: the rows
    // after that must come from the list's own repeated scrolling while the event loop runs.
    QApplication::sendEvent(List().viewport(), &move);
    // At 50 ms a row, row 6 is reached after about 300 ms, well inside the two-second limit.
    EXPECT_TRUE(WaitFor([&] { return List().CurrentRow() >= 6; }));
    EXPECT_GT(List().verticalScrollBar()->value(), 0);
    QTest::mouseRelease(List().viewport(), Qt::LeftButton, {}, QPoint(5, List().height() + 60));
    EXPECT_FALSE(List().isVisible());
    EXPECT_EQ(Line(0), ""); // released outside: nothing inserted
}

TEST_F(CompletionListTest, ClickInTheEditorClosesTheList) {
    Engine().Enabled = true;
    Engine().SetIdentifiers({U"alpha=alpha"});
    ed->ExecuteCommand(ecCompleteIdentifier);
    ASSERT_TRUE(List().isVisible());
    // The click goes to the editor's viewport, not to the list, and must close the list without
    // inserting its only entry.
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, QPoint(50, 5));
    EXPECT_FALSE(List().isVisible());
    EXPECT_EQ(Line(0), "");
}

TEST_F(CompletionListTest, TemplateExpandsFromCtrlJAndUndoesInOneStep) {
    Engine().Enabled = true;
    // Name, description and body are separated by equals signs. In the body /n breaks the line and
    // the bar marks where the caret goes.
    Engine().SetTemplates({U"fe=foreach loop=foreach ($a as $v) {/n  |/n}"});
    ed->Keyboard().AddKey(ecCompleteTemplate, 'J', ssCtrl);
    Keys("    fe");
    QTest::keyClick(ed.get(), Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(Line(0), "    foreach ($a as $v) {");
    EXPECT_EQ(Line(1), "      ");
    EXPECT_EQ(Line(2), "    }");
    EXPECT_EQ(ed->Core().Caret(), (TCellPos{6, 1}));
    Keys("echo");
    EXPECT_EQ(Line(1), "      echo");
    // The first undo takes back "echo", the second the whole expansion, which also brings back the
    // typed "fe".
    QTest::keyClick(ed.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(ed.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ed->Lines().Count(), 1);
    EXPECT_EQ(Line(0), "    fe");
}

TEST_F(CompletionListTest, PhpSetupBindsTheKeysAndOffersDescribedIdentifiers) {
    SetupPhpCompletion(*ed,
                       {TIdentifierSource::PhpSource("<?php $counter = 0; function Tally($n) {}", "Main.php"),
                        TIdentifierSource::Engine()});
    EXPECT_TRUE(Engine().Enabled);
    Keys("str_repl");
    QTest::keyClick(ed.get(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(List().isVisible());
    const int row = List().CurrentRow();
    // A row of -1 would give an invalid model index, so the test stops before using it.
    ASSERT_GE(row, 0);
    EXPECT_TRUE(
        List().model()->index(row, 0).data().toString().startsWith("str_replace(array|string $search"));
    // Only the name is inserted; the parameters shown in the row are not.
    QTest::keyClick(ed.get(), Qt::Key_Return);
    EXPECT_EQ(Line(0), "str_replace");
    QTest::keyClick(ed.get(), Qt::Key_Return);
    Keys("fore");
    QTest::keyClick(ed.get(), Qt::Key_J, Qt::ControlModifier);
    ASSERT_TRUE(List().isVisible()); // "foreach" and "foreachk" begin with it
    QTest::keyClick(ed.get(), Qt::Key_Return);
    EXPECT_EQ(Line(1), "foreach ($ as $value) {");
    DisableCompletion(*ed);
    // "$cou" is the start of the project's $counter, so there would be something to offer if
    // completion were still on.
    Keys(" $cou");
    QTest::keyClick(ed.get(), Qt::Key_Space, Qt::ControlModifier);
    QTest::qWait(20);
    EXPECT_FALSE(List().isVisible());
}

} // namespace
