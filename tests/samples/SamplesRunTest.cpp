// Built programs on the real engine, run unattended and offscreen: projects that use the script
// library KM.Inc (a sibling of the project folder, as in a projects folder) to make windows and
// controls, click buttons with SendMessage and read texts back; the Calc and Showcase samples driven
// through their own window classes; a fatal error inside a click handler.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RuntimeKit.h"

using namespace rtkit;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Used as Windows.xml by the two tests that also write kFormClass. The ids turn up in scripts as
// properties ($w->edName) and the onClick values are method names in kFormClass, so a rename has
// to be made here, in the class, in the scripts and in the expected log lines. btnInner sits
// inside boxInner so that its handler has a parent other than the window to report.
const char* kFormXml = R"(<?xml version="1.0"?>
<Windows>
 <WINDOW id="MainWnd" w="320" h="200" title="Form">
  <CONTROL type="Input" x="10" y="10" w="120" h="24" text="" id="edName"/>
  <CONTROL type="Button" x="140" y="10" w="80" h="24" text="Hello" id="btnHello" onClick="Ctl_btnHello_onClick"/>
  <CONTROL type="Check" x="10" y="40" w="120" h="20" text="Loud" id="chkLoud"/>
  <CONTROL type="Text" x="10" y="70" w="200" h="20" text="" id="txtOut"/>
  <CONTROL type="Box" x="10" y="100" w="200" h="60" id="boxInner">
   <CONTROL type="Button" x="5" y="5" w="80" h="24" text="Inner" id="btnInner" onClick="Inner"/>
  </CONTROL>
  <CONTROL type="Button" x="230" y="10" w="80" h="24" text="Boom" id="btnBoom" onClick="Boom"/>
 </WINDOW>
</Windows>
)";

// The class carries the id of the window. Handlers leave a line through Rem, which makes the order
// of clicks visible in the log. Boom declares the same function twice inside eval: PHP rejects
// that only when the eval runs, whereas the same mistake written directly in the class file would
// stop the file from loading at all.
const char* kFormClass = R"(<?php
class MainWnd extends Win32Wnd{
  function Ctl_btnHello_onClick(){
      $text = 'Hello, ' . $this->edName->text;
      $this->txtOut->text = $this->chkLoud->Checked() ? strtoupper($text) : $text;
      Rem('clicked ' . $this->Sender->CtlId);
  }
  function Inner(){
      Rem('inner in ' . $this->Sender->ParentCtl->CtlId);
  }
  function Boom(){
      Rem('before the fatal error');
      eval('function twice(){} function twice(){}');
      Rem('never');
  }
}
?>)";

// Follows one window from hidden to shown to closed. The same handler is clicked twice, by message
// and by Click(), with chkLoud switched on in between, so "Hello, Anna" must become "HELLO, ANNA".
TEST(Samples, LibraryWindowsAnswerClicksAndTexts) {
    TLibraryProject p;
    p.Write("Windows.xml", kFormXml);
    p.Write("MainWnd.php", kFormClass);
    // The last message to the window is sent before MessageLoop() is entered, and the final Rem is
    // reached only if the loop returns. GetTitle can be called above its declaration because PHP
    // declares top-level functions before it runs the script.
    p.Write("Main.php", R"(<?php
Uses("KMInc");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
Rem('hidden at start ' . var_export($App->AllWindowsHidden(), true));
$w->Show();
Rem('hidden when shown ' . var_export($App->AllWindowsHidden(), true));
SetWindowText($w->edName->Handle, 'Anna');
SendMessage($w->btnHello->Handle, 245, 0, 0);
Rem($w->txtOut->text);
SendMessage($w->chkLoud->Handle, 241, 1, 0);
$w->btnHello->Click();
Rem($w->txtOut->text . ' / ' . GetTitle($w));
SendMessage($w->btnInner->Handle, 245, 0, 0);
$w->btnHello->text = 'Greet';
Rem(SendMessage($w->btnHello->Handle, 14, 0, 0));
SendMessage($w->Handle, 16, 0, 0);
$App->MessageLoop();
Rem('loop ended ' . var_export($App->AllWindowsHidden(), true));
function GetTitle($w) { return $w->SetTitle('Renamed') ? 'renamed' : 'no'; }
?>)");
    const TRunResult r = p.Run();
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    // ElementsAre fixes both order and number of lines. "clicked btnHello" stands before the text
    // it produced because the handler finishes inside SendMessage, ahead of the script's next Rem.
    // The "5" is the answer to message 14 after the caption became "Greet", five characters long.
    EXPECT_THAT(p.Recorded(),
                ElementsAre("hidden at start true", "hidden when shown false", "clicked btnHello",
                            "Hello, Anna", "clicked btnHello", "HELLO, ANNA / renamed", "inner in boxInner",
                            "5", "loop ended true"))
        << r.Stderr;
}

