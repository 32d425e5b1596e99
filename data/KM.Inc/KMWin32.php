<?php
// KM.Inc: the application, window and control classes that every project runs on.
//
// Win32App reads the project's window description file, creates one window object per WINDOW
// element (an instance of the project's class of the same name, which extends Win32Wnd) with its
// menu bar and all its controls, and runs the message loop. Every event (a click, a changed text or
// selection, a closing window, a timer, a menu choice) arrives as A()->WndEvent("...") and is passed
// to the handler method of the window it belongs to.
//
// What the library finds wrong in a project (a description that does not read as written, windows or
// controls without the id they need, ids used twice, a click whose handler is missing) it reports on
// the program's diagnostics channel ("[?] ..." lines on standard error, shown by the IDE under the
// execution log), never in the program's log and never to the user.

if (class_exists('Win32App', false)) {
    return;
}

/** Checks for names that end up in PHP code or class names. */
final class KMNames
{
    /** A PHP identifier: a letter, underscore or byte from 0x80 up, then also digits. */
    public static function IsIdentifier(string $name): bool
    {
        return preg_match('/^[A-Za-z_\x80-\xff][A-Za-z0-9_\x80-\xff]*$/D', $name) === 1;
    }

    /** The control kinds; anything else is created as a Box. */
    public const KINDS = ['Box', 'Frame', 'Button', 'Check', 'Option', 'Text', 'Input', 'List', 'Combo'];

    /** The events a control raises (each an attribute naming its handler). */
    public const EVENTS = ['onClick', 'onChange', 'onEnter', 'onDblClick', 'onCheck'];

    public static function Kind(string $type): string
    {
        foreach (self::KINDS as $kind) {
            if (strcasecmp($kind, $type) === 0) {
                return $kind;
            }
        }
        return 'Box';
    }

    /** Attribute names of CONTROL elements that some kind reads (lower case). */
    public const ATTRIBUTES = ['type', 'id', 'x', 'y', 'w', 'h', 'anchors', 'text', 'bgcolor', 'fontfamily',
                               'fontsize', 'fontstyle', 'fontcolor', 'bgimage', 'textfile', 'texthalign',
                               'textshadow', 'onclick', 'items', 'multiselect', 'checkable', 'editable',
                               'multiline', 'password', 'onchange', 'onenter', 'ondblclick', 'oncheck'];

    /** The spelling in EVENTS of an event attribute ('onchange' gives 'onChange'); null for any other name. */
    public static function Event(string $name): ?string
    {
        foreach (self::EVENTS as $event) {
            if (strcasecmp($event, $name) === 0) {
                return $event;
            }
        }
        return null;
    }

    /**
     * What the runtime hands back when an event happens: "{window}.{control}.{method}" (the control
     * or menu item part empty when it has no usable id), or "{window}.{method}" for an event of the
     * window itself ($ctlId null). The name is put into PHP code by the runtime, so only plain method
     * names are passed on: '' for none, and (with a report) for anything else.
     */
    public static function EventText(string $wndId, ?string $ctlId, string $handler, string $event): string
    {
        if ($handler === '') {
            return '';
        }
        if (!self::IsIdentifier($handler) || !self::IsIdentifier($wndId)) {
            if ($event === 'onClick' && $ctlId !== null) {
                self::Diag("The click handler \"$handler\" of a control in \"$wndId\" is not a valid method name; clicks are ignored.");
            } else {
                self::Diag("The $event handler \"$handler\" in \"$wndId\" is not a valid method name; the event is ignored.");
            }
            return '';
        }
        if ($ctlId === null) {
            return $wndId . '.' . $handler;
        }
        return $wndId . '.' . (self::IsIdentifier($ctlId) ? $ctlId : '') . '.' . $handler;
    }

    /** Writes one line "[?] $text" on the diagnostics channel. */
    public static function Diag(string $text): void
    {
        (Win32App::$Instance ?? new Win32AppBones())->Diag($text);
    }
}

/**
 * Finds where a window description stops reading as written: tags cut off, elements not closed or
 * closed by the wrong end tag, values in single quotes (which the reader does not take as written),
 * elements in places where the library does not look. Mirrors what KMXmlTree reads, in one pass over
 * the text. The first problem of structure ends the check: what the reader makes of the rest follows
 * from it.
 */
final class KMDescriptionCheck
{
    /** Problems reported at most; the count of the rest follows. */
    private const MAX_PROBLEMS = 10;

