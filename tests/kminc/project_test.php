<?php
// One delivered project folder (the new-project template or a sample): its project file, window
// description, window classes, icon and PHP files, then a run of the program in a copy of the
// folder with every button clicked.
// Arguments: the data folder, the project folder relative to it.

declare(strict_types=1);
require __DIR__ . '/KMTest.php';
[, $data, $rel] = $argv + [null, dirname(__DIR__, 2) . '/data', 'KM.NewPrj'];
$dir = "$data/$rel";
$name = basename($rel);
$kspName = $name === 'KM.NewPrj' ? 'New.ksp' : "$name.ksp";
require $data . '/KM.Inc/KMXml.php';

/** Lines end with CR LF only. */
function CrLfOnly(string $text): bool
{
    return preg_match('/(?<!\r)\n|\r(?!\n)/', $text) !== 1;
}

// The project file: every key, sections sorted, CR LF, a trailing empty line.
$ksp = (string)@file_get_contents("$dir/$kspName");
T::Check($ksp !== '', "$kspName exists");
T::Check(CrLfOnly($ksp) && substr($ksp, -4) === "\r\n\r\n", "$kspName: CR LF lines and a trailing empty line");
$keys = [];
$section = '';
foreach (explode("\r\n", $ksp) as $line) {
    if ($line !== '' && $line[0] === '[') {
        $section = substr($line, 1, -1);
    } elseif (strpos($line, '=') !== false) {
        [$key, $value] = explode('=', $line, 2);
        $keys["$section.$key"] = $value;
    }
}
$required = ['Project.Description', 'Version.Major', 'Version.Minor', 'Version.Build', 'Version.Stage',
             'Project.Title', 'Build.ExeName', 'Run.Parameters', 'Authorship.Name', 'Authorship.EMail',
             'Authorship.Company', 'Authorship.HomePage', 'Authorship.Comments', 'Resource.File',
             'Project.Last', 'RunTime.FileName', 'RunTime.PrjPath'];
foreach ($required as $key) {
    T::Check(array_key_exists($key, $keys), "$kspName has $key");
}
$lines = array_map(static fn($k) => $k . '=' . $keys[$k], array_keys($keys));
$sorted = $lines;
usort($sorted, 'strcasecmp');
T::Same($sorted, $lines, "$kspName is sorted as the IDE saves it");
T::Same('', ($keys['RunTime.FileName'] ?? 'x') . ($keys['RunTime.PrjPath'] ?? 'x'), 'run-time keys are empty');
T::Check(($keys['Build.ExeName'] ?? '') !== '' && ($keys['Project.Title'] ?? '') !== '', 'program name and title');
T::Check(IsDigits($keys['Version.Major'] ?? '') && IsDigits($keys['Version.Build'] ?? ''),
         'version numbers');

function IsDigits(string $s): bool
{
    return preg_match('/^[0-9]+$/D', $s) === 1;
}

// The window description and the classes behind it.
$resourceFile = $keys['Resource.File'] ?? '';
$xml = (string)@file_get_contents("$dir/$resourceFile");
T::Check(CrLfOnly($xml) && strncmp($xml, "<?xml version=\"1.0\"?>\r\n", 23) === 0,
         "$resourceFile is written like the IDE writes it");
$root = (new KMXmlTree())->LoadFromString($xml);
T::Check($root !== null, "$resourceFile has a root element");
$windows = $root !== null ? $root->ChildrenNamed('WINDOW') : [];
T::Check(count($windows) > 0, 'at least one window');
$tree = new KMXmlTree();
$tree->Root = $root;
T::Same($xml, $tree->SaveToString(), "$resourceFile reads and writes back unchanged");

/** @return array<int, KMXmlNode> every CONTROL below $node */
function AllControls(KMXmlNode $node): array
{
    $all = [];
    foreach ($node->ChildrenNamed('CONTROL') as $child) {
        $all[] = $child;
        array_push($all, ...AllControls($child));
    }
    return $all;
}