// The error ends only the handler: the script continues after SendMessage, and a second handler of
// the same window object still works.
TEST(Samples, FatalErrorInAClickHandlerLeavesTheProgramRunning) {
    TLibraryProject p;
    p.Write("Windows.xml", kFormXml);
    p.Write("MainWnd.php", kFormClass);
    p.Write("Main.php", R"(<?php
Uses("KMInc");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
SendMessage($w->btnBoom->Handle, 245, 0, 0);
Rem('still running');
SendMessage($w->btnInner->Handle, 245, 0, 0);
?>)");
    const TRunResult r = p.Run();
    // It goes on running, but ends with the status PHP gives after a fatal error.
    EXPECT_EQ(r.ExitCode, 255);
    // "never" is absent, so the handler did not resume after its eval.
    EXPECT_THAT(p.Recorded(), ElementsAre("before the fatal error", "still running", "inner in boxInner"));
    // Ties the exit status to the double declaration in Boom and not to some other fatal error.
    EXPECT_THAT(r.Stderr, HasSubstr("Cannot redeclare"));
}

// The cases run in one program on one window; Press clicks btnClear first, so a case does not
// build on the number left by the one before.
TEST(Samples, CalcComputesWhatItsButtonsAreClickedFor) {
    struct TCase {
        const char* Keys; // button ids after "btn", separated by blanks
        const char* Display;
    };
    // Operations apply from left to right without precedence: 2 Add 3 gives 5, Mul 4 gives 20, not
    // 14. A second Equals repeats the last step: 2 + 3 = 5, then 5 + 3 = 8. Point 1 Add Point 2
    // has to show 0.3, although the plain floating-point sum is slightly more.
    const TCase cases[] = {
        {"1 2 Add 3 Equals", "15"},
        {"2 Add 3 Mul 4 Equals", "20"},
        {"Point 1 Add Point 2 Equals", "0.3"},
        {"1 Div 0 Equals", "Divide by zero"},
        {"2 Add 3 Equals Equals", "8"},
        {"1 2 3 Back", "12"},
        {"5 Sign", "-5"},
        {"9 Sub 1 Clear", "0"},
    };
    TLibraryProject p("Calc");
    std::string presses;
    for (const TCase& c : cases) {
        // Keys goes unescaped into a single-quoted PHP string, so it must not contain a single
        // quote.
        presses += std::string("Press($w, '") + c.Keys + "');\n";
    }
    // Press splits at single blanks and looks up "btn" plus each part: "1 Add" clicks btn1, then
    // btnAdd. It records the display once per case, which keeps the log in step with the table.
    p.Write("Main.php", R"(<?php
Uses("KMInc", "CalcEngine");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
function Press($w, $keys) {
    SendMessage($w->btnClear->Handle, 245, 0, 0);
    foreach (explode(' ', $keys) as $k) SendMessage($w->Ctl('btn' . $k)->Handle, 245, 0, 0);
    Rem($w->boxDisplay->text);
}
)" + presses + "?>");
    const TRunResult r = p.Run();
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    std::vector<std::string> expected;
    for (const TCase& c : cases) {
        expected.push_back(c.Display);
    }
    EXPECT_THAT(p.Recorded(), ElementsAreArray(expected)) << r.Stderr;
}

