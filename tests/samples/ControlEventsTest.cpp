// Built programs on the real engine, run unattended and offscreen: the events of Check, Option and
// Input, the List and Combo kinds with their items, the multi-line and password Input, the window's
// onClose and timers, the menu bar, the dialogs' unattended answers, and controls removed and made
// while the program runs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "RuntimeKit.h"

using namespace rtkit;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// The diagnostics of a run that are not the debugger's progress lines.
std::vector<std::string> Problems(const TRunResult& r) {
    // Takes the lines Diagnostics found and drops those starting with "[>]". Tests compare the
    // rest with an empty list or with the one warning they provoke, so a new diagnostic in a run
    // makes them fail.
    std::vector<std::string> out;
    for (const std::string& line : Diagnostics(r)) {
        if (line.rfind("[>]", 0) != 0) {
            out.push_back(line);
        }
    }
    return out;
}

// The onXxx attributes name methods of the class in kEventsClass, so both texts must change
// together. The two options share Picked and the two combos share ComboChanged, which is why these
// handlers report the sender's id. "a|b|c" makes three items, counted from 0.
const char* kEventsXml = R"(<?xml version="1.0"?>
<Windows>
 <WINDOW id="MainWnd" w="420" h="320" title="Events">
  <CONTROL type="Check" id="chk" text="Tick" onClick="Ticked"/>
  <CONTROL type="Option" id="optA" y="20" text="A" onClick="Picked"/>
  <CONTROL type="Option" id="optB" y="40" text="B" onClick="Picked"/>
  <CONTROL type="Input" id="ed" y="60" onChange="Changed" onEnter="Entered"/>
  <CONTROL type="Input" id="memo" y="90" h="60" multiline="1" onChange="MemoChanged"/>
  <CONTROL type="Input" id="pwd" y="160" password="1" text="secret"/>
  <CONTROL type="List" id="lst" x="200" items="a|b|c" onChange="ListChanged" onClick="ListClicked" onDblClick="ListDbl"/>
  <CONTROL type="List" id="todo" x="200" y="100" checkable="1" onCheck="Ticks"/>
  <CONTROL type="Combo" id="cmb" x="200" y="200" items="x|y|z" onChange="ComboChanged"/>
  <CONTROL type="Combo" id="cmbEd" x="200" y="230" items="x|y" editable="1" onChange="ComboChanged"/>
 </WINDOW>
</Windows>
)";

// Each handler records one line with the state it sees, so the test can check both the order of
// the events and that the control had already changed when its event came. Sender is the control
// that raised the event, Event the attribute's name ("onEnter") and EventArg the index of the
// ticked item. MemoChanged records nothing on purpose of the list: typing into memo must not add
// lines to the expected ones.
const char* kEventsClass = R"(<?php
class MainWnd extends Win32Wnd{
  function Ticked(){ Rem('ticked ' . var_export($this->chk->Checked(), true) . ' by ' . $this->Sender->CtlId); }
  function Picked(){ Rem('picked ' . $this->Sender->CtlId . ' ' . var_export($this->Sender->Checked(), true)); }
  function Changed(){ Rem('changed ' . $this->ed->text); }
  function Entered(){ Rem('entered ' . $this->ed->text . ' ' . $this->Event); }
  function MemoChanged(){ }
  function ListChanged(){ Rem('list changed ' . $this->lst->ItemIndex() . ' ' . $this->lst->SelectedText()); }
  function ListClicked(){ Rem('list clicked ' . $this->lst->text); }
  function ListDbl(){ Rem('list dbl ' . $this->lst->ItemIndex()); }
  function Ticks(){ Rem('tick ' . $this->EventArg . ' ' . var_export($this->todo->ItemChecked($this->EventArg), true)); }
  function ComboChanged(){ Rem('combo ' . $this->Sender->CtlId . ' ' . $this->Sender->text); }
}
?>)";

