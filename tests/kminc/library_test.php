<?php
// The script library on stand-ins of the native classes: windows and controls built from a
// description file, click events reaching the handler of the right window, the message loop.

declare(strict_types=1);
require __DIR__ . '/KMTest.php';
$data = $argv[1] ?? dirname(__DIR__, 2) . '/data';
$kmInc = $data . '/KM.Inc';
$fixture = __DIR__ . '/fixtures/TwoWnd';

/** The diagnostics lines that contain $text. */
function DiagHas(string $text): bool
{
    foreach (FakeRuntime::$Diags as $line) {
        if (strpos($line, $text) !== false) {
            return true;
        }
    }
    return false;
}

$calls = [];
$probe = [];
RunProject($fixture, $kmInc, [
    static function () {
        FakeRuntime::Click('MainWnd', 'btnOK');
        FakeRuntime::Click('OtherWnd', 'btnOK');
        FakeRuntime::Click('MainWnd', 'btnInner');
        FakeRuntime::Click('MainWnd', 'btnMissing');
        FakeRuntime::Click('MainWnd', 'btnBad');
        FakeRuntime::Click('MainWnd', 'btnLib');
        foreach (A()->Wnd('MainWnd')->Controls as $ctl) {
            if ($ctl->CtlId === '') {
                FakeRuntime::ClickNative($ctl->Handle);
            }
        }
    },
    static function () {
        FakeRuntime::Click('MainWnd', 'btnBoom');
        $GLOBALS['probe']['pumpsAfterBoom'] = FakeRuntime::$Pumps;
    },
    static function () {
        FakeRuntime::CloseAll();
    },
]);

// Windows: one object per WINDOW, of the class named by its id when it is usable.
$app = A();
T::Check($app instanceof Win32App && $GLOBALS['App'] === $app, 'A() and $App are the application');
T::Same(['MainWnd', 'OtherWnd', 'NoClass', 'NotAWnd', 'Main'], array_keys($app->Window), 'windows in description order');
T::Same(['MainWnd', 'OtherWnd', 'Win32Wnd', 'Win32Wnd', 'Win32Wnd'],
        array_map('get_class', array_values($app->Window)), 'window classes');
T::Same(1, count(array_keys(FakeRuntime::$Requests, 'Main.php')), 'a window named Main does not run Main.php again');
T::Check(DiagHas('"bad id" is skipped'), 'invalid window id reported');
T::Check(DiagHas('second window with the id "mainwnd"'), 'duplicate window id reported');
T::Check(DiagHas('No class NoClass'), 'missing class file reported');
T::Check(DiagHas('NotAWnd does not extend Win32Wnd'), 'class of another kind reported');
T::Same(1, $app->Window['MainWnd']->Created, 'OnCreate runs once');

$main = $app->Wnd('mainwnd');
T::Same([['id', 'MainWnd'], ['w', '300'], ['h', 'x'], ['title', 'Main'], ['sizeable', '0']],
        FakeRuntime::$Natives[$main->Handle]['attrs'], 'window attributes passed as text, in order');

// Controls: nesting, kinds, qualified click names, ids reachable as properties.
$outer = $main->boxOuter;
$inner = $main->Ctl('BTNINNER');
T::Same($main->Handle, FakeRuntime::$Natives[$outer->Handle]['parent'], 'top control placed on the window');
T::Same($outer->Handle, FakeRuntime::$Natives[$inner->Handle]['parent'], 'nested control placed in its control');
T::Same($outer, $inner->ParentCtl, 'nested control knows its parent control');
T::Same('Box', $main->oddKind->Kind, 'unknown kind is a Box');
T::Same('Box', $outer->Kind, 'kind matched ignoring case');
T::Same('box', FakeRuntime::Attr($outer->Handle, 'type'), 'the kind is passed as written');
T::Same('5', FakeRuntime::Attr($outer->Handle, 'x'), 'X and x are one attribute');
T::Same('MainWnd.btnOK.Ctl_btnOK_onClick', FakeRuntime::Attr($main->btnOK->Handle, 'onClick'),
        'click names the window, the control and the method');