TEST(Samples, ShowcaseSavesCopiesPastesOpensAndQuits) {
    TLibraryProject p("Showcase");
    const std::string note = p.Prj() + "/files/notes.txt";
    // Read before the run, because the run itself adds to this file.
    const std::string before = ReadFile(note);
    // btnSave comes before btnCopy: the clipboard is later compared with the file as it then
    // stands, so a save after the copy would make them differ.
    p.Write("Main.php", R"(<?php
Uses("KMInc");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
$w->Show();
foreach (['btnSave', 'btnCopy', 'btnPaste', 'btnApply', 'btnOpenNote', 'btnWeb', 'btnPick'] as $id)
    SendMessage($w->Ctl($id)->Handle, 245, 0, 0);
Rem($w->txtClip->text);
Rem(Clipboard()->Get() === Files()->ReadFromFile($App->ProjectFile('files/notes.txt')) ? 'same' : 'differs');
SendMessage($w->btnAbout->Handle, 245, 0, 0);
Rem('about ' . var_export($App->Wnd('AboutWnd')->Visible, true));
SendMessage($App->Wnd('AboutWnd')->btnOK->Handle, 245, 0, 0);
SendMessage($w->btnQuit->Handle, 245, 0, 0);
$App->MessageLoop();
Rem('quit ' . var_export($App->AllWindowsHidden(), true));
?>)");
    const TRunResult r = p.Run();
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    const std::string after = ReadFile(note);
    // Saving must append: the earlier content has to remain, byte for byte, as the start of the
    // file.
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_THAT(after.substr(before.size()), HasSubstr("saved by Showcase\r\n"));
    // The log is searched with Contains, so neither the order of these lines nor further lines
    // from the sample's handlers matter.
    const auto log = p.Recorded();
    EXPECT_THAT(log, Contains("Clipboard: Notes of the Showcase sample."));
    EXPECT_THAT(log, Contains("same"));
    EXPECT_THAT(log, Contains("about true"));
    EXPECT_THAT(log, Contains("quit true"));
    EXPECT_THAT(log, Contains("Sample text updated."));
    EXPECT_THAT(log, Contains("No folder chosen."));
    const auto err = Lines(r.Stderr);
    // Compared as text, so the "exe/.." step in the path has to stay unresolved.
    EXPECT_THAT(err, Contains("open: " + p.Prj() + "/exe/../files/notes.txt"));
    EXPECT_THAT(err, Contains("open: https://www.php.net/manual/en/"));
}

TEST(Samples, FilesClipboardAndShellInABuiltProgram) {
    TLibraryProject p;
    // The raw literal hands backslash and zero to PHP unchanged; PHP's double quotes then make
    // them one NUL byte, so three bytes are written. The relative name ends up in the exe folder,
    // where the test looks for it.
    p.Write("Main.php", R"(<?php
Files()->WriteToFile('out.bin', "x\0y");
Rem(strlen(Files()->ReadFromFile('out.bin')));
Rem(var_export(Files()->ReadFromFile('no/such/file'), true));
Clipboard()->Set('copied'); Rem(Clipboard()->Get());
Explorer()->OpenFile('missing.txt');
Explorer()->OpenFolder('.');
Rem('end');
?>)");
    const TRunResult r = p.Run();
    EXPECT_EQ(r.ExitCode, 0);
    // A file that cannot be read yields an empty string, not false or null; var_export makes that
    // visible as ''.
    EXPECT_THAT(p.Recorded(), ElementsAre("3", "''", "copied", "end"));
    // The length is given because a string built from the bare literal would end at the NUL.
    EXPECT_EQ(ReadFile(p.Prj() + "/exe/out.bin"), std::string("x\0y", 3));
    const auto err = Lines(r.Stderr);
    EXPECT_THAT(err, Contains(HasSubstr("Files::ReadFromFile: ")));
    EXPECT_THAT(err, Contains("T.exe: File \"missing.txt\" does not exists."));
    // The missing file is reported, yet the request to open it is still made.
    EXPECT_THAT(err, Contains("open: missing.txt"));
    EXPECT_THAT(err, Contains("open: ."));
}

