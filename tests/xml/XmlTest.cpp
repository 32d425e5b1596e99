/*
 * Pins down how the XML tree reads, writes and edits documents, including where it departs from
 * standard XML. Reader cases go through a helper that loads text into a fresh tree and turns the
 * result into a one-line picture, so a whole tree is compared as one string. Writer tests compare
 * the saved text exactly, line ends and indent included, and some read it back. The node tests
 * edit elements directly: a parent owns its children, and the raw pointers in the tests only look
 * into the tree. The last tests cover very deep nesting and file errors.
 */
#include "shared/xml/XML.h"

#include <gtest/gtest.h>

#include "kit/Files.h"
#include "kit/TempDir.h"

#include <filesystem>
#include <fstream>
#include <ios>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Compact picture of a subtree: name[attr=value,...]{child child ...}; an empty name shows as "".
std::string dump(const TXMLNode* n) {
    // Keeps a document without a root apart from a root whose name is empty, which shows as "".
    if (!n)
        return "null";
    std::string s = n->Name.empty() ? "\"\"" : n->Name;
    if (!n->Attributes.empty()) {
        s += '[';
        // Stored order and spelling are shown as they are, so a case also checks the position of a
        // repeated attribute. Content is not part of the picture and needs its own test.
        for (std::size_t i = 0; i < n->Attributes.size(); ++i)
            s += (i ? "," : "") + n->Attributes[i].Name + "=" + n->Attributes[i].Value;
        s += ']';
    }
    if (n->ChildCount()) {
        s += '{';
        // Recurses once per level, so this suits the small trees here; the deep tests walk their
        // chains with loops instead.
        for (std::size_t i = 0; i < n->ChildCount(); ++i)
            s += (i ? " " : "") + dump(n->Child(i));
        s += '}';
    }
    return s;
}

// The tree is local, so no case sees what an earlier one loaded, and the picture is taken before
// the tree frees its nodes.
std::string parse(const std::string& text) {
    TXMLTree t;
    t.LoadFromString(text);
    return dump(t.Root());
}

// One reader case: the label printed on failure, the text to load, and the picture dump() must
// give for it.
struct ReadCase {
    const char* what;
    const char* input;
    const char* tree;
};

// Two rules explain many of these results. An attribute name waits for the next double-quoted
// value, so in a='1' b="2" the name a takes 2 and b is swallowed. An end tag must match the
// innermost open element exactly; otherwise it opens an element with an empty name, since "/" is
// no name character. In <r><a></A><b/></r>, </A> opens such an element inside a, b lands in it,
// and </r> no longer matches the innermost element, so it becomes b's empty-named sibling.
const ReadCase readCases[] = {
    {"declaration and comment before the root",
     "<?xml version=\"1.0\"?>\r\n<!-- made by hand -->\r\n<r a=\"1\"/>", "r[a=1]"},
    {"doctype, stray end tag and text before the root", "junk</x><!DOCTYPE r>text<r/>", "r"},
    {"tag with a digit as second character is skipped", "<1/><r/>", "r"},
    {"comment holding a > is removed whole", "<r><!-- a > b --><c/></r>", "r{c}"},
    {"empty-element forms", "<r><a/><b /><c></c></r>", "r{a b c}"},
    {"attributes without a space between them", "<r a=\"1\"b=\"2\"/>", "r[a=1,b=2]"},
    {"attribute without equals sign", "<r a \"1\"/>", "r[a=1]"},
    {"single-quoted value is not a value", "<r a='1'/>", "r"},
    {"single-quoted value: the name waits for the next double quote", "<r a='1' b=\"2\"/>", "r[a=2]"},
    {"unquoted value is dropped", "<r a=1 b=\"2\"/>", "r[a=2]"},
    {"value still open when the tag ends is dropped", "<r a=\"1/>", "r"},
    {"raw > inside a value ends the tag", "<r a=\"x>y\" b=\"2\"/>", "r"},
    {"attribute written twice: first position, last value", "<r a=\"1\" b=\"2\" A=\"3\"/>", "r[a=3,b=2]"},
    {"escaped ampersand followed by lt;", "<r a=\"&amp;lt;\"/>", "r[a=&lt;]"},
    {"entities decoded in values, case ignored", "<r a=\"&LT;&quot;&Apos;&gt;&#65;\"/>", "r[a=<\"'>&#65;]"},
    {"name with colon and hyphen is cut", "<r xml:lang=\"en\" data-x=\"1\"/>", "r[xml=en,data=1]"},
    {"element name ends at the first non-name character", "<my-elem a=\"1\"/>", "my[elem=1]"},
    {"name characters include punctuation above Z and high bytes", "<a_b[c]~\xE9 x|y=\"1\"/>",
     "a_b[c]~\xE9[x|y=1]"},
    {"end tag in other case is read as an element", "<r><a></A><b/></r>", "r{a{\"\"{b \"\"}}}"},
    {"end tag with a space is read as an element", "<r><a></a ><b/></r>", "r{a{\"\"{b \"\"}}}"},
    {"<> closes the innermost element", "<r><a><><b/></r>", "r{a b}"},
    {"end of data closes every open element", "<r><a><b>", "r{a{b}}"},
    {"nothing after the root is read", "<r/><s/>", "r"},
    {"children in order with nested end tags", "<r><w id=\"1\"><c/></w><w id=\"2\"/></r>",
     "r{w[id=1]{c} w[id=2]}"},
    {"comment never closed swallows the rest", "<r><!-- open <c/></r>", "r"},
    {"empty input", "", "null"},
    {"text only", "just text", "null"},
    {"prolog only", "<?xml version=\"1.0\"?><!-- x -->", "null"},
    {"root tag cut off by the end", "<r a=\"1\"", "null"},
    {"tag of two characters before the root is skipped", "<><r/>", "r"},
};

} // namespace

