/*
 * Checks reading and writing of ZIP archives from both sides: archives written by TZIPStrPack are
 * compared byte for byte, read back, and handed to unzip and Python, while archives from other
 * tools and hand-made, damaged ones go to TPKZIP and TZIPStrPack. Reading starts at the stream's
 * current position and walks the entries front to back. A pack that was added to finishes its
 * archive in Close() or, failing that, when it is destroyed, so tests that need the finished bytes
 * close the pack or end its scope first. Tests that run other programs use ZipFixture and its
 * scratch folder.
 */
#include "shared/archive/PKZIP.h"
#include "ZipTestUtil.h"
#include "shared/archive/CRC32.h"

#include <gtest/gtest.h>

#include "kit/Files.h"
#include "kit/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    // The unsigned type matters: with a signed char, a byte from 0x80 up would give a negative
    // index into digits.
    for (unsigned char c : bytes) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}
// ZIP numbers have their low byte first, so 20 becomes 14 00. Bits above the lowest 16 are
// dropped.
void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// One local entry made by hand: whatever the header claims, followed by data.
std::string localEntry(const std::string& name, unsigned method, std::uint32_t size, std::uint32_t packedSize,
                       const std::string& data) {
    // The fields follow the local header's fixed order, 30 bytes in all before the name. CRC,
    // time, date and flags are 0, and no central directory is added, so a reader has only the
    // claims made here to go by.
    std::string s;
    put32(s, 0x04034B50);
    put16(s, 20);
    put16(s, 0);
    put16(s, method);
    put16(s, 0);
    put16(s, 0);
    put32(s, 0);
    // The packed size stands before the full size in the header, the other way round from the
    // parameters.
    put32(s, packedSize);
    put32(s, size);
    put16(s, static_cast<unsigned>(name.size()));
    put16(s, 0);
    return s + name + data;
}

// A scratch folder removed at the end of the test.
class ZipFixture : public ::testing::Test {
protected:
    int run(const std::string& command) {
        // Returns the shell's status, 0 when the command succeeded. The folder name is set in
        // single quotes, so it must not contain one itself, and the command's output is thrown
        // away.
        return std::system(("cd '" + dir.string() + "' && " + command + " >/dev/null 2>&1").c_str());
    }
    // temp has to be declared before dir, which is initialized from it.
    kit::TTempDir temp;
    const fs::path dir = temp.Dir();
};

// The archive TZIPStrPack writes for one entry "a" holding "abc".
std::string packOfA() {
    TMemoryStream out;
    {
        // The block ends the pack's life before the bytes are taken; its destructor adds the
        // central directory and the end record.
        TZIPStrPack pack(&out);
        pack.AddContent("a", "abc");
        EXPECT_TRUE(pack.Modified());
    }
    return out.Bytes();
}

TEST(PKZIP, WriterMakesTheExpectedBytes) {
    const std::string bytes = packOfA();
    // 30 + 1 + 3 bytes of local entry, 46 + 1 of directory entry and 22 of end record: 34 + 47 +
    // 22 = 103.
    ASSERT_EQ(bytes.size(), 103u);
    // The time and date fields (9A7A, D830) are fixed, so the output does not depend on when the
    // test runs. The CRC C2412435 is 0x352441C2 with its low byte first.
    EXPECT_EQ(hex(bytes),
              // local header, name, data
              "504B0304"
              "1400"
              "0000"
              "0000"
              "9A7A"
              "D830"
              "C2412435"
              "03000000"
              "03000000"
              "0100"
              "0000"
              "61"
              "616263"
              // central directory entry at offset 34
              "504B0102"
              "1400"
              "1400"
              "0000"
              "0000"
              "9A7A"
              "D830"
              "C2412435"
              "03000000"
              "03000000"
              "0100"
              "0000"
              "0000"
              "0000"
              "0000"
              "20008081"
              "00000000"
              "61"
              // end record: 1 entry, directory of 47 bytes at 34
              "504B0506"
              "0000"
              "0000"
              "0100"
              "0100"
              "2F000000"
              "22000000"
              "0000");
}