TEST(Library, MistakesSpeakOnTheDiagnosticsChannelOnly) {
    TLibraryProject p;
    p.Write("Windows.xml", R"(<?xml version="1.0"?>
<Windows>
 <WINDOW id="MainWnd" title="Form">
  <CONTROL type="Buton" id="btnGo" onClick="Go"/>
  <CONTROL type="Input" text="typed"/>
  <CONTROL type="Check" id="chk"/>
  <CONTROL type="Check" id="chk"/>
  <CONTROL type="Button" id="btnLost" onClick="NotThere"/>
  <CONTROL type='Text' id="txt"/>
 </WINDOW>
 <WINDOW title="no id"/>
</Windows>
)");
    // fontColor reads as NULL without a diagnostic, unlike the misspelt txet and edNmae. Three of
    // these statements record a value, hence three NULL lines in the log.
    p.Write("MainWnd.php", R"(<?php
class MainWnd extends Win32Wnd{
  function Go(){ Rem('go'); }
  function Probe(){
    $this->chk->Clik();
    Rem(var_export($this->chk->txet, true));
    Rem(var_export($this->chk->fontColor, true));
    $this->count = 1;
    Rem(var_export($this->edNmae, true));
  }
}
?>)");
    p.Write("Main.php", R"(<?php
Uses("KMInc");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
$w->Probe();
SendMessage($w->btnLost->Handle, 245, 0, 0);
Rem('end');
?>)");
    const TRunResult r = p.Run();
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    // The log file is read directly, with its "[#]" marks, to show that the diagnostics do not end
    // up in it.
    EXPECT_THAT(LogMessages(ReadFile(p.Prj() + "/exe/T.log")),
                ElementsAre("[#] NULL", "[#] NULL", "[#] NULL", "[#] end"));
    // The order follows the run: mistakes in the XML, then those in Probe, and last the missing
    // handler, which is reported when btnLost is clicked and not when the window is made.
    EXPECT_THAT(
        Diagnostics(r),
        ElementsAre("[?] Windows.xml: line 9: the attribute type is in single quotes; the reader takes the "
                    "next value "
                    "in double quotes for it (use double quotes)",
                    "[?] Unknown control type \"Buton\" (control \"btnGo\"): a Box is made",
                    "[?] MainWnd: the Input \"typed\" has no id, so the script cannot read it by name.",
                    "[?] MainWnd: a second control with the id \"chk\"; $this->chk is the first.",
                    "[?] Unknown control type \"txt\": a Box is made",
                    "[?] A WINDOW without an id is skipped: the id names the window and its class.",
                    "[?] Win32Ctl::Clik() is not defined", "[?] Win32Ctl::$txet is not defined",
                    "[?] MainWnd::$count is not defined: the value assigned is not kept",
                    "[?] MainWnd::$edNmae is not defined",
                    "[?] The window class MainWnd has no handler NotThere() for the event "
                    "\"MainWnd.btnLost.NotThere\"."))
        << r.Stderr;
    EXPECT_TRUE(Alerts(r, "T.exe").empty()) << r.Stderr;
}