    /**
     * The problems of $text, each "line N: ..." (line numbers from 1).
     *
     * @return array<int, string>
     */
    public static function Problems(string $text): array
    {
        $problems = [];
        $size = strlen($text);
        $pos = 0;
        $line = 1;
        /** @var array<int, array{0: string, 1: int}> open elements: name, line */
        $open = [];
        $rootDone = false;
        /** @var array<int, bool> windows (by their count) that have a MENU */
        $menus = [];
        $windowCount = 0;
        while ($pos < $size) {
            $lt = strpos($text, '<', $pos);
            if ($lt === false) {
                break;
            }
            $line += substr_count($text, "\n", $pos, $lt - $pos);
            if (substr_compare($text, '<!--', $lt, 4) === 0) {
                // Like the reader: the first ">" that completes "-->" ends it ("<!-->" included).
                $end = strpos($text, '-->', $lt + 2);
                if ($end === false) {
                    $problems[] = "line $line: a comment \"<!--\" never ends; the reader stops here";
                    $open = [];
                    break;
                }
                $line += substr_count($text, "\n", $lt, $end + 3 - $lt);
                $pos = $end + 3;
                continue;
            }
            $gt = strpos($text, '>', $lt);
            if ($gt === false) {
                $problems[] = "line $line: the tag \"" . self::Excerpt(substr($text, $lt)) .
                              '" never ends with ">"; the reader stops here';
                $open = [];
                break;
            }
            $tag = substr($text, $lt, $gt - $lt + 1);
            $tagLine = $line;
            $line += substr_count($tag, "\n");
            $pos = $gt + 1;
            if (strlen($tag) >= 2 && ($tag[1] === '?' || $tag[1] === '!')) {
                if ($open !== [] || $rootDone) {
                    $problems[] = "line $tagLine: \"" . self::Excerpt($tag) . '" inside the document is read as an element';
                }
                continue;
            }
            if (substr_count($tag, '"') % 2 !== 0) {
                $problems[] = "line $tagLine: the tag \"" . self::Excerpt($tag) . '" ends at a ">" inside a ' .
                              'quoted value (write &gt;) or a value lacks its closing quote; the reader ' .
                              'goes wrong from here';
                $open = [];
                break;
            }
            if (preg_match('/[\s"]([A-Za-z_][A-Za-z0-9_.:-]*)\s*=\s*\'/', $tag, $m) === 1) {
                $problems[] = "line $tagLine: the attribute {$m[1]} is in single quotes; the reader takes the next " .
                              'value in double quotes for it (use double quotes)';
            }
            if ($rootDone) {
                $problems[] = "line $tagLine: \"" . self::Excerpt($tag) . '" comes after the root element ends ' .
                              'and is not read';
                break;
            }
            if ($tag[1] === '/') {
                $name = trim(substr($tag, 2, -1));
                if ($open === []) {
                    $problems[] = "line $tagLine: \"$tag\" closes no element";
                    continue;
                }
                [$top, $topLine] = $open[count($open) - 1];
                if ($tag !== "</$top>") {
                    $problems[] = "line $tagLine: \"" . self::Excerpt($tag) . "\" does not close <$top> (line " .
                                  "$topLine); the reader goes wrong from here";
                    $open = [];
                    break;
                }
                array_pop($open);
                $rootDone = $open === [];
                continue;
            }
            $name = self::NameOf($tag);
            $depth = count($open);
            if ($name === '') {
                $problems[] = "line $tagLine: the tag \"" . self::Excerpt($tag) . '" has no element name';
            } elseif ($depth === 0 && (strcasecmp($name, 'WINDOW') === 0 || strcasecmp($name, 'CONTROL') === 0)) {
                $problems[] = "line $tagLine: the root element is <$name>; windows must be inside a root " .
                              'element such as <Windows>, so none is made';
            } elseif ($depth === 1 && strcasecmp($name, 'WINDOW') !== 0) {
                $problems[] = "line $tagLine: <$name> is not a WINDOW; the library ignores it";
            } elseif ($depth === 2 && strcasecmp($name, 'MENU') === 0 && self::InWindow($open)) {
                if (isset($menus[$windowCount])) {
                    $problems[] = "line $tagLine: a second <MENU> in one window; only the first is used";
                }
                $menus[$windowCount] = true;
            } elseif ($depth >= 2 && strcasecmp($name, 'CONTROL') !== 0 && self::InWindow($open)) {
                $problems[] = "line $tagLine: <$name> is not a CONTROL; it is ignored with everything in it";
            } elseif ($depth >= 3 && strcasecmp($name, 'ITEM') !== 0 && self::InMenu($open)) {
                $problems[] = "line $tagLine: <$name> is not an ITEM; it is ignored with everything in it";
            }
            if ($depth === 1 && strcasecmp($name, 'WINDOW') === 0) {
                $windowCount++;
            }
            if (substr($tag, -2) === '/>') {
                $rootDone = $depth === 0;
            } else {
                $open[] = [$name, $tagLine];
            }
        }
        if ($open !== []) {
            [$name, $openLine] = $open[count($open) - 1];
            $more = count($open) > 1 ? ' (nor ' . (count($open) - 1) . ' element(s) around it)' : '';
            $problems[] = "line $openLine: <$name> is never closed$more; the end of the file closes it";
        }
        if (!$rootDone && $open === [] && $problems === []) {
            $problems[] = 'line 1: the file holds no element';
        }
        if (count($problems) > self::MAX_PROBLEMS) {
            $more = count($problems) - self::MAX_PROBLEMS;
            $problems = array_slice($problems, 0, self::MAX_PROBLEMS);
            $problems[] = "... and $more more";
        }
        return $problems;
    }

    /** The element name at the start of a start tag, as the reader takes it. */
    private static function NameOf(string $tag): string
    {
        $name = '';
        $len = strlen($tag);
        for ($i = 1; $i < $len && KMXmlTree::IsNameChar($tag[$i]); $i++) {
            $name .= $tag[$i];
        }
        return $name;
    }

    /** True when the open elements below the root are a WINDOW and CONTROLs. */
    private static function InWindow(array $open): bool
    {
        if (count($open) < 2 || strcasecmp($open[1][0], 'WINDOW') !== 0) {
            return false;
        }
        for ($i = 2; $i < count($open); $i++) {
            if (strcasecmp($open[$i][0], 'CONTROL') !== 0) {
                return false;
            }
        }
        return true;
    }

    /** True when the open elements below the root are a WINDOW, a MENU and ITEMs. */
    private static function InMenu(array $open): bool
    {
        if (count($open) < 3 || strcasecmp($open[1][0], 'WINDOW') !== 0 || strcasecmp($open[2][0], 'MENU') !== 0) {
            return false;
        }
        for ($i = 3; $i < count($open); $i++) {
            if (strcasecmp($open[$i][0], 'ITEM') !== 0) {
                return false;
            }
        }
        return true;
    }

    private static function Excerpt(string $text): string
    {
        $text = preg_replace('/\s+/', ' ', $text);
        return strlen($text) > 40 ? substr($text, 0, 37) . '...' : $text;
    }
}

/**
 * The application: owns every window made from the description file and runs the message loop.
 * One instance per program, reached through A() and the global $App.
 */
class Win32App extends Win32AppBones
{
    public static ?Win32App $Instance = null;

