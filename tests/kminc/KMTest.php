<?php
// Test support for the script library: checks, and stand-ins for the runtime's native classes and
// global functions that follow the runtime's rules (text conversion of values, attribute bags,
// resource lookup in the project folder and then in the sibling KM.Inc folder, click events run as
// the PHP text that calls A()->WndEvent(...)).

declare(strict_types=1);

error_reporting(E_ALL);
set_error_handler(static function (int $no, string $msg, string $file, int $line): bool {
    throw new ErrorException($msg, 0, $no, $file, $line);
});

final class T
{
    public static int $Failures = 0;
    public static int $Checks = 0;

    public static function Check(bool $ok, string $what): void
    {
        self::$Checks++;
        if (!$ok) {
            self::$Failures++;
            $at = debug_backtrace(DEBUG_BACKTRACE_IGNORE_ARGS, 2)[1] ?? [];
            fwrite(STDERR, "FAIL: $what (line " . ($at['line'] ?? '?') . ")\n");
        }
    }

    public static function Same($expected, $actual, string $what): void
    {
        self::$Checks++;
        if ($expected !== $actual) {
            self::$Failures++;
            $at = debug_backtrace(DEBUG_BACKTRACE_IGNORE_ARGS, 1)[0] ?? [];
            fwrite(STDERR, "FAIL: $what (line " . ($at['line'] ?? '?') . ")\n  expected: " .
                           var_export($expected, true) . "\n  actual:   " . var_export($actual, true) . "\n");
        }
    }

    public static function Finish(): void
    {
        if (self::$Failures > 0) {
            fwrite(STDERR, self::$Failures . ' of ' . self::$Checks . " checks failed\n");
            exit(1);
        }
        echo self::$Checks . " checks passed\n";
        exit(0);
    }
}

/** The state the native side keeps: windows, controls, log lines, boxes, resources. */
final class FakeRuntime
{
    /** @var array<int, string> folders searched for resources, in order */
    public static array $Folders = [];
    public static string $ExePath = '';
    /** @var array<int, string> lines written with Rem, without the "[#] " prefix */
    public static array $Log = [];
    /** @var array<int, string> texts of Alert boxes */
    public static array $Alerts = [];
    /** @var array<int, string> lines of the diagnostics channel, without the "[?] " prefix */
    public static array $Diags = [];
    /** @var array<int, string> every resource name asked for */
    public static array $Requests = [];
    public static string $Title = '';
    /** @var array<int, array<string, mixed>> native windows and controls by handle */
    public static array $Natives = [];
    /** @var array<int, int> object id => handle (the link property of the native side) */
    public static array $Links = [];
    /** @var array<int, Closure> what the user does, one step per ProcessMessages call */
    public static array $Steps = [];
    public static int $Pumps = 0;
    /** @var array<int, string> event texts handed to the code runner */
    public static array $Events = [];
    public static string $Clipboard = '';
    /** @var array<int, string> shell actions */
    public static array $Shell = [];
    private static int $NextHandle = 100;

    public static function Reset(array $folders, string $exePath = '/tmp/exe/'): void
    {
        self::$Folders = $folders;
        self::$ExePath = $exePath;
        self::$Log = self::$Alerts = self::$Diags = self::$Requests = self::$Natives = self::$Links = [];
        self::$Steps = self::$Events = self::$Shell = [];
        self::$Pumps = 0;
        self::$Title = self::$Clipboard = '';
    }

    /** Argument text as the runtime reads it: only strings count. */
    public static function ArgString(array $args, int $i): string
    {
        return isset($args[$i]) && is_string($args[$i]) ? $args[$i] : '';
    }

    /** The value of an assignment as text, the way the runtime converts it. */
    public static function ZValToStr($v): string
    {
        if ($v === null) {
            return 'NULL';
        }
        if (is_bool($v)) {
            return $v ? '1' : '0';
        }
        if (is_int($v) || is_string($v)) {
            return (string)$v;
        }
        if (is_float($v)) {
            return 'double(x)';
        }
        return is_array($v) ? 'array()' : 'object()';
    }

    public static function GetResource(string $name): string
    {
        self::$Requests[] = $name;
        $rel = str_replace('\\', '/', $name);
        foreach (self::$Folders as $folder) {
            if (is_file("$folder/$rel")) {
                return (string)file_get_contents("$folder/$rel");
            }
        }
        return '';
    }

    /** Attribute bag: pairs with string values only, names merged ignoring case. */
    public static function Pairs($array): array
    {
        $bag = [];
        if (!is_array($array)) {
            return $bag;
        }
        foreach ($array as $k => $v) {
            self::SetAttr($bag, is_string($k) ? $k : '', is_string($v) ? $v : '');
        }
        return $bag;
    }

