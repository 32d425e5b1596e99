// The builder: the icon search and patch, the package, the program file and the files beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <QImage>

#include "IdeTestKit.h"
#include "ide/project/KSProject.h"
#include "ide/project/ProjectBuilder.h"
#include "shared/archive/CRC32.h"
#include "shared/archive/PKZIP.h"
#include "shared/progdata/LoaderIcon.h"

using namespace idekit;
namespace fs = std::filesystem;

namespace {

// The loader's own icon image (header, pixels, mask).
std::string LoaderImage() {
    // The length is passed explicitly because the image holds zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(loadericon::LoaderIconBytes()), loadericon::kImageSize);
}
// The 48-byte marker, taken from the loader's image.
std::string Marker() {
    return LoaderImage().substr(loadericon::kHeaderSize + loadericon::kMarkerOffset, loadericon::kMarkerSize);
}

// A stand-in loader: `before` filler bytes, the icon image, `after` filler bytes.
std::string FakeLoader(std::size_t before, std::size_t after) {
    // The filler is lower-case before the image and upper-case after it, so a shifted or
    // overwritten stretch shows in a comparison. The image starts at offset `before`, its pixels
    // 40 bytes later: FakeLoader(100, 10) has them at 140.
    std::string s;
    for (std::size_t i = 0; i < before; ++i)
        s += static_cast<char>('a' + i % 26);
    s += LoaderImage();
    for (std::size_t i = 0; i < after; ++i)
        s += static_cast<char>('A' + i % 26);
    return s;
}

} // namespace

TEST(LoaderIcon, ImageHasTheIconLayoutAndShowsAsAPicture) {
    const std::string img = LoaderImage();
    // These are little-endian header fields: header size 40, width 32, and height 64, because an
    // icon's height counts the picture and its mask together. Byte 14 is the colour depth, 24 bits
    // per pixel.
    EXPECT_EQ(U32(img, 0), 40u);
    EXPECT_EQ(U32(img, 4), 32u);
    EXPECT_EQ(U32(img, 8), 64u);
    EXPECT_EQ(static_cast<unsigned char>(img[14]), 24);
    const QImage picture = loadericon::IconToImage(loadericon::LoaderIconBytes());
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);     // transparent corner
    EXPECT_EQ(qAlpha(picture.pixel(16, 16)), 255); // opaque body
    // The ribbon in the top row carries the marker's colours: pixel 12 is blue-green-red FF 6B 6B.
    EXPECT_EQ(picture.pixel(12, 0), qRgba(0x6B, 0x6B, 0xFF, 0xFF));
    // 3240 bytes is a whole image: 40 of header, 32 * 32 * 3 = 3072 of pixels and 32 * 4 = 128 of
    // mask. With a zeroed header it must give a null picture. The temporary string lives until the
    // full expression ends, so the pointer stays valid during the call.
    EXPECT_TRUE(loadericon::IconToImage(reinterpret_cast<const std::uint8_t*>(std::string(3240, '\0').data()))
                    .isNull());
}

TEST(IconSearch, FindsTheMarkerOnlyWhereTheBlockSearchReachesIt) {
    // Distance from the first pixel byte to the marker. Rows are stored bottom first, so the
    // picture's top row starts at 31 * 96 = 2976 and the marker lies 34 bytes into it; its 48
    // bytes end at 3058, inside the same row.
    const std::int64_t kPixelsToMarker = 3010;
    struct Case {
        const char* what;
        std::size_t before, after;
        bool found;
    };
    const Case cases[] = {
        {"image near the end", 100, 10, true},
        {"image at the very start of the file", 0, 5000, true},
        {"image farther from the end than the searched blocks", 100, 1100000, false},
    };
    for (const Case& c : cases) {
        const std::string program = FakeLoader(c.before, c.after);
        // The result is the file offset of the first pixel byte, not of the image or the marker:
        // an image at 100 gives 140, one at 0 gives 40. A failed search gives -1.
        EXPECT_EQ(FindIconPixels(program), c.found ? static_cast<std::int64_t>(c.before + 40) : -1) << c.what;
    }

    // Each block is searched at offsets 0 to 4047: a marker that starts 48 bytes or less before the end
    // of a block (blocks counted back from the end of the file) is not found; 49 bytes before it is.
    for (std::size_t tail : {46u, 47u, 48u, 49u}) {
        // The two 4096-byte blocks at the end put the marker `tail` bytes before a block boundary.
        // With tail 49 it starts at offset 4096 - 49 = 4047, the last one tried, and the result is
        // 3100 - 3010 = 90. With 48 it starts at 4048 and is missed, although it still fits in the
        // block.
        const std::size_t markerAt = 3100;
        std::string program = std::string(markerAt, 'x') + Marker();
        program.resize(markerAt + tail + 2 * 4096, 'z');
        EXPECT_EQ(FindIconPixels(program),
                  tail == 49 ? static_cast<std::int64_t>(markerAt) - kPixelsToMarker : -1)
            << "tail " << tail;
    }

    // Two images: the one farther from the end counts.
    std::string two = FakeLoader(5000, 9000) + LoaderImage() + std::string(300, 'q');
    // The first image starts at 5000, so its pixels are at 5040. The second starts at 5000 + 3240
    // + 9000 = 17240 and would have given 17280.
    EXPECT_EQ(FindIconPixels(two), 5040);
    // A marker too close to the start for a whole image before it is ignored.
    EXPECT_EQ(FindIconPixels(Marker() + std::string(5000, 'q')), -1);
}