    /** @var array<string, Win32Wnd> the windows by id as written in the description, in its order */
    public array $Window = [];
    /** Name of the window description file, as the project's Resource.File names it. */
    public string $ResourceFile = '';
    public ?KMXmlTree $Description = null;
    /** Set by Terminate(); ends the message loop. */
    public bool $Terminated = false;

    /**
     * Creates the application and, when a description file is named, every window it describes
     * (hidden until shown).
     */
    public function __construct(string $resourceFile = '')
    {
        self::$Instance = $this;
        if (!isset($GLOBALS['App'])) {
            $GLOBALS['App'] = $this;
        }
        if ($resourceFile !== '') {
            $this->LoadWindows($resourceFile);
        }
    }

    /**
     * Reads a window description file through the runtime's resources and creates every WINDOW
     * of it. Returns the number of windows created.
     */
    public function LoadWindows(string $resourceFile): int
    {
        $this->ResourceFile = $resourceFile;
        $text = (string)$this->GetResource($resourceFile);
        $tree = new KMXmlTree();
        if ($text === '') {
            KMNames::Diag("The window description \"$resourceFile\" is missing or empty.");
            return 0;
        }
        foreach (KMDescriptionCheck::Problems($text) as $problem) {
            KMNames::Diag("$resourceFile: $problem");
        }
        if ($tree->LoadFromString($text) === null) {
            return 0;
        }
        $this->Description = $tree;
        $count = 0;
        foreach ($tree->Root->ChildrenNamed('WINDOW') as $element) {
            if ($this->CreateWindow($element) !== null) {
                $count++;
            }
        }
        return $count;
    }

    /**
     * Creates the window that a WINDOW element describes, as an instance of the class named by its
     * id (loaded with Uses from "{id}.php" when not declared yet), or of Win32Wnd when there is no
     * usable class. Null when the id is missing, not a valid class name or already taken.
     */
    public function CreateWindow(KMXmlNode $element): ?Win32Wnd
    {
        $id = $element->GetAttribute('id');
        if ($id === '') {
            KMNames::Diag('A WINDOW without an id is skipped: the id names the window and its class.');
            return null;
        }
        if (!KMNames::IsIdentifier($id)) {
            KMNames::Diag("The window with the id \"$id\" is skipped: the id must be a valid PHP class name.");
            return null;
        }
        if ($this->Wnd($id) !== null) {
            KMNames::Diag("A second window with the id \"$id\" is skipped: window ids must be unique.");
            return null;
        }
        $wnd = $this->NewWindowObject($id);
        $this->Window[$id] = $wnd;
        $wnd->BuildFromElement($this, $element);
        return $wnd;
    }

    /** The window with that id (ASCII case ignored), or null. */
    public function Wnd(string $id): ?Win32Wnd
    {
        if (isset($this->Window[$id])) {
            return $this->Window[$id];
        }
        foreach ($this->Window as $key => $wnd) {
            if (strcasecmp((string)$key, $id) === 0) {
                return $wnd;
            }
        }
        return null;
    }

    /**
     * Shows the main window (the one named, or the first of the description) and runs the message
     * loop until every window is hidden or Terminate() is called.
     */
    public function Run(?string $mainWindow = null): void
    {
        $main = $mainWindow !== null ? $this->Wnd($mainWindow) : (reset($this->Window) ?: null);
        if ($main === null) {
            $what = $mainWindow !== null ? "the window \"$mainWindow\"" : 'any window';
            Alert("The program cannot start: $what is not described in \"{$this->ResourceFile}\".");
            return;
        }
        $main->Show();
        $this->MessageLoop();
    }

    /** Dispatches window messages until every window is hidden or Terminate() is called. */
    public function MessageLoop(): void
    {
        while (!$this->Terminated) {
            $this->ProcessMessages();
            if ($this->AllWindowsHidden()) {
                break;
            }
        }
    }

    /** Ends the program: hides every window and leaves the message loop. */
    public function Terminate(): void
    {
        $this->Terminated = true;
        foreach ($this->Window as $wnd) {
            $wnd->Hide();
        }
    }

    /**
     * Runs an event handler. $event is what a control, window, timer or menu item hands over:
     * "{window}.{control}.{method}" as this library sets it up, "{window}.{method}", or a bare
     * method name, which is looked for in the window holding a button with that handler (the button
     * is then the Sender) and then in every window in order. $kind names the event ("onClick",
     * "onChange", "onClose", "onTimer", ...) and $arg what it concerns (the item of an onCheck, the
     * timer of an onTimer). While the handler runs, the window's Sender is the control or menu item
     * that raised the event (null when unknown), its Event is $kind and its EventArg is $arg. A
     * handler of onClose that returns false keeps the window open. Returns true when a handler ran.
     */
    public function WndEvent(string $event, string $kind = 'onClick', ?int $arg = null): bool
    {
        $parts = explode('.', $event);
        $sender = null;
        if (count($parts) === 3) {
            [$wndId, $ctlId, $method] = $parts;
            $wnd = $this->Wnd($wndId);
            $sender = $wnd !== null && $ctlId !== '' ? ($wnd->Ctl($ctlId) ?? $wnd->Menu($ctlId)) : null;
        } elseif (count($parts) === 2) {
            [$wndId, $method] = $parts;
            $wnd = $this->Wnd($wndId);
        } else {
            $method = $event;
            [$wnd, $sender] = $this->FindHandlerWindow($method);
        }
        if ($wnd === null) {
            KMNames::Diag("No window for the event \"$event\".");
            return false;
        }
        if (!self::IsHandler($wnd, $method)) {
            KMNames::Diag('The window class ' . get_class($wnd) . " has no handler $method() for the event \"$event\".");
            return false;
        }
        if ($kind === 'onTimer' && $arg !== null) {
            $wnd->TimerFired($arg);
        }
        $previous = [$wnd->Sender, $wnd->Event, $wnd->EventArg];
        $wnd->Sender = $sender;
        $wnd->Event = $kind;
        $wnd->EventArg = $arg;
        try {
            $result = $wnd->$method();
            if ($kind === 'onClose' && $result === false) {
                $wnd->KeepOpen();
            }
        } catch (Throwable $e) {
            $where = get_class($wnd) . '::' . $method;
            $at = ' (' . basename($e->getFile()) . ', line ' . $e->getLine() . ')';
            KMNames::Diag("$where failed: " . get_class($e) . ': ' . $e->getMessage() . $at);
            Alert("Error in $where: " . $e->getMessage() . $at);
        } finally {
            [$wnd->Sender, $wnd->Event, $wnd->EventArg] = $previous;
        }
        return true;
    }