T::Same('', FakeRuntime::Attr($main->btnBad->Handle, 'onClick'), 'handler name with a quote is not passed on');
T::Check(DiagHas('"x"); Rem("injected" of a control in "MainWnd" is not a valid method name'),
         'invalid handler reported');
T::Check(!in_array('injected', FakeRuntime::$Log, true), 'no code injected');
T::Same('abc', $main->edName->text, 'attribute readable from the control');
T::Check($main->EDNAME === $main->edName && isset($main->edName) && !isset($main->nothing),
         'control ids ignore case');
T::Same(null, $main->Ctl('nothing'), 'unknown control id');
T::Same(null, $main->Visible, 'other properties go to the native window');
T::Same(12, count($main->Controls), 'every control of the window, nested ones included');

// Events: each reached the handler of the window that holds the button, with its sender.
T::Same(['MainWnd:btnOK', 'OtherWnd:btnOK', 'Inner:btnInner', 'Anonymous:null'], $calls, 'handlers called');
T::Check(DiagHas('MainWnd has no handler NoSuchMethod() for the event "MainWnd.btnMissing.NoSuchMethod"'),
         'missing handler reported');
T::Check(DiagHas('no handler BuildFromElement()'), 'library methods are no handlers');
T::Same(1, count(FakeRuntime::$Alerts), 'one box for the failing handler');
T::Check(strpos(FakeRuntime::$Alerts[0] ?? '', 'Error in MainWnd::Boom: boom') === 0, 'failing handler reported');
T::Same(2, $probe['pumpsAfterBoom'], 'the loop goes on after a failing handler');
T::Same(3, FakeRuntime::$Pumps, 'the loop ends when the user has closed every window');
T::Same(null, $main->Sender, 'Sender is cleared after the handler');

// WndEvent by bare name and by window.method; Close works as a handler.
$calls = [];
T::Check(A()->WndEvent('OtherWnd.Ctl_btnOK_onClick'), 'window.method runs the handler without a sender');
T::Same([], $calls, 'a handler that needs its Sender fails without one');
T::Same(2, count(FakeRuntime::$Alerts), 'and says so');
T::Check(A()->WndEvent('inner'), 'bare name');
T::Same(['Inner:btnInner'], $calls, 'bare name finds the window and the button holding the handler');
$calls = [];
T::Check(A()->WndEvent('Ctl_btnOK_onClick'), 'bare name shared by two windows');
T::Same(['MainWnd:btnOK'], $calls, 'the first window in order wins');
T::Check(!A()->WndEvent('Nope.X') && !A()->WndEvent('a.b.c.d') && !A()->WndEvent(''), 'bad event names');
$other = $app->Wnd('OtherWnd');
$other->Show();
FakeRuntime::Click('OtherWnd', 'btnHide');
T::Same(false, FakeRuntime::$Natives[$other->Handle]['visible'], 'onClick="Close" hides the window');

// Attribute assignment: values as text; onClick and id keep the click routed.
$ed = $main->edName;
foreach ([[3.5, '3.5'], [true, '1'], [false, '0'], [null, ''], [-7, '-7'], ['x"y', 'x"y']] as [$v, $text]) {
    $ed->text = $v;
    T::Same($text, FakeRuntime::Attr($ed->Handle, 'text'), 'text of ' . var_export($v, true));
    T::Same($text, $ed->text, 'read back ' . var_export($v, true));
}
try {
    $ed->text = ['a'];
    T::Check(false, 'an array value is refused');
} catch (ErrorException $e) {
    T::Check(strpos($e->getMessage(), 'takes text or a number') !== false, 'an array value is refused');
}
$btn = $main->btnOK;
$btn->onClick = 'Inner';
T::Same('MainWnd.btnOK.Inner', FakeRuntime::Attr($btn->Handle, 'onClick'), 'new handler is routed');
T::Same('Inner', $btn->Get('onClick'), 'handler name kept as set');
$btn->id = 'btnRenamed';
T::Same($btn, $main->btnRenamed, 'renamed control found by its new id');
T::Same(null, $main->Ctl('btnOK'), 'old id gone');
T::Same('MainWnd.btnRenamed.Inner', FakeRuntime::Attr($btn->Handle, 'onClick'), 'click follows the new id');
$calls = [];
$btn->Click();
T::Same(['Inner:btnRenamed'], $calls, 'Click() raises the handler with the control as Sender');
$btn->Set('Kind', 'x');
T::Same('x', FakeRuntime::Attr($btn->Handle, 'Kind'), 'Set() reaches attributes hidden by properties');