TEST(XmlReader, ReadsBySubsetRules) {
    for (const ReadCase& c : readCases)
        EXPECT_EQ(parse(c.input), c.tree) << c.what;
}

TEST(XmlReader, ContentIsTextBeforeFirstChildWithCommentsRemoved) {
    TXMLTree t;
    t.LoadFromString("<r>ab<!-- x -->cd &amp;<c>in</c>tail</r>");
    ASSERT_NE(t.Root(), nullptr);
    // Entities stay undecoded in content, unlike in attribute values, and "tail" is dropped
    // because it follows the first child.
    EXPECT_EQ(t.Root()->Content, "abcd &amp;");
    EXPECT_EQ(t.Root()->Child(0)->Content, "in");
    EXPECT_EQ(t.Root()->Child(0)->Parent(), t.Root());
    EXPECT_EQ(t.Root()->Parent(), nullptr);
}

TEST(XmlReader, LoadReplacesTheDocument) {
    TXMLTree t;
    t.LoadFromString("<a/>");
    // A load from text that finds no element still drops the old root; a file that fails to load
    // behaves differently, see SaveAndLoadFiles.
    t.LoadFromString("no element here");
    EXPECT_EQ(t.Root(), nullptr);
}

TEST(XmlWriter, WritesDeclarationIndentAndCrLf) {
    TXMLTree t;
    auto root = std::make_unique<TXMLNode>("Root");
    // AddChild takes ownership and returns a plain pointer. It stays valid after SetRoot below,
    // because moving a unique_ptr does not move the node.
    TXMLNode* child = root->AddChild(std::make_unique<TXMLNode>("Child"));
    child->AddAttribute("id", "a<b & \"c\" 'd'>");
    child->AddChild(std::make_unique<TXMLNode>("Leaf"))->Content = "never written";
    t.SetRoot(std::move(root));
    // Indent is one space per level. Leaf comes out as an empty element although its Content is
    // set, so text between tags does not survive a save.
    EXPECT_EQ(t.SaveToString(), "<?xml version=\"1.0\"?>\r\n"
                                "<Root>\r\n"
                                " <Child id=\"a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;\">\r\n"
                                "  <Leaf/>\r\n"
                                " </Child>\r\n"
                                "</Root>\r\n");
}

TEST(XmlWriter, TreeWithoutRootWritesOnlyTheDeclaration) {
    EXPECT_EQ(TXMLTree().SaveToString(), "<?xml version=\"1.0\"?>\r\n");
}

TEST(XmlWriter, WhatIsReadIsWrittenBackTheSame) {
    // The text is already in the writer's own layout, which an exact comparison needs. The raw
    // line break inside an attribute value must come back as it was, not turned into spaces.
    const std::string text = "<?xml version=\"1.0\"?>\r\n"
                             "<WINDOWS>\r\n"
                             " <WINDOW id=\"MainWnd\" caption=\"&amp;lt; &quot;Calc&quot;\" w=\"300\">\r\n"
                             "  <CONTROL kind=\"Button\" text=\"line1\r\nline2\"/>\r\n"
                             "  <CONTROL kind=\"Box\">\r\n"
                             "   <CONTROL kind=\"Check\"/>\r\n"
                             "  </CONTROL>\r\n"
                             " </WINDOW>\r\n"
                             "</WINDOWS>\r\n";
    TXMLTree t;
    t.LoadFromString(text);
    // Decoding is a single pass: &amp;lt; gives &lt; and not "<".
    EXPECT_EQ(t.Root()->Child(0)->GetAttribute("caption"), "&lt; \"Calc\"");
    EXPECT_EQ(t.SaveToString(), text);
}