    /**
     * The full path of a file in the project folder. A built program lives in the project's "exe"
     * folder, so the project folder is the one above it.
     */
    public function ProjectFile(string $name): string
    {
        $exePath = (string)$this->ExePath;
        return $exePath . '..' . DIRECTORY_SEPARATOR . str_replace('\\', DIRECTORY_SEPARATOR, $name);
    }

    /**
     * A handler is a public, non-static method of the project's window class. Of the methods
     * Win32Wnd itself declares only Show, Hide and Close serve as handlers.
     */
    private static function IsHandler(Win32Wnd $wnd, string $method): bool
    {
        if (!KMNames::IsIdentifier($method) || strncmp($method, '__', 2) === 0 ||
            !method_exists($wnd, $method)) {
            return false;
        }
        $info = new ReflectionMethod($wnd, $method);
        if (!$info->isPublic() || $info->isStatic()) {
            return false;
        }
        if (strcasecmp($info->getDeclaringClass()->getName(), 'Win32Wnd') === 0) {
            return in_array(strtolower($method), ['show', 'hide', 'close'], true);
        }
        return true;
    }

    /**
     * For a bare handler name: the first window holding a control with that handler (and that
     * control), else the first window whose class has the method.
     *
     * @return array{0: ?Win32Wnd, 1: ?Win32Ctl}
     */
    private function FindHandlerWindow(string $method): array
    {
        foreach ($this->Window as $wnd) {
            $ctl = $wnd->FindControlByHandler($method);
            if ($ctl !== null && self::IsHandler($wnd, $method)) {
                return [$wnd, $ctl];
            }
        }
        foreach ($this->Window as $wnd) {
            if (self::IsHandler($wnd, $method)) {
                return [$wnd, null];
            }
        }
        return [null, null];
    }

    private function NewWindowObject(string $id): Win32Wnd
    {
        // Main.php is the program itself and the KM* units are this library: never run them again.
        $reserved = in_array(strtolower($id), ['main', 'kminc', 'kmxml', 'kmwin32'], true);
        if (!class_exists($id, false) && !$reserved) {
            Uses($id);
        }
        if (!class_exists($id, false)) {
            KMNames::Diag("No class $id (file \"$id.php\"); the window has no handlers.");
            return new Win32Wnd();
        }
        if (!is_subclass_of($id, 'Win32Wnd')) {
            KMNames::Diag("The class $id does not extend Win32Wnd; the window has no handlers.");
            return new Win32Wnd();
        }
        try {
            return new $id();
        } catch (Throwable $e) {
            KMNames::Diag("The class $id cannot be created (" . $e->getMessage() . '); the window has no handlers.');
            return new Win32Wnd();
        }
    }
}

/**
 * A window. Project window classes extend it; their public methods are the event handlers. The
 * controls are reached by id: $this->edName, or $this->Ctl('edName'); the items of its menu bar by
 * id with $this->Menu('mnuSave').
 */
class Win32Wnd extends Win32WndBones
{
    public string $WndId = '';
    /** The window handle, for SendMessage and the other window functions. */
    public int $Handle = 0;
    public ?Win32App $App = null;
    /** The WINDOW element the window was made from. */
    public ?KMXmlNode $Element = null;
    /** The control (a Win32Ctl) or menu item (a Win32MenuItem) whose event is being handled, while its handler runs. */
    public ?object $Sender = null;
    /** The event being handled ("onClick", "onChange", "onClose", "onTimer", ...), while its handler runs. */
    public string $Event = '';
    /** What the event concerns, while its handler runs: the item of a List's onCheck, the timer of an onTimer. */
    public ?int $EventArg = null;
    /** @var array<int, Win32Ctl> every control, in creation order */
    public array $Controls = [];
    /** @var array<int, Win32MenuItem> the items of the menu bar, in creation order */
    public array $MenuItems = [];
    /** @var array<int, array{0: string, 1: bool}> running timers by number: handler, one-shot */
    public array $Timers = [];
    /** @var array<string, Win32Ctl> controls by lower-case id */
    private array $ById = [];

    /** Called once the window and all its controls exist; override to prepare the window. */
    public function OnCreate(): void
    {
    }

    /**
     * Creates the native window from the element's attributes, then its menu bar (from its first
     * MENU), then its controls, then OnCreate().
     */
    public function BuildFromElement(Win32App $app, KMXmlNode $element): void
    {
        $this->App = $app;
        $this->Element = $element;
        $this->WndId = $element->GetAttribute('id');
        $attributes = $element->AttributeArray();
        foreach ($attributes as $name => $value) {
            if (strcasecmp((string)$name, 'onClose') === 0) {
                $attributes[$name] = KMNames::EventText($this->WndId, null, $value, 'onClose');
            }
        }
        $this->Handle = (int)$this->InternalCreate($attributes);
        $menu = $element->ChildrenNamed('MENU')[0] ?? null;
        if ($menu !== null) {
            $this->AddMenuItems($menu, null);
        }
        foreach ($element->ChildrenNamed('CONTROL') as $child) {
            $this->CreateControl($child, null);
        }
        $this->OnCreate();
    }