TEST(PKZIP, ReadingBackWhatWasWritten) {
    TMemoryStream out;
    {
        TZIPStrPack pack(&out);
        pack.AddContent("Main.php", "<?php echo 1;");
        pack.AddContent("sub/Img.bmp", ziptest::randomBytes(70000, 1));
        pack.AddContent("empty", "");
        pack.Close();
        EXPECT_THROW(pack.AddContent("late", "x"), std::logic_error);
    }
    TMemoryStream in(out.Bytes());
    TZIPStrPack pack(&in);
    EXPECT_EQ(pack.Names(), (std::vector<std::string>{"Main.php", "sub/Img.bmp", "empty"}));
    EXPECT_EQ(pack.GetContent("main.PHP"), "<?php echo 1;"); // ASCII case is ignored
    EXPECT_TRUE(pack.GetContent("SUB/img.bmp") == ziptest::randomBytes(70000, 1));
    EXPECT_EQ(pack.GetContent("empty"), "");
    // Looking things up does not count as a change; only a pack that has been added to writes a
    // new directory when it ends.
    EXPECT_FALSE(pack.Modified());

    std::unique_ptr<TStream> s = pack.GetStream("MAIN.php");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Position(), 0);
    EXPECT_EQ(s->ReadRest(), "<?php echo 1;");
    std::unique_ptr<TStream> none = pack.GetStream("absent.txt");
    ASSERT_TRUE(none); // never no stream: an empty one
    EXPECT_EQ(none->Size(), 0);
}

TEST(PKZIP, OpenOnEmptyAndForeignStreams) {
    TPKZIP zip;
    EXPECT_FALSE(zip.Open(nullptr));
    TMemoryStream empty;
    // An empty stream counts as an archive without entries, so a new archive can start from it,
    // while a null stream or foreign data makes Open fail.
    EXPECT_TRUE(zip.Open(&empty));
    EXPECT_TRUE(zip.Entries().empty());

    TMemoryStream text(ziptest::textBytes(10001, 2)); // not a multiple of 4: the last value is cut short
    EXPECT_FALSE(zip.Open(&text));
    EXPECT_TRUE(zip.Entries().empty());
}

TEST(PKZIP, OpenDoesNotSearchForTheFirstHeader) {
    TMemoryStream s("xyz" + packOfA());
    TPKZIP zip;
    // Position 0 holds 'x', not a header, so no entry is found. After moving to 3 the same object
    // opens the archive; DataOffset still counts from the start of the stream: 3, then 30 bytes of
    // header and 1 of name.
    zip.Open(&s);
    EXPECT_TRUE(zip.Entries().empty());
    s.SetPosition(3);
    EXPECT_TRUE(zip.Open(&s));
    ASSERT_EQ(zip.Entries().size(), 1u);
    zip.ExtractEntry(0);
    EXPECT_EQ(zip.Entries()[0].Data, "abc");
    EXPECT_EQ(zip.Entries()[0].DataOffset, 3 + 31);
}

TEST(PKZIP, TruncatedArchivesKeepTheEntriesReadSoFar) {
    const std::string full = packOfA();
    struct Case {
        std::size_t cut;
        bool open;
        std::size_t entries;
        const char* content; // of "a", when listed
    };
    // In the full archive the header takes bytes 0 to 29, the name byte 30, the data 31 to 33, and
    // the directory starts at 34. An entry is listed once its header and name are complete. Open
    // fails when the signature or the data is cut, but not when the rest of a header is.
    const Case cases[] = {
        {2, false, 0, ""},    // signature cut short
        {20, true, 0, ""},    // header cut short
        {30, true, 0, ""},    // name missing
        {33, false, 1, "ab"}, // data cut short: the bytes present
        {34, true, 1, "abc"}, // no directory at all
        {40, true, 1, "abc"}, // directory cut short: the scan stops at its signature
    };
    for (const Case& c : cases) {
        TMemoryStream s(full.substr(0, c.cut));
        TPKZIP zip;
        EXPECT_EQ(zip.Open(&s), c.open) << c.cut;
        ASSERT_EQ(zip.Entries().size(), c.entries) << c.cut;
        if (c.entries) {
            zip.ExtractEntry(0);
            EXPECT_EQ(zip.Entries()[0].Data, c.content) << c.cut;
        }
    }
}