// The callbacks of WriteBmp give a colour as 0xRRGGBB for a picture position counted from the top
// left. In the 40 x 40 picture the largest values are 39 * 6 = 234 and 39 * 5 = 195, so no channel
// spills into the next.
TEST(IconPatch, WritesThePictureBottomRowFirstWithAnOpaqueMask) {
    TTempDir dir;
    // 40 x 40: only the top-left 32 x 32 pixels count.
    WriteBmp(dir.Path() + "big.bmp", 40, 40,
             [](int x, int y) { return unsigned(x * 6) << 16 | unsigned(y * 5) << 8 | 0x33u; });
    std::string program = FakeLoader(700, 300);
    const std::string original = program;
    ASSERT_TRUE(PatchIcon(program, dir.Path() + "big.bmp"));
    const std::size_t pixels = 700 + 40;
    EXPECT_EQ(program.substr(0, pixels), original.substr(0, pixels)); // header and before unchanged
    // The patch may touch 3200 bytes only: 3072 of pixels and 128 of mask. All that follows must
    // stay as it was.
    EXPECT_EQ(program.substr(pixels + 3200), original.substr(pixels + 3200));
    for (int r = 0; r < 32; ++r)
        for (int x = 0; x < 32; ++x) {
            // Stored row 0 is the picture's row 31. A row takes 32 * 3 = 96 bytes, already a
            // multiple of four, so it needs no padding. Each pixel is stored as blue, green, red,
            // hence 0x33 first, then y * 5, then x * 6.
            const int y = 31 - r;
            const std::size_t at = pixels + r * 96 + x * 3;
            ASSERT_EQ(static_cast<unsigned char>(program[at]), 0x33);
            ASSERT_EQ(static_cast<unsigned char>(program[at + 1]), y * 5) << x << "," << y;
            ASSERT_EQ(static_cast<unsigned char>(program[at + 2]), x * 6) << x << "," << y;
        }
    // A zero bit in the mask means that the pixel is drawn, so 128 zero bytes make the whole icon
    // opaque, whatever the loader's mask held before.
    EXPECT_EQ(program.substr(pixels + 3072, 128), std::string(128, '\0'));

    // 16 x 16: the top-left quarter; the picture's top row ends up in the last 96 pixel bytes.
    WriteBmp(dir.Path() + "small.bmp", 16, 16, [](int, int y) { return y == 0 ? 0xFF0000u : 0x00FF00u; });
    std::string small = FakeLoader(10, 10);
    ASSERT_TRUE(PatchIcon(small, dir.Path() + "small.bmp"));
    // The image starts at 10 and stored row 31 is the picture's top row. Red 0xFF0000 is stored as
    // 00 00 FF; the explicit length 3 is needed because these literals contain zero bytes.
    const std::string topRow = small.substr(10 + 40 + 31 * 96, 96);
    EXPECT_EQ(topRow.substr(0, 3), std::string("\x00\x00\xFF", 3));
    // Columns 16 to 31 lie outside the small picture and must be black, not what the loader's icon
    // had there.
    EXPECT_EQ(topRow.substr(16 * 3, 3), std::string("\x00\x00\x00", 3)); // padding
    // Stored row 30 is the picture's second row, which is green, so the order of the rows is
    // checked as well as the place of the top one.
    EXPECT_EQ(small.substr(10 + 40 + 30 * 96, 3), std::string("\x00\xFF\x00", 3));

    // No picture: nothing changes. Not a bitmap: an error, nothing changes.
    std::string keep = original;
    // A missing picture is a normal case, reported by the result false; an unreadable one throws.
    // The same string goes through both calls, so the comparison below covers both.
    EXPECT_FALSE(PatchIcon(keep, dir.Path() + "none.bmp"));
    dir.Write("bad.bmp", "this is no bitmap");
    EXPECT_THROW(PatchIcon(keep, dir.Path() + "bad.bmp"), EBuildError);
    EXPECT_EQ(keep, original);
}