    /** Adds every ITEM inside $element to the menu bar, inside $parent (null: on the bar). */
    private function AddMenuItems(KMXmlNode $element, ?Win32MenuItem $parent): void
    {
        foreach ($element->ChildrenNamed('ITEM') as $child) {
            $item = $this->AddMenuItem($child->AttributeArray(), $parent);
            if ($item !== null) {
                $this->AddMenuItems($child, $item);
            }
        }
    }

    /**
     * Adds an item to the menu bar (made with the first item): on the bar, or inside $parent (which
     * becomes a submenu). $attributes uses the names of the description file ("text", "id",
     * "onClick", "shortcut", "enabled", "checked"; "text" "-" makes a separator line). Null when
     * $parent is a separator.
     *
     * @param array<string, scalar> $attributes
     */
    public function AddMenuItem(array $attributes, ?Win32MenuItem $parent = null): ?Win32MenuItem
    {
        $item = new Win32MenuItem();
        $item->Wnd = $this;
        $item->ParentItem = $parent;
        $texts = [];
        foreach ($attributes as $name => $value) {
            $text = Win32Ctl::ToText($value);
            if ($text === null) {
                continue;
            }
            $texts[(string)$name] = $text;
            if (strcasecmp((string)$name, 'id') === 0) {
                $item->CtlId = $text;
            }
        }
        $native = $texts;
        foreach ($texts as $name => $text) {
            if (strcasecmp($name, 'onClick') === 0) {
                $native[$name] = KMNames::EventText($this->WndId, $item->CtlId, $text, 'onClick');
            }
        }
        $item->Number = (int)$this->MenuAdd($parent !== null ? $parent->Number : 0, $native);
        if ($item->Number === 0) {
            return null;
        }
        $item->Remember($texts);
        $this->MenuItems[] = $item;
        return $item;
    }

    /** The menu item with that id (ASCII case ignored), or null. */
    public function Menu(string $id): ?Win32MenuItem
    {
        if ($id === '') {
            return null;
        }
        foreach ($this->MenuItems as $item) {
            if (strcasecmp($item->CtlId, $id) === 0) {
                return $item;
            }
        }
        return null;
    }

    /** Sets the handler that runs when the user closes the window; '' for none. */
    public function SetOnClose(string $method): void
    {
        $this->onClose = KMNames::EventText($this->WndId, null, $method, 'onClose');
    }

    /**
     * Starts a timer: the method $method of this window runs every $ms milliseconds (once only when
     * $once), from the message loop like a click. Returns the timer's number (0 when it cannot run).
     */
    public function StartTimer(string $method, int $ms, bool $once = false): int
    {
        $event = KMNames::EventText($this->WndId, null, $method, 'onTimer');
        if ($event === '') {
            return 0;
        }
        $id = (int)parent::StartTimer($event, $ms, $once);
        if ($id > 0) {
            $this->Timers[$id] = [$method, $once];
        }
        return $id;
    }

    /** Stops a timer; false when it does not run (a one-shot timer that has fired has ended). */
    public function StopTimer(int $id): bool
    {
        unset($this->Timers[$id]);
        return (bool)parent::StopTimer($id);
    }

    /** A timer fired: a one-shot timer has ended. */
    public function TimerFired(int $id): void
    {
        if (isset($this->Timers[$id]) && $this->Timers[$id][1]) {
            unset($this->Timers[$id]);
        }
    }

    /** Creates a control (and the controls inside it) from a CONTROL element. */
    public function CreateControl(KMXmlNode $element, ?Win32Ctl $parent): Win32Ctl
    {
        $ctl = new Win32Ctl();
        $ctl->BuildFromElement($this, $parent, $element);
        $this->Controls[] = $ctl;
        $this->CheckId($ctl);
        $this->IndexControl($ctl);
        foreach ($element->ChildrenNamed('CONTROL') as $child) {
            $this->CreateControl($child, $ctl);
        }
        return $ctl;
    }

    /**
     * Creates a control at run time: $kind is one of Box, Frame, Button, Check, Option, Text, Input;
     * $attributes uses the names of the description file ("id", "x", "text", "onClick", ...).
     *
     * @param array<string, scalar> $attributes
     */
    public function AddControl(string $kind, array $attributes = [], ?Win32Ctl $parent = null): Win32Ctl
    {
        $element = new KMXmlNode('CONTROL');
        $element->SetAttribute('type', $kind);
        foreach ($attributes as $name => $value) {
            $text = Win32Ctl::ToText($value);
            if ($text !== null) {
                $element->SetAttribute((string)$name, $text);
            }
        }
        return $this->CreateControl($element, $parent);
    }

    /** The control with that id (ASCII case ignored), or null. */
    public function Ctl(string $id): ?Win32Ctl
    {
        return $this->ById[strtolower($id)] ?? null;
    }

    /**
     * Removes a control (given as the object or its id) with every control inside it: it disappears
     * at once and its object can no longer be used. False when there is no such control here.
     */
    public function RemoveControl($ctl): bool
    {
        if (is_string($ctl)) {
            $ctl = $this->Ctl($ctl);
        }
        if (!$ctl instanceof Win32Ctl || !in_array($ctl, $this->Controls, true)) {
            return false;
        }
        $gone = [$ctl];
        foreach ($this->Controls as $other) {
            for ($up = $other->ParentCtl; $up !== null; $up = $up->ParentCtl) {
                if ($up === $ctl) {
                    $gone[] = $other;
                    break;
                }
            }
        }
        $this->Controls = array_values(array_filter($this->Controls,
                                                    static fn($c) => !in_array($c, $gone, true)));
        foreach ($gone as $c) {
            $key = strtolower($c->CtlId);
            if ($key !== '' && ($this->ById[$key] ?? null) === $c) {
                unset($this->ById[$key]);
                foreach ($this->Controls as $other) {
                    if (strcasecmp($other->CtlId, $c->CtlId) === 0) {
                        $this->ById[$key] = $other;
                        break;
                    }
                }
            }
        }
        $ctl->DestroyNative();
        return true;
    }

