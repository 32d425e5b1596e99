// The native class bridge on the real engine, inside the test process: argument reading, results,
// property dispatch, nested dispatch and the link property.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BridgeProbe.h"
#include "runtime/classes/KMC_GuiClass.h"
#include "runtime/gui/GuiModule.h"

using namespace rtkit;
using ::testing::ElementsAre;

namespace {

class Bridge : public ::testing::Test {
protected:
    static void SetUpTestSuite() { run = new TEngineRun(); }
    static void TearDownTestSuite() {
        delete run;
        run = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(run->Started()); }
    // Warnings become recorded lines, so tests see them.
    static std::vector<std::string> Php(const std::string& body) {
        return run->Run(
            "<?php set_error_handler(function($n, $s) { Rem('warning: ' . $s); return true; });\n" + body +
            "\nrestore_error_handler(); ?>");
    }
    static TEngineRun* run;
};
TEngineRun* Bridge::run = nullptr;

TEST_F(Bridge, ArgumentsAreReadByKindAndMethodNamesIgnoreCase) {
    EXPECT_THAT(Php("$p = new Probe;\n"
                    "Rem($p->echo(1.5, 'text', 7));\n"
                    "Rem($p->ECHO(true, 5, '7'));\n"
                    "Rem($p->Echo());\n"
                    "$s = 'by ref'; $r = &$s; Rem($p->Echo($r, $r, 3, 4));\n"
                    "Rem($p->Pairs(array('w' => '300', 'h' => 250, 5 => 'x', \"a\\0b\" => 'c')));\n"
                    "Rem($p->Pairs('not an array') === '' ? 'empty' : 'x');"),
                ElementsAre("[#] double(x)|text|7|3", "[#] 1||0|3", "[#] NIL||0|0", "[#] by ref|by ref|3|4",
                            "[#] [w=300][h=][=x][a=c]", "[#] empty"));
}

TEST_F(Bridge, PropertiesDispatchToGetAndSetProp) {
    EXPECT_THAT(Php("$p = new Probe;\n"
                    "Rem($p->Answer); Rem(var_export($p->Missing, true));\n"
                    "$p->Title = 'T'; Rem($p->Read('last'));\n"
                    "$p->flag = false; Rem($p->Read('last'));\n"
                    "Rem($p->Read('nothing'));\n"
                    "$p->Store('tag', 'stored'); Rem($p->tag); Rem($p->Read('tag'));\n"
                    "Rem($p->Twice());"),
                ElementsAre("[#] 42", "[#] NULL", "[#] Title=T|T", "[#] flag=0|", "[#] ?", "[#] stored",
                            "[#] stored", "[#] second"));
}

TEST_F(Bridge, ScriptSubclassesDispatchToTheirNativeRoot) {
    EXPECT_THAT(Php("class PA extends Probe { function Echo() { return 'script'; } }\n"
                    "class PB extends PA {}\n"
                    "$b = new PB; Rem($b->Echo()); Rem($b->Ping(1)); Rem($b->Answer);"),
                ElementsAre("[#] script", "[#] 2", "[#] 42"));
}

TEST_F(Bridge, NestedDispatchKeepsTheInterruptedCallsContext) {
    // The outer native call runs event code that makes native calls of its own (one of them nesting
    // again); afterwards the outer call still reads its own arguments and object.
    EXPECT_THAT(Php("$outer = new Probe; $outer->Store('tag', 'outer');\n"
                    "$GLOBALS['inner'] = new Probe; $GLOBALS['inner']->Store('tag', 'inner');\n"
                    "Rem($outer->Nest('<?php Rem($GLOBALS[\"inner\"]->Echo(\"e\", \"x\", 1));'\n"
                    "  . ' Rem($GLOBALS[\"inner\"]->Nest(\"<?php Rem(2);\", \"deep\")); ?>', 'mine'));"),
                ElementsAre("[#] e|x|1|3", "[#] 2", "[#] deep/inner", "[#] mine/outer"));
}

TEST_F(Bridge, FatalErrorInEventCodeEndsOnlyThatCode) {
    EXPECT_THAT(Php("$p = new Probe; $p->Store('tag', 't');\n"
                    "Rem($p->Nest('<?php function dup1() {} function dup1() {} ?>', 'after'));"),
                ElementsAre("[#] after/t"));
}

TEST_F(Bridge, LinkPropertyReachesOnlyLiveObjectsOfItsKind) {
    EXPECT_THAT(
        Php("$a = new Probe; $a->Link('first'); Rem($a->Use());\n"
            "$b = new Probe; Rem($b->Use());\n"                    // no link
            "$b->Store('__ksObj', $a->__ksObj); Rem($b->Use());\n" // the same live object
            "$b->__ksObj = '140737488355328'; Rem($b->Use());\n"   // forged (an address-like number)
            "$b->__ksObj = '1x'; Rem($b->Use());\n"                // not a number
            "Rem($b->UseOther($a)); Rem($b->UseOther(5));\n"
            "$a->FreeAll(); Rem($a->Use());"), // stale
        ElementsAre(
            "[#] first", "[#] warning: Probe: the object is not linked to a live native object", "[#] none",
            "[#] first", "[#] warning: Probe: the object is not linked to a live native object", "[#] none",
            "[#] warning: Probe: the object is not linked to a live native object", "[#] none", "[#] first",
            "[#] warning: Probe: the object is not linked to a live native object", "[#] none",
            "[#] warning: Probe: the object is not linked to a live native object", "[#] none"));
}

TEST_F(Bridge, DirectCallsBehaveLikeCallsThroughCall) {
    // Native methods stay invisible to introspection, every route to them gives the same result, and
    // script classes that declare the method or their own __call keep them.
    EXPECT_THAT(
        Php("$p = new Probe;\n"
            "Rem(var_export(array(method_exists($p, 'Ping'), method_exists('Probe', 'ping'),\n"
            "  is_callable(array($p, 'Ping'))), true) === var_export(array(false, false, true), true)\n"
            "  ? 'introspection' : 'changed');\n"
            "Rem(implode(',', get_class_methods($p)));\n"
            "Rem(call_user_func(array($p, 'Ping'), 4)); Rem($p->__call('Ping', array(6)));\n"
            "$f = $p->Ping(...); Rem($f(8)); $m = 'ping'; Rem($p->$m(9)); $c = clone $p; Rem($c->Ping(10));\n"
            "Rem($p->Echo(b: 'x', a: 1)); Rem($p->Echo('y', c: 'z'));\n"
            "class PWithCall extends Probe { function __call($n, $a) { return 'script ' . $n; } }\n"
            "class PPrivate extends Probe {\n"
            "  private function Ping($i) { return 'private'; } function Inside() { return $this->Ping(1); } "
            "}\n"
            "foreach (array(new Probe, new PWithCall, new PPrivate, new Probe) as $o) { Rem($o->Ping(1)); }\n"
            "Rem((new PPrivate)->Inside());"),
        ElementsAre("[#] introspection", "[#] __call,__get,__set", "[#] 5", "[#] 7", "[#] 9", "[#] 10",
                    "[#] 11", "[#] x||0|2", "[#] y|z|0|2", "[#] 2", "[#] script Ping", "[#] 2", "[#] 2",
                    "[#] private"));
}

TEST_F(Bridge, ExceptionsOfNativeCodeBecomeWarningsAndTheScriptGoesOn) {
    // Through __call, directly, and from a script subclass: null, a warning naming the method, and
    // the next statement runs.
    EXPECT_THAT(Php("$p = new Probe;\n"
                    "Rem(var_export($p->Fail(), true));\n"
                    "Rem(var_export(call_user_func(array($p, 'Fail'), 1), true));\n"
                    "class PF extends Probe {} Rem(var_export((new PF)->fail(), true));\n"
                    "Rem('goes on');"),
                ElementsAre("[#] warning: Probe::Fail(): probe failure", "[#] NULL",
                            "[#] warning: Probe::Fail(): out of memory", "[#] NULL",
                            "[#] warning: PF::Fail(): probe failure", "[#] NULL", "[#] goes on"));
}

TEST_F(Bridge, NestedCodeIsBoundedAndTheCycleNamed) {
    // Event code that runs itself again through a native call: the innermost text is refused with an
    // Error that the script may catch; every level then returns normally.
    EXPECT_THAT(
        Php("$GLOBALS['depth'] = 0; $GLOBALS['p'] = new Probe;\n"
            "function again() {\n"
            "  $GLOBALS['depth']++;\n"
            "  try { $GLOBALS['p']->Nest('<?php again(); ?>', ''); }\n"
            "  catch (Error $e) { Rem($e->getMessage()); }\n"
            "}\n"
            "again(); Rem($GLOBALS['depth']);"),
        ElementsAre("[#] Code runs inside itself without end: EvalCallback > EvalCallback (stopped at " +
                        std::to_string(runtime::kMaxCodeNesting) + " nested code texts)",
                    "[#] " + std::to_string(runtime::kMaxCodeNesting)));
}

TEST_F(Bridge, OutputBecomesLinesOnlyAtLineFeeds) {
    runtime::TPHPExecutor& ex = run->Core().Executor();
    // Output lines are offered to the log (and discarded there); the pending part stays buffered.
    const std::size_t before = run->Core().LogText().size();
    ex.Execute("<?php echo 'a'; ?>", "T");
    ex.Execute("<?php echo \"b\\nc\"; Rem('r'); ?>", "T");
    ex.FlushOutput();
    EXPECT_THAT(LogMessages(run->Core().LogText().substr(before) + "\r\n"), ElementsAre("[#] r"));
}

} // namespace

// The loader names the window side's classes and methods before loading it: the names must be the
// real classes' own.
TEST(GuiClasses, StandInsNameExactlyTheRealClassesMethods) {
    runtime::TKestrumClasses classes;
    runtime::TGuiModule gui(nullptr, nullptr);
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"Win32WndBones", runtime::TKMC_GuiClass::Win32WndMethods()},
        {"Win32CtlBones", runtime::TKMC_GuiClass::Win32CtlMethods()},
    };
    for (const auto& [name, methods] : cases) {
        const auto real = gui.CreateClass(name, classes);
        ASSERT_NE(real, nullptr) << name;
        EXPECT_EQ(real->GetName(), name);
        std::vector<std::string> realMethods;
        for (const auto& m : real->Methods()) {
            realMethods.push_back(m.Name);
        }
        EXPECT_EQ(realMethods, methods) << name;
    }
    EXPECT_EQ(gui.CreateClass("Files", classes), nullptr);
}
