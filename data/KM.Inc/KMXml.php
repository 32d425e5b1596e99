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
    public ?KMXmlNode $Root = null;

    private string $Data = '';
    private int $Size = 0;
    private int $Pos = 0;
    /** Characters met outside tags since the current tag search began. */
    private string $Pending = '';

    /** Reads the document held in $text; the root is null when the text holds no element. */
    public function LoadFromString(string $text): ?KMXmlNode
    {
        $this->Root = null;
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

    /** The tree as text: a declaration line, one element per line, one space of indent per level. */
    public function SaveToString(): string
    {
        $out = "<?xml version=\"1.0\"?>\r\n";
        if ($this->Root !== null) {
            $out .= self::WriteElement($this->Root, 0);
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

    private static function WriteElement(KMXmlNode $node, int $depth): string
    {
        $indent = str_repeat(' ', $depth);
        $line = $indent . '<' . $node->Name;
        foreach ($node->Attributes as [$name, $value]) {
            $line .= ' ' . $name . '="' . self::Escape($value) . '"';
        }
        if (count($node->Children) === 0) {
            return $line . "/>\r\n";
        }
        $out = $line . ">\r\n";
        foreach ($node->Children as $child) {
            $out .= self::WriteElement($child, $depth + 1);
        }
        return $out . $indent . '</' . $node->Name . ">\r\n";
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

    private function ParseElement(string $tag): ?KMXmlNode
    {
        if (strlen($tag) < 3) {
            return null;
        }
        $node = new KMXmlNode();
        self::ParseTag($node, $tag);
        if (substr($tag, -2) === '/>') {
            return $node;
        }
        $tag = $this->ReadTag();
        $node->Content = $this->Pending;
        $endTag = '</' . $node->Name . '>';
        while (strlen($tag) > 2) {
            if ($tag === $endTag) {
                return $node;
            }
            $child = $this->ParseElement($tag);
            if ($child !== null) {
                $node->AddChild($child);
            }
            $tag = $this->ReadTag();
        }
        // The end of the data closes every open element.
        return $node;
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
                        $node->SetAttribute($attrName, self::Unescape($value));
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