namespace {

// Lays out a loader folder with two engine files and, beside `ide`, a project whose build number
// is 5. The icon image sits at offset 2000 of the loader, and the tests compute their offsets from
// that.
struct TBuildFixture : ::testing::Test {
    TTempDir dir;
    std::string loader;
    std::string prjFile;
    TKSProject project;

    void SetUp() override {
        loader = FakeLoader(2000, 1000);
        dir.Write("ide/loader/ScrivelLdr", loader);
        dir.Write("ide/loader/libscrivel_php.so", "module");
        dir.Write("ide/loader/libphp8.2.so", "engine");
        prjFile = dir.Write("Calc/Calc.ksp", "[Build]\r\nExeName=Calc.exe\r\n\r\n[Version]\r\nBuild=5\r\n");
        project.Open(prjFile);
    }
    // Each call uses a new builder, so only the project and the files on disk carry over from one
    // build to the next. Tests that need the builder's notes or SetStandalone make their own
    // builder.
    std::string Build() { return TProjectBuilder(dir.Path() + "ide/loader/").BuildProject(project); }
};

} // namespace

TEST_F(TBuildFixture, ProgramIsTheLoaderThenThePackageNamingTheProjectFolder) {
    const std::string program = Build();
    EXPECT_EQ(program, dir.Path() + "Calc/exe/Calc.exe");
    const std::string bytes = ReadFile(program);
    ASSERT_GT(bytes.size(), loader.size() + 20);
    EXPECT_EQ(bytes.substr(0, loader.size()), loader); // no appicon.bmp: the loader's own icon
    EXPECT_EQ(bytes.substr(bytes.size() - 16), "*KestrumBuilder*");
    // The file is the loader, the archive, its length as a 4-byte little-endian number and a
    // 16-byte mark. The last 20 bytes are therefore enough to find the archive, and the sum below
    // proves that nothing else lies between the parts.
    const unsigned n = U32(bytes, bytes.size() - 20);
    EXPECT_EQ(loader.size() + n + 20, bytes.size());
    const std::string archive = bytes.substr(loader.size(), n);
    // The signature of a ZIP local file header: the archive starts directly after the loader.
    EXPECT_EQ(archive.substr(0, 4), std::string("PK\3\4"));
    TMemoryStream stream(archive);
    TZIPStrPack pack(&stream);
    EXPECT_EQ(pack.Names(), std::vector<std::string>{"scrivel.project.path"});
    EXPECT_EQ(pack.GetContent("scrivel.project.path"), dir.Path() + "Calc//");

    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(ReadFile(dir.Path() + "Calc/exe/libscrivel_php.so"), "module");
    EXPECT_EQ(ReadFile(dir.Path() + "Calc/exe/libphp8.2.so"), "engine");
    // The loader is only the front part of the program; unlike the engine files it is not copied
    // under its own name.
    EXPECT_FALSE(Exists(dir.Path() + "Calc/exe/ScrivelLdr"));
}

TEST_F(TBuildFixture, EveryBuildRaisesTheBuildNumberInMemoryOnly) {
    Build();
    Build();
    // Two builds take 5 to 7 in the store, while the project file keeps 5 because Build() does not
    // save it.
    EXPECT_EQ(project.Store.ReadString("Version.Build"), "7");
    EXPECT_NE(ReadFile(prjFile).find("Build=5"), std::string::npos);
    // Text that is no number counts as 0, so the next build gives 1.
    project.Store.WriteString("Version.Build", "abc");
    Build();
    EXPECT_EQ(project.Store.ReadString("Version.Build"), "1");
    project.Store.WriteString("Version.Build", "2147483647"); // the largest number: it stays
    Build();
    EXPECT_EQ(project.Store.ReadString("Version.Build"), "2147483647");
}