// Attribute text that the writer would not produce by itself (numeric character references, entities
// outside the five, entity names in capitals, a raw "<") is written back exactly as it was read, as
// long as the value is unchanged; a changed value is written escaped.
TEST(XmlWriter, AttributeTextIsWrittenBackAsRead) {
    const std::string text =
        "<?xml version=\"1.0\"?>\r\n"
        "<WINDOWS>\r\n"
        " <WINDOW a=\"&#233;t&#xE9;\" b=\"&amp;#233;\" c=\"&nbsp;&copy;\" d=\"&LT;&Amp;\" "
        "e=\"1 < 2\" f=\"plain &amp; simple\" g=\"&#233;\"/>\r\n"
        "</WINDOWS>\r\n";
    TXMLTree t;
    t.LoadFromString(text);
    TXMLNode* w = t.Root()->Child(0);
    EXPECT_EQ(w->GetAttribute("a"), "&#233;t&#xE9;"); // references are not decoded
    EXPECT_EQ(w->GetAttribute("b"), "&#233;");
    EXPECT_EQ(w->GetAttribute("d"), "<&");
    EXPECT_EQ(t.SaveToString(), text);

    w->SetAttribute("g", "&#233;"); // set to what it holds: still written as read
    w->SetAttribute("b", "&#234;"); // changed: written as the value's text, escaped
    // "<&" is what &LT;&Amp; decodes to, so the value counts as unchanged and the capitals survive
    // the save.
    w->SetAttribute("d", "<&");
    const std::string changed = t.SaveToString();
    EXPECT_NE(changed.find(" b=\"&amp;#234;\""), std::string::npos) << changed;
    EXPECT_NE(changed.find(" d=\"&LT;&Amp;\""), std::string::npos) << changed;
    EXPECT_NE(changed.find(" g=\"&#233;\""), std::string::npos) << changed;
    // Reading the changed text again shows that the escaping is undone exactly: &amp;#234; comes
    // back as the value &#234;.
    TXMLTree again;
    again.LoadFromString(changed);
    EXPECT_EQ(again.Root()->Child(0)->GetAttribute("b"), "&#234;");
    EXPECT_EQ(again.SaveToString(), changed);
}

TEST(XmlEntities, EscapeAndUnescape) {
    EXPECT_EQ(TXMLTree::Escape("&<>\"'x"), "&amp;&lt;&gt;&quot;&apos;x");
    // Escape does not look for text that is escaped already, so escaping twice changes the value.
    EXPECT_EQ(TXMLTree::Escape("&lt;"), "&amp;lt;");
    EXPECT_EQ(TXMLTree::Unescape("&amp;lt;"), "&lt;");
    // Unknown names, numeric references and an ampersand without its semicolon pass through
    // untouched.
    EXPECT_EQ(TXMLTree::Unescape("&AMP;&Quot;&nbsp;&#38;&amp&"), "&\"&nbsp;&#38;&amp&");
    // Holds in this direction only: &AMP; unescapes to &, which escapes to &amp; in small letters.
    for (const char* s : {"", "&", "&&amp;", "a&amp;quot;b", "&lt;&gt;&apos;", "\x01\xff<x>"})
        EXPECT_EQ(TXMLTree::Unescape(TXMLTree::Escape(s)), s) << s;
}

TEST(XmlNode, AttributesIgnoreCaseAndKeepSpelling) {
    TXMLNode n("WINDOW");
    n.AddAttribute("x", "1");
    n.AddAttribute("X", "2"); // AddAttribute does not look for an existing name
    // With two matching names the first one answers.
    EXPECT_EQ(n.GetAttribute("X"), "1");
    n.SetAttribute("X", "5"); // every match takes the value, spellings stay
    ASSERT_EQ(n.Attributes.size(), 2u);
    EXPECT_EQ(n.Attributes[0].Name, "x");
    EXPECT_EQ(n.Attributes[0].Value, "5");
    EXPECT_EQ(n.Attributes[1].Value, "5");
    n.SetAttribute("caption", "Hi");
    EXPECT_EQ(n.Attributes.back().Name, "caption");
    EXPECT_EQ(n.GetAttribute("CAPTION"), "Hi");
    // A missing attribute and an empty one look the same to GetAttribute.
    EXPECT_EQ(n.GetAttribute("missing"), "");
}