// Acts on each control in two ways: as a user would (Click, Type, ClickItem), which must raise
// events, and through setters, which must not. A setter that raised one would add a line to the
// recorded list and break the exact comparison.
TEST(ControlEvents, ChecksOptionsInputsListsAndCombosRaiseTheirEvents) {
    TLibraryProject p;
    p.Write("Windows.xml", kEventsXml);
    p.Write("MainWnd.php", kEventsClass);
    // Message 241 ticks the box without an event, while 245 acts as a click on optB. The order of
    // the calls is the order of the expected lines, so a call inserted here needs its line at the
    // same place below.
    p.Write("Main.php", R"(<?php
Uses("KMInc");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
$w->Show();
$w->chk->Click();
$w->chk->Click();
SendMessage($w->chk->Handle, 241, 1, 0);   // set by the script: no event
SendMessage($w->optB->Handle, 245, 0, 0);
$w->ed->Type("hi");
$w->ed->text = 'set';                        // no event
$w->ed->Type("\r");
$w->memo->Type("one\rtwo");
Rem('memo ' . json_encode($w->memo->text));
Rem('pwd ' . $w->pwd->text);
$w->lst->ClickItem(1);
$w->lst->DblClickItem(2);
$w->lst->SetItemIndex(0);                    // no event
Rem('index ' . $w->lst->ItemIndex() . ' count ' . $w->lst->ItemCount());
$w->todo->SetItems(['milk', 'bread']);
$w->todo->AddItem('eggs');
$w->todo->ClickItemCheck(2);
$w->todo->SetItemChecked(0, true);           // no event
Rem('checked ' . implode(',', $w->todo->CheckedItems()));
$w->todo->RemoveItem(0);
Rem('items ' . implode(',', $w->todo->Items()));
$w->cmb->ClickItem(2);
$w->cmb->SetItemIndex(0);                    // no event
Rem('cmb ' . $w->cmb->text);
$w->cmbEd->Type('q');
$w->ed->ItemCount();                         // no List: a warning, nothing else
Rem('end');
?>)");
    const TRunResult r = p.Run();
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    EXPECT_THAT(p.Recorded(),
                ElementsAre("ticked true by chk", "ticked false by chk", "picked optB true", "changed h",
                            "changed hi", "entered set onEnter", "memo \"one\\ntwo\"", "pwd secret",
                            "list changed 1 b", "list clicked b", "list changed 2 c", "list clicked c",
                            "list dbl 2", "index 0 count 3", "tick 2 true", "checked 0,2", "items bread,eggs",
                            "combo cmb z", "cmb x", "combo cmbEd q", "end"))
        << r.Stderr;
    // Asking an Input for its item count is the one deliberate mistake of the script. It must
    // produce exactly one diagnostic and not stop the script, which still records "end".
    EXPECT_THAT(Problems(r),
                ElementsAre(HasSubstr("Win32CtlBones::ItemCount: the control is of the kind Input, "
                                      "which has no items")))
        << r.Stderr;
}

TEST(ControlEvents, OnCloseCanKeepTheWindowAndTimersFireUntilStopped) {
    TLibraryProject p;
    p.Write("Windows.xml", R"(<?xml version="1.0"?>
<Windows>
 <WINDOW id="MainWnd" w="200" h="100" title="Closing" onClose="Closing">
  <CONTROL type="Text" id="txt" text="0"/>
 </WINDOW>
</Windows>
)");
    // Closing returns false at the first request, which keeps the window, and true at the second.
    // The third Tick stops its own timer from inside its handler and then asks the window to
    // close, which is the second request and so ends the loop.
    p.Write("MainWnd.php", R"(<?php
class MainWnd extends Win32Wnd{
  public int $asked = 0;
  public int $ticks = 0;
  public int $timer = 0;
  function Closing(){
    $this->asked++;
    Rem('closing ' . $this->asked);
    return $this->asked > 1;
  }
  function Tick(){
    $this->ticks++;
    Rem('tick ' . $this->ticks . ' of ' . $this->EventArg);
    if ($this->ticks === 3) {
      Rem('stopped ' . var_export($this->StopTimer($this->timer), true));
      SendMessage($this->Handle, 16, 0, 0);
    }
  }
  function Once(){ Rem('once'); }
}
?>)");
    // The first close request comes before the loop runs and must leave the window visible. Tick
    // is started second, so its EventArg is 2. An interval of 0 starts no timer and gives 0.
    p.Write("Main.php", R"(<?php
Uses("KMInc");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
$w->Show();
SendMessage($w->Handle, 16, 0, 0);
Rem('visible ' . var_export($w->Visible, true));
$once = $w->StartTimer('Once', 5, true);
$w->timer = $w->StartTimer('Tick', 20);
Rem('bad interval ' . $w->StartTimer('Tick', 0));
$App->MessageLoop();
Rem('visible ' . var_export($w->Visible, true) . ' ticks ' . $w->ticks);
Rem('stop again ' . var_export($w->StopTimer($w->timer), true) . ' ' . var_export($w->StopTimer($once), true));
?>)");
    const TRunResult r = p.Run();
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    // "once" comes first because its timer is set to 5 ms against 20 ms for Tick. Both final
    // StopTimer calls give false: one timer was stopped by the third tick, and the one-time timer
    // had ended by itself after firing.
    EXPECT_THAT(p.Recorded(), ElementsAre("closing 1", "visible true", "bad interval 0", "once",
                                          "tick 1 of 2", "tick 2 of 2", "tick 3 of 2", "stopped true",
                                          "closing 2", "visible false ticks 3", "stop again false false"))
        << r.Stderr;
}

