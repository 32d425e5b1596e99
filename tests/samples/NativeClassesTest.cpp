// The runtime's native classes and its debug console on the real engine inside the test process:
// windows and controls made from scripts and inspected as widgets, their events, files, the clipboard,
// the shell, and the console's buttons.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "RuntimeKit.h"
#include "kit/QtApp.h"
#include "platform/Handles.h"
#include "platform/WindowLimits.h"
#include "runtime/engine/PhpCore.h"
#include "runtime/gui/Debug.h"
#include "shared/controls/KSCtl.h"
#include "shared/controls/KSCtls.h"
#include "shared/controls/KSWnd.h"

using namespace rtkit;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// One engine for the whole program, started with the runtime's classes and a debug console.
class TNativeRun {
public:
    TNativeRun() {
        // The placeholder creates the exe folder for the copied module. No file is made at the
        // path given as ExeName, so the core runs without a package and takes the documents folder
        // for its project.
        dir_.Write("exe/.keep", "");
        std::filesystem::copy_file(ModuleFile(), dir_.Dir() + "/exe/libscrivel_php.so");
        runtime::TPHPCore::TOptions options;
        options.ExeName = dir_.Dir() + "/exe/Native";
        options.DocumentsFolder = dir_.Dir() + "/";
        core_ = std::make_unique<runtime::TPHPCore>(std::move(options));
        console_ = runtime::AttachDebugConsole(*core_);
        // When the library cannot be loaded, started_ stays false. SetUp then fails every test
        // instead of letting it use an engine that is not running.
        if (core_->Executor().LoadEngineLibrary()) {
            core_->Executor().Start();
            started_ = true;
        }
    }
    ~TNativeRun() {
        // Only a started engine is stopped, and the core goes after that. console_ is a plain
        // pointer got from AttachDebugConsole and is not deleted here.
        if (started_) {
            core_->StopProject();
        }
        core_.reset();
    }
    // Runs a code text and returns the messages it recorded.
    std::vector<std::string> Run(const std::string& php) {
        // The log grows over the whole test program, so its length before the run marks where this
        // script's messages begin.
        const std::size_t before = core_->LogText().size();
        core_->Executor().Execute(php, "Test");
        core_->Executor().FlushOutput();
        // LogMessages expects a text that closes with an empty line, which the live log lacks; the
        // added line end supplies it. A script that logs nothing thus gives an empty list and not
        // a malformed one.
        return LogMessages(core_->LogText().substr(before) + "\r\n");
    }
    bool Started() const { return started_; }
    runtime::TPHPCore& Core() { return *core_; }
    runtime::TDebugConsole* Console() { return console_; }
    const std::string& Dir() const { return dir_.Dir(); }

private:
    // Declared before core_, so it is destroyed after it: the folder with the copied module
    // outlives the core.
    TTempDir dir_;
    std::unique_ptr<runtime::TPHPCore> core_;
    runtime::TDebugConsole* console_ = nullptr;
    bool started_ = false;
};