TEST(PKZIP, UnknownMethodAndDamagedDataGiveQuestionMarks) {
    const std::string text = ziptest::textBytes(100000, 3);
    const std::string packed = ziptest::zlibDeflate(text, 6);
    const std::string half = packed.substr(0, packed.size() / 2);
    // The packed size given is that of the half stream, so the entry ends where its header says
    // and the damage lies in the DEFLATE data alone. Likewise, 3 for "xyz" lets the reader find
    // the second entry.
    TMemoryStream s(localEntry("m12", 12, 5, 3, "xyz") +
                    localEntry("cut.txt", 8, static_cast<std::uint32_t>(text.size()),
                               static_cast<std::uint32_t>(half.size()), half));
    TZIPStrPack pack(&s);
    EXPECT_EQ(pack.GetContent("m12"), "?????");

    const std::string got = pack.GetContent("cut.txt");
    ASSERT_EQ(got.size(), text.size());
    const std::size_t good = got.find('?');
    ASSERT_NE(good, std::string::npos);
    EXPECT_EQ(good % 32768, 0u); // whole windows were written before the damage
    EXPECT_GT(good, 0u);
    EXPECT_TRUE(got.substr(0, good) == text.substr(0, good));
    EXPECT_EQ(got.find_first_not_of('?', good), std::string::npos);
}

TEST(PKZIP, SizeFieldsCannotDemandHugeMemory) {
    // Both entries claim nearly 4 GiB. The first has 3 bytes behind it, the second none, and the
    // contents returned must stay below 1 MiB instead of following the claim.
    TMemoryStream s(localEntry("big", 0, 0xFFFFFFF0u, 3, "abc") +
                    localEntry("bomb", 8, 0xFFFFFFF0u, 0xFFFFFFF0u, ""));
    TZIPStrPack pack(&s);
    ASSERT_EQ(pack.Names().size(), 2u);
    const std::string big = pack.GetContent("big");
    EXPECT_EQ(big.substr(0, 3), "abc");
    EXPECT_LT(big.size(), 1u << 20);
    EXPECT_LT(pack.GetContent("bomb").size(), 1u << 20);
}

// An entry yields only what its archive can hold: a stored one exactly the bytes present, a deflated
// one at most kMaxEntrySize bytes however far its stream would expand (and no longer to decode).
TEST(PKZIP, EntriesYieldOnlyWhatTheArchiveHolds) {
    const std::string present = ziptest::randomBytes(1 << 20, 13);
    const std::size_t matches = 330000; // about 81 MiB of "z" in 2 MiB
    const std::string bomb = ziptest::deflateBomb(matches);
    // The stored entry has to come last: its packed size claims more than the whole stream holds,
    // so the reader could find nothing behind it.
    TMemoryStream s(localEntry("bomb", 8, 0xFFFFFFF0u, static_cast<std::uint32_t>(bomb.size()), bomb) +
                    localEntry("stored", 0, 0xFFFFFFF0u, 0xFFFFFFF0u, present));
    TZIPStrPack pack(&s);
    // Set to true before each call, so that a false afterwards proves that the call reported the
    // shortfall.
    bool complete = true;
    EXPECT_TRUE(pack.GetContent("stored", &complete) == present);
    EXPECT_FALSE(complete);
    complete = true;
    const std::string out = pack.GetContent("bomb", &complete);
    EXPECT_FALSE(complete);
    ASSERT_EQ(out.size(), TPKZIP::kMaxEntrySize);
    EXPECT_EQ(out.find_first_not_of('z'), std::string::npos);
    EXPECT_TRUE(pack.Zip().Entries()[0].Data.empty()); // looking up keeps no copy in the entry
}

