<?php
// KM.Inc: a small XML reader and writer for window description files.
//
// It reads the same subset of XML as the IDE does, with the same rules, so a running program sees
// exactly the windows and attributes that the designer shows: elements, attributes in double
// quotes, comments and character data. Element names are kept as written; attribute names and
// `id` values are compared ignoring the case of ASCII letters. Strings are handled as bytes.

if (class_exists('KMXmlTree', false)) {
    return;
}

/** One element: its name, attributes in order of first appearance, character data and children. */
class KMXmlNode
{
    public string $Name = '';
    /** Character data between the start tag and the first child or end tag, exactly as read. */
    public string $Content = '';
    /** @var array<int, array{0: string, 1: string}> pairs of name and value, in order */
    public array $Attributes = [];
    /** @var array<int, KMXmlNode> */
    public array $Children = [];
    public ?KMXmlNode $Parent = null;

    public function __construct(string $name = '')
    {
        $this->Name = $name;
    }

    /** The value of the first attribute of that name (ASCII case ignored); '' when there is none. */
    public function GetAttribute(string $name): string
    {
        foreach ($this->Attributes as $pair) {
            if (strcasecmp($pair[0], $name) === 0) {
                return $pair[1];
            }
        }
        return '';
    }

    /** True when an attribute of that name (ASCII case ignored) is present, even with an empty value. */
    public function HasAttribute(string $name): bool
    {
        foreach ($this->Attributes as $pair) {
            if (strcasecmp($pair[0], $name) === 0) {
                return true;
            }
        }
        return false;
    }

    /**
     * Every attribute of that name (ASCII case ignored) takes the value; without one the pair is
     * appended. An existing attribute keeps the spelling of its name.
     */
    public function SetAttribute(string $name, string $value): void
    {
        $found = false;
        foreach ($this->Attributes as $i => $pair) {
            if (strcasecmp($pair[0], $name) === 0) {
                $this->Attributes[$i][1] = $value;
                $found = true;
            }
        }
        if (!$found) {
            $this->Attributes[] = [$name, $value];
        }
    }

    /** Appends the pair without looking for an attribute of the same name. */
    public function AddAttribute(string $name, string $value): void
    {
        $this->Attributes[] = [$name, $value];
    }

    /**
     * The attributes as a name => value array in their order, the form the native window and
     * control classes take. Names that differ only in case are merged into the first spelling.
     *
     * @return array<string, string>
     */
    public function AttributeArray(): array
    {
        $result = [];
        $spelling = [];
        foreach ($this->Attributes as [$name, $value]) {
            $key = strtolower($name);
            if (isset($spelling[$key])) {
                $result[$spelling[$key]] = $value;
            } else {
                $spelling[$key] = $name;
                $result[$name] = $value;
            }
        }
        return $result;
    }

    public function AddChild(KMXmlNode $child): KMXmlNode
    {
        $child->Parent = $this;
        $this->Children[] = $child;
        return $child;
    }

    /** The first child named $name whose `id` is $id, both compared ignoring ASCII case. */
    public function FindChild(string $name, string $id): ?KMXmlNode
    {
        foreach ($this->Children as $child) {
            if (strcasecmp($child->Name, $name) === 0 && strcasecmp($child->GetAttribute('id'), $id) === 0) {
                return $child;
            }
        }
        return null;
    }

    /**
     * The children named $name (ASCII case ignored), in document order.
     *
     * @return array<int, KMXmlNode>
     */
    public function ChildrenNamed(string $name): array
    {
        $result = [];
        foreach ($this->Children as $child) {
            if (strcasecmp($child->Name, $name) === 0) {
                $result[] = $child;
            }
        }
        return $result;
    }
}

/** An XML document: reads one root element from text and writes a tree back as text. */
class KMXmlTree
{
    /**
     * Nesting depth kept by the reader, as in the IDE: an element nested deeper below the root is
     * placed at this depth, inside its nearest ancestor there, after the elements read before it.
     */
    public const MAX_DEPTH = 64;

    public ?KMXmlNode $Root = null;
    /** How many elements of the last read stood deeper than MAX_DEPTH below the root. */
    public int $DeepElements = 0;

    private string $Data = '';
    private int $Size = 0;
    private int $Pos = 0;
    /** Characters met outside tags since the current tag search began. */
    private string $Pending = '';