TEST(XmlNode, FindRemoveAndDeleteChildren) {
    TXMLNode root("WINDOWS");
    TXMLNode* a = root.AddChild(std::make_unique<TXMLNode>("WINDOW"));
    a->SetAttribute("id", "MainWnd");
    TXMLNode* b = root.AddChild(std::make_unique<TXMLNode>("WINDOW"));
    b->SetAttribute("id", "NewWnd01");
    TXMLNode* c = root.AddChild(std::make_unique<TXMLNode>("OTHER"));
    c->SetAttribute("ID", "NewWnd01");

    // Element name and id must both match, ignoring case. The next line needs both: b holds the
    // same id and comes first, yet c is found by its element name, through an attribute spelled
    // ID.
    EXPECT_EQ(root.FindChild("window", "newwnd01"), b);
    EXPECT_EQ(root.FindChild("other", "NEWWND01"), c);
    EXPECT_EQ(root.FindChild("window", "nope"), nullptr);

    TXMLNode stranger;
    EXPECT_EQ(root.RemoveChild(&stranger), nullptr);
    // Removing hands ownership back to the caller, so a stays valid while taken lives. DeleteChild
    // further down destroys the node, and b must not be used after it.
    std::unique_ptr<TXMLNode> taken = root.RemoveChild(a);
    ASSERT_EQ(taken.get(), a);
    EXPECT_EQ(taken->Parent(), nullptr);
    EXPECT_EQ(dump(&root), "WINDOWS{WINDOW[id=NewWnd01] OTHER[ID=NewWnd01]}");

    root.DeleteChild(b);
    EXPECT_EQ(dump(&root), "WINDOWS{OTHER[ID=NewWnd01]}");
    root.DeleteChild(&stranger); // not a child: nothing happens
    root.ClearChildren();
    EXPECT_EQ(root.ChildCount(), 0u);
}

TEST(XmlNode, AddChildRefusesNullAndCycles) {
    auto top = std::make_unique<TXMLNode>("top");
    TXMLNode* inner = top->AddChild(std::make_unique<TXMLNode>("inner"));
    EXPECT_THROW(inner->AddChild(nullptr), std::invalid_argument);
    // Handing an element to its own descendant would make it own itself; the caller keeps it.
    EXPECT_THROW(inner->AddChild(std::move(top)), std::invalid_argument);
    // std::move is only a cast. That top still holds its node shows AddChild refused before taking
    // the pointer over, which a by-value parameter would not allow.
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(inner->Parent(), top.get());
    EXPECT_EQ(top->ChildCount(), 1u);
}

// Elements nested deeper than the bound are placed at the bound, inside their ancestor there, in
// document order with their attributes; end tags keep closing them, so what follows nests as written.
TEST(XmlDeep, NestingIsCutAtTheBoundKeepingEveryElementInOrder) {
    const std::size_t bound = TXMLTree::kMaxDepth;
    const int depth = 200000;
    std::string deep;
    for (int i = 0; i < depth; ++i)
        deep += "<a x=\"" + std::to_string(i) + "\">";
    TXMLTree t;
    t.LoadFromString(deep);
    std::vector<const TXMLNode*> chain;
    for (const TXMLNode* n = t.Root(); n; n = n->ChildCount() ? n->Child(0) : nullptr)
        chain.push_back(n);
    // The root is at depth 0, so the chain has bound + 1 levels. With a bound of 3 and 5 elements,
    // x = 0 to 3 form the chain, and x = 2 holds both 3 and 4. Only 4 was moved up, so
    // DeepElements() is 5 - 1 - 3 = 1.
    ASSERT_EQ(chain.size(), bound + 1);
    const TXMLNode* holder = chain[bound - 1];
    ASSERT_EQ(holder->ChildCount(), static_cast<std::size_t>(depth) - bound);
    for (std::size_t i = 0; i < holder->ChildCount(); ++i)
        ASSERT_EQ(holder->Child(i)->GetAttribute("x"), std::to_string(bound + i));
    EXPECT_EQ(t.DeepElements(), static_cast<std::size_t>(depth) - 1 - bound);

    // Mismatched end tags nest as start tags would, and are cut the same way.
    std::string mismatched = "<r>";
    for (int i = 0; i < depth; ++i)
        mismatched += "</R>";
    t.LoadFromString(mismatched);
    std::size_t levels = 0;
    for (const TXMLNode* n = t.Root(); n; n = n->ChildCount() ? n->Child(0) : nullptr)
        ++levels;
    EXPECT_EQ(levels, bound + 1);

    // Closed deep elements give way to what follows them at its own depth.
    std::string closed = "<r>";
    for (std::size_t i = 0; i < bound + 3; ++i)
        closed += "<c>";
    for (std::size_t i = 0; i < bound + 3; ++i)
        closed += "</c>";
    // The c elements sit at depths 1 to bound + 3, so three are too deep. Their end tags must
    // still be counted one by one; otherwise <after/> would not land directly under r.
    closed += "<after/></r>";
    t.LoadFromString(closed);
    ASSERT_EQ(t.Root()->ChildCount(), 2u);
    EXPECT_EQ(t.Root()->Child(1)->Name, "after");
    EXPECT_EQ(t.DeepElements(), 3u);
    // The count of deep elements starts again with each load.
    t.LoadFromString("<r><c/></r>");
    EXPECT_EQ(t.DeepElements(), 0u);
}