TEST(ControlEvents, MenuItemsRaiseTheirHandlersAndTurnTheirTicks) {
    TLibraryProject p;
    // Wrap starts unticked because of checked="0", so its first click must turn the tick on. The
    // item with the text "-" has no id and no handler.
    p.Write("Windows.xml", R"(<?xml version="1.0"?>
<Windows>
 <WINDOW id="MainWnd" w="300" h="200" title="Menu">
  <MENU>
   <ITEM text="&amp;File" id="mnuFile">
    <ITEM text="&amp;Save" id="mnuSave" onClick="Save" shortcut="Ctrl+S"/>
    <ITEM text="-"/>
    <ITEM text="Wrap" id="mnuWrap" checked="0" onClick="Wrap"/>
   </ITEM>
  </MENU>
  <CONTROL type="Button" id="btn" x="10" y="10" text="Go" onClick="Go"/>
 </WINDOW>
</Windows>
)");
    // Wrap reads the tick inside the handler, which shows that the tick turns before the event is
    // raised. Added has no user in the XML; the script links it to an item it makes later.
    p.Write("MainWnd.php", R"(<?php
class MainWnd extends Win32Wnd{
  function Save(){ Rem('save by ' . $this->Sender->CtlId); }
  function Wrap(){ Rem('wrap ' . var_export($this->Menu('mnuWrap')->Checked(), true)); }
  function Go(){ Rem('go'); }
  function Added(){ Rem('added'); }
}
?>)");
    // Save is clicked once enabled and once disabled, and only the first click may record a line.
    // The item added under mnuFile while the program runs must raise its handler just like one
    // from the description.
    p.Write("Main.php", R"(<?php
Uses("KMInc");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
$w->Show();
$w->Menu('mnuSave')->Click();
$w->Menu('mnuWrap')->Click();
$w->Menu('mnuWrap')->Click();
$w->Menu('mnuSave')->Enable(false);
$w->Menu('mnuSave')->Click();
Rem('enabled ' . $w->Menu('mnuSave')->enabled);
$extra = $w->AddMenuItem(['text' => 'Extra', 'id' => 'mnuExtra', 'onClick' => 'Added'], $w->Menu('mnuFile'));
$extra->Click();
$w->btn->Click();
Rem('end');
?>)");
    const TRunResult r = p.Run();
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    EXPECT_THAT(p.Recorded(),
                ElementsAre("save by mnuSave", "wrap true", "wrap false", "enabled 0", "added", "go", "end"))
        << r.Stderr;
    // A handler that could not be found or an item that could not be made might still leave the
    // recorded list plausible, so the diagnostics have to be empty too.
    EXPECT_THAT(Problems(r), IsEmpty()) << r.Stderr;
}

TEST(ControlEvents, DialogsAnswerUnattendedWithoutWaiting) {
    TLibraryProject p;
    // No Windows.xml is written here, since the script makes no window. var_export keeps the types
    // apart in the record: true is the boolean, '' an empty text.
    p.Write("Main.php", R"(<?php
Uses("KMInc");
Rem(var_export(Confirm('Delete it?', 'Question'), true));
Rem(var_export(Prompt('Your name?', 'Anna'), true));
Rem(var_export(OpenFileDialog('Text files|*.txt|All files|*.*'), true));
Rem(var_export(SaveFileDialog('Text files|*.txt', 'notes.txt'), true));
?>)");
    const TRunResult r = p.Run();
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    // Unattended, Confirm answers yes, Prompt gives its default text back, and both file dialogs
    // answer with an empty text, even where a name was proposed.
    EXPECT_THAT(p.Recorded(), ElementsAre("true", "'Anna'", "''", "''")) << r.Stderr;
    const auto err = Lines(r.Stderr);
    // Each dialog also leaves a line "caption: text" on standard error. Prompt was given no
    // caption, so the program's file name stands in, and the save dialog shows the proposed name,
    // not its filter.
    EXPECT_THAT(err, Contains("Question: Delete it?"));
    EXPECT_THAT(err, Contains("T.exe: Your name?"));
    EXPECT_THAT(err, Contains("Open: Text files|*.txt|All files|*.*"));
    EXPECT_THAT(err, Contains("Save As: notes.txt"));
}