TEST_F(TBuildFixture, AppIconIsWrittenIntoTheCopy) {
    WriteBmp(dir.Path() + "Calc/appicon.bmp", 32, 32,
             [](int x, int y) { return unsigned(x + y) * 0x010203u; });
    const std::string bytes = ReadFile(Build());
    const std::size_t pixels = 2000 + 40;
    EXPECT_EQ(bytes.substr(0, pixels), loader.substr(0, pixels));
    const QImage icon = loadericon::IconToImage(reinterpret_cast<const std::uint8_t*>(bytes.data() + 2000));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(icon.pixel(x, y), 0xFF000000u | (unsigned(x + y) * 0x010203u)) << x << "," << y;
    // The length stops at the end of the loader, because the package follows it in the program and
    // has no counterpart in `loader`.
    EXPECT_EQ(bytes.substr(pixels + 3200, loader.size() - pixels - 3200), loader.substr(pixels + 3200));
}

TEST_F(TBuildFixture, FailedBuildsKeepThePreviousProgramAndTheBuildNumber) {
    // This successful build raises the number from 5 to 6; the failing ones below must leave it
    // there.
    const std::string good = ReadFile(Build());
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    // The cases build on each other and are not undone: the bad picture is still there when the
    // loader is removed. In the other order the missing loader could hide the picture's error.
    const Case cases[] = {
        {"picture is not a bitmap", [&] { dir.Write("Calc/appicon.bmp", "garbage"); }},
        {"loader missing", [&] { fs::remove(dir.Path() + "ide/loader/ScrivelLdr"); }},
    };
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_THROW(Build(), EBuildError) << c.what;
        EXPECT_EQ(project.Store.ReadString("Version.Build"), "6") << c.what;
        EXPECT_EQ(ReadFile(dir.Path() + "Calc/exe/Calc.exe"), good) << c.what;
    }
    // The three entries are the program and the two engine files of the first build.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() + "Calc/exe"), fs::directory_iterator()), 3)
        << "no temporary file is left";
}

TEST_F(TBuildFixture, ProgramNameMustBeAPlainFileName) {
    for (const char* name : {"", "../../evil", "sub/Calc", "..", "."}) {
        project.Store.WriteString("Build.ExeName", name);
        EXPECT_THROW(Build(), EBuildError) << name;
    }
    // Seen from Calc/exe, "../../evil" would land directly in the test's folder, so that is where
    // a stray file would show.
    EXPECT_FALSE(Exists(dir.Path() + "evil"));
}

TEST_F(TBuildFixture, LinksAtTheFilesWrittenAreReplacedNeverWrittenThrough) {
    const std::string victim = dir.Write("victim.txt", "precious");
    fs::create_directories(dir.Path() + "Calc/exe");
    // Opening one of these paths for writing would follow the link and overwrite the victim file.
    // The build has to put a new file in the link's place.
    for (const char* name : {"Calc.exe", "libphp8.2.so", "libscrivel_php.so"})
        fs::create_symlink(victim, dir.Path() + "Calc/exe/" + name);
    const std::string program = Build();
    EXPECT_EQ(ReadFile(victim), "precious");
    for (const char* name : {"Calc.exe", "libphp8.2.so", "libscrivel_php.so"})
        EXPECT_FALSE(fs::is_symlink(dir.Path() + "Calc/exe/" + name)) << name;
    EXPECT_EQ(ReadFile(program).substr(0, loader.size()), loader);
    EXPECT_EQ(ReadFile(dir.Path() + "Calc/exe/libphp8.2.so"), "engine");
}

TEST_F(TBuildFixture, AnOutputFolderLinkedOutsideTheProjectIsRefused) {
    fs::create_directory(dir.Path() + "elsewhere");
    fs::create_directory_symlink(dir.Path() + "elsewhere", dir.Path() + "Calc/exe");
    try {
        Build();
        ADD_FAILURE() << "built through the link";
    } catch (const EBuildError& e) {
        EXPECT_NE(std::string(e.what()).find("outside the project folder"), std::string::npos) << e.what();
    }
    // The refusal must come before anything is written through the link and before the build
    // number is raised.
    EXPECT_TRUE(fs::is_empty(dir.Path() + "elsewhere"));
    EXPECT_EQ(project.Store.ReadString("Version.Build"), "5");
    // A link that stays inside the project is a folder like any other.
    fs::remove(dir.Path() + "Calc/exe");
    // The link's target "out" is relative and resolves from the folder that holds the link, so
    // Calc/exe leads to Calc/out. The remove above deleted only the old link, not its target.
    fs::create_directory(dir.Path() + "Calc/out");
    fs::create_directory_symlink("out", dir.Path() + "Calc/exe");
    Build();
    EXPECT_TRUE(Exists(dir.Path() + "Calc/out/Calc.exe"));
}

