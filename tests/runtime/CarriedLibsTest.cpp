// The libraries a one-file program carries: the list format, the check of each library's bytes before
// it is made loadable, the memory-file route and the per-user cache that stands in where memory files
// are not available (never loading a damaged or foreign cache entry).

#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kit/Files.h"
#include "kit/TempDir.h"
#include "runtime/loader/CarriedLibs.h"
#include "shared/archive/CRC32.h"
#include "shared/archive/PKZIP.h"
#include "shared/archive/StreamPack.h"

namespace fs = std::filesystem;
using runtime::TCarriedLibs;
using TStatus = runtime::TCarriedLibs::TStatus;

namespace {

// The bytes follow from the index and the seed alone, so a failure repeats exactly. The shift by
// three drops low bits: seeds 1 and 2 differ in one byte out of eight, while seeds 1 and 9 differ
// in each byte, by one.
std::string Bytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7919u + seed) >> 3);
    return s;
}

// A package holding `libs` (name -> bytes) deflated and their list, as the builder writes it.
// `damage` may change the archive's bytes afterwards.
struct TPackage {
    std::string archive; // the bytes the pack reads
    TMemoryStream stream;
    std::unique_ptr<TZIPStrPack> pack;

    // With no `damage` given the function object is empty and the archive stays as built. The pack
    // is handed the address of `stream`, so `stream` is declared before it and is destroyed after
    // it.
    TPackage(const std::vector<std::pair<std::string, std::string>>& libs,
             const std::function<void(std::string&)>& damage = {}) {
        TMemoryStream built;
        {
            TZIPStrPack writer(&built);
            std::vector<carriedlibs::TCarriedLib> list;
            for (const auto& [name, bytes] : libs) {
                writer.AddContent(carriedlibs::kEntryPrefix + name, bytes, TZIPMethod::Deflated);
                // Size and checksum are those of the plain bytes, not of the deflated ones, so the
                // list describes what a decoded library must be.
                list.push_back({name, bytes.size(), TCRC32::Of(bytes.data(), bytes.size())});
            }
            // The list goes in after the libraries. The first library's entry therefore starts at
            // offset 0 of the archive, which the damage functions below count on.
            writer.AddContent(carriedlibs::kListEntry, carriedlibs::FormatList(list));
            writer.Close();
        }
        archive = built.Bytes();
        if (damage)
            damage(archive);
        // The damage is done before the stream and the pack are made, so the pack never sees the
        // intact bytes.
        stream = TMemoryStream(archive);
        pack = std::make_unique<TZIPStrPack>(&stream);
    }
};

// GoogleTest makes a new fixture for each test, so the folder and whatever gets cached in it are
// not shared between tests.
struct TCarriedLibsTest : ::testing::Test {
    kit::TTempDir dir;
    std::string engine = Bytes(300000, 1);
    std::string module = Bytes(5000, 2);
    // Nothing creates the "cache" folder in advance. A test can therefore tell from its existence
    // whether the cache route wrote anything.
    std::string cacheRoot() const { return dir.Path() + "cache/scrivel/libs/"; }
    void ExpectMemoryFiles(const TPackage& p, bool direct);
    // The place of a cached library depends on its content: a folder named by the hash of the
    // bytes, then the library's own name. Other bytes under the same name would get another
    // folder.
    std::string cacheFile(const std::string& bytes, const std::string& name) const {
        return cacheRoot() + runtime::ContentHash(bytes) + "/" + name;
    }
};

} // namespace