TEST(ControlEvents, ControlsAreRemovedAndMadeWhileTheProgramRuns) {
    TLibraryProject p;
    p.Write("Windows.xml", R"(<?xml version="1.0"?>
<Windows>
 <WINDOW id="MainWnd" w="300" h="200" title="Runtime">
  <CONTROL type="Box" id="box" x="10" y="10" w="200" h="100">
   <CONTROL type="Button" id="btnIn" text="In" onClick="SelfRemove"/>
  </CONTROL>
  <CONTROL type="Text" id="txt" x="10" y="120" text="t"/>
 </WINDOW>
</Windows>
)");
    // SelfRemove destroys the button whose click is still being handled. The handler must run on
    // to its Rem and the program must survive the return from the click.
    p.Write("MainWnd.php", R"(<?php
class MainWnd extends Win32Wnd{
  function SelfRemove(){ $this->Sender->Destroy(); Rem('removed itself'); }
  function Made(){ Rem('made clicked'); }
}
?>)");
    // The window starts with three controls: box, btnIn inside it, and txt. Removing btnIn leaves
    // 2 and removing box leaves 1, and the new button makes it 2 again, so Controls counts nested
    // ones as well. The new button's click proves that a handler named at run time is found.
    p.Write("Main.php", R"(<?php
Uses("KMInc");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
$w->Show();
$w->btnIn->Click();
Rem('btnIn ' . var_export($w->Ctl('btnIn') === null, true) . ' ' . count($w->Controls));
$w->txt->fontColor = 'FF0000';
$w->RemoveControl('box');
Rem('box ' . var_export($w->Ctl('box') === null, true) . ' ' . count($w->Controls));
$w->AddControl('Button', ['id' => 'btnNew', 'text' => 'New', 'onClick' => 'Made'])->Click();
Rem('end ' . count($w->Controls));
?>)");
    const TRunResult r = p.Run();
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    EXPECT_THAT(p.Recorded(),
                ElementsAre("removed itself", "btnIn true 2", "box true 1", "made clicked", "end 2"))
        << r.Stderr;
    EXPECT_THAT(Problems(r), IsEmpty()) << r.Stderr;
}

TEST(ControlEvents, ToDoAddsTicksDeletesAndKeepsItsListAcrossRuns) {
    TLibraryProject p("ToDo");
    // Written after the constructor copied the sample, so this script takes the place of any
    // Main.php there. It plays the user: "\r" enters each text, and the empty one must add
    // nothing. That leaves milk, bread and tea, of which item 1 is ticked and item 0 selected and
    // deleted.
    p.Write("Main.php", R"(<?php
Uses("KMInc");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
$w->Show();
foreach (["milk", "bread", "", "tea"] as $t) $w->edNew->Type($t . "\r");
$w->lstItems->ClickItemCheck(1);
$w->lstItems->ClickItem(0);
$w->btnDelete->Click();
Rem($w->txtCount->text . ' / ' . $w->txtStatus->text);
$w->Menu('mnuQuit')->Click();
$App->MessageLoop();
?>)");
    TRunResult r = p.Run();
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    // Of bread and tea one is ticked, hence "1 of 2 done". The second line comes from the sample
    // itself when its Quit item is clicked.
    EXPECT_THAT(p.Recorded(), ElementsAre("1 of 2 done / Deleted \"milk\".", "Saved 2 items.")) << r.Stderr;
    EXPECT_THAT(Lines(r.Stderr), Contains("Delete: Delete \"milk\"?"));
    // ReadFile gives the exact bytes, so the order, the tick marks and the CRLF line ends are all
    // checked. The file lies beside the program.
    EXPECT_EQ(ReadFile(p.Prj() + "/exe/todo.txt"), "[x] bread\r\n[ ] tea\r\n");

    // The next run reads the list back.
    p.Write("Main.php", R"(<?php
Uses("KMInc");
$App = new Win32App("Windows.xml");
$w = $App->Wnd("MainWnd");
Rem(implode(',', $w->lstItems->Items()) . ' ' . implode(',', $w->lstItems->CheckedItems()) . ' ' . $w->txtCount->text);
?>)");
    r = p.Run();
    EXPECT_EQ(r.ExitCode, 0) << r.Stderr;
    EXPECT_THAT(p.Recorded(), ElementsAre("bread,tea 0 1 of 2 done")) << r.Stderr;
    EXPECT_THAT(Problems(r), IsEmpty()) << r.Stderr;
}

} // namespace