    /** The first control whose click handler is $method (ASCII case ignored), or null. */
    public function FindControlByHandler(string $method): ?Win32Ctl
    {
        foreach ($this->Controls as $ctl) {
            if (strcasecmp($ctl->Get('onClick'), $method) === 0) {
                return $ctl;
            }
        }
        return null;
    }

    /** Controls by id as properties; anything else goes to the native window class. */
    public function __get($name): mixed
    {
        $ctl = $this->Ctl((string)$name);
        if ($ctl !== null) {
            return $ctl;
        }
        return parent::__get($name);
    }

    public function __isset($name): bool
    {
        return $this->Ctl((string)$name) !== null;
    }

    public function Show(): void
    {
        $this->visible = 1;
    }

    public function Hide(): void
    {
        $this->visible = 0;
    }

    public function Close(): void
    {
        $this->Hide();
    }

    /** Changes the caption at once. */
    public function SetTitle(string $title): bool
    {
        return (bool)SetWindowText($this->Handle, $title);
    }

    /** Moves the window's top-left corner to screen position $x, $y. */
    public function MoveTo(int $x, int $y): void
    {
        SetWindowPos($this->Handle, $x, $y);
    }

    public function Resize(int $width, int $height): void
    {
        SetWindowSize($this->Handle, $width, $height);
    }

    /** Keeps the id index in step when a control's id changes. */
    public function ControlRenamed(Win32Ctl $ctl, string $oldId): void
    {
        $key = strtolower($oldId);
        if (isset($this->ById[$key]) && $this->ById[$key] === $ctl) {
            unset($this->ById[$key]);
            foreach ($this->Controls as $other) {
                if ($other !== $ctl && strcasecmp($other->CtlId, $oldId) === 0) {
                    $this->ById[$key] = $other;
                    break;
                }
            }
        }
        $this->IndexControl($ctl);
    }

    /** Reports a control that the script cannot reach as it would expect. */
    private function CheckId(Win32Ctl $ctl): void
    {
        $where = $this->WndId !== '' ? $this->WndId : get_class($this);
        $caption = $ctl->Get('text') !== '' ? ' "' . $ctl->Get('text') . '"' : '';
        if ($ctl->CtlId === '') {
            if ($ctl->Kind === 'Button' && $ctl->Get('onClick') !== '') {
                KMNames::Diag("$where: the Button$caption has the handler " . $ctl->Get('onClick') .
                              ' but no id; while it runs, $this->Sender is null.');
            } elseif (in_array($ctl->Kind, ['Input', 'Check', 'Option', 'List', 'Combo'], true)) {
                KMNames::Diag("$where: the {$ctl->Kind}$caption has no id, so the script cannot read it by name.");
            }
        } elseif ($this->Ctl($ctl->CtlId) !== null) {
            KMNames::Diag("$where: a second control with the id \"{$ctl->CtlId}\"; \$this->{$ctl->CtlId} is the first.");
        }
    }

    /** The first control of an id keeps it. */
    private function IndexControl(Win32Ctl $ctl): void
    {
        if ($ctl->CtlId !== '' && !isset($this->ById[strtolower($ctl->CtlId)])) {
            $this->ById[strtolower($ctl->CtlId)] = $ctl;
        }
    }
}

/**
 * A control. Assigning a property sets the attribute of that name ($ctl->text = "OK"); reading one
 * gives the value last set by the description or the script. Methods act on the control at once.
 */
class Win32Ctl extends Win32CtlBones
{
    public string $CtlId = '';
    /** One of Box, Frame, Button, Check, Option, Text, Input, List, Combo. */
    public string $Kind = 'Box';
    /** The control's window handle, for SendMessage and the other window functions. */
    public int $Handle = 0;
    /** The window that holds the control. */
    public ?Win32Wnd $Wnd = null;
    /** The control it is placed in, or null when placed directly on the window. */
    public ?Win32Ctl $ParentCtl = null;
    /** @var array<string, array{0: string, 1: string}> lower-case name => [name, value] */
    private array $Attr = [];

    public function BuildFromElement(Win32Wnd $wnd, ?Win32Ctl $parent, KMXmlNode $element): void
    {
        $this->Wnd = $wnd;
        $this->ParentCtl = $parent;
        $attributes = $element->AttributeArray();
        foreach ($attributes as $name => $value) {
            $this->Remember((string)$name, $value);
        }
        $type = $element->GetAttribute('type');
        $this->Kind = KMNames::Kind($type);
        $this->CtlId = $element->GetAttribute('id');
        foreach ($attributes as $name => $value) {
            $eventName = KMNames::Event((string)$name);
            if ($eventName !== null && $eventName !== 'onClick') {
                $attributes[$name] = $this->EventText($value, $eventName);
            }
        }
        $event = $this->EventText($element->GetAttribute('onClick'));
        $this->Handle = (int)$this->InternalCreate($parent ?? $wnd, $type, $event, $attributes);
    }

    /** Sets an attribute: the same as assigning the property of that name. */
    public function Set(string $name, $value): void
    {
        $this->__set($name, $value);
    }

    /** The attribute's value as last set by the description or the script; '' when never set. */
    public function Get(string $name): string
    {
        return $this->Attr[strtolower($name)][1] ?? '';
    }

    public function __set($name, $value): void
    {
        $name = (string)$name;
        $text = self::ToText($value);
        if ($text === null) {
            trigger_error("Win32Ctl: the attribute \"$name\" takes text or a number, not " . gettype($value) . '.',
                          E_USER_WARNING);
            return;
        }
        $this->Remember($name, $text);
        if (KMNames::Event($name) !== null) {
            $text = $this->EventText($text, KMNames::Event($name));
        } elseif (strcasecmp($name, 'id') === 0) {
            $oldId = $this->CtlId;
            $this->CtlId = $text;
            if ($this->Wnd !== null) {
                $this->Wnd->ControlRenamed($this, $oldId);
            }
            parent::__set($name, $text);
            // The events name the control by id: hand the control the new name.
            foreach (KMNames::EVENTS as $eventName) {
                if ($this->Get($eventName) !== '') {
                    parent::__set($eventName, $this->EventText($this->Get($eventName), $eventName));
                }
            }
            return;
        }
        parent::__set($name, $text);
    }