TEST(CarriedLibList, FormatsAndParsesBackAndRefusesMalformedLines) {
    // The second entry has a checksum of 0, which must still be written as eight digits; the first
    // has a leading zero that must not be lost.
    const std::vector<carriedlibs::TCarriedLib> libs = {{"libphp8.2.so", 5620688, 0x0badf00d},
                                                        {"libscrivel_gui.so", 1, 0}};
    const std::string text = carriedlibs::FormatList(libs);
    EXPECT_EQ(text, "libphp8.2.so\t5620688\t0badf00d\nlibscrivel_gui.so\t1\t00000000\n");
    std::vector<carriedlibs::TCarriedLib> back;
    ASSERT_TRUE(carriedlibs::ParseList(text, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Name, "libphp8.2.so");
    EXPECT_EQ(back[0].Size, 5620688u);
    EXPECT_EQ(back[0].Crc32, 0x0badf00du);

    // In order: a checksum of seven digits, one with a digit that is not hexadecimal, no size, a
    // negative size, two names with a path in them, a missing final line feed, blanks in place of
    // tabs, and no name. The first of them is parsed while `back` still holds the two entries from
    // above, so a refusal has to empty it.
    for (const char* bad : {"a.so\t1\t0000000\n", "a.so\t1\t0000000g\n", "a.so\t\t00000000\n",
                            "a.so\t-1\t00000000\n", "../a.so\t1\t00000000\n", "dir/a.so\t1\t00000000\n",
                            "a.so\t1\t00000000", "a.so 1 00000000\n", "\t1\t00000000\n"}) {
        EXPECT_FALSE(carriedlibs::ParseList(bad, back)) << bad;
        EXPECT_TRUE(back.empty()) << bad;
    }
}

TEST_F(TCarriedLibsTest, MemoryFileHoldsTheLibraryAndAnUnlistedOneIsNotCarried) {
    TPackage p({{"libphp8.2.so", engine}, {"libscrivel_php.so", module}});
    // Both ways of filling a memory file must give the same result, so one helper checks them on
    // the same package.
    for (const bool direct : {true, false})
        ExpectMemoryFiles(p, direct);
}

void TCarriedLibsTest::ExpectMemoryFiles(const TPackage& p, bool direct) {
    SCOPED_TRACE(direct ? "decoded into the memory file" : "decoded, then written");
    // The view of the archive lets a library be decoded straight into the memory file; with an
    // empty view it is decoded first and then written. The view does not own its bytes, so `p`
    // must outlive `libs`.
    TCarriedLibs libs(p.pack.get(), direct ? std::string_view(p.archive) : std::string_view());
    libs.SetCacheRoot(cacheRoot());
    EXPECT_TRUE(libs.Carries("libphp8.2.so"));
    EXPECT_FALSE(libs.Carries("libscrivel_gui.so"));
    EXPECT_EQ(libs.Prepare("libscrivel_gui.so").Status, TStatus::NotCarried);

    const TCarriedLibs::TResult r = libs.Prepare("libphp8.2.so");
    ASSERT_EQ(r.Status, TStatus::Ready) << r.Error;
    // `rfind` with position 0 can match only at the start, so a result of 0 means the path begins
    // with this prefix.
    EXPECT_EQ(r.Path.rfind("/proc/self/fd/", 0), 0u) << r.Path;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing 300000 bytes twice.
    EXPECT_TRUE(kit::ReadFile(r.Path) == engine);
    EXPECT_EQ(libs.Prepare("libphp8.2.so").Path, r.Path); // prepared once
    EXPECT_TRUE(kit::ReadFile(libs.Prepare("libscrivel_php.so").Path) == module);
    EXPECT_FALSE(fs::exists(dir.Path() + "cache")); // the cache is not touched
}

TEST_F(TCarriedLibsTest, WithoutAPackageNothingIsCarried) {
    // A null pack is a valid argument: the answers are then "not carried", not an error.
    TCarriedLibs libs(nullptr);
    EXPECT_FALSE(libs.Carries("libphp8.2.so"));
    EXPECT_EQ(libs.Prepare("libphp8.2.so").Status, TStatus::NotCarried);
}

TEST_F(TCarriedLibsTest, DamagedBytesOrListAreNeverMadeLoadable) {
    // The engine's entry is the first: a byte in the middle of its compressed data.
    const auto inEngine = [](std::string& a) { a[30 + 24 + 2000] ^= 0x20; };
    // The list is found as plain text in the archive. Name and tab take 13 characters, so `at +
    // 13` is the first digit of the size: 300000 becomes 900000. The test for '9' makes sure the
    // digit changes whatever it was.
    const auto inList = [](std::string& a) {
        const std::size_t at = a.find("libphp8.2.so\t");
        ASSERT_NE(at, std::string::npos);
        a[at + 13] = a[at + 13] == '9' ? '8' : '9'; // its size
    };
    const auto nameOfEntry = [](std::string& a) {
        // A ZIP local header has 30 fixed bytes and the name follows; "scrivel.lib/" and
        // "libphp8.2.so" have 12 characters each, hence 24. This also confirms the offsets
        // `inEngine` uses.
        ASSERT_EQ(a.compare(30, 24, "scrivel.lib/libphp8.2.so"), 0);
        // 15 is the 12 characters of the prefix plus "lib", so the first 'p' of "php" is replaced.
        a[30 + 15] = 'q'; // "scrivel.lib/libqhp8.2.so": the listed library is not there
    };
    for (const auto& damage : std::vector<std::function<void(std::string&)>>{inEngine, inList, nameOfEntry}) {
        TPackage p({{"libphp8.2.so", engine}, {"libscrivel_php.so", module}}, damage);
        // Each damage is tried on each route with a new object, so no result of an earlier Prepare
        // can be reused.
        for (const int way : {0, 1, 2}) { // memory file directly, memory file, cache
            TCarriedLibs libs(p.pack.get(), way == 0 ? std::string_view(p.archive) : std::string_view());
            libs.SetUseMemoryFiles(way != 2);
            libs.SetCacheRoot(cacheRoot());
            // None of the three damages touches the name in the list, so the library still counts
            // as carried. Only Prepare, which looks at the bytes, finds the damage.
            EXPECT_TRUE(libs.Carries("libphp8.2.so"));
            const TCarriedLibs::TResult r = libs.Prepare("libphp8.2.so");
            EXPECT_EQ(r.Status, TStatus::Damaged);
            EXPECT_TRUE(r.Path.empty());
            EXPECT_NE(r.Error.find("damaged"), std::string::npos) << r.Error;
        }
    }
    // The cache route ran three times above, yet left no folder: the bytes are checked before
    // anything is written to disk.
    EXPECT_FALSE(fs::exists(dir.Path() + "cache"));
}

TEST_F(TCarriedLibsTest, CacheIsWrittenOnceAndReusedWhenItHoldsTheLibrary) {
    TPackage p({{"libphp8.2.so", engine}});
    std::string first;
    {
        TCarriedLibs libs(p.pack.get());
        libs.SetUseMemoryFiles(false);
        libs.SetCacheRoot(cacheRoot());
        const TCarriedLibs::TResult r = libs.Prepare("libphp8.2.so");
        ASSERT_EQ(r.Status, TStatus::Ready) << r.Error;
        EXPECT_TRUE(kit::ReadFile(r.Path) == engine);
        EXPECT_TRUE(kit::ReadFile(cacheFile(engine, "libphp8.2.so")) == engine);
        struct stat st {};
        ASSERT_EQ(::stat(cacheFile(engine, "libphp8.2.so").c_str(), &st), 0);
        // The owner may read and execute the file, and nobody may write it; its folder is open to
        // the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0500u);
        ASSERT_EQ(::stat((cacheRoot() + runtime::ContentHash(engine)).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        first = std::to_string(st.st_ino);
    }
    // Only the library is left in its folder (no temporary file).
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(cacheRoot() + runtime::ContentHash(engine)))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"libphp8.2.so"});

    struct stat before {};
    ASSERT_EQ(::stat(cacheFile(engine, "libphp8.2.so").c_str(), &before), 0);
    // A new object knows nothing of the first Prepare, so it can find the library only through the
    // file on disk.
    TCarriedLibs again(p.pack.get());
    again.SetUseMemoryFiles(false);
    again.SetCacheRoot(cacheRoot());
    ASSERT_EQ(again.Prepare("libphp8.2.so").Status, TStatus::Ready);
    struct stat after {};
    ASSERT_EQ(::stat(cacheFile(engine, "libphp8.2.so").c_str(), &after), 0);
    // A new file put in place of the old one would show another inode number.
    EXPECT_EQ(after.st_ino, before.st_ino); // reused, not written again
}