    /** Reads the document held in $text; the root is null when the text holds no element. */
    public function LoadFromString(string $text): ?KMXmlNode
    {
        $this->Root = null;
        $this->DeepElements = 0;
        $this->Data = $text;
        $this->Size = strlen($text);
        $this->Pos = 0;
        // Skip the declaration, processing instructions, document types and stray end tags.
        do {
            $tag = $this->ReadTag();
        } while (strlen($tag) >= 2 && ord($tag[1]) < 0x41);
        if ($tag !== '') {
            $this->Root = $this->ParseElement($tag);
        }
        $this->Data = '';
        $this->Pending = '';
        if ($this->DeepElements > 0 && function_exists('Rem')) {
            Rem('KM.Inc: the XML nests elements deeper than ' . self::MAX_DEPTH . ' levels; '
                . $this->DeepElements . ' of them were placed at that depth.');
        }
        return $this->Root;
    }

    /** Reads a file; false when it cannot be read (the tree is then left as it was). */
    public function LoadFromFile(string $path): bool
    {
        $text = is_file($path) ? @file_get_contents($path) : false;
        if ($text === false) {
            return false;
        }
        $this->LoadFromString($text);
        return true;
    }

    /**
     * The tree as text: a declaration line, one element per line, one space of indent per level (at
     * most MAX_DEPTH, so the text stays in proportion to the tree however deep it was built).
     */
    public function SaveToString(): string
    {
        $out = "<?xml version=\"1.0\"?>\r\n";
        if ($this->Root !== null) {
            self::WriteElement($out, $this->Root);
        }
        return $out;
    }

    public static function Escape(string $text): string
    {
        return str_replace(['&', '<', '>', '"', "'"], ['&amp;', '&lt;', '&gt;', '&quot;', '&apos;'], $text);
    }

    /** Decodes the five entities in one pass: text produced by a replacement is not looked at again. */
    public static function Unescape(string $text): string
    {
        if (strpos($text, '&') === false) {
            return $text;
        }
        $map = ['amp' => '&', 'lt' => '<', 'gt' => '>', 'quot' => '"', 'apos' => "'"];
        return preg_replace_callback('/&(amp|lt|gt|quot|apos);/i', static function (array $m) use ($map): string {
            return $map[strtolower($m[1])];
        }, $text);
    }

    /** A byte is a name character unless it lies in 0x00-0x2F or 0x3A-0x40. */
    public static function IsNameChar(string $c): bool
    {
        $o = ord($c);
        return !($o <= 0x2F || ($o >= 0x3A && $o <= 0x40));
    }

    /** Appends the element and its subtree to $out, without recursion. */
    private static function WriteElement(string &$out, KMXmlNode $root): void
    {
        // Each open element with the index of its next child to write.
        $open = [];
        $node = $root;
        while (true) {
            if ($node !== null) {
                $out .= str_repeat(' ', min(count($open), self::MAX_DEPTH)) . '<' . $node->Name;
                foreach ($node->Attributes as [$name, $value]) {
                    $out .= ' ' . $name . '="' . self::Escape($value) . '"';
                }
                if (count($node->Children) === 0) {
                    $out .= "/>\r\n";
                } else {
                    $out .= ">\r\n";
                    $open[] = [$node, 0];
                }
            }
            if (count($open) === 0) {
                return;
            }
            $top = count($open) - 1;
            [$parent, $next] = $open[$top];
            if ($next < count($parent->Children)) {
                $open[$top][1] = $next + 1;
                $node = $parent->Children[$next];
            } else {
                array_pop($open);
                $out .= str_repeat(' ', min(count($open), self::MAX_DEPTH)) . '</' . $parent->Name . ">\r\n";
                $node = null;
            }
        }
    }

