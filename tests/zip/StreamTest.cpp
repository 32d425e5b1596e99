#include "shared/archive/StreamPack.h"

#include <gtest/gtest.h>

#include "kit/TempDir.h"

namespace {

// The same operations on a memory stream and on a file stream give the same bytes.
TEST(Stream, MemoryAndFileBehaveAlike) {
    const kit::TTempDir dir;
    const std::string path = dir.Path() + "stream";
    TMemoryStream mem;
    {
        TFileStream file(path, TFileStream::Mode::Create);
        for (TStream* s : {static_cast<TStream*>(&mem), static_cast<TStream*>(&file)}) {
            s->WriteString("hello world");
            EXPECT_EQ(s->Size(), 11);
            s->SetPosition(6);
            char buf[16] = {};
            EXPECT_EQ(s->Read(buf, sizeof buf), 5u); // short read at the end
            EXPECT_STREQ(buf, "world");
            s->Seek(2, TSeekOrigin::End); // beyond the end: reading gives nothing, writing fills zeros
            EXPECT_EQ(s->Read(buf, 4), 0u);
            s->WriteString("!");
            EXPECT_EQ(s->Size(), 14);
            s->SetPosition(0);
            s->WriteString("J");
            s->SetSize(12);
            EXPECT_EQ(s->Position(), 1);
            EXPECT_THROW(s->Seek(-1, TSeekOrigin::Begin), EStreamError);
            EXPECT_THROW(s->ReadBuffer(buf, 12), EStreamError); // only 11 bytes left
        }
    }
    EXPECT_EQ(mem.Bytes(), std::string("Jello world\0", 12));
    TFileStream reread(path, TFileStream::Mode::Read);
    EXPECT_EQ(reread.ReadRest(), mem.Bytes());
}

TEST(Stream, MissingFileThrows) {
    EXPECT_THROW(TFileStream("/nonexistent/dir/file.zip", TFileStream::Mode::Read), EStreamError);
}

} // namespace
