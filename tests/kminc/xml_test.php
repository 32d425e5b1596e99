<?php
// The library's XML reader and writer, against the reading rules the IDE shares.

declare(strict_types=1);
require __DIR__ . '/KMTest.php';
$data = $argv[1] ?? dirname(__DIR__, 2) . '/data';
require $data . '/KM.Inc/KMXml.php';

/** Compact form of a tree: Name(attr=value ...)'content'{child;child}. */
function Dump(?KMXmlNode $n): string
{
    if ($n === null) {
        return '-';
    }
    $s = $n->Name;
    if ($n->Attributes) {
        $s .= '(' . implode(' ', array_map(static fn($p) => $p[0] . '=' . $p[1], $n->Attributes)) . ')';
    }
    if ($n->Content !== '') {
        $s .= "'" . $n->Content . "'";
    }
    if ($n->Children) {
        $s .= '{' . implode(';', array_map('Dump', $n->Children)) . '}';
    }
    return $s;
}

$cases = [
    // input => expected tree
    ["<?xml version=\"1.0\"?>\r\n<!-- made > by hand -->\r\n<R a=\"1\"/>", 'R(a=1)'],
    ['<R>ab<!-- x > y -->cd<C/></R>', "R'abcd'{C}"],
    ['<R><A/><B /><C></C></R>', 'R{A;B;C}'],
    ['<R a="1"b="2"/>', 'R(a=1 b=2)'],
    ['<R a "1"/>', 'R(a=1)'],
    ['<R a"1"/>', 'R'],
    ["<R a='1'/>", 'R'],
    ["<R a='1' b=\"2\"/>", 'R(a=2)'],
    ['<R a="x>y"/>', "R'y\"/>'"],
    ['<R a="&amp;lt;"/>', 'R(a=&lt;)'],
    ['<R a="&LT;&Quot;&#65;&nbsp;"/>', 'R(a=<"&#65;&nbsp;)'],
    ['<R><A></a><B/></A></R>', 'R{A{{B;{}}}}'],
    ['<R><A></A ><B/></R>', 'R{A{{B;}}}'],
    ['<R xml:lang="en" data-x="1"/>', 'R(xml=en data=1)'],
    ['<R a="1" b="2" A="3"/>', 'R(a=3 b=2)'],
    ['<R><A/><B', 'R{A}'],
    ['hello', '-'],
    ['', '-'],
    ['<R', '-'],
    ['<!DOCTYPE x><?pi x?></stray><1><R/>', 'R'],
    ["<R>\r\n <A/>\r\n</R><After/>", "R'\r\n '{A}"],
    ['<Root><WINDOW id="W"><CONTROL type="Box"><CONTROL type="Text"/></CONTROL></WINDOW></Root>',
     'Root{WINDOW(id=W){CONTROL(type=Box){CONTROL(type=Text)}}}'],
    ['<R>a<!-- open', "R'a'"],
    ['<R><!--a--><!---->x<!-->y</R>', "R'xy'"],
];
foreach ($cases as $i => [$xml, $expected]) {
    $tree = new KMXmlTree();
    T::Same($expected, Dump($tree->LoadFromString($xml)), "case $i: " . json_encode($xml));
}

// Writer: the six-line document, escaped values, CR LF everywhere.
$tree = new KMXmlTree();
$tree->LoadFromString('<root><child name="a&amp;b &quot;q&quot;"><leaf/></child></root>');
T::Same("<?xml version=\"1.0\"?>\r\n<root>\r\n <child name=\"a&amp;b &quot;q&quot;\">\r\n  <leaf/>\r\n" .
        " </child>\r\n</root>\r\n", $tree->SaveToString(), 'writer layout');
$again = new KMXmlTree();
$again->LoadFromString($tree->SaveToString());
T::Same($tree->SaveToString(), $again->SaveToString(), 'written text reads back to the same tree');
T::Same("<?xml version=\"1.0\"?>\r\n", (new KMXmlTree())->SaveToString(), 'no root: declaration only');
$tree->LoadFromString('<R>text only</R>');
T::Same("<?xml version=\"1.0\"?>\r\n<R/>\r\n", $tree->SaveToString(), 'content is not written');
$tree->LoadFromString('<R a="&amp;lt;"/>');
T::Same("<?xml version=\"1.0\"?>\r\n<R a=\"&amp;lt;\"/>\r\n", $tree->SaveToString(), 'escaped ampersand round trip');

foreach (["plain", "a&b<c>d\"e'f", "&amp;", "&&lt;;", ""] as $text) {
    T::Same($text, KMXmlTree::Unescape(KMXmlTree::Escape($text)), 'escape round trip of ' . $text);
}

// Attribute and child lookup ignore ASCII case; SetAttribute keeps the first spelling.
$root = (new KMXmlTree())->LoadFromString('<Root><WINDOW id="NewWnd01" x="10"/><window id="Other"/></Root>');
$wnd = $root->FindChild('window', 'newwnd01');
T::Check($wnd !== null && $wnd->Name === 'WINDOW', 'FindChild ignores case of name and id');
T::Same('NewWnd01', $wnd->GetAttribute('ID'), 'GetAttribute ignores case');
T::Same('', $wnd->GetAttribute('missing'), 'missing attribute is empty');
$wnd->SetAttribute('X', '20');
T::Same([['id', 'NewWnd01'], ['x', '20']], $wnd->Attributes, 'SetAttribute keeps the spelling x');
T::Same(2, count($root->ChildrenNamed('WINDOW')), 'ChildrenNamed ignores case');
$wnd->AddAttribute('ID', 'second');
T::Same(['id' => 'second', 'x' => '20'], $wnd->AttributeArray(), 'AttributeArray merges names by case');
T::Same($root, $wnd->Parent, 'children know their parent');

// Non-ASCII bytes are name characters and pass through untouched.
$root = (new KMXmlTree())->LoadFromString("<R t\xe9st=\"\xe4\xf6\"/>");
T::Same("\xe4\xf6", $root->GetAttribute("t\xe9st"), 'bytes from 0x80 up');

T::Finish();