foreach ($windows as $wnd) {
    $id = $wnd->GetAttribute('id');
    $class = (string)@file_get_contents("$dir/$id.php");
    T::Check(preg_match('/^class ' . preg_quote($id, '/') . ' extends Win32Wnd\{/m', $class) === 1,
             "$id.php declares class $id extends Win32Wnd{ on one line");
    T::Check(CrLfOnly($class), "$id.php has CR LF lines");
    foreach (['x', 'y', 'w', 'h'] as $a) {
        T::Check(preg_match('/^-?[0-9]+$/D', $wnd->GetAttribute($a)) === 1, "window $id has $a");
    }
    $ids = [];
    foreach (AllControls($wnd) as $ctl) {
        $cid = $ctl->GetAttribute('id');
        T::Check($cid === '' || !isset($ids[strtolower($cid)]), "control id $cid unique in $id");
        $ids[strtolower($cid)] = true;
        $handler = $ctl->GetAttribute('onClick');
        if ($handler !== '') {
            T::Check(stripos($class, "function $handler(){") !== false, "$id.php has the handler $handler()");
        }
        foreach (['bgImage' => 'images', 'textFile' => 'files'] as $attr => $folder) {
            $file = $ctl->GetAttribute($attr);
            T::Check($file === '' || is_file("$dir/$folder/$file"), "$folder/$file exists");
        }
        foreach (['bgColor', 'fontColor'] as $attr) {
            $colour = $ctl->GetAttribute($attr);
            T::Check($colour === '' || preg_match('/^([#$][0-9A-Fa-f]{6}|[A-Za-z]+)$/D', $colour) === 1,
                     "$attr $colour of $cid");
        }
    }
}

// Icon, welcome page, PHP files.
$bmp = (string)@file_get_contents("$dir/appicon.bmp");
$info = strlen($bmp) >= 54 ? unpack('a2magic/x16/Vwidth/Vheight/vplanes/vbits', $bmp) : [];
T::Same(['magic' => 'BM', 'width' => 32, 'height' => 32, 'planes' => 1, 'bits' => 24], $info, 'appicon.bmp is 32x32');
T::Check(is_file("$dir/Info.html"), 'Info.html exists');
T::Check(is_file("$dir/Main.php"), 'Main.php exists');
foreach (glob("$dir/*.php") as $php) {
    exec(escapeshellarg(PHP_BINARY) . ' -n -l ' . escapeshellarg($php) . ' 2>&1', $out, $rc);
    T::Same(0, $rc, basename($php) . ' parses');
    T::Check(CrLfOnly((string)file_get_contents($php)), basename($php) . ' has CR LF lines');
}

// The program: a copy of the folder, every button clicked, the Quit-like ones last.
$work = sys_get_temp_dir() . '/kminc-' . getmypid() . '-' . $name;
exec('rm -rf ' . escapeshellarg($work) . ' && cp -R ' . escapeshellarg($dir) . ' ' . escapeshellarg($work));
mkdir("$work/exe"); // a built program runs from the project's exe folder
$clicked = [];
RunProject($work, $data . '/KM.Inc', [static function () use (&$clicked) {
    $buttons = [];
    foreach (A()->Window as $wnd) {
        foreach ($wnd->Controls as $ctl) {
            if ($ctl->Kind === 'Button' && $ctl->Get('onClick') !== '') {
                $buttons[] = $ctl;
            }
        }
    }
    usort($buttons, static fn($a, $b) => (int)preg_match('/quit|close/i', $a->CtlId) <=>
                                         (int)preg_match('/quit|close/i', $b->CtlId));
    foreach ($buttons as $ctl) {
        $ctl->Wnd->Show();
        $ctl->Click();
        $clicked[] = $ctl->Wnd->WndId . '.' . $ctl->CtlId;
    }
}, static function () {
    FakeRuntime::CloseAll();
}]);
T::Check(count($clicked) > 0, 'buttons clicked');
T::Same([], FakeRuntime::$Alerts, 'no error boxes while clicking ' . implode(' ', $clicked));
T::Same([], FakeRuntime::$Diags, 'the library reports nothing');
T::Check(!FakeRuntime::AnyVisible(), 'the program ends with every window hidden');
T::Same($keys['Project.Title'] ?? '', FakeRuntime::$Title, 'application title is the project title');

if ($name === 'Showcase') {
    $note = (string)file_get_contents("$work/files/notes.txt");
    T::Check(strpos($note, 'saved by Showcase') !== false && CrLfOnly($note), 'Save note writes the file');
    T::Check(strncmp($note, 'Notes of the Showcase sample.', 29) === 0, 'Save note keeps the earlier lines');
    T::Same($note, FakeRuntime::$Clipboard, 'Copy note puts the note on the clipboard');
    T::Same(3, count(FakeRuntime::$Shell), 'three shell actions');
    $sample = A()->Wnd('MainWnd')->txtSample;
    T::Same(['left', '0'], [$sample->textHAlign, $sample->textShadow], 'Apply with nothing ticked');
    T::Check(strpos($sample->text, 'Input: ') !== false, 'Apply sets the sample text');
}
exec('rm -rf ' . escapeshellarg($work));

T::Finish();
