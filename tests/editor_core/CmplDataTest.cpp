// Completion data: identifiers with descriptions from PHP source, the script library, window
// descriptions and the engine's function list; the stock templates expanded by the engine.

#include "EditorFixture.h"
#include "editor/completion/Completion.h"
#include "editor/completion/CompletionData.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

// Looks entries up by name. If a name came twice, the later description would replace the earlier
// one.
std::map<std::string, std::string> AsMap(const TIdentifierCollector& c) {
    std::map<std::string, std::string> m;
    for (const TCompletionEntry& e : c.Entries())
        m[e.Name] = e.Description;
    return m;
}

TEST(CmplDataTest, PhpSourceGivesClassesFunctionsMethodsAndVariables) {
    // Names that must not be found stand outside the PHP tags, in both kinds of comment, in a
    // string and in a heredoc. The closure has no name to list, and the "class" in MainWnd::class
    // declares nothing.
    const char* source = R"PHP(<html>function notCode() {}</html>
<?php
// function commented() {}
/* class Hidden {} */
class MainWnd extends Win32Wnd
{
    private $count = 0;
    public function Ctl_btnOK_onClick(): void {
        $total = $this->count + 1;
        $s = "function inString() { $fake }";
        $f = function ($x) use ($total) { return $x; };
        $h = <<<EOT
class InHeredoc {}
EOT;
        $name = MainWnd::class;
    }
    private static function Helper(int $a, string $b = "x, y"): ?string { return null; }
}
function &Main(array $args = []) { $local = 1; }
?>
<p>class NotPhp</p>
)PHP";
    TIdentifierCollector c;
    c.AddPhpSource(source, "MainWnd.php");
    const auto m = AsMap(c);
    EXPECT_EQ(m.at("MainWnd"), "class MainWnd extends Win32Wnd  (MainWnd.php)");
    EXPECT_EQ(m.at("Ctl_btnOK_onClick"), "MainWnd::Ctl_btnOK_onClick(): void  (MainWnd.php)");
    // A private method is listed for a source file. The comma inside the default string must not
    // end the parameter.
    EXPECT_EQ(m.at("Helper"), "MainWnd::Helper(int $a, string $b = \"x, y\"): ?string  (MainWnd.php)");
    // The & that marks a return by reference is not part of the name and is left out of the
    // description.
    EXPECT_EQ(m.at("Main"), "Main(array $args = [])  (MainWnd.php)");
    for (const char* v : {"$count", "$total", "$s", "$f", "$x", "$h", "$name", "$args", "$local"})
        EXPECT_EQ(m.count(v), 1u) << v;
    EXPECT_EQ(m.at("$total"), "variable $total  (MainWnd.php)");
    for (const char* absent :
         {"notCode", "commented", "Hidden", "inString", "$fake", "InHeredoc", "NotPhp", "$this", "class"})
        EXPECT_EQ(m.count(absent), 0u) << absent;
}

TEST(CmplDataTest, ScriptLibraryGivesItsPublicFace) {
    TIdentifierCollector c;
    ASSERT_TRUE(c.AddLibraryFolder(SCRIVEL_SOURCE_DIR "/data/KM.Inc"));
    const auto m = AsMap(c);
    // These texts come from the script library in the data folder, so renaming something or
    // changing a signature there changes what is expected here.
    EXPECT_EQ(m.at("Win32App"), "class Win32App extends Win32AppBones  (KMWin32.php)");
    EXPECT_EQ(m.at("A"), "A(): Win32App  (KMWin32.php)");
    EXPECT_EQ(m.at("Wnd"), "Win32App::Wnd(string $id): ?Win32Wnd  (KMWin32.php)");
    EXPECT_EQ(m.count("GetAttribute"), 1u);
    EXPECT_EQ(m.count("NameOf"), 0u); // private
    for (const auto& [name, desc] : m)
        EXPECT_NE(name.front(), '$') << name; // no variables of the library's insides
    EXPECT_FALSE(c.AddLibraryFolder(SCRIVEL_SOURCE_DIR "/data/no-such-folder"));
}

TEST(CmplDataTest, EngineFunctionsCarryTheirSignatures) {
    TIdentifierCollector c;
    c.AddEngineFunctions();
    EXPECT_GT(c.Entries().size(), 900u);
    const auto m = AsMap(c);
    EXPECT_EQ(m.at("strlen"), "strlen(string $string): int");
    // The last parameter shows how one without a type, passed by reference and with a default, is
    // written.
    EXPECT_EQ(
        m.at("str_replace"),
        "str_replace(array|string $search, array|string $replace, array|string $subject, &$count = null): "
        "array|string");
}