// All tests of this fixture share one engine. Script globals, the handler source A() and the log
// therefore carry over from test to test, and a test that shows a window has to hide it again.
class Native : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The widget application ends with the tests, before the exit handlers run: Qt's own static
        // data is gone by then.
        kit::QtApp();
        run = new TNativeRun();
        // Clicks are reported by this A(): the event text reaches WndEvent unchanged.
        run->Run(
            "<?php function A() { return new class { function WndEvent($n) { Rem('event ' . $n); } }; } ?>");
    }
    static void TearDownTestSuite() {
        delete run;
        run = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so the bodies may use the engine
    // without asking again.
    void SetUp() override { ASSERT_TRUE(run->Started()); }
    // Warnings become recorded lines, so tests see them.
    static std::vector<std::string> Php(const std::string& body) {
        // Returning true tells PHP that the warning is dealt with, so it is not reported a second
        // time. The handler is restored at the end and does not reach scripts started through
        // run->Run directly.
        return run->Run(
            "<?php set_error_handler(function($n, $s) { Rem('warning: ' . $s); return true; });\n" + body +
            "\nrestore_error_handler(); ?>");
    }
    // The one message a code text records, without its "[#] ".
    static std::string One(const std::string& body) {
        // With any other number of lines, or a line not written by Rem, the result shows them all
        // in angle brackets: "[#] a" and "[#] b" give "<[#] a|[#] b|>". A failed comparison then
        // prints what really happened.
        const auto lines = Php(body);
        return lines.size() == 1 && lines[0].rfind("[#] ", 0) == 0 ? lines[0].substr(4)
                                                                   : "<" + Join(lines) + ">";
    }
    static std::string Join(const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines) {
            s += l + "|";
        }
        return s;
    }
    static QWidget* Widget(const std::string& handle) {
        // Scripts pass handles as decimal text. The registry maps the number back to the widget,
        // which works because engine and test share one process.
        return platform::THandleRegistry::Instance().Find(std::atoll(handle.c_str()));
    }
    // A pointer and not an object, so the engine can be made and deleted at fixed moments of the
    // suite, while the Qt application exists.
    static TNativeRun* run;
};
TNativeRun* Native::run = nullptr;

// ---- debug console ----

TEST_F(Native, DebugConsoleMirrorsTheLogAndRunsCode) {
    // Must stay the first test of the suite, because it expects an empty log. SetUpTestSuite has
    // already run a script by then, but declaring A() logs nothing.
    runtime::TDebugConsole* console = run->Console();
    ASSERT_NE(console, nullptr);
    runtime::TDbgForm* form = console->Form();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "PHP Core Debug");
    const std::string version = run->Core().Executor().EngineVersion();
    EXPECT_TRUE(std::regex_match(version, std::regex(R"(8\.2\.\d+.*)"))) << version;
    // The first test of the program: nothing is logged yet.
    ASSERT_EQ(run->Core().LogText(), "");
    EXPECT_EQ(form->mmLog->toPlainText().toStdString(), "PHP version " + version);

    run->Run("<?php Rem('mirrored'); ?>");
    EXPECT_THAT(form->mmLog->toPlainText().toStdString(), HasSubstr("[#] mirrored"));

    form->bbTest->click();
    EXPECT_EQ(LogMessages(run->Core().LogText() + "\r\n").back(), "[#] Test");
    // The text is typed without an opening PHP tag; the console runs it as code all the same, and
    // 6 * 7 shows that it was evaluated.
    form->mmExec->setPlainText("Rem('typed ' . (6 * 7));");
    form->bbExec->click();
    EXPECT_EQ(LogMessages(run->Core().LogText() + "\r\n").back(), "[#] typed 42");
    // An empty text must not leave even an empty message, so the log's length is compared instead
    // of its last line.
    const auto size = run->Core().LogText().size();
    form->mmExec->clear();
    form->bbExec->click();
    EXPECT_EQ(run->Core().LogText().size(), size);
}

TEST_F(Native, DebugConsoleStopEndsTheScriptThroughItsApp) {
    runtime::TDebugConsole* console = run->Console();
    ASSERT_NE(console, nullptr);
    runtime::TDbgForm* form = console->Form();
    run->Run("<?php $GLOBALS['App'] = new class { function Terminate() { Rem('terminated'); } }; ?>");
    EXPECT_FALSE(form->bbTerminate->isEnabled());
    // The variable may come in from the surrounding environment. It is removed so that the first
    // half checks the console staying hidden while a script runs.
    unsetenv("SCRIVEL_DEBUG_CONSOLE");
    // Called by hand in place of a real script, which would block the test: true enables the stop
    // button and false disables it again.
    run->Core().OnScriptRunning(true);
    EXPECT_TRUE(form->bbTerminate->isEnabled());
    EXPECT_FALSE(form->isVisible());
    form->bbTerminate->click();
    EXPECT_EQ(LogMessages(run->Core().LogText() + "\r\n").back(), "[#] terminated");
    run->Core().OnScriptRunning(false);
    EXPECT_FALSE(form->bbTerminate->isEnabled());

    // With the variable set, the same call also shows the form. It is removed again below so that
    // later tests run without a visible console.
    setenv("SCRIVEL_DEBUG_CONSOLE", "1", 1);
    run->Core().OnScriptRunning(true);
    EXPECT_TRUE(form->isVisible());
    // The console does not keep the program alive.
    EXPECT_EQ(One("Rem(var_export(Win32AppBones()->AllWindowsHidden(), true));"), "true");
    run->Core().OnScriptRunning(false);
    unsetenv("SCRIVEL_DEBUG_CONSOLE");
    form->hide();
}