TEST_F(TBuildFixture, ProgramNamesOfFilesWrittenBesideItAreRefused) {
    dir.Write("ide/loader/extra.dat", "data");
    const std::string good = ReadFile(Build());
    // The comparison ignores letter case, as the second name shows. libscrivel_gui.so is refused
    // although the loader folder here has no such file, and extra.dat because it was put there, so
    // the check goes beyond a fixed list.
    for (const char* name :
         {"libphp8.2.so", "LIBSCRIVEL_PHP.SO", "libscrivel_gui.so", "extra.dat", "Calc.log"}) {
        project.Store.WriteString("Build.ExeName", name);
        try {
            Build();
            ADD_FAILURE() << "built " << name;
        } catch (const EBuildError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(ReadFile(dir.Path() + "Calc/exe/libphp8.2.so"), "engine");
    EXPECT_EQ(ReadFile(dir.Path() + "Calc/exe/libscrivel_php.so"), "module");
    // Only the first build may have written the program, and the number stays at 6 after the five
    // refusals.
    EXPECT_EQ(ReadFile(dir.Path() + "Calc/exe/Calc.exe"), good);
    EXPECT_EQ(project.Store.ReadString("Version.Build"), "6");
}

TEST_F(TBuildFixture, AnEngineCopyThatFailsFailsTheBuild) {
    const std::string good = ReadFile(Build());
    // A folder stands where the engine's copy goes (a full disk fails the same way).
    fs::remove(dir.Path() + "Calc/exe/libphp8.2.so");
    // Writing a file below that name makes it a folder with content, which a copied file cannot
    // replace.
    dir.Write("Calc/exe/libphp8.2.so/in-the-way", "x");
    // The loader changes too, so a program replaced before the engine copy failed would differ
    // from `good`. With the same loader the final comparison could miss that.
    dir.Write("ide/loader/ScrivelLdr", loader + "newer");
    try {
        Build();
        ADD_FAILURE() << "a build without its engine succeeded";
    } catch (const EBuildError& e) {
        EXPECT_NE(std::string(e.what()).find("libphp8.2.so"), std::string::npos) << e.what();
    }
    EXPECT_EQ(project.Store.ReadString("Version.Build"), "6");
    EXPECT_EQ(ReadFile(dir.Path() + "Calc/exe/Calc.exe"), good);
}

namespace {

// The archive of a built program (the package between the loader and the trailer).
std::string PackageOf(const std::string& program, std::size_t loaderSize) {
    const std::string bytes = ReadFile(program);
    // The length stands 20 bytes before the end. loaderSize serves only for the check that loader,
    // archive and trailer fill the file exactly.
    const unsigned n = U32(bytes, bytes.size() - 20);
    EXPECT_EQ(loaderSize + n + 20, bytes.size());
    EXPECT_EQ(bytes.substr(bytes.size() - 16), "*KestrumBuilder*");
    return bytes.substr(bytes.size() - 20 - n, n);
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // A directory iterator gives names in no fixed order, so they are sorted before a test
    // compares them with a list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string Crc(const std::string& bytes) {
    // Eight hex digits, with leading zeros kept, and the closing zero byte.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", TCRC32::Of(bytes.data(), bytes.size()));
    return hex;
}

std::string Compressible(std::size_t n) {
    std::string s;
    // Whole lines are added until the size is reached, so the result may be up to one line longer
    // than n. Callers compare with the text itself, not with n.
    for (std::size_t i = 0; s.size() < n; ++i)
        s += "line " + std::to_string(i % 97) + " of a text file that repeats itself\n";
    return s;
}

} // namespace

TEST_F(TBuildFixture, StandalonePackageHoldsTheProjectFilesThenTheScriptLibrary) {
    std::string picture;
    // Binary content that includes zero bytes, to show that files are packed byte for byte and not
    // as text.
    for (int i = 0; i < 3000; ++i)
        picture += static_cast<char>((i * 7919) >> 3);
    const std::string text = Compressible(200000);
    dir.Write("Calc/Main.php", "<?php Uses('KMInc'); ?>");
    dir.Write("Calc/MainWnd.php", "<?php class MainWnd {} ?>");
    dir.Write("Calc/Windows.xml", "<Windows/>");
    dir.Write("Calc/images/logo.bmp", picture);
    dir.Write("Calc/sub/deeper/notes.txt", text);
    dir.Write("Calc/.hidden", "no");
    dir.Write("Calc/.git/config", "no");
    dir.Write("Calc/sub/.cache/x", "no");
    dir.Write("Calc/exe/old.bin", "no");
    // What an earlier folder-mode build left beside the program would be loaded instead of what it carries.
    dir.Write("Calc/exe/libphp8.2.so", "stale engine");
    fs::create_symlink("old.bin", dir.Path() + "Calc/exe/libscrivel_php.so");
    dir.Write("KM.Inc/KMInc.php", "<?php Uses('KMWin32'); ?>");
    dir.Write("KM.Inc/KMWin32.php", "<?php class Win32App {} ?>");
    // Differs from the project's MainWnd.php only in letter case. Project files go in first, so
    // the library's copy is left out.
    dir.Write("KM.Inc/mainwnd.php", "library copy, hidden by the project's own");
    dir.Write("KM.Inc/.hidden", "no");
    dir.Write("elsewhere/secret.txt", "outside");
    fs::create_directory_symlink(dir.Path() + "elsewhere", dir.Path() + "Calc/outside");
    fs::create_symlink(dir.Path() + "elsewhere/secret.txt", dir.Path() + "Calc/secret.txt");
    fs::create_directory_symlink("sub", dir.Path() + "Calc/inner"); // inside: packed once, as "sub"
    fs::create_directory_symlink("..", dir.Path() + "Calc/sub/up"); // back to a folder that holds it
    fs::create_directory_symlink("exe", dir.Path() + "Calc/toexe");
    fs::create_symlink("Calc.ksp", dir.Path() + "Calc/project.txt");
    fs::create_symlink("nothing", dir.Path() + "Calc/dangling");
    // Opening a pipe without a writer would block the build, so it has to be recognised by its
    // type and skipped.
    ASSERT_EQ(Shell("mkfifo " + Quote(dir.Path() + "Calc/pipe")), 0);

    project.Store.WriteString("Build.Standalone", "1");
    TProjectBuilder builder(dir.Path() + "ide/loader/");
    const std::string program = builder.BuildProject(project);
    const std::string archive = PackageOf(program, loader.size());
    EXPECT_EQ(ReadFile(program).substr(0, loader.size()), loader);

    TMemoryStream stream(archive);
    TZIPStrPack pack(&stream);
    // The order is fixed: the path entry, the project's files, the library's files at the top
    // level without their folder name, the engine files, and the list of them last. Hidden files,
    // the exe folder and Calc.ksp are absent.
    EXPECT_EQ(pack.Names(),
              (std::vector<std::string>{"scrivel.project.path", "Main.php", "MainWnd.php", "Windows.xml",
                                        "images/logo.bmp", "sub/deeper/notes.txt", "KMInc.php", "KMWin32.php",
                                        "scrivel.lib/libphp8.2.so", "scrivel.lib/libscrivel_php.so",
                                        "scrivel.libs"}));
    EXPECT_EQ(pack.GetContent("scrivel.project.path"), ""); // package mode: no project folder
    // Compared inside EXPECT_TRUE so that a mismatch does not print the whole content, as
    // EXPECT_EQ would.
    EXPECT_TRUE(pack.GetContent("images/logo.bmp") == picture);
    EXPECT_TRUE(pack.GetContent("sub/deeper/notes.txt") == text);
    EXPECT_EQ(pack.GetContent("MainWnd.php"), "<?php class MainWnd {} ?>");
    EXPECT_EQ(pack.GetContent("KMWin32.php"), "<?php class Win32App {} ?>");
    // The engine files travel inside, with their sizes and CRC-32s; nothing is written beside the program.
    EXPECT_EQ(pack.GetContent("scrivel.lib/libphp8.2.so"), "engine");
    EXPECT_EQ(pack.GetContent("scrivel.lib/libscrivel_php.so"), "module");
    // One line per library: name, size in bytes and CRC-32 as eight hex digits, separated by tabs.
    // "engine" and "module" both have 6 bytes.
    EXPECT_EQ(pack.GetContent("scrivel.libs"),
              "libphp8.2.so\t6\t" + Crc("engine") + "\nlibscrivel_php.so\t6\t" + Crc("module") + "\n");
    // In a ZIP archive method 0 means stored as is and 8 means deflated; the list must be readable
    // without decompression, the long text below must be compressed.
    EXPECT_EQ(pack.Zip().Entries()[pack.Zip().IndexOf("scrivel.libs")].Method, 0);
    // The old engine file and the link are gone, but old.bin stays: the link itself was removed,
    // not the file it pointed to.
    EXPECT_EQ(FolderNames(dir.Path() + "Calc/exe"), (std::vector<std::string>{"Calc.exe", "old.bin"}));
    // Index 5 is sub/deeper/notes.txt in the list of names above; a change to the packed files
    // moves it.
    const TZIPEntry& notes = pack.Zip().Entries()[5];
    EXPECT_EQ(notes.Method, 8);
    EXPECT_LT(notes.CompressedSize, text.size() / 4);

    const std::vector<std::string>& left = builder.Notes();
    // One note for each link or pipe that was skipped. Hidden files, the exe folder and the
    // library's hidden copy get none, so the exact count matters.
    ASSERT_EQ(left.size(), 8u) << ::testing::PrintToString(left);
    for (const char* name :
         {"dangling", "inner", "outside", "pipe", "project.txt", "secret.txt", "sub/up", "toexe"})
        EXPECT_TRUE(std::any_of(left.begin(), left.end(), [name](const std::string& n) {
            // The quotes around the name make the whole name match, so "inner" is not found inside
            // a longer path.
            return n.find("\"" + std::string(name) + "\"") != std::string::npos;
        })) << name;

    // Other tools read it as a ZIP archive.
    dir.Write("package.zip", archive);
    EXPECT_EQ(Shell("unzip -tq " + Quote(dir.Path() + "package.zip") + " >/dev/null"), 0);
    EXPECT_EQ(project.Store.ReadString("Version.Build"), "6");
}

TEST_F(TBuildFixture, StandaloneWalkPacksEachRealFolderOnceAndNoLibraryLink) {
    // Twenty levels, each with two links to the level below: followed blindly, 2^20 copies of one file.
    dir.Write("Calc/Main.php", "<?php ?>");
    dir.Write("Calc/l0/leaf.txt", "leaf");
    for (int i = 1; i <= 20; ++i) {
        fs::create_directories(dir.Path() + "Calc/l" + std::to_string(i));
        // The targets are relative to the folder that holds the link: Calc/l1/a points to "../l0",
        // that is Calc/l0.
        for (const char* name : {"a", "b"})
            fs::create_directory_symlink("../l" + std::to_string(i - 1),
                                         dir.Path() + "Calc/l" + std::to_string(i) + "/" + name);
    }
    // The script library beside the project is a link: not followed.
    dir.Write("library/KMInc.php", "<?php ?>");
    fs::create_directory_symlink(dir.Path() + "library", dir.Path() + "KM.Inc");
    project.Store.WriteString("Build.Standalone", "1");
    TProjectBuilder builder(dir.Path() + "ide/loader/");
    TMemoryStream stream(PackageOf(builder.BuildProject(project), loader.size()));
    TZIPStrPack pack(&stream);
    EXPECT_EQ(pack.Names(), (std::vector<std::string>{"scrivel.project.path", "Main.php", "l0/leaf.txt",
                                                      "scrivel.lib/libphp8.2.so",
                                                      "scrivel.lib/libscrivel_php.so", "scrivel.libs"}));
    const std::vector<std::string>& left = builder.Notes();
    // Twenty levels with two links each give 40 notes, and the linked library folder gives one
    // more.
    EXPECT_EQ(left.size(), 41u);
    EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](const std::string& n) {
        return n.find("KM.Inc\"") != std::string::npos && n.find("link") != std::string::npos;
    })) << ::testing::PrintToString(left);
}

