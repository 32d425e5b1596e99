/*
 * Checks the platform layer: the application object, message boxes, opening of targets, program
 * paths and the test for a reachable display. In unattended mode the boxes print to stderr and
 * answer by themselves, so the tests capture that output. The attended test turns the mode off and
 * has a timer press the buttons while the box waits. Title and environment variable belong to the
 * whole process, so the fixture sets them again around its tests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <functional>

#include "platform/App.h"
#include "platform/Display.h"
#include "platform/MsgBox.h"
#include "platform/ProgramPath.h"
#include "platform/Shell.h"
#include "platform/Unattended.h"

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

// TearDown switches unattended mode back on, so that a test outside this fixture does not inherit
// a mode in which a box would wait for a user.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::TApplication::Instance().SetTitle("My App");
        ::setenv("SCRIVEL_UNATTENDED", "1", 1);
    }
    void TearDown() override { ::setenv("SCRIVEL_UNATTENDED", "1", 1); }
};

TEST_F(AppTest, UnattendedModeFollowsTheEnvironment) {
    // Just the exact text "1" turns the mode on; "yes" and an empty value count as off, like a
    // missing variable.
    const std::pair<const char*, bool> cases[] = {{"1", true}, {"0", false}, {"", false}, {"yes", false}};
    for (const auto& [value, on] : cases) {
        ::setenv("SCRIVEL_UNATTENDED", value, 1);
        EXPECT_EQ(platform::IsUnattended(), on) << value;
    }
    ::unsetenv("SCRIVEL_UNATTENDED");
    EXPECT_FALSE(platform::IsUnattended());
}

TEST(ProgramPathTest, FileNameOfTakesTheTextAfterTheLastSlash) {
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/app/Calc.exe", "Calc.exe"}, {"Calc", "Calc"}, {"/opt/app/", ""}, {"", ""}, {"a/b.c/d", "d"}};
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(platform::FileNameOf(path), name) << path;
    }
    // This expects the test program to be called platform_tests, so renaming the program means
    // changing this line and the ExeName check below.
    EXPECT_EQ(platform::FileNameOf(platform::ProgramFile()), "platform_tests");
}

TEST_F(AppTest, ApplicationObject) {
    auto& app = platform::TApplication::Instance();
    EXPECT_EQ(&app, &platform::TApplication::Instance());
    EXPECT_TRUE(platform::TApplication::Exists());
    EXPECT_NE(QApplication::instance(), nullptr);
    EXPECT_EQ(app.Title(), "My App");
    EXPECT_EQ(platform::TApplication::ExePath() + "platform_tests", platform::TApplication::ExeName());

    QWidget window;
    app.SetMainWindow(&window);
    EXPECT_EQ(app.MainWindow(), &window);
    {
        // The widget dies at the end of this block while it is still the main window, and the
        // application must then report none rather than a dangling pointer.
        QWidget gone;
        app.SetMainWindow(&gone);
    }
    EXPECT_EQ(app.MainWindow(), nullptr); // a destroyed main window is forgotten

    int ran = 0;
    // A timer of 0 ms fires only when events are processed, so ran stays 0 until ProcessMessages
    // runs.
    QTimer::singleShot(0, [&] { ++ran; });
    app.ProcessMessages();
    EXPECT_EQ(ran, 1);
}

TEST_F(AppTest, UnattendedBoxesPrintAndAnswer) {
    CaptureStderr();
    platform::ShowMessage("Hello");
    platform::ShowMessage("Boom", "Alert");
    platform::ShowError("Disk full");
    const bool yes = platform::AskYesNo("Save?");
    const auto answer = platform::AskYesNoCancel("Quit?", "Question");
    // Without a caption a box uses the title current at the time of the call, so "Later" is
    // printed under "Other" and the earlier lines under "My App".
    platform::TApplication::Instance().SetTitle("Other");
    platform::ShowMessage("Later");
    EXPECT_EQ(GetCapturedStderr(), "My App: Hello\nAlert: Boom\nMy App: Disk full\nMy App: Save?\n"
                                   "Question: Quit?\nOther: Later\n");
    EXPECT_TRUE(yes);
    EXPECT_EQ(answer, platform::TMsgAnswer::Yes);
}

TEST_F(AppTest, UnattendedShellPrintsTheTarget) {
    CaptureStderr();
    // Unattended, the target is printed instead of opened, and the call still reports success.
    EXPECT_TRUE(platform::ShellOpen("/tmp/some file.txt"));
    EXPECT_TRUE(platform::ShellOpen("https://example.org/"));
    EXPECT_EQ(GetCapturedStderr(), "open: /tmp/some file.txt\nopen: https://example.org/\n");
}

// Presses the button with the given role on the next message box, after noting its caption and text.
void AnswerNextBox(QMessageBox::StandardButton button, QString& caption, QString& text) {
    // Call this before the function that opens the box, because that call blocks until the box
    // closes; the timer fires inside the box's own event loop. Both strings are written through
    // references at that time, so they must outlive the box.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [=, &caption, &text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box may not be up yet, so try again every 10 ms until one is active.
        if (!box) {
            QTimer::singleShot(10, *attempt);
            return;
        }
        // Caption and text are read before the click, since the click closes the box.
        caption = box->windowTitle();
        text = box->text();
        if (button == QMessageBox::NoButton)
            box->reject(); // closed without a button
        else
            box->button(button)->click();
    };
    QTimer::singleShot(10, *attempt);
}

TEST_F(AppTest, AttendedBoxesShowCaptionTextAndReturnTheButton) {
    ::setenv("SCRIVEL_UNATTENDED", "0", 1);
    QString caption, text;

    AnswerNextBox(QMessageBox::No, caption, text);
    EXPECT_FALSE(platform::AskYesNo("Save <b>now</b>?"));
    EXPECT_EQ(caption, "My App");
    // The message reaches the box unchanged, with its tags still in the text.
    EXPECT_EQ(text, "Save <b>now</b>?");

    AnswerNextBox(QMessageBox::Yes, caption, text);
    EXPECT_TRUE(platform::AskYesNo("Save?", "Alert"));
    EXPECT_EQ(caption, "Alert");

    // Closing the box without a button, the NoButton row, must count as Cancel, so that a
    // dismissed question is not taken as consent.
    const std::pair<QMessageBox::StandardButton, platform::TMsgAnswer> answers[] = {
        {QMessageBox::Yes, platform::TMsgAnswer::Yes},
        {QMessageBox::No, platform::TMsgAnswer::No},
        {QMessageBox::Cancel, platform::TMsgAnswer::Cancel},
        {QMessageBox::NoButton, platform::TMsgAnswer::Cancel},
    };
    for (const auto& [button, expected] : answers) {
        AnswerNextBox(button, caption, text);
        EXPECT_EQ(platform::AskYesNoCancel("Quit?"), expected);
    }

    AnswerNextBox(QMessageBox::Ok, caption, text);
    platform::ShowMessage("Done");
    EXPECT_EQ(text, "Done");
}

} // namespace

namespace {

// Only display :0 has a local X server listening.
bool OnlyDisplayZeroAnswers(int number) {
    return number == 0;
}

TEST(Display, AWidgetApplicationIsMadeOnlyWhereADisplayIsReachable) {
    struct Case {
        const char* Platform;
        const char* Wayland;
        const char* Display;
        bool Reachable;
    };
    // An empty Platform means that none was asked for. ":0", ":0.1" and "unix:0" all lead to local
    // display 0, which answers, while ":7" does not. Text after a colon in Platform is an option,
    // so "xcb:nograb" is judged as xcb. A named Wayland display is enough when no platform is set,
    // but it does not help xcb.
    const Case cases[] = {
        {"", "", "", false},    // no graphical session at all
        {"", "", ":0", true},   // the local X server answers
        {"", "", ":0.1", true}, // a screen of it
        {"", "", "unix:0", true},
        {"", "", ":7", false},         // named, but nothing listens
        {"", "", "otherhost:0", true}, // another host: left to Qt
        {"", "", "nonsense", true},    // not a local display name: left to Qt
        {"", "wayland-0", "", true},
        {"xcb", "wayland-0", "", false}, // xcb needs an X display
        {"xcb", "", ":0", true},
        {"xcb:nograb", "", ":7", false},
        {"wayland", "", ":0", true}, // Qt falls back to xcb
        {"wayland;xcb", "", "", false},
        {"offscreen", "", "", true}, // platforms that need no display
        {"minimal", "", "", true},
        {"vnc:size=800x600", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Platform) + " | " + c.Wayland + " | " + c.Display);
        // The check for a listening X server is passed in as a function, so the results do not
        // depend on the displays of the machine running the test.
        EXPECT_EQ(platform::DisplayReachable(c.Platform, c.Wayland, c.Display, OnlyDisplayZeroAnswers),
                  c.Reachable);
    }
}

} // namespace