// ---- windows ----

struct TWindowCase {
    // PHP source for the argument of InternalCreate, pasted into the script as it stands. It need
    // not be an array.
    const char* Attributes;
    int W;
    int H;
    const char* Caption;
    bool Frameless;
    // True when the user cannot resize the window, seen as equal minimum and maximum sizes.
    bool Fixed;
};

TEST_F(Native, WindowsAreMadeFromTheirAttributesHiddenAndCentred) {
    // Sizes count only as texts: 300 without quotes is ignored and gives 400, as do an empty text
    // and, for the height, 'x', which falls back to 250. An empty title gets the default caption,
    // and names match in any case. Only '0' switches an option off, so 'no' leaves the system
    // frame in place. An argument that is no array acts like an empty one.
    const TWindowCase cases[] = {
        {"array()", 400, 250, "Kestrum Window", false, false},
        {"array('w' => '300', 'h' => 'x')", 300, 250, "Kestrum Window", false, false},
        {"array('w' => 300, 'h' => '')", 400, 250, "Kestrum Window", false, false},
        {"array('title' => '')", 400, 250, "Kestrum Window", false, false},
        {"array('TITLE' => 'Main', 'W' => '320', 'H' => '200')", 320, 200, "Main", false, false},
        {"array('sizeable' => '0')", 400, 250, "Kestrum Window", false, true},
        {"array('sizeable' => '0', 'sysframe' => '0')", 400, 250, "Kestrum Window", true, true},
        {"array('sysframe' => 'no')", 400, 250, "Kestrum Window", false, false},
        {"'not an array'", 400, 250, "Kestrum Window", false, false},
    };
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const TWindowCase& c : cases) {
        SCOPED_TRACE(c.Attributes);
        const std::string h =
            One(std::string("$w = new Win32WndBones; Rem($w->InternalCreate(") + c.Attributes + "));");
        auto* wnd = qobject_cast<TKSWindow*>(Widget(h));
        ASSERT_NE(wnd, nullptr) << h;
        EXPECT_EQ(wnd->size(), QSize(c.W, c.H));
        // Centred by integer division: on a screen 800 pixels wide, a window of 400 starts at x =
        // 200.
        EXPECT_EQ(wnd->pos(), QPoint((screen.width() - c.W) / 2, (screen.height() - c.H) / 2));
        EXPECT_EQ(wnd->windowTitle().toStdString(), c.Caption);
        EXPECT_EQ(wnd->windowFlags().testFlag(Qt::FramelessWindowHint), c.Frameless);
        EXPECT_EQ(wnd->minimumSize() == wnd->maximumSize(), c.Fixed);
        // A dialog frame has no maximise button.
        EXPECT_EQ(wnd->windowFlags().testFlag(Qt::CustomizeWindowHint), c.Fixed && !c.Frameless);
        EXPECT_FALSE(wnd->isVisible());
    }
}

// Sizes at the ends of the int range centre the window without overflow: its edges stay within the
// coordinate range.
TEST_F(Native, ExtremeWindowSizesAreCentredWithinRange) {
    // Centring subtracts the size from the screen's: 800 - (-2147483648) = 2147484448 no longer
    // fits a 32-bit int. Only the position is checked here; the limit on sizes has its own test.
    for (const char* size : {"-2147483648", "2147483647"}) {
        const std::string h =
            One(std::string("$w = new Win32WndBones; Rem($w->InternalCreate(array('w' => '") + size +
                "', 'h' => '" + size + "')));");
        QWidget* wnd = Widget(h);
        ASSERT_NE(wnd, nullptr) << h;
        EXPECT_LE(std::abs(wnd->x()), ks::kMaxCoordinate) << size;
        EXPECT_LE(std::abs(wnd->y()), ks::kMaxCoordinate) << size;
    }
}

