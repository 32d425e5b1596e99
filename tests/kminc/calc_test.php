<?php
// The Calc sample: its calculator logic key by key, and the whole program driven by button clicks.

declare(strict_types=1);
require __DIR__ . '/KMTest.php';
$data = $argv[1] ?? dirname(__DIR__, 2) . '/data';
$project = $data . '/samples/Calc';
require $project . '/CalcEngine.php';

// Keys separated by blanks => the display afterwards.
$cases = [
    ['', '0'],
    ['1 2 3', '123'],
    ['0 0 7', '7'],
    ['1 + 2 =', '3'],
    ['1 + 2 +', '3'],
    ['2 + 3 * 4 =', '20'],
    ['9 - 1 2 =', '-3'],
    ['7 / 2 =', '3.5'],
    ['1 / 3 =', '0.333333333333'],
    ['. 1 + . 2 =', '0.3'],
    ['1 . . 5', '1.5'],
    ['5 / 0 =', 'Divide by zero'],
    ['5 / 0 = 3', '3'],
    ['5 / 0 = + 1 =', '1'],
    ['5 / 0 = C', '0'],
    ['8 / 2 - 4 = / 0 =', 'Divide by zero'],
    ['2 + 3 = =', '8'],
    ['2 * 3 = = =', '54'],
    ['2 + =', '4'],
    ['5 + - 2 =', '3'],
    ['1 2 3 <-', '12'],
    ['5 <- <-', '0'],
    ['1 + 2 = <-', '3'],
    ['5 +/-', '-5'],
    ['5 +/- +/-', '5'],
    ['0 +/-', '0'],
    ['5 +/- <-', '0'],
    ['3 + 4 = 9', '9'],
    ['3 + 4 = 9 =', '13'],
    ['3 + 4 = * 2 =', '14'],
    ['9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9', '999999999999999'],
    ['9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 * 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 =', '1E+30'],
    ['1 C', '0'],
    ['4 + 5 C 2 =', '2'],
];
foreach ($cases as [$keys, $expected]) {
    $calc = new CalcEngine();
    foreach ($keys === '' ? [] : explode(' ', $keys) as $key) {
        $calc->Press($key);
    }
    T::Same($expected, $calc->Display, "keys: $keys");
}

// Overflow: "=" repeats "* 99999999" until the product leaves the range of floating-point numbers.
$calc = new CalcEngine();
foreach (explode(' ', '9 9 9 9 9 9 9 9 *' . str_repeat(' =', 45)) as $key) {
    $calc->Press($key);
}
T::Same('Overflow', $calc->Display, 'overflow shows an error');
T::Check($calc->Error, 'overflow is an error state');
T::Same('-5.5', CalcEngine::Format(-5.5), 'format keeps the sign');
T::Same('0', CalcEngine::Format(-0.0), 'no negative zero');

// The program itself: the description, the window class and the library together.
$display = static fn(): string => FakeRuntime::Attr(FakeRuntime::HandleOf('MainWnd', 'boxDisplay'), 'text');
$seen = [];
RunProject($project, $data . '/KM.Inc', [
    static function () use (&$seen, $display) {
        $seen[] = $display();
        foreach (['btn1', 'btn2', 'btnAdd', 'btn3', 'btnPoint', 'btn5', 'btnEquals'] as $id) {
            FakeRuntime::Click('MainWnd', $id);
        }
        $seen[] = $display();
        foreach (['btnDiv', 'btn0', 'btnEquals'] as $id) {
            FakeRuntime::Click('MainWnd', $id);
        }
        $seen[] = $display();
        foreach (['btnClear', 'btn9', 'btnSign', 'btnMul', 'btn2', 'btnEquals', 'btnBack'] as $id) {
            FakeRuntime::Click('MainWnd', $id);
        }
        $seen[] = $display();
    },
    static function () {
        FakeRuntime::CloseAll();
    },
]);
T::Same(['0', '15.5', 'Divide by zero', '-18'], $seen, 'clicking the buttons');
T::Same('Calc', FakeRuntime::$Title, 'application title');
T::Same([], FakeRuntime::$Alerts, 'no error boxes');
T::Same(['Calc closed.'], FakeRuntime::$Log, 'log holds only the closing line');

T::Finish();