    /**
     * The next tag, comments dropped. Text outside tags goes to the pending text; a tag cut off by
     * the end of the data is dropped and '' returned.
     */
    private function ReadTag(): string
    {
        $this->Pending = '';
        while ($this->Pos < $this->Size) {
            $lt = strpos($this->Data, '<', $this->Pos);
            if ($lt === false) {
                $this->Pending .= substr($this->Data, $this->Pos);
                $this->Pos = $this->Size;
                return '';
            }
            $this->Pending .= substr($this->Data, $this->Pos, $lt - $this->Pos);
            $gt = strpos($this->Data, '>', $lt);
            if ($gt === false) {
                $this->Pos = $this->Size;
                return '';
            }
            $tag = substr($this->Data, $lt, $gt - $lt + 1);
            $this->Pos = $gt + 1;
            if (strncmp($tag, '<!--', 4) !== 0) {
                return $tag;
            }
            // A comment ends at the first ">" that completes "-->"; earlier ones belong to it.
            while (substr($tag, -3) !== '-->') {
                $gt = strpos($this->Data, '>', $this->Pos);
                if ($gt === false) {
                    $this->Pos = $this->Size;
                    return '';
                }
                $tag .= substr($this->Data, $this->Pos, $gt - $this->Pos + 1);
                $this->Pos = $gt + 1;
            }
        }
        return '';
    }

    /**
     * Builds an element from its start tag and reads its children up to its exact end tag, without
     * recursion. A tag of two characters ("<>") or the end of the data completes the innermost open
     * element. Elements nested deeper than MAX_DEPTH go into their ancestor at that depth; their end
     * tags still close them.
     */
    private function ParseElement(string $tag): ?KMXmlNode
    {
        if (strlen($tag) < 3) {
            return null;
        }
        $root = new KMXmlNode();
        self::ParseTag($root, $tag);
        if (substr($tag, -2) === '/>') {
            return $root;
        }
        /** @var array<int, KMXmlNode> $open every element not yet closed, the root first */
        $open = [$root];
        $tag = $this->ReadTag();
        $root->Content = $this->Pending;
        while (count($open) > 0) {
            if ($tag === '') {
                break; // the end of the data closes every open element
            }
            $current = $open[count($open) - 1];
            if (strlen($tag) <= 2 || $tag === '</' . $current->Name . '>') {
                array_pop($open);
                if (count($open) > 0) {
                    $tag = $this->ReadTag();
                }
                continue;
            }
            $child = new KMXmlNode();
            self::ParseTag($child, $tag);
            $depth = min(count($open), self::MAX_DEPTH);
            if (count($open) > self::MAX_DEPTH) {
                $this->DeepElements++;
            }
            $open[$depth - 1]->AddChild($child);
            $complete = substr($tag, -2) === '/>';
            $tag = $this->ReadTag();
            if (!$complete) {
                $child->Content = $this->Pending;
                $open[] = $child;
            }
        }
        return $root;
    }

    /** Fills the element's name and attributes from its start tag. */
    private static function ParseTag(KMXmlNode $node, string $tag): void
    {
        $len = strlen($tag);
        $last = $len - 1;
        if ($len >= 2 && $tag[$len - 2] === '/') {
            $last = $len - 2;
        }
        if ($last < 2) {
            return;
        }
        $state = 'name';
        $attrName = '';
        $value = '';
        // Lower-case name => position: each attribute is found at once, so many attributes stay linear.
        $index = [];
        for ($i = 1; $i < $last; $i++) {
            $c = $tag[$i];
            switch ($state) {
                case 'name':
                    if (self::IsNameChar($c)) {
                        $node->Name .= $c;
                    } else {
                        $state = 'between';
                    }
                    break;
                case 'between':
                    if (self::IsNameChar($c)) {
                        $attrName = $c;
                        $state = 'attrName';
                    }
                    break;
                case 'attrName':
                    if (self::IsNameChar($c)) {
                        $attrName .= $c;
                    } else {
                        $value = '';
                        $state = 'beforeValue';
                    }
                    break;
                case 'beforeValue':
                    if ($c === '"') {
                        $state = 'value';
                    }
                    break;
                case 'value':
                    if ($c === '"') {
                        // A name written twice keeps its first place and takes the last value.
                        $key = strtolower($attrName);
                        if (isset($index[$key])) {
                            $node->Attributes[$index[$key]][1] = self::Unescape($value);
                        } else {
                            $index[$key] = count($node->Attributes);
                            $node->Attributes[] = [$attrName, self::Unescape($value)];
                        }
                        $state = 'between';
                    } else {
                        $value .= $c;
                    }
                    break;
            }
        }
    }
}
?>