// A window never gets a size whose backing store could not be made (100,000 x 100,000 pixels would
// take 40 GB): sizes from the description and from SetWindowSize stop at the largest extent, and the
// script is told.
TEST_F(Native, WindowSizesStopAtTheLargestExtent) {
    const int most = platform::kMaxWindowExtent;
    const std::string h =
        One("$w = new Win32WndBones; Rem($w->InternalCreate(array('w' => '100000', 'h' => '300')));");
    QWidget* wnd = Widget(h);
    ASSERT_NE(wnd, nullptr) << h;
    // Each side is cut on its own: the width of 100000 drops to the limit while the height of 300
    // stays.
    EXPECT_EQ(wnd->size(), QSize(most, 300));
    // The script runs in this process, so its diagnostics go to the test's own standard error and
    // can be captured around the call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(One("SetWindowSize(" + h + ", 100000, 20000); Rem('sized');"), "sized");
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::HasSubstr("[?] SetWindowSize(100000, 20000): a window or control is at most 8192 x "
                                   "8192 pixels; the size was reduced to that"));
    // Both sides were too large and end at 8192. At 4 bytes a pixel that is 256 MiB. The next call
    // shows that an ordinary size still applies afterwards.
    EXPECT_EQ(wnd->size(), QSize(most, most));
    EXPECT_EQ(One("SetWindowSize(" + h + ", 640, 480); Rem('sized');"), "sized");
    EXPECT_EQ(wnd->size(), QSize(640, 480));
}