TEST_F(TCarriedLibsTest, AForeignOrDamagedCacheEntryIsReplacedNeverLoaded) {
    TPackage p({{"libphp8.2.so", engine}});
    const std::string target = cacheFile(engine, "libphp8.2.so");
    struct TCase {
        const char* what;
        std::function<void()> arrange;
    };
    const std::string foreign = dir.Path() + "foreign.so";
    // `dir.Write` takes a path relative to the test folder, so the folder's own path is cut off
    // the front of `target`. The first case keeps the right length and the third changes one bit,
    // so comparing sizes would not notice them; the last two hold the right bytes and differ only
    // in mode or kind of file.
    const TCase cases[] = {
        {"other bytes", [&] { dir.Write(target.substr(dir.Path().size()), Bytes(engine.size(), 9)); }},
        {"cut short", [&] { dir.Write(target.substr(dir.Path().size()), engine.substr(0, 1000)); }},
        {"one byte changed",
         [&] {
             std::string changed = engine;
             changed[12345] ^= 1;
             dir.Write(target.substr(dir.Path().size()), changed);
         }},
        {"writable by others",
         [&] {
             dir.Write(target.substr(dir.Path().size()), engine);
             ::chmod(target.c_str(), 0666);
         }},
        {"a link to the right bytes",
         [&] {
             dir.Write("foreign.so", engine);
             fs::create_directories(fs::path(target).parent_path());
             fs::create_symlink(foreign, target);
         }},
    };
    for (const TCase& c : cases) {
        // Each case starts without a cache, or the good file left by the case before would be
        // found instead.
        fs::remove_all(dir.Path() + "cache");
        c.arrange();
        TCarriedLibs libs(p.pack.get());
        libs.SetUseMemoryFiles(false);
        libs.SetCacheRoot(cacheRoot());
        const TCarriedLibs::TResult r = libs.Prepare("libphp8.2.so");
        ASSERT_EQ(r.Status, TStatus::Ready) << c.what << ": " << r.Error;
        EXPECT_TRUE(kit::ReadFile(r.Path) == engine) << c.what;
        // This comes before `stat`, which follows links and would describe the linked file.
        EXPECT_FALSE(fs::is_symlink(target)) << c.what;
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0) << c.what;
        EXPECT_EQ(st.st_mode & 0777, 0500u) << c.what;
        EXPECT_TRUE(kit::ReadFile(target) == engine) << c.what;
    }
}

