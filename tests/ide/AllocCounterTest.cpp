// The allocation counter linked into the Scrivel program: counts follow allocations and releases of
// every form of operator new, and the diagnostic log's memory report uses them.

#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <sstream>

#include <gtest/gtest.h>

#include "IdeTestKit.h"
#include "ide/app/AllocCounter.h"
#include "ide/app/MultiLog.h"

namespace {

// A missing reading is recorded as a failure but answered with a default TMemoryStats, so the
// caller goes on instead of reading an empty optional.
multilog::TMemoryStats Now() {
    const auto stats = multilog::CurrentMemoryStats();
    EXPECT_TRUE(stats.has_value());
    return stats.value_or(multilog::TMemoryStats{});
}

TEST(AllocCounter, CountsEveryFormOfNewUntilItsDelete) {
    ASSERT_NE(alloccounter::Read, nullptr) << "the counter is linked into this program";
    // Alignment 64 exceeds what plain operator new usually guarantees, so new TAligned[4] takes
    // the aligned form; four elements of 64 bytes give the 256 in the table.
    struct alignas(64) TAligned {
        char bytes[64];
    };
    // Each release must be the form of delete that matches its make. The bytes value is a lower
    // bound, not the exact size.
    struct Case {
        const char* what;
        std::function<void*()> make;
        std::function<void(void*)> release;
        std::int64_t bytes;
    } cases[] = {
        {"new", [] { return ::operator new(1000); }, [](void* p) { ::operator delete(p); }, 1000},
        {"new[]", [] { return ::operator new[](2000); }, [](void* p) { ::operator delete[](p); }, 2000},
        {"nothrow", [] { return ::operator new(300, std::nothrow); },
         [](void* p) { ::operator delete(p, std::nothrow); }, 300},
        {"aligned", [] { return static_cast<void*>(new TAligned[4]); },
         [](void* p) { delete[] static_cast<TAligned*>(p); }, 256},
        {"size zero", [] { return ::operator new(0); }, [](void* p) { ::operator delete(p); }, 0},
    };
    for (const Case& c : cases) {
        // The std::function objects exist before this first reading, so between the readings only
        // the block under test may stay allocated.
        const multilog::TMemoryStats before = Now();
        void* p = c.make();
        asm volatile("" : : "r"(p) : "memory"); // the pair stays: the block is seen as used
        const multilog::TMemoryStats during = Now();
        // One call must count as exactly one block, even for size zero, which still returns a
        // pointer to be released. Bytes may exceed the request, so they are only bounded from
        // below.
        EXPECT_EQ(during.Count - before.Count, 1) << c.what;
        EXPECT_GE(during.Bytes - before.Bytes, c.bytes) << c.what;
        c.release(p);
        const multilog::TMemoryStats after = Now();
        EXPECT_EQ(after.Count, before.Count) << c.what;
        EXPECT_EQ(after.Bytes, before.Bytes) << c.what;
    }
}

TEST(AllocCounter, TheLogReportsWhatARunLeftAllocated) {
    idekit::TTempDir dir;
    const std::string path = dir.Write("Scrivel.log", "");
    // Declared outside the inner block so that the string outlives log.Close() and is still
    // counted when the report is written.
    std::unique_ptr<std::string> kept;
    {
        multilog::TMultiLog log(path);
        log.Start();
        kept = std::make_unique<std::string>(1000, 'x'); // still allocated at the end of the run
        log.Close();
    }
    std::istringstream in(idekit::ReadFile(path));
    std::string line, guard;
    // The last matching line wins; if none matches, guard stays empty and the sscanf check below
    // stops the test.
    while (std::getline(in, line))
        if (const auto at = line.find("Memory Leak Guard"); at != std::string::npos)
            guard = line.substr(at);
    long long count = 0, size = 0;
    ASSERT_EQ(std::sscanf(guard.c_str(), "Memory Leak Guard - Count:%lld Size:%lld", &count, &size), 2)
        << guard;
    EXPECT_GE(count, 1);
    EXPECT_GE(size, 1000);
}

} // namespace
