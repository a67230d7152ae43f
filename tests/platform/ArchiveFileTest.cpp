// The buffered archive file: reads and seeks of any size and order give the
// bytes of the file, reads at an offset leave the position alone, writes go
// through and are read back, and failures are reported, not thrown.
#include "PUNIXArchiveFile.h"
#include "Sandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using Origin = PUNIXArchiveFile::Origin;

class ArchiveFileTest : public testsupport::SandboxTest {
protected:
    void SetUp() override
    {
        fPath = fSandbox.Path("file.bin");
        // Three buffers and a bit, every byte telling its offset.
        fBytes.resize(PUNIXArchiveFile::cBufferSize * 3 + 1234);
        for (size_t i = 0; i < fBytes.size(); ++i)
            fBytes[i] = static_cast<char>((i * 131) ^ (i >> 8));
        ASSERT_TRUE(testsupport::WriteFile(fPath, fBytes));
    }
    std::string fPath;
    std::string fBytes;
};

TEST_F(ArchiveFileTest, ReadsAndSeeksGiveTheBytesOfTheFile)
{
    const int64_t size = static_cast<int64_t>(fBytes.size());
    const int64_t buffer = static_cast<int64_t>(PUNIXArchiveFile::cBufferSize);
    struct Step {
        int64_t fOffset;
        Origin fOrigin;
        size_t fCount;
    };
    // Small reads within and across the buffer, backwards, from the end,
    // one larger than the buffer, and past the end.
    const std::vector<Step> steps = {
        {0, Origin::cStart, 4},          {26, Origin::cCurrent, 2},  {0, Origin::cCurrent, 30},
        {buffer - 10, Origin::cStart, 20}, {-40, Origin::cCurrent, 10}, {-22, Origin::cEnd, 22},
        {-(size - 5), Origin::cEnd, 3},  {7, Origin::cStart, static_cast<size_t>(buffer * 2 + 99)},
        {size - 3, Origin::cStart, 100}, {size + 10, Origin::cStart, 5},
    };
    PUNIXArchiveFile file;
    ASSERT_EQ(file.Open(fPath.c_str(), PUNIXArchiveFile::Access::cRead, false), 0);
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.fOffset) + " / " + std::to_string(step.fCount));
        ASSERT_EQ(file.Seek(step.fOffset, step.fOrigin), 0);
        const int64_t at = file.Tell();
        std::string got(step.fCount, '\0');
        const size_t read = file.Read(got.data(), got.size());
        const size_t expected = at >= size ? 0 : std::min<size_t>(step.fCount, static_cast<size_t>(size - at));
        ASSERT_EQ(read, expected);
        EXPECT_EQ(got.substr(0, read), fBytes.substr(static_cast<size_t>(std::min(at, size)), read));
        EXPECT_EQ(file.Tell(), at + static_cast<int64_t>(read));

        // A read at an offset leaves the position where it was.
        char probe[5];
        EXPECT_EQ(file.ReadAt(buffer + 1, probe, sizeof probe), sizeof probe);
        EXPECT_EQ(std::string(probe, 5), fBytes.substr(static_cast<size_t>(buffer + 1), 5));
        EXPECT_EQ(file.Tell(), at + static_cast<int64_t>(read));
    }
    EXPECT_EQ(file.Seek(-1, Origin::cStart), -1);
    EXPECT_EQ(file.Seek(-(size + 1), Origin::cEnd), -1);
    EXPECT_EQ(file.Error(), EINVAL);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.Tell(), -1);
}

TEST_F(ArchiveFileTest, WritesGoThroughAndOpeningFailuresAreReported)
{
    const std::string out = fSandbox.Path("out.bin");
    PUNIXArchiveFile file;
    ASSERT_EQ(file.Open(out.c_str(), PUNIXArchiveFile::Access::cReadWrite, true), 0);
    EXPECT_EQ(file.Write("hello world", 11), 11u);
    ASSERT_EQ(file.Seek(0, Origin::cStart), 0);
    char got[5];
    EXPECT_EQ(file.Read(got, 5), 5u);
    EXPECT_EQ(std::string(got, 5), "hello");
    // A write drops what the buffer held.
    ASSERT_EQ(file.Seek(0, Origin::cStart), 0);
    EXPECT_EQ(file.Write("J", 1), 1u);
    EXPECT_EQ(file.ReadAt(0, got, 5), 5u);
    EXPECT_EQ(std::string(got, 5), "Jello");
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(testsupport::ReadFile(out), "Jello world");

    EXPECT_EQ(file.Open(fSandbox.Path("none").c_str(), PUNIXArchiveFile::Access::cRead, false), ENOENT);
    EXPECT_EQ(file.Open(fSandbox.Path("file.bin/x").c_str(), PUNIXArchiveFile::Access::cRead, false), ENOTDIR);
    EXPECT_EQ(file.Open("", PUNIXArchiveFile::Access::cRead, false), EINVAL);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Read(got, 5), 0u);
    // Reading a folder fails and says why.
    ASSERT_EQ(file.Open(fSandbox.Root().c_str(), PUNIXArchiveFile::Access::cRead, false), 0);
    EXPECT_EQ(file.Read(got, 5), 0u);
    EXPECT_EQ(file.Error(), EISDIR);
}

} // namespace
