// The end of a run's log: the last lines of a big log with the count of those before them, whole lines
// only, and nothing but regular files read.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ide/app/LogTail.h"
#include "kit/TempDir.h"

namespace {

std::string NumberedLines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    return text;
}

TEST(LogTail, KeepsTheLastLinesAndCountsTheRest) {
    kit::TTempDir dir;
    const struct {
        const char* name;
        std::string content;
        std::size_t maxLines;
        std::size_t maxBytes;
        std::string text;
        std::size_t earlier;
    } cases[] = {
        {"small", NumberedLines(1, 3), 10, 1000, NumberedLines(1, 3), 0},
        {"empty", "", 10, 1000, "", 0},
        {"by lines", NumberedLines(1, 100), 5, 100000, NumberedLines(96, 100), 95},
        // 10 bytes a line up to line 9; the cut at 25 bytes from the end falls inside line 98.
        {"by bytes", NumberedLines(1, 100), 50, 25, NumberedLines(99, 100), 98},
        {"last line unended", NumberedLines(1, 4) + "tail", 2, 1000, "line 4\r\ntail", 3},
        {"one huge line", std::string(5000, 'x'), 10, 100, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TLogTail tail = ReadLogTail(dir.Write(c.name, c.content), c.maxLines, c.maxBytes);
        ASSERT_TRUE(tail.Read);
        EXPECT_EQ(tail.Text, c.text);
        EXPECT_EQ(tail.EarlierLines, c.earlier);
    }
}

TEST(LogTail, OnlyRegularFilesAreRead) {
    kit::TTempDir dir;
    const std::string fifo = dir.Path() + "Calc.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TLogTail tail = ReadLogTail(fifo);
    EXPECT_FALSE(tail.Read);
    EXPECT_TRUE(tail.NotRegular);
    const std::string link = dir.Path() + "Zero.log";
    ASSERT_EQ(::symlink("/dev/zero", link.c_str()), 0);
    tail = ReadLogTail(link);
    EXPECT_FALSE(tail.Read);
    EXPECT_TRUE(tail.NotRegular);
    tail = ReadLogTail(dir.Path() + "missing.log");
    EXPECT_FALSE(tail.Read);
    EXPECT_FALSE(tail.NotRegular);
    EXPECT_NE(tail.Error, 0);
}

} // namespace