    public static function SetAttr(array &$bag, string $name, string $value): void
    {
        foreach ($bag as $i => $pair) {
            if (strcasecmp($pair[0], $name) === 0) {
                $bag[$i][1] = $value;
                return;
            }
        }
        $bag[] = [$name, $value];
    }

    public static function Attr(int $handle, string $name): string
    {
        foreach (self::$Natives[$handle]['attrs'] ?? [] as [$n, $v]) {
            if (strcasecmp($n, $name) === 0) {
                return $v;
            }
        }
        return '';
    }

    public static function NewNative(object $obj, array $native): int
    {
        $h = self::$NextHandle++;
        self::$Natives[$h] = $native;
        self::$Links[spl_object_id($obj)] = $h;
        return $h;
    }

    public static function LinkOf($obj): ?int
    {
        return is_object($obj) ? (self::$Links[spl_object_id($obj)] ?? null) : null;
    }

    /** A Button with a handler hands its event text to the code runner, which runs it. */
    public static function ClickNative(int $h): void
    {
        $n = self::$Natives[$h] ?? null;
        if ($n === null || $n['kind'] !== 'control' || strcasecmp(self::Attr($h, 'type'), 'Button') !== 0) {
            return;
        }
        $handler = self::Attr($h, 'onClick');
        if ($handler === '') {
            return;
        }
        $code = '<?php A()->WndEvent("' . $handler . '"); ?>';
        self::$Events[] = $code;
        eval('?>' . $code);
    }

    /** The handle of the control with that id on the window with that id. */
    public static function HandleOf(string $wndId, string $ctlId): int
    {
        $wnd = A()->Wnd($wndId);
        if ($wnd === null || $wnd->Ctl($ctlId) === null) {
            throw new RuntimeException("no control $wndId.$ctlId");
        }
        return $wnd->Ctl($ctlId)->Handle;
    }

    public static function Click(string $wndId, string $ctlId): void
    {
        self::ClickNative(self::HandleOf($wndId, $ctlId));
    }

    public static function AnyVisible(): bool
    {
        foreach (self::$Natives as $n) {
            if ($n['kind'] === 'window' && $n['visible']) {
                return true;
            }
        }
        return false;
    }

    /** The user closes every window with its close button. */
    public static function CloseAll(): void
    {
        foreach (self::$Natives as $h => $n) {
            if ($n['kind'] === 'window') {
                self::$Natives[$h]['visible'] = false;
            }
        }
    }
}

class Win32AppBones
{
    public function __call($name, $args)
    {
        switch (strtolower($name)) {
            case 'processmessages':
                FakeRuntime::$Pumps++;
                if (FakeRuntime::$Pumps > 10000) {
                    throw new RuntimeException('the message loop does not end');
                }
                $step = array_shift(FakeRuntime::$Steps);
                if ($step !== null) {
                    $step();
                }
                return null;
            case 'allwindowshidden':
                return !FakeRuntime::AnyVisible();
            case 'getresource':
                return FakeRuntime::GetResource(FakeRuntime::ArgString($args, 0));
            case 'get_exepath':
                return FakeRuntime::$ExePath;
            case 'get_exename':
                return FakeRuntime::$ExePath . 'Program.exe';
            case 'diag':
                FakeRuntime::$Diags[] = FakeRuntime::ZValToStr($args[0] ?? null);
                return null;
        }
        return null;
    }

    public function __get($name)
    {
        return $this->__call('get_' . $name, []);
    }

    public function __set($name, $value)
    {
        if (strcasecmp((string)$name, 'title') === 0) {
            FakeRuntime::$Title = FakeRuntime::ZValToStr($value);
        }
    }
}

class Win32WndBones
{
    public function __call($name, $args)
    {
        $h = FakeRuntime::LinkOf($this);
        switch (strtolower($name)) {
            case 'internalcreate':
                return FakeRuntime::NewNative($this, ['kind' => 'window', 'attrs' => FakeRuntime::Pairs($args[0] ?? null),
                                                       'visible' => false, 'controls' => []]);
            case 'fadein':
            case 'fadeout':
                if ($h !== null) {
                    FakeRuntime::$Natives[$h]['visible'] = strtolower($name) === 'fadein';
                }
                return null;
        }
        return null;
    }

    public function __get($name)
    {
        return $this->__call('get_' . $name, []);
    }

    public function __set($name, $value)
    {
        $h = FakeRuntime::LinkOf($this);
        if ($h !== null && strcasecmp((string)$name, 'visible') === 0) {
            FakeRuntime::$Natives[$h]['visible'] = FakeRuntime::ZValToStr($value) !== '0';
        }
    }
}

