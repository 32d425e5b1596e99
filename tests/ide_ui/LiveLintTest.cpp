// The check while typing: the source page marks the line the real loader's lint mode names, takes the
// mark away once the text compiles, and a check for an older text never reports.

#include <sys/stat.h>

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "editor/MegaEditor.h"
#include "ide/window/LiveLint.h"
#include "ide/window/SrcPage.h"
#include "kit/QtApp.h"
#include "kit/TempDir.h"

namespace {

TEST(LiveLint, TheSourcePageMarksTheErrorLineWhileTypingAndClearsItWhenFixed) {
    kit::QtApp();
    kit::TTempDir dir;
    dir.Write("Wnd.php", "<?php\nclass Wnd extends Win32Wnd {\n\n  function f() { return 1 }\n}\n");
    TSrcPage page(
        nullptr, [] { return nullptr; }, [&] { return dir.Path(); });
    std::vector<std::string> notices;
    page.OnNotice = [&](const QString& text) { notices.push_back(text.toStdString()); };
    page.SetLintProgram(SCRIVEL_LOADER);
    page.resize(600, 400);
    page.show();
    page.OpenSource("Wnd.php");
    TMegaEditor* editor = page.Editor();
    EXPECT_EQ(editor->DiagnosticLine(), -1); // not before the pause
    QTRY_COMPARE_WITH_TIMEOUT(editor->DiagnosticLine(), 3, 10000);
    EXPECT_TRUE(editor->DiagnosticMessage().startsWith("Parse error: syntax error"))
        << editor->DiagnosticMessage().toStdString();
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().rfind("Wnd.php:4: Parse error: syntax error", 0), 0u) << notices.back();

    // Typed: the missing semicolon.
    page.InsertText(25, 3, ";");
    ASSERT_EQ(page.LineText(3), "  function f() { return 1; }");
    QTRY_COMPARE_WITH_TIMEOUT(editor->DiagnosticLine(), -1, 10000);
}

TEST(LiveLint, AnAnswerForAnOlderTextIsDropped) {
    kit::QtApp();
    kit::TTempDir dir;
    // Lint mode's answer names the number of lines it read, after a while.
    const std::string loader =
        dir.Write("ScrivelLdr", "#!/bin/sh\nn=$(wc -l)\nsleep 0.5\necho \"-:$n: lines $n\"\nexit 1\n");
    ::chmod(loader.c_str(), 0755);
    TLiveLint lint;
    lint.SetProgram(loader);
    lint.SetDelay(10);
    std::string text = "a\nb\n";
    lint.Text = [&] { return text; };
    std::vector<std::pair<int, std::string>> results;
    lint.OnResult = [&](int line, const std::string& message) { results.emplace_back(line, message); };

    lint.TextChanged();
    QTRY_VERIFY_WITH_TIMEOUT(lint.Checking(), 5000);
    text = "a\nb\nc\nd\n";
    lint.TextChanged();
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), std::size_t{1}, 10000);
    EXPECT_EQ(results[0], std::make_pair(3, std::string("lines 4")));
    QTest::qWait(700);
    EXPECT_EQ(results.size(), 1u);

    // Stopped, a check under way tells nothing.
    lint.TextChanged();
    QTRY_VERIFY_WITH_TIMEOUT(lint.Checking(), 5000);
    lint.Stop();
    EXPECT_FALSE(lint.Checking());
    QTest::qWait(700);
    EXPECT_EQ(results.size(), 1u);
}

} // namespace