TEST_F(TCarriedLibsTest, CacheFolderThatCannotBeMadeFailsWithAReason) {
    TPackage p({{"libphp8.2.so", engine}});
    // A plain file takes the name of a parent folder, so the folders below it cannot be created.
    dir.Write("cache", "a file where the folder should be");
    TCarriedLibs libs(p.pack.get());
    libs.SetUseMemoryFiles(false);
    libs.SetCacheRoot(cacheRoot());
    const TCarriedLibs::TResult r = libs.Prepare("libphp8.2.so");
    EXPECT_EQ(r.Status, TStatus::Failed);
    EXPECT_NE(r.Error.find("cache folder"), std::string::npos) << r.Error;

    TCarriedLibs noHome(p.pack.get());
    noHome.SetUseMemoryFiles(false);
    noHome.SetCacheRoot("");
    EXPECT_EQ(noHome.Prepare("libphp8.2.so").Status, TStatus::Failed);
}

TEST(CarriedLibsCacheRoot, FollowsXdgCacheHomeThenHome) {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // The values are copied because `setenv` may invalidate what `getenv` returned. From here on
    // the two pointers serve only to tell whether a variable was set.
    const std::string savedXdg = xdg ? xdg : "";
    const std::string savedHome = home ? home : "";
    ::setenv("XDG_CACHE_HOME", "/x/cache", 1);
    ::setenv("HOME", "/h", 1);
    EXPECT_EQ(TCarriedLibs::DefaultCacheRoot(), "/x/cache/scrivel/libs/");
    ::setenv("XDG_CACHE_HOME", "relative", 1); // not valid: ignored
    EXPECT_EQ(TCarriedLibs::DefaultCacheRoot(), "/h/.cache/scrivel/libs/");
    ::unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(TCarriedLibs::DefaultCacheRoot(), "/h/.cache/scrivel/libs/");
    ::unsetenv("HOME");
    EXPECT_EQ(TCarriedLibs::DefaultCacheRoot(), "");
    // A variable that was not set before is removed, not left empty. The checks above are EXPECTs,
    // so this is reached even when one fails, and later tests get their environment back.
    xdg ? ::setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
    home ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}