    public function __get($name): mixed
    {
        $key = strtolower((string)$name);
        if ($key === 'text') {
            // What the control shows now (for an Input: what the user typed).
            $value = parent::__get($name);
            if ($value !== null) {
                return $value;
            }
        }
        if (isset($this->Attr[$key])) {
            return $this->Attr[$key][1];
        }
        // An attribute that was never set reads as null; any other name goes to the runtime, which
        // reports a name no control has.
        return in_array($key, KMNames::ATTRIBUTES, true) ? null : parent::__get($name);
    }

    public function __isset($name): bool
    {
        return isset($this->Attr[strtolower((string)$name)]);
    }

    /** The check state of a Check or Option control, as the user left it. */
    public function Checked(): bool
    {
        return (int)SendMessage($this->Handle, 240, 0, 0) === 1;
    }

    public function SetChecked(bool $checked): void
    {
        SendMessage($this->Handle, 241, $checked ? 1 : 0, 0);
    }

    public function Enable(bool $enabled = true): void
    {
        SendMessage($this->Handle, 10, $enabled ? 1 : 0, 0);
    }

    public function SetVisible(bool $visible): void
    {
        SendMessage($this->Handle, 24, $visible ? 1 : 0, 0);
    }

    /** Clicks a button, check box or option as the user would, raising its click handler. */
    public function Click(): void
    {
        SendMessage($this->Handle, 245, 0, 0);
    }

    /**
     * Types $text into the control as the keyboard would: an Input raises onChange (and onEnter
     * for "\n" or "\r" in a single-line Input), a List or Combo finds the item that starts with the
     * letters typed.
     */
    public function Type(string $text): void
    {
        SendMessage($this->Handle, 258, $text, 0);
    }

    // ---- List and Combo: the items (on another kind these do nothing and warn) ----

    /** @return array<int, string> the items, in order */
    public function Items(): array
    {
        $items = parent::Items();
        return is_array($items) ? $items : [];
    }

    /** Replaces every item (numbers and booleans become text); nothing is selected afterwards. */
    public function SetItems(array $items): void
    {
        parent::SetItems(array_values(array_map(static fn($v) => Win32Ctl::ToText($v) ?? '', $items)));
    }

    /** Adds an item at the end; its index. */
    public function AddItem($text): int
    {
        return (int)parent::AddItem(self::ToText($text) ?? '');
    }

    /** Inserts an item before $index (past the end: at the end); its index. */
    public function InsertItem(int $index, $text): int
    {
        return (int)parent::InsertItem($index, self::ToText($text) ?? '');
    }

    /** Removes the item at $index; false when there is none. */
    public function RemoveItem(int $index): bool
    {
        return (bool)parent::RemoveItem($index);
    }

    public function ClearItems(): void
    {
        parent::ClearItems();
    }

    public function ItemCount(): int
    {
        return (int)parent::ItemCount();
    }

    /** The text of the item at $index; null when there is none. */
    public function ItemText(int $index): ?string
    {
        $text = parent::ItemText($index);
        return is_string($text) ? $text : null;
    }

    public function SetItemText(int $index, $text): bool
    {
        return (bool)parent::SetItemText($index, self::ToText($text) ?? '');
    }

    /** The selected item (of several, the first); -1 when none is. */
    public function ItemIndex(): int
    {
        $index = parent::ItemIndex();
        return is_int($index) ? $index : -1;
    }

    /** Selects only that item (-1: none) and shows it; raises no event. */
    public function SetItemIndex(int $index): bool
    {
        return (bool)parent::SetItemIndex($index);
    }

    /** The text of the selected item; '' when none is. */
    public function SelectedText(): string
    {
        return $this->ItemText($this->ItemIndex()) ?? '';
    }

    /** @return array<int, int> every selected item, in ascending order */
    public function SelectedItems(): array
    {
        $rows = parent::SelectedItems();
        return is_array($rows) ? array_map('intval', $rows) : [];
    }

    /** Adds the item to the selection or takes it out (several only with multiSelect "1"). */
    public function SetSelected(int $index, bool $selected = true): bool
    {
        return (bool)parent::SetSelected($index, $selected);
    }

    /** The tick of an item of a List with checkable "1". */
    public function ItemChecked(int $index): bool
    {
        return parent::ItemChecked($index) === true;
    }

    public function SetItemChecked(int $index, bool $checked = true): bool
    {
        return (bool)parent::SetItemChecked($index, $checked);
    }

    /** @return array<int, int> every ticked item, in order */
    public function CheckedItems(): array
    {
        $rows = [];
        for ($i = 0, $n = $this->ItemCount(); $i < $n; $i++) {
            if ($this->ItemChecked($i)) {
                $rows[] = $i;
            }
        }
        return $rows;
    }

    /** Clicks an item as the user would: it is selected (onChange when that changes the selection), then onClick. */
    public function ClickItem(int $index): bool
    {
        return (bool)parent::ClickItem($index, 0);
    }

    /** Double-clicks an item of a List as the user would: ClickItem, then onDblClick. */
    public function DblClickItem(int $index): bool
    {
        return (bool)parent::ClickItem($index, 1);
    }

    /** Clicks the tick box of an item of a checkable List as the user would: selected, ticked or not (onCheck), clicked. */
    public function ClickItemCheck(int $index): bool
    {
        return (bool)parent::ClickItem($index, 2);
    }

    /**
     * Removes the control (with every control inside it) from its window: it disappears at once and
     * this object can no longer be used.
     */
    public function Destroy(): void
    {
        if ($this->Wnd === null || !$this->Wnd->RemoveControl($this)) {
            $this->DestroyNative();
        }
    }

