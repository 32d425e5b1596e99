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

// Many attributes in one tag: every one read in order, a repeated name keeps its first place and
// takes its last value (the reader indexes the names, so this stays linear).
$attrs = '';
for ($i = 0; $i < 3000; $i++) {
    $attrs .= " a$i=\"$i\"";
}
$root = (new KMXmlTree())->LoadFromString("<R$attrs A7=\"last\" a2999=\"end\"/>");
T::Same(3000, count($root->Attributes), 'many attributes, repeated names merged');
T::Same(['a7', 'last'], $root->Attributes[7], 'repeated name: first place, last value');
T::Same(['a2999', 'end'], $root->Attributes[2999], 'repeated last name');
T::Same(['a1500', '1500'], $root->Attributes[1500], 'attributes in order');

// Nesting deeper than the bound: the deep elements are placed at the bound inside their ancestor
// there, in document order; end tags still close them; the read says so in the log.
FakeRuntime::$Log = [];
$bound = KMXmlTree::MAX_DEPTH;
$xml = '<R>' . str_repeat('<C>', $bound + 10);
for ($i = 0; $i < $bound + 10; $i++) {
    $xml .= '</C>';
}
$xml .= '<After/></R>';
$tree = new KMXmlTree();
$root = $tree->LoadFromString($xml);
$levels = 0;
for ($n = $root; $n !== null; $n = $n->Children[0] ?? null) {
    $levels++;
}
T::Same($bound + 1, $levels, 'nesting cut at the bound');
T::Same(10, $tree->DeepElements, 'elements beyond the bound counted');
T::Same(['C', 'After'], array_map(static fn($c) => $c->Name, $root->Children), 'what follows keeps its depth');
$holder = $root;
for ($i = 1; $i < $bound; $i++) {
    $holder = $holder->Children[0];
}
T::Same(11, count($holder->Children), 'deep elements placed in their ancestor at the bound');
T::Same(['KM.Inc: the XML nests elements deeper than 64 levels; 10 of them were placed at that depth.'],
        FakeRuntime::$Log, 'the cut is reported');
FakeRuntime::$Log = [];
$tree->LoadFromString('<R><C/></R>');
T::Same(0, $tree->DeepElements, 'count starts afresh');
T::Same([], FakeRuntime::$Log, 'nothing to report');

// A tree built deeper than the bound is written with its indent capped, one line per tag.
$tree = new KMXmlTree();
$tree->Root = new KMXmlNode('A');
$n = $tree->Root;
for ($i = 0; $i < 300; $i++) {
    $n = $n->AddChild(new KMXmlNode('A'));
}
$lines = explode("\r\n", $tree->SaveToString());
T::Same(1 + 301 * 2 - 1 + 1, count($lines), 'one line per tag');
T::Same(str_repeat(' ', $bound) . '<A/>', $lines[301], 'indent capped at the bound');
T::Same(' </A>', $lines[count($lines) - 3], 'end tags indented as their start tags');
$again = new KMXmlTree();
$again->LoadFromString(implode("\r\n", $lines));
T::Same(300 - $bound, $again->DeepElements, 'read back with its nesting cut');

T::Finish();