TEST(PKZIP, LastOfSeveralEqualNamesCounts) {
    TMemoryStream out;
    {
        TZIPStrPack pack(&out);
        // The two names differ only in case and so count as equal. The longer first content would
        // show if the wrong entry, or part of it, came back.
        pack.AddContent("x.txt", "first, longer");
        pack.AddContent("X.TXT", "second");
    }
    TMemoryStream in(out.Bytes());
    TZIPStrPack pack(&in);
    EXPECT_EQ(pack.GetContent("x.txt"), "second");
}

TEST(PKZIP, NamesTooLongForTheFormatAreRefused) {
    TMemoryStream out;
    TZIPStrPack pack(&out);
    // The format keeps the name length in 16 bits, so 65535 bytes is the limit. A refused entry
    // leaves Modified false, as nothing was added.
    EXPECT_THROW(pack.AddContent(std::string(70000, 'n'), "x"), std::length_error);
    EXPECT_FALSE(pack.Modified());
}

// Archives of Info-ZIP zip and Python's zipfile, stored and deflated, with extra fields, folders,
// an empty file and contents over several windows.
TEST_F(ZipFixture, ReadsArchivesOfOtherTools) {
    const std::map<std::string, std::string> files = {
        {"Main.php", "<?php\nrequire 'KM.Inc/App.php';\n"},
        {"sub/dir/Data.bin", ziptest::randomBytes(100000, 4)},
        {"sub/Big.txt", ziptest::textBytes(300000, 5)},
        {"empty.txt", ""},
    };
    for (const auto& [name, content] : files)
        kit::WriteFile(dir / "src" / name, content);
    // The arguments are the archive and zipfile's method number, 0 for stored and 8 for deflated.
    // [2:] cuts the leading "./" so that names match the keys of files.
    const std::string py = "import os,sys,zipfile\n"
                           "z=zipfile.ZipFile(sys.argv[1],'w',int(sys.argv[2]))\n"
                           "for r,ds,fs in sorted(os.walk('.')):\n"
                           "  for f in sorted(fs): z.write(os.path.join(r,f)[2:])\n"
                           "z.close()\n";
    kit::WriteFile(dir / "mk.py", py);
    struct Tool {
        const char* archive;
        const char* command;
        unsigned method;
    };
    const Tool tools[] = {
        {"zip-stored.zip", "cd src && zip -r -X -0 ../zip-stored.zip .", 0},
        {"zip-deflated.zip", "cd src && zip -r -9 ../zip-deflated.zip .", 8},
        {"py-stored.zip", "cd src && python3 ../mk.py ../py-stored.zip 0", 0},
        {"py-deflated.zip", "cd src && python3 ../mk.py ../py-deflated.zip 8", 8},
    };
    for (const Tool& t : tools) {
        ASSERT_EQ(run(t.command), 0) << t.command;
        TFileStream stream((dir / t.archive).string(), TFileStream::Mode::Read);
        TZIPStrPack pack(&stream);
        for (const auto& [name, content] : files) {
            const int i = pack.Zip().IndexOf(name);
            ASSERT_GE(i, 0) << t.archive << " " << name;
            const std::string got = pack.GetContent(name);
            EXPECT_TRUE(got == content) << t.archive << " " << name;
            const TZIPEntry& e = pack.Zip().Entries()[static_cast<std::size_t>(i)];
            // The method is checked on the large text only, since a tool told to deflate may still
            // store a file that does not shrink, such as the empty one.
            if (name == "sub/Big.txt") {
                EXPECT_EQ(e.Method, t.method) << t.archive;
            }
            EXPECT_EQ(e.Crc32, TCRC32::Of(got.data(), got.size())) << t.archive << " " << name;
        }
    }
}