// Three groups are tested: options directly in the window, in a Frame and in a Box.
TEST(Library, OptionsThatShareAParentExcludeEachOther) {
    TLibraryProject p;
    p.Write("Windows.xml", R"(<?xml version="1.0"?>
<Windows>
 <WINDOW id="MainWnd">
  <CONTROL type="Option" id="a1" y="0"/>
  <CONTROL type="Option" id="a2" y="20"/>
  <CONTROL type="Frame" id="frm" y="50">
   <CONTROL type="Option" id="b1" y="20"/>
   <CONTROL type="Option" id="b2" y="40"/>
  </CONTROL>
  <CONTROL type="Box" id="box" y="160">
   <CONTROL type="Option" id="c1" y="0"/>
   <CONTROL type="Option" id="c2" y="20"/>
  </CONTROL>
 </WINDOW>
</Windows>
)");
    p.Write("Main.php", R"(<?php
Uses("KMInc");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
$w->Show();
function States($w) {
  $s = '';
  foreach (['a1', 'a2', 'b1', 'b2', 'c1', 'c2'] as $id) $s .= $w->Ctl($id)->Checked() ? '1' : '0';
  return $s;
}
foreach (['a1', 'b1', 'c1', 'a2', 'b2', 'c2'] as $id) { SendMessage($w->Ctl($id)->Handle, 245, 0, 0); Rem(States($w)); }
?>)");
    const TRunResult r = p.Run();
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    // Digits stand for a1 a2 b1 b2 c1 c2. After a1, b1 and c1 the state is 101010; clicking a2
    // clears a1 alone and gives 011010.
    EXPECT_THAT(p.Recorded(), ElementsAre("100000", "101000", "101010", "011010", "010110", "010101"))
        << r.Stderr;
}

TEST(Library, AButtonThatClicksItselfIsStoppedWithAnErrorNamingTheCycle) {
    TLibraryProject p;
    p.Write("Windows.xml", R"(<?xml version="1.0"?>
<Windows>
 <WINDOW id="MainWnd">
  <CONTROL type="Button" id="btnSelf" onClick="Ctl_btnSelf_onClick"/>
 </WINDOW>
</Windows>
)");
    // The counter is declared because the library does not keep values assigned to undeclared
    // properties of a window.
    p.Write("MainWnd.php", R"(<?php
class MainWnd extends Win32Wnd{
  public int $clicks = 0;
  function Ctl_btnSelf_onClick(){
    $this->clicks++;
    $this->btnSelf->Click();
  }
}
?>)");
    p.Write("Main.php", R"(<?php
Uses("KMInc");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
$w->btnSelf->Click();
Rem($w->clicks);
?>)");
    const TRunResult r = p.Run();
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    // The script goes on after the stop and can still read the counter. 63 belongs to the limit of
    // 64 named in the message below; the two change together.
    EXPECT_THAT(p.Recorded(), ElementsAre("63"));
    const std::string cycle =
        "Code runs inside itself without end: event MainWnd.btnSelf.Ctl_btnSelf_onClick > "
        "event MainWnd.btnSelf.Ctl_btnSelf_onClick (stopped at 64 nested code texts)";
    // Exactly one message box is expected for the whole chain of nested clicks; only the start of
    // its text is fixed.
    EXPECT_THAT(Alerts(r, "T.exe"),
                ElementsAre(StartsWith("Error in MainWnd::Ctl_btnSelf_onClick: " + cycle)));
}

TEST(Samples, RunWithoutAnyDiagnostic) {
    // Every button of every sample clicked: the library and the samples have nothing to report.
    for (const std::string sample : {"Calc", "Showcase"}) {
        TLibraryProject p(sample);
        // The raw part begins with the parenthesis that closes Uses(. Buttons with "quit" or
        // "close" in their id, in either case, are skipped.
        p.Write("Main.php",
                std::string("<?php Uses('KMInc'") + (sample == "Calc" ? ", 'CalcEngine'" : "") + R"();
$App = new Win32App("Windows.xml");
foreach ($App->Window as $w) {
  $w->Show();
  foreach ($w->Controls as $c) if ($c->Kind === 'Button' && !preg_match('/quit|close/i', $c->CtlId)) $c->Click();
}
Rem('end');
?>)");
        const TRunResult r = p.Run();
        EXPECT_EQ(r.ExitCode, 0) << sample << r.Stderr;
        std::vector<std::string> problems;
        for (const std::string& line : Diagnostics(r)) {
            // Lines marked "[>]" are not counted as problems; whatever else the channel carries is
            // collected, so a failure prints the lines themselves.
            if (line.rfind("[>]", 0) != 0) {
                problems.push_back(line);
            }
        }
        EXPECT_THAT(problems, ElementsAre()) << sample;
    }
}

} // namespace
