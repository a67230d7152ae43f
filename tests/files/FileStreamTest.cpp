// File streams over real files: reads to the end, clones reading one file
// at their own positions (also from two threads), output with and without
// truncation, lazy positions, and the failures of opening.
#include "FacadeTestSupport.h"

#include "GFileInStream.h"
#include "GFileOutStream.h"
#include "PUNIXSystemException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <thread>

using namespace facadetest;

namespace {

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::EncodingsEnvironment);

// Bytes that differ from position to position, so that a misplaced read
// shows.
std::string Pattern(size_t length)
{
    // Each byte is 'A' plus (7i + i/251) mod 26. Without the i/251 term the text would repeat
    // every 26 bytes, so it shifts by one every 251 bytes: i=0 gives 'A', i=1 gives 'H', i=251
    // gives 'Q' where plain 7i would give 'P'.
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
    return text;
}

// Reads the stream to its end in steps of `step` bytes.
std::string ReadAll(GInStream& stream, int step)
{
    std::string all;
    GBuffer chunk;
    int count;
    // Each positive count must equal the length of the chunk it filled; the loop stops at the
    // first count of zero or less.
    while ((count = stream.Read(chunk, step)) > 0) {
        EXPECT_EQ(count, chunk.GetLength());
        all += Text(chunk);
    }
    // The end is reported as -1, not 0, so a stream ending with 0 fails here.
    EXPECT_EQ(count, -1);
    return all;
}

class FileStreamTest : public FacadeTest { };

TEST_F(FileStreamTest, ReadsInStepsToTheEndThenSkipsAtMostTheRest)
{
    MakeFile("ten", "0123456789");
    GFileInStream in(G("ten"));
    GBuffer out;
    EXPECT_EQ(in.Read(out, 4), 4);
    EXPECT_EQ(Text(out), "0123");
    EXPECT_EQ(in.Read(out, 4), 4);
    EXPECT_EQ(in.Read(out, 4), 2);
    EXPECT_EQ(Text(out), "89");
    EXPECT_EQ(in.Read(out, 4), -1);
    EXPECT_EQ(out.GetLength(), 0);

    EXPECT_EQ(in.GetLength(), 10);
    in.Reset();
    // A read of zero bytes gives -1 and an empty buffer even at the start of the file.
    EXPECT_EQ(in.Read(out, 0), -1);
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_EQ(in.Skip(3), 3);
    EXPECT_EQ(in.Read(out, 2), 2);
    EXPECT_EQ(Text(out), "34");
    // Skips stop at the end and report how far they went: from byte 5, a skip of 100 covers 5
    // bytes, the next covers 0, and a negative skip moves nothing.
    EXPECT_EQ(in.Skip(100), 5);
    EXPECT_EQ(in.Skip(100), 0);
    EXPECT_EQ(in.Skip(-4), 0);
    in.Reset();
    EXPECT_EQ(in.Skip(100), 10);
}

TEST_F(FileStreamTest, WritesAndReadsBackAFileFarLargerThanOneTransfer)
{
    // 3 MiB is 48 writes of 65536 bytes plus a last write of 17; reading back in steps of 100000
    // takes 31 full reads and one of 45745 bytes.
    const std::string content = Pattern(3 * 1024 * 1024 + 17);
    {
        GFileOutStream out(G("big"), true);
        for (size_t at = 0; at < content.size(); at += 65536)
            EXPECT_GT(out.Write(Bytes(content.substr(at, 65536))), 0);
        EXPECT_EQ(out.GetLength(), static_cast<long long>(content.size()));
    }
    EXPECT_EQ(Read("big"), content);

    GFileInStream in(G("big"));
    EXPECT_EQ(in.GetLength(), static_cast<long long>(content.size()));
    EXPECT_EQ(ReadAll(in, 100000), content);
}