// What the library finds wrong goes to the diagnostics channel only: the program's log stays the
// script's own.
T::Same([], FakeRuntime::$Log, 'the library writes nothing into the log');
T::Check(DiagHas('Forms.xml: line 27: <OTHER> is not a WINDOW'), 'stray element reported with its line');
T::Check(DiagHas('MainWnd: the Button has the handler Anonymous but no id'), 'handler without a Sender reported');
FakeRuntime::$Diags = [];
$main->AddControl('Input', ['text' => 'typed']);
$main->AddControl('Check', ['id' => 'CHK']);
$main->AddControl('Text', []);
T::Same(['MainWnd: the Input "typed" has no id, so the script cannot read it by name.',
         'MainWnd: a second control with the id "CHK"; $this->CHK is the first.'], FakeRuntime::$Diags,
        'controls the script cannot reach by id; a Text needs none');

// Check state, run-time controls, window functions.
$main->chk->SetChecked(true);
T::Check($main->chk->Checked(), 'check state through messages');
$added = $main->AddControl('Button', ['id' => 'btnNew', 'x' => 5, 'text' => 'New', 'onClick' => 'Inner'], $outer);
T::Same($added, $main->btnNew, 'added control reachable by id');
T::Same('5', FakeRuntime::Attr($added->Handle, 'x'), 'numbers passed as text');
T::Same($outer->Handle, FakeRuntime::$Natives[$added->Handle]['parent'], 'added control placed in its parent');
T::Check($main->SetTitle('New title') && FakeRuntime::$Natives[$main->Handle]['text'] === 'New title',
         'SetTitle changes the caption');

// The debug console's Stop and its sample line.
eval('?><?php global $App; $App->Window[\'MainWnd\']->Show(); ?>');
T::Same(true, FakeRuntime::$Natives[$main->Handle]['visible'], 'debug console line shows MainWnd');
eval('?><?php global $App; $App->Terminate(); ?>');
T::Check($app->Terminated && !FakeRuntime::AnyVisible(), 'Terminate hides every window');

// Terminate from a handler ends the loop at once.
RunProject($fixture, $kmInc, [static function () {
    FakeRuntime::Click('MainWnd', 'btnStop');
}, static function () {
    T::Check(false, 'the loop goes on after Terminate');
}]);
T::Same(1, FakeRuntime::$Pumps, 'Terminate ends the loop');

// A missing main window or description file: a clear message, no loop.
$GLOBALS['mainWindow'] = 'Absent';
RunProject($fixture, $kmInc, []);
T::Same(['The program cannot start: the window "Absent" is not described in "Forms.xml".'], FakeRuntime::$Alerts,
        'missing main window');
T::Same(0, FakeRuntime::$Pumps, 'no loop without a window');
unset($GLOBALS['mainWindow']);
FakeRuntime::Reset([$fixture, $kmInc]);
$bare = new Win32App('Missing.xml');
T::Same([], $bare->Window, 'no windows from a missing file');
T::Check(DiagHas('"Missing.xml" is missing or empty'), 'missing description reported');
$bare->Run();
T::Same(1, count(FakeRuntime::$Alerts), 'Run without windows explains why');
T::Same($bare, A(), 'the latest application answers A()');