// Streaming zippers put sizes and CRC in a data descriptor after the data; the central directory has
// them too. Info-ZIP writing to a pipe and Python's zipfile writing to a stream that cannot seek, stored
// and deflated, also with other bytes in front of the archive.
TEST_F(ZipFixture, ReadsStreamedArchivesWithDataDescriptors) {
    const std::map<std::string, std::string> files = {
        {"Main.php", "<?php\nrequire 'KM.Inc/App.php';\n"},
        {"sub/Data.bin", ziptest::randomBytes(100000, 4)},
        {"sub/Big.txt", ziptest::textBytes(300000, 5)},
        {"empty.txt", ""},
    };
    for (const auto& [name, content] : files)
        kit::WriteFile(dir / "src" / name, content);
    kit::WriteFile(dir / "mk.py", "import os,sys,zipfile\n"
                                  "z=zipfile.ZipFile(sys.stdout.buffer,'w',int(sys.argv[1]))\n"
                                  "for r,ds,fs in sorted(os.walk('.')):\n"
                                  "  for f in sorted(fs): z.write(os.path.join(r,f)[2:])\n"
                                  "z.close()\n");
    // The pipe into cat gives the tools an output they cannot seek in, so they cannot go back to
    // fill in the sizes. The parentheses keep the redirect that run() appends from replacing the
    // one to the archive.
    const std::pair<const char*, const char*> tools[] = {
        {"zip-stream.zip", "cd src && (zip -q -r - . | cat > ../zip-stream.zip)"},
        {"zip-stream0.zip", "cd src && (zip -q -r -0 - . | cat > ../zip-stream0.zip)"},
        {"py-stream.zip", "cd src && (python3 ../mk.py 8 | cat > ../py-stream.zip)"},
        {"py-stream0.zip", "cd src && (python3 ../mk.py 0 | cat > ../py-stream0.zip)"},
    };
    for (const auto& [archive, command] : tools) {
        ASSERT_EQ(run(command), 0) << command;
        const std::string bytes = kit::ReadFile(dir / archive);
        // Offsets in the directory count from the start of the archive, so with the 9-byte prefix
        // each is 9 too small for the stream, and the reader has to allow for where it started.
        for (const std::string prefix : {"", "SFX stub "}) {
            TMemoryStream stream(prefix + bytes);
            stream.SetPosition(static_cast<std::int64_t>(prefix.size()));
            TPKZIP zip;
            ASSERT_TRUE(zip.Open(&stream)) << archive;
            for (const auto& [name, content] : files) {
                const int i = zip.IndexOf(name);
                ASSERT_GE(i, 0) << archive << " " << name;
                const TZIPEntry& e = zip.Entries()[static_cast<std::size_t>(i)];
                EXPECT_TRUE(e.Flags & 8) << archive << " " << name; // the case under test
                EXPECT_TRUE(zip.ExtractEntry(static_cast<std::size_t>(i))) << archive << " " << name;
                EXPECT_TRUE(e.Data == content) << archive << " " << name << " " << prefix;
                EXPECT_EQ(e.Crc32, TCRC32::Of(content.data(), content.size())) << archive << " " << name;
            }
        }

        // Without its directory the sizes are unknown: every entry is still listed, none with a data
        // descriptor is complete.
        TMemoryStream cut(bytes.substr(0, bytes.find("PK\x01\x02")));
        TPKZIP zip;
        zip.Open(&cut);
        for (const auto& [name, content] : files)
            EXPECT_GE(zip.IndexOf(name), 0) << archive << " " << name;
        for (std::size_t i = 0; i < zip.Entries().size(); ++i) {
            if (!(zip.Entries()[i].Flags & 8))
                continue; // a folder entry written with its (empty) sizes
            // Flag 8 means that the local header was written before the sizes were known; without
            // the directory nothing supplies them, so ExtractEntry has to report failure.
            EXPECT_FALSE(zip.Entries()[i].SizesKnown) << archive;
            EXPECT_FALSE(zip.ExtractEntry(i)) << archive;
        }
    }
}