TEST_F(FileStreamTest, ClonesReadAtTheirOwnPositions)
{
    const std::string content = Pattern(1000);
    MakeFile("data", content);
    GFileInStream first(G("data"));
    GBuffer out;
    ASSERT_EQ(first.Read(out, 4), 4);
    // The clone starts where the original stands (byte 4) and shares its open file, as the next
    // check shows.
    std::unique_ptr<GInStream> clone(first.CreateClone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(static_cast<GFileInStream&>(*clone).GetFile().Get(), first.GetFile().Get());

    // Interleaved, each continues where it stood; a length query between
    // reads does not move either.
    ASSERT_EQ(clone->Read(out, 6), 6);
    EXPECT_EQ(Text(out), content.substr(4, 6));
    ASSERT_EQ(first.Read(out, 3), 3);
    EXPECT_EQ(Text(out), content.substr(4, 3));
    EXPECT_EQ(first.GetLength(), 1000);
    ASSERT_EQ(clone->Read(out, 5), 5);
    EXPECT_EQ(Text(out), content.substr(10, 5));
    clone->Reset();
    ASSERT_EQ(clone->Read(out, 2), 2);
    EXPECT_EQ(Text(out), content.substr(0, 2));
    ASSERT_EQ(first.Read(out, 2), 2);
    // The clone's reads and its reset leave the original at byte 7, where its own last read ended.
    EXPECT_EQ(Text(out), content.substr(7, 2));

    // The file stays open while a clone lives.
    GFileInStream* survivor = static_cast<GFileInStream*>(clone->CreateClone());
    clone.reset();
    std::unique_ptr<GInStream> owned(survivor);
    EXPECT_EQ(ReadAll(*owned, 97), content.substr(2));
}

TEST_F(FileStreamTest, ClonesOnTwoThreadsEachReadTheWholeFile)
{
    const std::string content = Pattern(200000);
    MakeFile("shared", content);
    GFileInStream first(G("shared"));
    std::unique_ptr<GInStream> second(first.CreateClone());
    std::string a;
    std::string b;
    // Different step sizes on the two threads make their reads over the shared file interleave
    // unevenly.
    std::thread other([&] { b = ReadAll(*second, 13); });
    a = ReadAll(first, 17);
    other.join();
    EXPECT_EQ(a, content);
    EXPECT_EQ(b, content);
}

TEST_F(FileStreamTest, OutputTruncatesOrKeepsTheOldTail)
{
    struct Case {
        bool truncate;
        std::string expected;
    };
    const std::string old(100, 'o');
    // Ten bytes written over 100 either leave just those 10 or keep bytes 10 to 99 of the old
    // text.
    const Case cases[] = {
        {true, "0123456789"},
        {false, "0123456789" + old.substr(10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.truncate);
        MakeFile("old", old);
        {
            GFileOutStream out(G("old"), c.truncate);
            EXPECT_EQ(out.Write(Bytes("0123456789")), 10);
            EXPECT_EQ(out.GetLength(), static_cast<long long>(c.expected.size()));
        }
        EXPECT_EQ(Read("old"), c.expected);
    }
}

TEST_F(FileStreamTest, OutputCreatesTheFileAndItsMissingFolders)
{
    {
        GFileOutStream out(G("a/b/c/new.txt"), true);
        EXPECT_EQ(out.Write(Bytes("hello")), 5);
    }
    EXPECT_TRUE(IsFolder(Path("a/b/c")));
    EXPECT_EQ(Read("a/b/c/new.txt"), "hello");
}

TEST_F(FileStreamTest, OutputPositionsAreLazyAndExact)
{
    GFileOutStream out(G("pos"), true);
    EXPECT_EQ(out.Write(GBuffer()), 0);
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_EQ(out.Write(Bytes("abcdefghij")), 10);
    // After Reset the next write lands at byte 0 and replaces only 3 bytes, so the length stays
    // 10.
    out.Reset();
    EXPECT_EQ(out.Write(Bytes("XYZ")), 3);
    EXPECT_EQ(out.GetLength(), 10);
    EXPECT_EQ(Read("pos"), "XYZdefghij");

    // A skip that is still due survives a length query in between.
    EXPECT_EQ(out.Skip(2), 2);
    EXPECT_EQ(out.GetLength(), 10);
    EXPECT_EQ(out.Write(Bytes("!")), 1);
    EXPECT_EQ(Read("pos"), "XYZde!ghij");

    // Past the end: the gap is left to the system (zeros here).
    out.Reset();
    // Skipping 12 from byte 0 puts the write two bytes past the end, so the length becomes 13.
    EXPECT_EQ(out.Skip(12), 12);
    EXPECT_EQ(out.Write(Bytes("+")), 1);
    EXPECT_EQ(out.GetLength(), 13);
    EXPECT_EQ(Read("pos"), std::string("XYZde!ghij\0\0+", 13));
}

TEST_F(FileStreamTest, BorrowedAndHandedOverFileObjects)
{
    GFileOutStream::FileType file(G("borrowed"), false);
    file.OpenFile(PUNIXFileImp::cOpenWrite | PUNIXFileImp::cOpenCreate | PUNIXFileImp::cOpenTruncate);
    {
        // Given a pointer, the stream writes through the caller's open file and leaves it open
        // when it ends.
        GFileOutStream out(&file);
        EXPECT_EQ(out.Write(Bytes("first")), 5);
    }
    // Still open after the borrowing stream; a new one starts at 0 again.
    EXPECT_TRUE(file.IsOpen());
    {
        GFileOutStream out(&file);
        // This stream also starts at 0, so 'F' replaces the 'f' of 'first'.
        EXPECT_EQ(out.Write(Bytes("F")), 1);
    }
    EXPECT_EQ(Read("borrowed"), "First");

    GAutoPtr<GFileOutStream::FileType, GDeletePtr> owned(new GFileOutStream::FileType(G("owned"), false));
    owned->OpenFile(PUNIXFileImp::cOpenWrite | PUNIXFileImp::cOpenCreate);
    {
        // Given the auto pointer, the stream takes the file over, so the pointer no longer owns
        // it.
        GFileOutStream out(owned);
        EXPECT_FALSE(owned.IsOwner());
        EXPECT_EQ(out.Write(Bytes("taken")), 5);
    }
    EXPECT_EQ(Read("owned"), "taken");
}

TEST_F(FileStreamTest, OpeningFailuresRaise)
{
    int32_t id = 0;
    try {
        // A missing file makes the constructor raise the system exception carrying ENOENT.
        GFileInStream in(G("missing"));
    } catch (const PUNIXSystemException& e) {
        id = e.GetExceptionID();
        EXPECT_EQ(e.GetSystemErrorCode(), ENOENT);
    }
    EXPECT_EQ(id, 40074);
    // A failed open for reading must not leave a file behind.
    EXPECT_FALSE(Exists(Path("missing")));

    // Relative paths are refused for input and for output, and a folder cannot be opened as an
    // output file.
    EXPECT_NE(ThrownID([] { GFileInStream in(P("relative/file")); }), 0);
    EXPECT_EQ(ThrownID([] { GFileOutStream out(P("relative/file"), true); }), 40068);
    MakeFolder("folder");
    EXPECT_NE(ThrownID([&] { GFileOutStream out(G("folder"), true); }), 0);
}

} // namespace
