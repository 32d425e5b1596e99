/*
 * Checks that reading a whole file returns its exact bytes, and that an oversized or unreadable
 * file gives a status and an errno value. Each test writes its input into a scratch directory that
 * the fixture creates before it and deletes after it.
 */
#include "shared/files/WholeFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("whole_file_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        // The temporary stream is flushed and closed at the end of this statement, so the bytes
        // are on file before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    fs::path dir_;
};

TEST_F(WholeFileTest, ReadsEveryByteOfFilesAroundTheBufferSize) {
    // An empty file, one byte below 64 KiB, exactly 64 KiB, and three times that plus 3393 bytes.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{65535}, std::size_t{65536}, std::size_t{200001}}) {
        std::string bytes(size, '\0');
        // As 7 is odd, the pattern runs through all 256 byte values, zeros and line ends included.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7);
        const files::TWholeFile file = files::ReadWholeFile(Write("f.bin", bytes));
        ASSERT_TRUE(file) << size;
        EXPECT_EQ(file.Data, bytes) << size;
    }
}

TEST_F(WholeFileTest, FailuresAndLimits) {
    const std::string path = Write("ten.txt", "0123456789");
    struct TCase {
        std::string Path;
        std::size_t Limit;
        files::TReadStatus Status;
        int Error;
    };
    // The limit is inclusive: ten bytes pass with 10 and are refused with 9.
    const TCase cases[] = {
        {path, 10, files::TReadStatus::Read, 0},
        {path, 9, files::TReadStatus::TooLarge, 0},
        {"/dev/zero", 1000, files::TReadStatus::TooLarge, 0}, // endless: stops after one buffer
        {(dir_ / "missing").string(), 100, files::TReadStatus::Failed, ENOENT},
        {dir_.string(), 100, files::TReadStatus::Failed, EISDIR},
    };
    for (const TCase& c : cases) {
        const files::TWholeFile file = files::ReadWholeFile(c.Path, c.Limit);
        EXPECT_EQ(file.Status, c.Status) << c.Path << " " << c.Limit;
        EXPECT_EQ(file.Error, c.Error) << c.Path;
        // A refused or failed read must not hand back partial data.
        if (file.Status != files::TReadStatus::Read) {
            EXPECT_TRUE(file.Data.empty()) << c.Path;
        }
    }
}

} // namespace