TEST_F(ZipFixture, OtherToolsReadOurArchives) {
    TMemoryStream out;
    {
        TZIPStrPack pack(&out);
        pack.AddContent("scrivel.project.path", "/home/user/KS Projects/Demo\\\\");
        pack.AddContent("sub/data.bin", ziptest::randomBytes(50000, 6));
    }
    kit::WriteFile(dir / "ours.zip", out.Bytes());
    EXPECT_EQ(run("unzip -t ours.zip"), 0);
    // Backslashes are escaped twice, once for C++ and once for Python: eight here are four in the
    // script and two in the content, the same two as in AddContent above.
    kit::WriteFile(dir / "check.py",
                   "import zipfile\n"
                   "z = zipfile.ZipFile('ours.zip')\n"
                   "assert z.testzip() is None\n"
                   "assert z.read('scrivel.project.path') == b'/home/user/KS Projects/Demo\\\\\\\\'\n"
                   "assert len(z.read('sub/data.bin')) == 50000\n");
    EXPECT_EQ(run("python3 check.py"), 0);
}

TEST_F(ZipFixture, ReadOnlyPackLeavesItsStreamUnchanged) {
    kit::WriteFile(dir / "src/a.txt", "alpha");
    ASSERT_EQ(run("cd src && zip -r ../a.zip ."), 0);
    const std::string before = kit::ReadFile(dir / "a.zip");
    TMemoryStream s(before);
    {
        TZIPStrPack pack(&s);
        EXPECT_EQ(pack.GetContent("A.TXT"), "alpha");
    }
    // The pack has been destroyed by now without having been added to, so it must not have written
    // a directory of its own.
    EXPECT_TRUE(s.Bytes() == before);
}

// Entries added to an archive that already has a directory replace that directory, so that both our
// front-to-back reader and directory-based tools see every entry.
TEST_F(ZipFixture, AddingToAnExistingArchive) {
    kit::WriteFile(dir / "src/old.txt", ziptest::textBytes(5000, 7));
    ASSERT_EQ(run("cd src && zip -r -9 ../both.zip ."), 0);
    {
        TFileStream file((dir / "both.zip").string(), TFileStream::Mode::ReadWrite);
        TZIPStrPack pack(&file);
        pack.AddContent("new.txt", "fresh");
        // Close writes the new directory, so it has to come before Flush, and both before the file
        // is opened again for reading.
        pack.Close();
        file.Flush();
    }
    TFileStream file((dir / "both.zip").string(), TFileStream::Mode::Read);
    TZIPStrPack pack(&file);
    EXPECT_EQ(pack.Names(), (std::vector<std::string>{"old.txt", "new.txt"}));
    EXPECT_EQ(pack.GetContent("new.txt"), "fresh");
    EXPECT_TRUE(pack.GetContent("old.txt") == ziptest::textBytes(5000, 7));
    EXPECT_EQ(run("unzip -t both.zip"), 0);
}

} // namespace

namespace {

// A content stream that fails after giving `good` bytes, as a file can when the disk goes away.
class TFailingStream final : public TStream {
public:
    explicit TFailingStream(std::string bytes, std::size_t good) : bytes_(std::move(bytes)), good_(good) {}
    std::size_t Read(void* buffer, std::size_t count) override {
        // Fails only on a read that starts at or after good_; a read that would cross it returns
        // the bytes up to it. With good_ 200000 and reads of 150000, the first gives 150000, the
        // second 50000 and the third throws.
        if (pos_ >= good_)
            throw EStreamError("read error");
        const std::size_t n = std::min(count, std::min(good_, bytes_.size()) - pos_);
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    void Write(const void*, std::size_t) override { throw EStreamError("read only"); }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        const std::int64_t base = origin == TSeekOrigin::Begin     ? 0
                                  : origin == TSeekOrigin::Current ? static_cast<std::int64_t>(pos_)
                                                                   : Size();
        pos_ = static_cast<std::size_t>(base + offset);
        return static_cast<std::int64_t>(pos_);
    }
    // Reports the full size, not good_, so a caller cannot foresee the failure.
    std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
    void SetSize(std::int64_t) override {}

private:
    std::string bytes_;
    std::size_t good_;
    std::size_t pos_ = 0;
};

} // namespace