TEST_F(TBuildFixture, StandaloneBuildFailsNamingAFileThatGrowsWhileItIsPacked) {
    dir.Write("Calc/Main.php", "<?php ?>");
    // Eight mebibytes keep the build reading long enough for the writer to append in the meantime;
    // a tiny file could be packed between two writes.
    std::string big(8 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919u) >> 5);
    dir.Write("Calc/growing.log", big);
    project.Store.WriteString("Build.Standalone", "1");
    // A writer appends to the file until the build has ended.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const int fd = ::open((dir.Path() + "Calc/growing.log").c_str(), O_WRONLY | O_APPEND);
        while (!done) {
            // A failed write, also one on a file that could not be opened, ends the thread instead
            // of leaving it spinning.
            if (::write(fd, "more", 4) != 4)
                break;
            std::this_thread::yield();
        }
        ::close(fd);
    });
    TProjectBuilder builder(dir.Path() + "ide/loader/");
    std::string error;
    try {
        builder.BuildProject(project);
    } catch (const EBuildError& e) {
        error = e.what();
    }
    // Set after the build has returned or thrown EBuildError, so the writer stops and is joined
    // before `done` and `dir`, which it uses by reference, go away.
    done = true;
    writer.join();
    EXPECT_NE(error.find("\"growing.log\" changed while it was packed"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir.Path() + "Calc/exe/Calc.exe"));
}