TEST_F(Native, WindowColourAndBackgroundImageComeFromTheProjectFolder) {
    // Without a package the project's files come from the documents folder's "KS Projects/CDAR/".
    const std::string images = run->Dir() + "/KS Projects/CDAR/images";
    std::filesystem::create_directories(images);
    // Width and height differ, so an image loaded with its sides swapped would be noticed.
    QImage pic(8, 6, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    ASSERT_TRUE(pic.save(QString::fromStdString(images + "/pic.bmp"), "BMP"));
    const std::string h = One("$w = new Win32WndBones; Rem($w->InternalCreate(array('bgColor' => 'Red', "
                              "'bgImage' => 'pic.bmp')));");
    auto* wnd = qobject_cast<TKSWindow*>(Widget(h));
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(wnd->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(wnd->Image().size(), QSize(8, 6));
    // A missing image file must not prevent the window; it is made all the same, with a null
    // image.
    const std::string none =
        One("$w = new Win32WndBones; Rem($w->InternalCreate(array('bgImage' => 'none.bmp')));");
    ASSERT_NE(Widget(none), nullptr);
    EXPECT_TRUE(qobject_cast<TKSWindow*>(Widget(none))->Image().isNull());
}

TEST_F(Native, VisibilityFollowsThePropertyAndEndsTheScriptsLoop) {
    // The text 'no' is not empty and so counts as true, which shows the window. AllWindowsHidden
    // looks at all windows of the process, so the two "true" results also need every earlier test
    // to have left its windows hidden. Message 16 closes the window, which hides it like the
    // property does. Caption is not a property of the class: setting it raises no warning and
    // reading it gives NULL.
    EXPECT_THAT(
        Php("$w = new Win32WndBones; $h = $w->InternalCreate(array());\n"
            "Rem(var_export($w->Visible, true));\n"
            "$w->visible = 'no'; Rem(var_export($w->Visible, true));\n"
            "Rem(var_export(Win32AppBones()->AllWindowsHidden(), true));\n"
            "$w->visible = false; Rem(var_export($w->Visible, true));\n"
            "Rem(var_export(Win32AppBones()->AllWindowsHidden(), true));\n"
            "$w->visible = 1; SendMessage($h, 16, 0, 0);\n"
            "Rem(var_export(Win32AppBones()->AllWindowsHidden(), true));\n"
            "$w->Caption = 'x'; Rem(var_export($w->Caption, true));"),
        ElementsAre("[#] false", "[#] true", "[#] false", "[#] false", "[#] true", "[#] true", "[#] NULL"));
}

TEST_F(Native, FadesShowAndHideForTheirDuration) {
    // The time is taken inside the script, so starting the script does not count. This works
    // because a fade returns only when it has ended.
    const auto elapsed = [](const std::string& call) {
        return std::atoi(
            One("$t = microtime(true); " + call + "; Rem((int)((microtime(true) - $t) * 1000));").c_str());
    };
    // Kept in $GLOBALS because each of the following calls is a script of its own and needs the
    // same window.
    ASSERT_EQ(One("$GLOBALS['fw'] = new Win32WndBones; $GLOBALS['fw']->InternalCreate(array()); Rem('ok');"),
              "ok");
    EXPECT_GE(elapsed("$GLOBALS['fw']->FadeIn()"), 280);
    EXPECT_EQ(One("Rem(var_export($GLOBALS['fw']->Visible, true));"), "true");
    // The bound lies 20 ms below the requested 400, so a timer that ends slightly early does not
    // fail the test.
    EXPECT_GE(elapsed("$GLOBALS['fw']->FadeOut(400)"), 380);
    EXPECT_EQ(One("Rem(var_export($GLOBALS['fw']->Visible, true));"), "false");
    // A text is not an integer: no animation at all.
    EXPECT_LT(elapsed("$GLOBALS['fw']->FadeIn('1000')"), 900);
    EXPECT_EQ(One("Rem(var_export($GLOBALS['fw']->Visible, true));"), "true");
    // Hides the window again, since a visible one would change what AllWindowsHidden answers in
    // other tests.
    EXPECT_EQ(One("$GLOBALS['fw']->visible = 0; Rem('hidden');"), "hidden");
}

TEST_F(Native, ObjectsWithoutAWindowWarnInsteadOfActing) {
    // Win32WndBones() called as a function gives an object with no window behind it, so both uses
    // warn. A control needs a window or control as parent: Files() is neither, so InternalCreate
    // warns and gives NULL. Writing text to the unmade control warns, but reading it only gives
    // NULL, which is why six lines are expected and not seven.
    EXPECT_THAT(
        Php("Win32WndBones()->FadeIn(10); Win32WndBones()->visible = 1;\n"
            "$c = new Win32CtlBones; Rem(var_export($c->InternalCreate(Files(), 'Button', '', array()), "
            "true));\n"
            "$c->text = 'x'; Rem(var_export($c->text, true));"),
        ElementsAre("[#] warning: Win32WndBones: the object is not linked to a live native object",
                    "[#] warning: Win32WndBones: the object is not linked to a live native object",
                    "[#] warning: Win32CtlBones::InternalCreate: the parent is not a live window or control",
                    "[#] NULL",
                    "[#] warning: Win32CtlBones: the object is not linked to a live native object",
                    "[#] NULL"));
}

// ---- controls ----

TEST_F(Native, ControlsOfEveryKindArePlacedOnTheirParent) {
    // The kinds are written in mixed case on purpose, and 'Slider' is unknown. Eight controls on
    // the window and one inside a box record nine handles.
    const auto lines = Php(
        "$w = new Win32WndBones; $w->InternalCreate(array());\n"
        "foreach (array('button', 'Check', 'OPTION', 'Input', 'Text', 'Frame', 'Box', 'Slider') as $k) {\n"
        "  $c = new Win32CtlBones;\n"
        "  Rem($c->InternalCreate($w, $k, '', array('x' => '5', 'y' => '6', 'w' => '70', 'h' => '30', 'text' "
        "=> $k)));\n"
        "}\n"
        "$box = new Win32CtlBones; $box->InternalCreate($w, 'Box', '', array());\n"
        "$in = new Win32CtlBones; Rem($in->InternalCreate($box, 'Button', '', array('type' => 'Input')));");
    ASSERT_EQ(lines.size(), 9u);
    // Names as the controls report them: case is normalised, and the unknown 'Slider' became a
    // Box.
    const char* kinds[] = {"Button", "Check", "Option", "Input", "Text", "Frame", "Box", "Box"};
    QWidget* window = nullptr;
    for (int i = 0; i < 8; ++i) {
        QWidget* w = Widget(lines[i].substr(4));
        ASSERT_NE(w, nullptr) << lines[i];
        ASSERT_NE(QueryKSControl(w), nullptr);
        EXPECT_EQ(QueryKSControl(w)->GetType(), kinds[i]);
        // The height is compared with itself and so left open; position and width must be those
        // asked for.
        EXPECT_EQ(w->geometry(), QRect(5, 6, 70, w->height()));
        EXPECT_TRUE(w->isVisibleTo(w->parentWidget()));
        // The first control's parent is remembered, and the other seven must have the same one.
        window = window != nullptr ? window : w->parentWidget();
        EXPECT_EQ(w->parentWidget(), window);
    }
    EXPECT_NE(qobject_cast<TKSWindow*>(window), nullptr);
    // Nested in the box; the kind argument wins over a "type" in the attributes.
    QWidget* nested = Widget(lines[8].substr(4));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(QueryKSControl(nested)->GetType(), "Button");
    EXPECT_EQ(QueryKSControl(nested->parentWidget())->GetType(), "Box");
}

// Controls nested deeper than descriptions nest them (every level more slows each widget operation)
// go into their ancestor at the deepest level allowed; the diagnostics channel says so once.
TEST_F(Native, ControlsNestAtMostAsDeepAsDescriptionsDo) {
    testing::internal::CaptureStderr();
    // Each box is given the one before it as parent, so the script asks for 100 levels. Only the
    // last handle is recorded.
    const auto lines =
        Php("$w = new Win32WndBones; $w->InternalCreate(array());\n"
            "$p = $w;\n"
            "for ($i = 0; $i < 100; $i++) {\n"
            "  $c = new Win32CtlBones; $h = $c->InternalCreate($p, 'Box', '', array()); $p = $c;\n"
            "}\n"
            "Rem($h);");
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(lines.size(), 1u) << Join(lines);
    QWidget* last = Widget(lines[0].substr(4));
    ASSERT_NE(last, nullptr);
    std::size_t levels = 0;
    // Climbs from the last box to the window, which is no control and ends the loop. The window
    // takes one level of kMaxDepth itself, so 63 remain for controls, and the 100th box sits on
    // level 63 too.
    for (QWidget* w = last; w != nullptr && QueryKSControl(w) != nullptr; w = w->parentWidget()) {
        ++levels;
    }
    EXPECT_EQ(levels, TXMLTree::kMaxDepth - 1);
    const std::string note = "[?] Win32CtlBones::InternalCreate: controls nest deeper than 63 levels";
    EXPECT_THAT(err, HasSubstr(note));
    // The first and the last occurrence coincide only when the note appears once, although dozens
    // of boxes were beyond the limit.
    EXPECT_EQ(err.find(note), err.rfind(note)) << "reported once";
}

// A window takes at most the factory's bound of controls (tens of thousands of overlapping ones crash
// the platform's painting); the ones beyond are not made, which the diagnostics channel says once.
TEST_F(Native, AWindowTakesAtMostTheChildBoundOfControls) {
    testing::internal::CaptureStderr();
    // Asks for five controls more than the bound. A refused InternalCreate gives a value that
    // counts as false, so $made holds the number really made. The window is kept in $GLOBALS so
    // that a second script can hide it after painting.
    const auto lines =
        Php("$w = new Win32WndBones; $w->InternalCreate(array());\n"
            "$made = 0;\n"
            "for ($i = 0; $i < " +
            std::to_string(TKSControls::kMaxChildren + 5) +
            "; $i++) {\n"
            "  $c = new Win32CtlBones; if ($c->InternalCreate($w, 'Text', '', array())) $made++;\n"
            "}\n"
            "Rem($made); $w->visible = 1; $GLOBALS['crowded'] = $w;");
    QApplication::processEvents(); // shows and paints the window with every control made
    const std::string err = testing::internal::GetCapturedStderr();
    Php("$GLOBALS['crowded']->visible = 0;");
    ASSERT_EQ(lines.size(), 1u) << Join(lines);
    // The count may fall up to 10 short of the bound, which leaves room for children that the
    // window has besides these controls.
    EXPECT_LE(std::stoul(lines[0].substr(4)), TKSControls::kMaxChildren);
    EXPECT_GE(std::stoul(lines[0].substr(4)), TKSControls::kMaxChildren - 10);
    const std::string note = "[?] Win32CtlBones::InternalCreate: a window or control holds";
    EXPECT_THAT(err, HasSubstr(note));
    EXPECT_EQ(err.find(note), err.rfind(note)) << "reported once";
}

TEST_F(Native, ClicksRaiseTheHandlerNamedExactlyAndAttributesChangeTheControl) {
    // Message 245 acts as a click and raises one event with the current handler name. The name
    // must reach the handler as plain text: the one with a quote and a Rem call gives a single
    // event line, and no line "injected". The backslashes are halved twice, by C++ and by PHP,
    // leaving x\y$z. An empty name raises nothing, so "done" follows directly.
    const auto lines =
        Php("$w = new Win32WndBones; $w->InternalCreate(array());\n"
            "$b = new Win32CtlBones; $h = $b->InternalCreate($w, 'Button', 'Go', array('text' => 'Start'));\n"
            "Rem($h); Rem($b->text); SendMessage($h, 245, 0, 0);\n"
            "$b->onClick = 'Other'; $b->text = 'OK'; SendMessage($h, 245, 0, 0);\n"
            "$b->onClick = 'a\"); Rem(\"injected'; SendMessage($h, 245, 0, 0);\n"
            "$b->onClick = 'x\\\\y$z'; SendMessage($h, 245, 0, 0);\n"
            "$b->onClick = ''; SendMessage($h, 245, 0, 0); Rem('done');");
    // The handle, the text, four events and "done". An assertion, because the lines below index
    // into the list.
    ASSERT_EQ(lines.size(), 7u) << Join(lines);
    EXPECT_EQ(lines[1], "[#] Start");
    EXPECT_EQ(lines[2], "[#] event Go");
    EXPECT_EQ(lines[3], "[#] event Other");
    EXPECT_EQ(lines[4], "[#] event a\"); Rem(\"injected");
    EXPECT_EQ(lines[5], "[#] event x\\y$z");
    EXPECT_EQ(lines[6], "[#] done");
    auto* button = qobject_cast<QPushButton*>(Widget(lines[0].substr(4)));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "OK");
    // A mouse click raises the same event.
    run->Run("<?php $b->onClick = 'Mouse'; ?>");
    // The handler was changed by a separate script, which still finds $b because variables live on
    // between runs. QTest delivers press and release before it returns, so the log can be read at
    // once.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(LogMessages(run->Core().LogText() + "\r\n").back(), "[#] event Mouse");
}

TEST_F(Native, TheTextPropertyReportsWhatTheUserTyped) {
    // The object goes into $GLOBALS because the later one-line scripts read its text again after
    // the widget was changed from outside.
    const std::string h =
        One("$GLOBALS['in'] = new Win32CtlBones; $w = new Win32WndBones; $w->InternalCreate(array());\n"
            "Rem($GLOBALS['in']->InternalCreate($w, 'Input', '', array('text' => 'start')));");
    auto* edit = qobject_cast<QLineEdit*>(Widget(h));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(One("Rem($GLOBALS['in']->text);"), "start");
    // With everything selected the typed characters replace "start" instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, "typed");
    EXPECT_EQ(One("Rem($GLOBALS['in']->text);"), "typed");
    // The change goes through the handle and is read through the object, so both must reach the
    // same widget.
    EXPECT_EQ(One("SetWindowText(" + h + ", 'set'); Rem($GLOBALS['in']->text);"), "set");
    EXPECT_EQ(One("SetWindowPos(" + h + ", 20, 30); SetWindowSize(" + h + ", 90, 40); Rem('moved');"),
              "moved");
    EXPECT_EQ(edit->geometry(), QRect(20, 30, 90, 40));
}

// ---- files, clipboard, shell ----

TEST_F(Native, FilesAreReadAndWrittenWholeAndFailuresWarn) {
    const std::string f = run->Dir() + "/data.bin";
    // The text has a NUL byte in the middle and a CRLF at its end. All 5 bytes must survive, so
    // neither a C string nor a text-mode conversion may be involved.
    EXPECT_EQ(One("Files()->WriteToFile('" + f + "', \"a\\0b\\r\\n\"); Rem(strlen(Files()->ReadFromFile('" +
                  f + "')));"),
              "5");
    // The length is given because a literal alone would end at its NUL byte.
    EXPECT_EQ(ReadFile(f), std::string("a\0b\r\n", 5));
    // The number 5 is not a text, so nothing of it is written, yet the file is still emptied and
    // not removed.
    EXPECT_EQ(One("Files()->WriteToFile('" + f + "', 5); Rem(var_export(Files()->ReadFromFile('" + f +
                  "'), true));"),
              "''");
    EXPECT_TRUE(Exists(f));
    // The folder "none" does not exist, so reading and writing both fail. Each gives a warning
    // followed by its result, an empty text for reading and NULL for writing. SelectFolder answers
    // without a warning, which makes five lines.
    const auto missing = Php("Rem(var_export(Files()->ReadFromFile('" + run->Dir() +
                             "/none/x'), true));\n"
                             "Rem(var_export(Files()->WriteToFile('" +
                             run->Dir() +
                             "/none/x', 'a'), true));\n"
                             "Rem(var_export(Files()->SelectFolder('/'), true));");
    ASSERT_EQ(missing.size(), 5u) << Join(missing);
    EXPECT_THAT(missing[0], HasSubstr("warning: Files::ReadFromFile:"));
    EXPECT_THAT(missing[0], HasSubstr("/none/x"));
    EXPECT_EQ(missing[1], "[#] ''");
    EXPECT_THAT(missing[2], HasSubstr("warning: Files::WriteToFile:"));
    EXPECT_EQ(missing[3], "[#] NULL");
    EXPECT_EQ(missing[4], "[#] ''"); // the folder browser answers nothing unattended
}

TEST_F(Native, ClipboardHoldsPlainText) {
    EXPECT_EQ(One("Clipboard()->Set('x y'); Rem(Clipboard()->Get());"), "x y");
    EXPECT_EQ(QApplication::clipboard()->text(), "x y");
    // As with files, a number is not taken as text: the clipboard then reads as empty and no
    // longer holds "x y".
    EXPECT_EQ(One("Clipboard()->Set(5); Rem(var_export(Clipboard()->Get(), true));"), "''");
}

TEST_F(Native, ExplorerWarnsOfMissingFilesAndStillAsksTheShell) {
    const std::string present = run->Dir() + "/present.txt";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the script asks for it.
    std::ofstream(present) << "x";
    ::testing::internal::CaptureStderr();
    Php("Explorer()->OpenFile('missing.txt'); Explorer()->execute('" + present +
        "');\n"
        "Explorer()->openlink('https://example.org/a b'); Explorer()->OpenFolder();");
    const auto err = Lines(::testing::internal::GetCapturedStderr());
    // The missing file gives an alert, captioned with the program's name, and is passed on to the
    // shell nevertheless. The existing file and the link give only their "open" line, the link
    // with its space unchanged. OpenFolder without an argument asks for an empty path.
    EXPECT_THAT(err, ElementsAre("Native: File \"missing.txt\" does not exists.", "open: missing.txt",
                                 "open: " + present, "open: https://example.org/a b", "open: "));
}

} // namespace