    /** Frees the native control (the window's lists are the caller's). */
    public function DestroyNative(): void
    {
        parent::Destroy();
    }

    /** Moves the control at once to $x, $y inside its parent. */
    public function MoveTo(int $x, int $y): void
    {
        SetWindowPos($this->Handle, $x, $y);
    }

    public function Resize(int $width, int $height): void
    {
        SetWindowSize($this->Handle, $width, $height);
    }

    /**
     * The text form of an attribute value: numbers in PHP's own form, booleans "1" and "0", null
     * empty, objects with __toString their text. Null for values that have no text form.
     */
    public static function ToText($value): ?string
    {
        if (is_string($value)) {
            return $value;
        }
        if (is_bool($value)) {
            return $value ? '1' : '0';
        }
        if ($value === null) {
            return '';
        }
        if (is_int($value) || is_float($value) || $value instanceof Stringable) {
            return (string)$value;
        }
        return null;
    }

    /** What the native control hands back when the event happens: "{window}.{control}.{method}". */
    private function EventText(string $handler, string $event = 'onClick'): string
    {
        return KMNames::EventText($this->Wnd !== null ? $this->Wnd->WndId : '', $this->CtlId, $handler, $event);
    }

    private function Remember(string $name, string $value): void
    {
        $key = strtolower($name);
        if (isset($this->Attr[$key])) {
            $this->Attr[$key][1] = $value;
        } else {
            $this->Attr[$key] = [$name, $value];
        }
    }
}

/**
 * An item of a window's menu bar. Assigning a property sets the item's attribute of that name
 * ($item->text = "&Save"), reading one gives it; the methods act at once.
 */
final class Win32MenuItem
{
    /** The item's id ('' when it has none). */
    public string $CtlId = '';
    public string $Kind = 'Item';
    /** The window whose menu bar holds the item. */
    public ?Win32Wnd $Wnd = null;
    /** The item it is inside, or null when it is on the bar itself. */
    public ?Win32MenuItem $ParentItem = null;
    /** The runtime's number of the item. */
    public int $Number = 0;
    /** @var array<string, array{0: string, 1: string}> lower-case name => [name, value] */
    private array $Attr = [];

    /** @param array<string, string> $attributes */
    public function Remember(array $attributes): void
    {
        foreach ($attributes as $name => $value) {
            $this->Attr[strtolower((string)$name)] = [(string)$name, $value];
        }
    }

    /** The attribute as last set ("checked" and "enabled": as they stand, "1" or "0"); '' when never set. */
    public function Get(string $name): string
    {
        $key = strtolower($name);
        if ($key === 'checked' || $key === 'enabled') {
            return (string)$this->Wnd->MenuGet($this->Number, $key);
        }
        return $this->Attr[$key][1] ?? '';
    }

    public function Set(string $name, $value): void
    {
        $text = Win32Ctl::ToText($value);
        if ($text === null) {
            trigger_error("Win32MenuItem: the attribute \"$name\" takes text or a number, not " . gettype($value) . '.',
                          E_USER_WARNING);
            return;
        }
        $this->Attr[strtolower($name)] = [$name, $text];
        if (strcasecmp($name, 'id') === 0) {
            $this->CtlId = $text;
        }
        if (strcasecmp($name, 'onClick') === 0 || (strcasecmp($name, 'id') === 0 && $this->Get('onClick') !== '')) {
            $this->Wnd->MenuSet($this->Number, 'onClick',
                                KMNames::EventText($this->Wnd->WndId, $this->CtlId, $this->Get('onClick'), 'onClick'));
            if (strcasecmp($name, 'onClick') === 0) {
                return;
            }
        }
        $this->Wnd->MenuSet($this->Number, $name, $text);
    }

    public function __set($name, $value): void
    {
        $this->Set((string)$name, $value);
    }

    public function __get($name): mixed
    {
        return $this->Get((string)$name);
    }

    /** The tick of an item with a "checked" attribute. */
    public function Checked(): bool
    {
        return $this->Get('checked') === '1';
    }

    public function SetChecked(bool $checked): void
    {
        $this->Set('checked', $checked);
    }

    public function Enable(bool $enabled = true): void
    {
        $this->Set('enabled', $enabled);
    }

    /** Chooses the item as the user would: its tick turns and its onClick handler runs. */
    public function Click(): void
    {
        $this->Wnd->MenuClick($this->Number);
    }
}

/** A question with Yes and No, captioned $caption (the application title when ''); true for Yes. */
function Confirm($text, $caption = ''): bool
{
    return (bool)(Win32App::$Instance ?? new Win32AppBones())->Confirm((string)$text, (string)$caption);
}

/**
 * A question for one line of text, proposing $default; the text entered, or null when the user
 * cancelled.
 */
function Prompt($text, $default = '', $caption = ''): ?string
{
    $answer = (Win32App::$Instance ?? new Win32AppBones())->Prompt((string)$text, (string)$default, (string)$caption);
    return is_string($answer) ? $answer : null;
}

/**
 * The file chooser for opening a file. $filter: "Text files|*.txt|All files|*.*" (or Qt's
 * "Text files (*.txt);;All files (*)"). The chosen path, '' when cancelled.
 */
function OpenFileDialog($filter = '', $folder = ''): string
{
    return (string)(Win32App::$Instance ?? new Win32AppBones())->OpenFileDialog((string)$filter, (string)$folder);
}

/** The file chooser for saving, proposing $name; the chosen path, '' when cancelled. */
function SaveFileDialog($filter = '', $name = ''): string
{
    return (string)(Win32App::$Instance ?? new Win32AppBones())->SaveFileDialog((string)$filter, (string)$name);
}

/** The application object; every event handler is reached through A()->WndEvent(...). */
function A(): Win32App
{
    return Win32App::$Instance ?? new Win32App();
}
?>