class Win32CtlBones
{
    public function __call($name, $args)
    {
        if (strtolower($name) !== 'internalcreate') {
            return null;
        }
        $parent = FakeRuntime::LinkOf($args[0] ?? null);
        if ($parent === null) {
            throw new RuntimeException('InternalCreate: the parent has no native object');
        }
        $attrs = FakeRuntime::Pairs($args[3] ?? null);
        FakeRuntime::SetAttr($attrs, 'type', FakeRuntime::ArgString($args, 1));
        FakeRuntime::SetAttr($attrs, 'onClick', FakeRuntime::ArgString($args, 2));
        $h = FakeRuntime::NewNative($this, ['kind' => 'control', 'attrs' => $attrs, 'parent' => $parent,
                                             'checked' => 0]);
        FakeRuntime::$Natives[$parent]['controls'][] = $h;
        return $h;
    }

    public function __get($name)
    {
        return null;
    }

    public function __set($name, $value)
    {
        $h = FakeRuntime::LinkOf($this);
        if ($h !== null) {
            FakeRuntime::SetAttr(FakeRuntime::$Natives[$h]['attrs'], (string)$name, FakeRuntime::ZValToStr($value));
        }
    }
}

class Files
{
    public function __call($name, $args)
    {
        switch (strtolower($name)) {
            case 'readfromfile':
                $f = FakeRuntime::ArgString($args, 0);
                return is_file($f) ? (string)file_get_contents($f) : '';
            case 'writetofile':
                file_put_contents(FakeRuntime::ArgString($args, 0), FakeRuntime::ArgString($args, 1));
                return null;
            case 'selectfolder':
                return '';
        }
        return null;
    }
}

class Clipboard
{
    public function __call($name, $args)
    {
        if (strtolower($name) === 'set') {
            FakeRuntime::$Clipboard = FakeRuntime::ArgString($args, 0);
        } elseif (strtolower($name) === 'get') {
            return FakeRuntime::$Clipboard;
        }
        return null;
    }
}

class Explorer
{
    public function __call($name, $args)
    {
        FakeRuntime::$Shell[] = strtolower($name) . ': ' . FakeRuntime::ArgString($args, 0);
        return null;
    }
}

$FILES = new Files();
$CLIPBOARD = new Clipboard();
$EXPLORER = new Explorer();
function FILES(): Files
{
    global $FILES;
    return $FILES;
}
function CLIPBOARD(): Clipboard
{
    global $CLIPBOARD;
    return $CLIPBOARD;
}
function EXPLORER(): Explorer
{
    global $EXPLORER;
    return $EXPLORER;
}

function Rem($text = null): void
{
    FakeRuntime::$Log[] = FakeRuntime::ZValToStr($text);
}

function Alert($text = null): void
{
    FakeRuntime::$Alerts[] = FakeRuntime::ZValToStr($text);
}

function Uses(...$names): void
{
    foreach ($names as $name) {
        $code = FakeRuntime::GetResource(FakeRuntime::ZValToStr($name) . '.php');
        eval('?>' . $code);
    }
}

function SendMessage($h, $msg, $w, $l): int
{
    $n = FakeRuntime::$Natives[$h] ?? null;
    if ($n === null) {
        return 0;
    }
    switch ($msg) {
        case 240:
            return $n['checked'] ?? 0;
        case 241:
            FakeRuntime::$Natives[$h]['checked'] = (int)$w;
            return 0;
        case 245:
            FakeRuntime::ClickNative($h);
            return 0;
    }
    return 0;
}

function SetWindowText($h, $text): bool
{
    if (!isset(FakeRuntime::$Natives[$h])) {
        return false;
    }
    FakeRuntime::$Natives[$h]['text'] = FakeRuntime::ZValToStr($text);
    return true;
}

function SetWindowPos($h, $x, $y): void
{
    if (isset(FakeRuntime::$Natives[$h])) {
        FakeRuntime::$Natives[$h]['pos'] = [$x, $y];
    }
}

function SetWindowSize($h, $w, $hh): void
{
    if (isset(FakeRuntime::$Natives[$h])) {
        FakeRuntime::$Natives[$h]['size'] = [$w, $hh];
    }
}

/** Runs a project's Main.php the way the runtime does, with KM.Inc as the fallback folder. */
function RunProject(string $projectDir, string $kmInc, array $steps): void
{
    FakeRuntime::Reset([$projectDir, $kmInc], $projectDir . '/exe/');
    FakeRuntime::$Steps = $steps;
    if (class_exists('Win32App', false)) {
        Win32App::$Instance = null;
    }
    unset($GLOBALS['App']);
    $code = FakeRuntime::GetResource('Main.php');
    eval('?>' . $code);
}