// Deflated entries: smaller than stored where the content compresses, stored where it does not (and
// when it is empty); readable by our reader, Info-ZIP's unzip and Python's zipfile.
TEST_F(ZipFixture, DeflatedEntriesAreReadByUsAndByOtherTools) {
    const std::string text = ziptest::textBytes(300000, 9);
    const std::string noise = ziptest::randomBytes(40000, 10);
    TMemoryStream out;
    {
        TZIPStrPack pack(&out);
        pack.AddContent("scrivel.project.path", "", TZIPMethod::Deflated);
        pack.AddContent("sub/Text.txt", text, TZIPMethod::Deflated);
        pack.AddContent("noise.bin", noise, TZIPMethod::Deflated);
        pack.AddContent("plain.txt", text.substr(0, 1000)); // stored, as before
        pack.Close();
    }
    TMemoryStream in(out.Bytes());
    TZIPStrPack pack(&in);
    ASSERT_EQ(pack.Names(),
              (std::vector<std::string>{"scrivel.project.path", "sub/Text.txt", "noise.bin", "plain.txt"}));
    const auto& entries = pack.Zip().Entries();
    // Deflated is a request: the writer falls back to method 0 when deflating does not make the
    // entry smaller.
    EXPECT_EQ(entries[0].Method, 0);
    EXPECT_EQ(entries[1].Method, 8);
    EXPECT_LT(entries[1].CompressedSize, text.size() / 3);
    EXPECT_EQ(entries[1].UncompressedSize, text.size());
    EXPECT_EQ(entries[1].Crc32, TCRC32::Of(text.data(), text.size()));
    EXPECT_EQ(entries[2].Method, 0); // random bytes do not shrink
    EXPECT_EQ(entries[3].Method, 0);
    EXPECT_TRUE(pack.GetContent("SUB/text.txt") == text);
    EXPECT_TRUE(pack.GetContent("noise.bin") == noise);
    EXPECT_EQ(pack.GetContent("scrivel.project.path"), "");

    kit::WriteFile(dir / "deflated.zip", out.Bytes());
    EXPECT_EQ(run("unzip -t deflated.zip"), 0);
    kit::WriteFile(dir / "sub/Text.txt", text);
    kit::WriteFile(dir / "check.py",
                   "import zipfile\n"
                   "z = zipfile.ZipFile('deflated.zip')\n"
                   "assert z.testzip() is None\n"
                   "assert z.getinfo('sub/Text.txt').compress_type == zipfile.ZIP_DEFLATED\n"
                   "assert z.read('sub/Text.txt') == open('sub/Text.txt', 'rb').read()\n");
    EXPECT_EQ(run("python3 check.py"), 0);
}

TEST(PKZIP, ContentThatFailsWhileDeflatingLeavesTheArchiveAsItWas) {
    TMemoryStream out;
    TZIPStrPack pack(&out);
    pack.AddContent("first.txt", ziptest::textBytes(5000, 1), TZIPMethod::Deflated);
    // Taken before the failing call and compared after it: the error comes 200000 bytes into the
    // content, so whatever had been written for second.txt by then must be gone again.
    const std::string before = out.Bytes();
    TFailingStream failing(ziptest::textBytes(500000, 2), 200000);
    EXPECT_THROW(pack.AddStream("second.txt", failing, TZIPMethod::Deflated), EStreamError);
    EXPECT_TRUE(out.Bytes() == before);
    // The pack is still usable after the failure, and the archive it closes lists only the entries
    // that succeeded.
    pack.AddContent("third.txt", "after", TZIPMethod::Deflated);
    pack.Close();
    TMemoryStream in(out.Bytes());
    TZIPStrPack back(&in);
    EXPECT_EQ(back.Names(), (std::vector<std::string>{"first.txt", "third.txt"}));
    EXPECT_EQ(back.GetContent("third.txt"), "after");
}