// Where a description stops reading as written, with the line number.
$descriptionCases = [
    ["<?xml version=\"1.0\"?>\r\n<Windows>\r\n <WINDOW id=\"A\"/>\r\n</Windows>\r\n", []],
    ["<Windows>\n <WINDOW id=\"A\">\n  <CONTROL type='Button' id=\"b\"/>\n </WINDOW>\n</Windows>",
     ['line 3: the attribute type is in single quotes; the reader takes the next value in double quotes for ' .
      'it (use double quotes)']],
    ["<Windows>\n <WINDOW id=\"A\">\n  <CONTROL text=\"a > b\"/>\n  <CONTROL/>\n </WINDOW>\n</Windows>",
     ['line 3: the tag "<CONTROL text="a >" ends at a ">" inside a quoted value (write &gt;) or a value ' .
      'lacks its closing quote; the reader goes wrong from here']],
    ["<Windows>\n <WINDOW id=\"A\">\n  <CONTROL id=\"x\">\n </WINDOW>\n</Windows>",
     ['line 4: "</WINDOW>" does not close <CONTROL> (line 3); the reader goes wrong from here']],
    ["<Windows>\n <WINDOW id=\"A\">\n  <CONTROL id=\"x\"", ['line 3: the tag "<CONTROL id="x"" never ends with ">"; the reader stops here']],
    ["<Windows>\n <WINDOW id=\"A\">\n  <CONTROL/>\n", ['line 2: <WINDOW> is never closed (nor 1 element(s) around it); the end of the file closes it']],
    ["<Windows>\n <WINDOW id=\"A\">\n  <CONTRL/>\n </WINDOW>\n <Window id=\"B\"/>\n</Windows>",
     ['line 3: <CONTRL> is not a CONTROL; it is ignored with everything in it']],
    ["<WINDOW id=\"A\"/>", ['line 1: the root element is <WINDOW>; windows must be inside a root element such as <Windows>, so none is made']],
    ["<Windows/>\n<Windows/>", ['line 2: "<Windows/>" comes after the root element ends and is not read']],
    ["<!-- c\n\n --><Windows>\n</Windows>", []],
    ["<!--><Windows>\n</Windows>", []],
    ['no markup', ['line 1: the file holds no element']],
    ["<Windows>\n <WINDOW id=\"A\">\n  <MENU>\n   <ITEM text=\"F\"><ITEM text=\"-\"/></ITEM>\n  </MENU>\n" .
     "  <CONTROL type=\"List\"/>\n </WINDOW>\n</Windows>", []],
    ["<Windows>\n <WINDOW id=\"A\">\n  <MENU><ITEM/><CONTROL/></MENU>\n  <MENU/>\n </WINDOW>\n</Windows>",
     ['line 3: <CONTROL> is not an ITEM; it is ignored with everything in it',
      'line 4: a second <MENU> in one window; only the first is used']],
];
foreach ($descriptionCases as [$text, $expected]) {
    T::Same($expected, KMDescriptionCheck::Problems($text), 'problems of ' . json_encode($text));
}
T::Same([], KMDescriptionCheck::Problems((string)file_get_contents($data . '/KM.NewPrj/Windows.xml')),
        'the new-project description reads as written');
$many = "<Windows>\n<WINDOW id=\"A\">\n" . str_repeat("<X/>\n", 30) . "</WINDOW>\n</Windows>";
$problems = KMDescriptionCheck::Problems($many);
T::Same(11, count($problems), 'at most ten problems are listed');
T::Same('... and 20 more', end($problems), 'and the count of the rest');

// Events: what the runtime hands back for each kind of event, and names that cannot be handlers.
FakeRuntime::$Diags = [];
T::Same('W.edName.Changed', KMNames::EventText('W', 'edName', 'Changed', 'onChange'), 'a control event names the control');
T::Same('W..Changed', KMNames::EventText('W', 'bad id', 'Changed', 'onChange'), 'a control without a usable id');
T::Same('W.Closing', KMNames::EventText('W', null, 'Closing', 'onClose'), 'a window event names the window');
T::Same('', KMNames::EventText('W', 'x', '', 'onChange'), 'no handler, no event');
T::Same('', KMNames::EventText('W', null, 'a"b', 'onTimer'), 'a name that is no method is refused');
T::Check(DiagHas('The onTimer handler "a"b" in "W" is not a valid method name'), 'and reported');
T::Same('onDblClick', KMNames::Event('ONDBLCLICK'), 'event attributes ignore letter case');
T::Same(null, KMNames::Event('onclose'), 'onClose is no control event');
T::Same('List', KMNames::Kind('list'), 'List is a kind');
T::Same('Combo', KMNames::Kind('COMBO'), 'Combo is a kind');

T::Finish();