TEST(CmplDataTest, WindowDescriptionsGiveControlIds) {
    TIdentifierCollector c;
    // The ids have to be found behind other attributes, in either kind of quotes, with spaces
    // around the equals sign and after a value that contains one itself. The last element's id is
    // never closed, so the text is not valid XML, yet the ids before it must still come out.
    c.AddWindowDescription(R"(<?xml version="1.0"?><WINDOWS><WINDOW id="MainWnd" caption="x">
<CONTROL type="Button" text="a=b" id="btnClear" onClick="X"/><CONTROL type='Edit' id = 'edtName'/><BAD id="/></WINDOWS>)",
                           "Windows.xml");
    const auto m = AsMap(c);
    EXPECT_EQ(m.at("MainWnd"), "window MainWnd  (Windows.xml)");
    EXPECT_EQ(m.at("btnClear"), "Button btnClear  (Windows.xml)");
    EXPECT_EQ(m.at("edtName"), "Edit edtName  (Windows.xml)");
}

TEST(CmplDataTest, SourcesInOrderFirstDescriptionWinsSortedIgnoringCase) {
    // Beta is declared in both sources and keeps the description from a.php. The path that does
    // not exist adds nothing and does not stop the rest.
    const auto c = CollectIdentifiers(
        {TIdentifierSource::PhpSource("<?php function strlen2() {} $Zeta = 1; $alpha = 2; function Beta() {}",
                                      "a.php"),
         TIdentifierSource::PhpSource("<?php function Beta($x) {}", "b.php"),
         TIdentifierSource::Php(SCRIVEL_SOURCE_DIR "/data/no-such.php")});
    const auto ids = c.Identifiers(U"\t");
    std::vector<std::string> got;
    for (const TCompactString& s : ids)
        got.push_back(U8(s));
    EXPECT_EQ(got, (std::vector<std::string>{"$alpha\tvariable $alpha  (a.php)", "$x\tvariable $x  (b.php)",
                                             "$Zeta\tvariable $Zeta  (a.php)", "Beta\tBeta()  (a.php)",
                                             "strlen2\tstrlen2()  (a.php)"}));
}

// The list offers the project's words first, then the PHP keywords, then the engine's functions.
TEST(CmplDataTest, ProjectWordsThenKeywordsThenEngineFunctions) {
    const auto c = CollectIdentifiers(
        {TIdentifierSource::PhpSource("<?php function printAll() {}", "a.php"), TIdentifierSource::Engine()});
    std::vector<std::string> names;
    for (const TCompactString& s : c.Identifiers(U"\t")) {
        const std::string u = U8(s);
        names.push_back(u.substr(0, u.find('\t')));
    }
    // Gives the position in the list, or names.size() for a missing name. An EXPECT_LT therefore
    // proves only that its left name is present, which is how the keywords are checked first.
    const auto at = [&names](const std::string& name) {
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    for (const char* keyword : {"function", "class", "print", "array", "int", "foreach"})
        EXPECT_LT(at(keyword), static_cast<long>(names.size())) << keyword;
    // Sorted by name alone, "print" would come before "printAll", so this order shows that the
    // project's words are a group of their own.
    EXPECT_LT(at("printAll"), at("print"));
    EXPECT_LT(at("print"), at("printf"));
    EXPECT_LT(at("function"), at("function_exists"));
    EXPECT_LT(at("strlen"), static_cast<long>(names.size()));
    EXPECT_LT(at("yield"), at("abs")); // every keyword before every function
    // The list shows each entry's description: a keyword's names it.
    for (const TCompactString& s : c.Identifiers(U"\t")) {
        const std::string u = U8(s);
        if (u.rfind("foreach\t", 0) == 0) {
            EXPECT_NE(u.find("\tkeyword foreach"), std::string::npos) << u;
        }
    }
}

TEST_F(EditorTest, StockTemplatesExpandThroughTheEngine) {
    TCompletion c(ed);
    c.Enabled = true;
    c.Separator = U"\t";
    c.SetTemplates(DefaultTemplates(U"\t"));
    ASSERT_GE(c.Templates().size(), 6u);
    for (const char* name : {"foreach", "if", "class", "function", "onclick"}) {
        bool found = false;
        for (const TCompactString& t : c.Templates())
            found |= U8(c.Field(t, 0)) == name;
        EXPECT_TRUE(found) << name;
    }
    Type("  onclick");
    c.Show(1);
    // The two spaces before the typed word are repeated on the new lines: the body has them plus
    // its own four, the closing brace just the two.
    EXPECT_EQ(Text(), "  function Ctl__onClick() {\n      \n  }");
    // Column 15 lies behind "  function Ctl_", between the two underscores, where the control's
    // name is to be typed.
    EXPECT_EQ(ed.Caret(), (TCellPos{15, 0}));
    SetText("");
    Type("foreach");
    c.Show(1);
    EXPECT_EQ(Text(), "foreach ($ as $value) {\n    \n}");
    // Column 10 lies right behind "foreach ($", where the variable's name is missing.
    EXPECT_EQ(ed.Caret(), (TCellPos{10, 0}));
}

} // namespace