TEST_F(TBuildFixture, StandaloneComesFromTheOptionOrTheBuilder) {
    dir.Write("Calc/Main.php", "<?php ?>");
    struct Case {
        const char* option;
        bool force;
        bool standalone;
    };
    // The last case shows that SetStandalone(true) wins over the option "0". An empty option means
    // the same as "0".
    const Case cases[] = {{"", false, false}, {"0", false, false}, {"1", false, true}, {"0", true, true}};
    for (const Case& c : cases) {
        project.Store.WriteString("Build.Standalone", c.option);
        TProjectBuilder builder(dir.Path() + "ide/loader/");
        if (c.force)
            builder.SetStandalone(true);
        TMemoryStream stream(PackageOf(builder.BuildProject(project), loader.size()));
        TZIPStrPack pack(&stream);
        // The two modes exclude each other: a standalone package has the files and an empty
        // project path, the other kind has the path and no files.
        EXPECT_EQ(pack.Contains("Main.php"), c.standalone) << c.option << c.force;
        EXPECT_EQ(pack.GetContent("scrivel.project.path").empty(), c.standalone) << c.option << c.force;
    }
}

TEST_F(TBuildFixture, StandaloneBuildsThatCannotPackFailAndKeepThePreviousProgram) {
    dir.Write("Calc/Main.php", "<?php ?>");
    project.Store.WriteString("Build.Standalone", "1");
    const std::string good = ReadFile(Build());
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
        const char* says;
    };
    // Each case is undone before the next, so every failure comes from its own file alone. The
    // names vary in case because reserved names and duplicates are compared without regard to it;
    // the first case needs a file system that keeps Main.php and main.PHP apart.
    const Case cases[] = {
        {"names differing in case", [&] { dir.Write("Calc/main.PHP", "x"); },
         [&] { fs::remove(dir.Path() + "Calc/main.PHP"); }, "letter case"},
        {"the reserved name", [&] { dir.Write("Calc/Scrivel.Project.Path", "x"); },
         [&] { fs::remove(dir.Path() + "Calc/Scrivel.Project.Path"); }, "reserves"},
        {"the library list's name", [&] { dir.Write("Calc/scrivel.LIBS", "x"); },
         [&] { fs::remove(dir.Path() + "Calc/scrivel.LIBS"); }, "reserves"},
        {"a name among the carried libraries", [&] { dir.Write("Calc/Scrivel.Lib/libphp8.2.so", "x"); },
         [&] { fs::remove_all(dir.Path() + "Calc/Scrivel.Lib"); }, "reserves"},
    };
    for (const Case& c : cases) {
        c.arrange();
        try {
            Build();
            ADD_FAILURE() << c.what;
        } catch (const EBuildError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        c.undo();
        EXPECT_EQ(ReadFile(dir.Path() + "Calc/exe/Calc.exe"), good) << c.what;
        EXPECT_EQ(project.Store.ReadString("Version.Build"), "6") << c.what;
    }
    if (::geteuid() != 0) { // the superuser reads any file
        // This file is not removed again, so the check has to come after all other builds.
        const std::string locked = dir.Write("Calc/locked.txt", "x");
        fs::permissions(locked, fs::perms::none);
        EXPECT_THROW(Build(), EBuildError);
        EXPECT_EQ(ReadFile(dir.Path() + "Calc/exe/Calc.exe"), good);
    }
    // Only Calc.exe is expected, since a standalone build carries the engine files inside and puts
    // none beside the program.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() + "Calc/exe"), fs::directory_iterator()), 1)
        << "no temporary file is left";
}