// Trees built in memory may be deeper; writing indents at most to the bound, so the text stays in
// proportion to the tree, and freeing needs no recursion.
TEST(XmlDeep, DeepBuiltTreesAreWrittenInLinearSizeAndFreedWithoutRecursion) {
    const std::size_t depth = 200000;
    auto root = std::make_unique<TXMLNode>("a");
    TXMLNode* n = root.get();
    for (std::size_t i = 1; i < depth; ++i)
        n = n->AddChild(std::make_unique<TXMLNode>("a"));
    TXMLTree t;
    t.SetRoot(std::move(root));
    const std::string out = t.SaveToString();
    // An element writes at most two lines, each with no more than kMaxDepth spaces plus a few
    // characters of tag and line end. Indenting by true depth would need about 200000 * 200000
    // spaces.
    EXPECT_LE(out.size(), depth * 2 * (TXMLTree::kMaxDepth + 8));
    EXPECT_EQ(out.substr(out.size() - 13), " </a>\r\n</a>\r\n");
    TXMLTree again;
    again.LoadFromString(out);
    // The capped indent does not hide the real nesting: the tags still nest to full depth, so the
    // reader cuts this text as it would any other.
    EXPECT_EQ(again.DeepElements(), depth - 1 - TXMLTree::kMaxDepth);
    t.Clear();
    EXPECT_EQ(t.Root(), nullptr);
}

TEST(XmlFiles, SaveAndLoadFiles) {
    kit::TTempDir dir;
    const fs::path file = fs::path(dir.Dir()) / "Windows.xml";
    TXMLTree t;
    t.LoadFromString("<WINDOWS><WINDOW id=\"Main\"/></WINDOWS>");
    t.SaveToFile(file.string());
    EXPECT_EQ(kit::ReadFile(file), t.SaveToString());

    TXMLTree u;
    EXPECT_TRUE(u.LoadFromFile(file.string()));
    EXPECT_EQ(dump(u.Root()), "WINDOWS{WINDOW[id=Main]}");

    // A file that cannot be opened or read leaves the document in place.
    EXPECT_FALSE(u.LoadFromFile((fs::path(dir.Dir()) / "missing.xml").string()));
    // Here the path is the folder itself, which exists but cannot be read as a file.
    EXPECT_FALSE(u.LoadFromFile(fs::path(dir.Dir()).string()));
    EXPECT_EQ(dump(u.Root()), "WINDOWS{WINDOW[id=Main]}");
}

TEST(XmlFiles, SaveFailureIsRaisedAndTreeUnchanged) {
    kit::TTempDir dir;
    TXMLTree t;
    t.LoadFromString("<r/>");
    // Two ways to fail: parent folders that do not exist, and a path that is itself a folder.
    for (const fs::path& bad : {fs::path(dir.Dir()) / "no" / "such" / "dir.xml", fs::path(dir.Dir())}) {
        try {
            t.SaveToFile(bad.string());
            ADD_FAILURE() << "no error for " << bad;
        } catch (const std::ios_base::failure& e) {
            // The message must name the path and the error code must be set, so a caller can tell
            // the user which file failed and why.
            EXPECT_NE(std::string(e.what()).find(bad.string()), std::string::npos);
            EXPECT_TRUE(e.code());
        }
    }
    EXPECT_EQ(dump(t.Root()), "r");
}
