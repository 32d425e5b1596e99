// Temporary files that an interrupted atomic save left behind are removed when old enough; nothing
// else is touched.

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kit/Files.h"
#include "kit/TempDir.h"
#include "shared/files/SafeSave.h"

namespace fs = std::filesystem;

namespace {

TEST(StaleTemporaries, OnlyOldLeftoversOfExistingFilesGo) {
    kit::TTempDir dir;
    const std::string d = dir.Path();
    struct TCase {
        const char* name;
        bool old;
        bool removed;
    };
    const TCase cases[] = {
        {"Main.php", true, false},             // the file itself
        {"Main.php.tmp-a1B2c3", true, true},   // an interrupted save of it
        {"Main.php.tmp-Zz9Yy8", false, false}, // a save in progress
        {"Gone.php.tmp-a1B2c3", true, false},  // no such file beside it: not ours to judge
        {"Main.php.tmp-a1B2", true, false},    // not the pattern
        {"Main.php.tmp-a1B2c!", true, false},
        {"notes.tmp-abcdef", true, false}, // "notes" does not exist
    };
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(3);
    for (const TCase& c : cases) {
        kit::WriteFile(d + c.name, "x");
        if (c.old)
            fs::last_write_time(d + c.name, longAgo);
    }
    fs::create_directory(d + "Sub.php");
    fs::create_directory(d + "Sub.php.tmp-qwerty"); // a folder is never removed
    EXPECT_EQ(RemoveStaleTemporaries(d, 3600), 1);
    for (const TCase& c : cases)
        EXPECT_EQ(fs::exists(d + c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::exists(d + "Sub.php.tmp-qwerty"));
    EXPECT_EQ(RemoveStaleTemporaries(d + "missing", 0), 0);
}

} // namespace
