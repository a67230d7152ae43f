/*
 * Checks GBuffer, a length-counted byte buffer that either owns a heap block or borrows caller
 * memory given to SetFromStatic, using GoogleTest. The helpers Text, Bytes and Units move data
 * between std::string, raw bytes and 16-bit units, so each test can compare whole contents,
 * embedded zeros included. The tests come in groups: borrowing and copy before write, block
 * growth, range editing, searching, ordering and hashing, numbers to text, text to numbers, and
 * character codes. Most are table-driven, with SCOPED_TRACE naming the failing case, and several
 * also check that zero bytes follow the data after each change.
 */
#include "GBuffer.h"
#include "GCharCode.h"
#include "GException.h"
#include "GRelocatable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds the string from GetLength rather than from a terminator, so zero bytes inside the data
// are kept.
std::string Text(const GBuffer& b)
{
    return std::string(reinterpret_cast<const char*>(b.GetBytes()), static_cast<size_t>(b.GetLength()));
}

// Takes the length from the string size, so zeros inside the text are kept; the size is narrowed
// to int, the buffer's length type.
GBuffer Bytes(const std::string& s)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
}

// UTF-16 units in machine byte order.
GBuffer Units(std::initializer_list<unsigned short> units)
{
    // Each += of an unsigned short appends two bytes, so a list of n units gives a buffer of 2n
    // bytes.
    GBuffer b;
    for (unsigned short u : units)
        b += u;
    return b;
}

static_assert(GIsRelocatableV<GBuffer>, "buffers live in tables");

// ---- Ownership and borrowing ----

// A lender with room: "abc", then zeros up to 16 bytes. It is writable memory
// on purpose, so that a write through a borrowing buffer would show.
class BorrowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(fLender, 0, sizeof fLender);
        std::memcpy(fLender, "abc", 3);
        // The snapshot is taken after the lender is filled, so LenderUnchanged catches any later
        // write through a borrowing buffer.
        std::memcpy(fOriginal, fLender, sizeof fLender);
    }
    bool LenderUnchanged() const { return std::memcmp(fLender, fOriginal, sizeof fLender) == 0; }

    // Three bytes of data and thirteen zeros; given as the declared size, the zeros act as room
    // past the data.
    char fLender[16];
    char fOriginal[16];
};

TEST_F(BorrowTest, CopiesOfBorrowedBytesShareThemAndReadingDoesNotCopy)
{
    GBuffer lent;
    // Length 3 with a declared size of 16 leaves room past the data, so the bytes are borrowed in
    // place.
    lent.SetFromStatic(fLender, 3, sizeof fLender);
    GBuffer copy(lent);
    GBuffer assigned;
    assigned = lent;
    // Copy construction and assignment both share the lender: every buffer points into fLender,
    // stays unowned and reports the lender's 16 bytes as its allocation.
    for (const GBuffer* b : {&lent, &copy, &assigned}) {
        EXPECT_FALSE(b->IsOwned());
        EXPECT_EQ(b->GetPtr(), reinterpret_cast<const unsigned char*>(fLender));
        EXPECT_FALSE(b->IsOwned()) << "the lender's zero after the data is within its storage";
        EXPECT_EQ(b->GetAllocatedLength(), 16);
    }

    GBuffer literal;
    // For a literal the allocated length is 4, the three characters plus the literal's own zero,
    // and a copy again shares the pointer.
    literal.SetFromStatic("xyz");
    GBuffer literalCopy = literal;
    EXPECT_EQ(literalCopy.GetPtr(), literal.GetPtr());
    EXPECT_EQ(literal.GetAllocatedLength(), 4);
}

TEST_F(BorrowTest, CopiesOfOwnedBytesAreDeepAndExact)
{
    // A buffer built from a C string owns an exact block, 3 for "abc", and the copy constructor
    // copies it at that size.
    GBuffer owned("abc");
    GBuffer copy(owned);
    EXPECT_TRUE(copy.IsOwned());
    EXPECT_NE(copy.GetPtr(), owned.GetPtr());
    EXPECT_EQ(copy.GetAllocatedLength(), 3);
    // Appending to the copy leaves the original as it was, so the copy has a block of its own.
    copy += static_cast<unsigned char>('d');
    EXPECT_EQ(Text(owned), "abc");
    EXPECT_EQ(Text(copy), "abcd");
}

TEST_F(BorrowTest, EmptySourceKeepsTheTargetsBlockAndSelfAssignmentChangesNothing)
{
    GBuffer target("abcdef");
    const unsigned char* block = target.GetPtr();
    // Assigning an empty buffer keeps the target's owned block, sets the length to 0 and writes a
    // zero at its start rather than freeing it.
    target = GBuffer::cEmptyBuffer;
    EXPECT_EQ(target.GetLength(), 0);
    EXPECT_TRUE(target.IsOwned());
    EXPECT_EQ(target.GetPtr(), block);
    EXPECT_EQ(target.GetPtr()[0], 0);

    GBuffer self("xyz");
    GBuffer& alias = self;
    // Assignment from a reference to the same buffer must leave the contents intact.
    self = alias;
    EXPECT_EQ(Text(self), "xyz");
}

TEST_F(BorrowTest, EveryWriteCopiesBorrowedBytesFirst)
{
    struct Case {
        const char* name;
        std::function<void(GBuffer&)> write;
        const char* expected;
    };
    const GBuffer de = Bytes("de");
    // Each write starts from a buffer that shares the lender with another buffer; the write must
    // first give it its own copy, leaving the lender and the sharer untouched. The "append unit"
    // case expects 'd' then 'e', which is how 0x6564 lies in memory on a little-endian machine.
    const Case cases[] = {
        {"append byte", [](GBuffer& b) { b += static_cast<unsigned char>('d'); }, "abcd"},
        {"append unit", [](GBuffer& b) { b += static_cast<unsigned short>(0x6564); }, "abcde"},
        {"append bytes", [&](GBuffer& b) { b += de; }, "abcde"},
        {"grow and write",
            [](GBuffer& b) {
                b.SetLength(5);
                b.GetWritePtr()[3] = 'x';
                b.GetWritePtr()[4] = 'y';
            },
            "abcxy"},
        {"allocate then write",
            [](GBuffer& b) {
                // Allocate(8) on a borrowed buffer moves the three bytes into owned storage before
                // the write, so the result is "Qbc".
                b.Allocate(8);
                b.GetWritePtr()[0] = 'Q';
            },
            "Qbc"},
        {"write pointer", [](GBuffer& b) { b.GetWritePtr()[0] = 'Q'; }, "Qbc"},
        {"replace", [](GBuffer& b) { b.Replace(1, 1, GBuffer("Z")); }, "aZc"},
        {"remove", [](GBuffer& b) { b.Remove(0, 1); }, "bc"},
        {"replace byte", [](GBuffer& b) { EXPECT_TRUE(b.FindAndReplace(0, 'b', 'B')); }, "aBc"},
        {"replace text", [](GBuffer& b) { EXPECT_TRUE(b.FindAndReplace(0, GBuffer("bc"), GBuffer("XY"))); },
            "aXY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GBuffer lent;
        // A new pair of buffers per case; the lender is reset only by SetUp, once for the whole
        // loop, so LenderUnchanged also catches writes left by earlier cases.
        lent.SetFromStatic(fLender, 3, sizeof fLender);
        GBuffer sharer(lent);
        GBuffer b(lent);
        c.write(b);
        EXPECT_EQ(Text(b), c.expected);
        EXPECT_TRUE(b.IsOwned());
        EXPECT_TRUE(LenderUnchanged());
        EXPECT_EQ(Text(sharer), "abc");
        EXPECT_EQ(sharer.GetPtr(), reinterpret_cast<const unsigned char*>(fLender));
    }
}

TEST_F(BorrowTest, ShorteningBorrowedBytesKeepsThemBorrowedAndTerminatesOnlyACopy)
{
    GBuffer b;
    b.SetFromStatic(fLender, 3, sizeof fLender);
    // Shortening alone does not copy: the buffer still borrows the lender, with length 2.
    b.SetLength(2);
    EXPECT_FALSE(b.IsOwned());
    EXPECT_EQ(Text(b), "ab");
    // The byte after "ab" is 'c', so a terminated pointer needs a copy.
    const unsigned char* p = b.GetPtr();
    // The pointer differs from fLender while the lender stays intact, so the terminator went into
    // a copy.
    EXPECT_NE(p, reinterpret_cast<const unsigned char*>(fLender));
    EXPECT_STREQ(reinterpret_cast<const char*>(p), "ab");
    EXPECT_TRUE(LenderUnchanged());
}

// The lender's storage ends right after the data: the byte after it belongs
// to someone else, and the sanitizer reports any read of it.
TEST(BufferBorrowingTest, BytesWithoutARoomyTerminatorAreCopiedNotReadPast)
{
    struct Case {
        const char* name;
        int declaredSize;
    };
    // A declared size of 3 leaves no byte for a terminator, 2 is below the data, and -1 gives no
    // size; each must end in a copy.
    const Case cases[] = {{"size equals length", 3}, {"size below length", 2}, {"no size", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A heap block of exactly three bytes, so a read one byte past it is caught by the
        // sanitizer.
        std::unique_ptr<char[]> lender(new char[3] {'a', 'b', 'c'});
        GBuffer b;
        b.SetFromStatic(lender.get(), 3, c.declaredSize);
        EXPECT_GE(b.GetAllocatedLength(), 3);
        const unsigned char* p = b.GetPtr();
        EXPECT_NE(p, reinterpret_cast<const unsigned char*>(lender.get()));
        EXPECT_TRUE(b.IsOwned());
        // Compares five bytes: the three copied characters and the two zero bytes written after
        // them.
        EXPECT_EQ(std::memcmp(p, "abc\0\0", 5), 0);
    }
}

TEST(BufferBorrowingTest, EmptyAndMissingTextsMakeEmptyBuffersWithoutBlocks)
{
    // Every form of empty input, a null pointer with a non-zero length included, must give the
    // same state as cEmptyBuffer.
    GBuffer fromEmpty("");
    GBuffer fromNull(static_cast<const char*>(nullptr));
    GBuffer fromNullBytes(nullptr, 5);
    GBuffer staticEmpty;
    staticEmpty.SetFromStatic("");
    const GBuffer* all[] = {&fromEmpty, &fromNull, &fromNullBytes, &staticEmpty, &GBuffer::cEmptyBuffer};
    for (const GBuffer* b : all) {
        EXPECT_EQ(b->GetLength(), 0);
        EXPECT_FALSE(b->IsOwned());
        EXPECT_EQ(b->GetAllocatedLength(), 0);
        // Even with no block, GetPtr returns a readable pointer with two zero bytes.
        ASSERT_NE(b->GetPtr(), nullptr);
        EXPECT_EQ(b->GetPtr()[0], 0);
        EXPECT_EQ(b->GetPtr()[1], 0);
    }
}

TEST(BufferBorrowingTest, MoveAndSwapTransferStorage)
{
    GBuffer a("hello");
    const unsigned char* block = a.GetPtr();
    // The move constructor takes the block itself, so b points where a did and a is left empty.
    GBuffer b(std::move(a));
    EXPECT_EQ(b.GetPtr(), block);
    EXPECT_EQ(a.GetLength(), 0); // NOLINT(bugprone-use-after-move): moved-from is empty
    GBuffer c;
    c.SetFromStatic("lit");
    // Swap exchanges the borrowed state as well: b now holds the literal and is unowned.
    c.Swap(b);
    EXPECT_EQ(Text(c), "hello");
    EXPECT_EQ(Text(b), "lit");
    EXPECT_FALSE(b.IsOwned());
}

// ---- Growth ----

TEST(BufferGrowthTest, BlockSizes)
{
    struct Case {
        const char* name;
        std::function<void(GBuffer&)> make;
        int allocated; // block size - 2
    };
    const std::string hundred(100, 'x');
    // Growth asks for the length plus two and adds a third: ten bytes need 12, 12 + 12/3 = 16, so
    // 14 of room; a hundred need 102, 102 + 34 = 136, so 134. Small requests still get 6 of room,
    // as the one-byte, one-unit and Allocate(3) cases show.
    const Case cases[] = {
        {"one byte into empty", [](GBuffer& b) { b += static_cast<unsigned char>('a'); }, 6},
        {"one unit into empty", [](GBuffer& b) { b += static_cast<unsigned short>(1); }, 6},
        {"ten bytes into empty", [](GBuffer& b) { b += "0123456789"; }, 14},
        {"hundred bytes into empty", [&](GBuffer& b) { b += hundred.c_str(); }, 134},
        {"exact copy", [](GBuffer& b) { b = "abc"; }, 3},
        {"one byte onto exact copy",
            [](GBuffer& b) {
                // Assigning a C string makes an exact block of 3; the next append outgrows it and
                // gets 6.
                b = "abc";
                b += "d";
            },
            6},
        {"seven single bytes",
            [](GBuffer& b) {
                for (int i = 0; i < 7; ++i)
                    b += static_cast<unsigned char>('a' + i);
            },
            9},
        {"allocate small", [](GBuffer& b) { b.Allocate(3); }, 6},
        {"allocate", [](GBuffer& b) { b.Allocate(20); }, 20},
        {"allocate less keeps block",
            [](GBuffer& b) {
                // Allocate never shrinks the block: asking for 4 after 20 keeps 20.
                b.Allocate(20);
                b.Allocate(4);
            },
            20},
        {"replace grows by a third",
            [](GBuffer& b) {
                b = "abc";
                // Replacing one byte of "abc" with ten gives length 12; 14 + 14/3 = 18, so 16 of
                // room.
                b.Replace(1, 1, GBuffer("0123456789"));
            },
            16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GBuffer b;
        c.make(b);
        EXPECT_TRUE(b.IsOwned());
        EXPECT_EQ(b.GetAllocatedLength(), c.allocated);
    }
}

TEST(BufferGrowthTest, AppendsWithRoomStayInPlace)
{
    GBuffer b;
    // Allocate(64) gives room for exactly 64 bytes, so the 65th append has to move the block.
    b.Allocate(64);
    const unsigned char* block = b.GetPtr();
    for (int i = 0; i < 64; ++i)
        b += static_cast<unsigned char>('a' + i % 26);
    EXPECT_EQ(b.GetPtr(), block);
    EXPECT_EQ(b.GetLength(), 64);
    b += static_cast<unsigned char>('!');
    EXPECT_NE(b.GetPtr(), block);
    EXPECT_EQ(b.GetPtr()[64], '!');
    // After the move, the '!' is followed by a zero byte.
    EXPECT_EQ(b.GetPtr()[65], 0);
}

// Short runs are copied without a library call when the block has room;
// every length around the copy widths, into room and past it, from another
// buffer and from the buffer's own bytes.
TEST(BufferGrowthTest, AppendsOfEveryShortLength)
{
    std::string source;
    for (int i = 0; i < 80; ++i)
        source += static_cast<char>(i % 3 == 0 ? 0x80 + i : 0x20 + i);
    for (int length = 0; length <= 80; ++length) {
        for (const bool withRoom : {false, true}) {
            SCOPED_TRACE("length " + std::to_string(length) + (withRoom ? " into room" : " growing"));
            GBuffer b = Bytes("head");
            if (withRoom)
                b.Allocate(200);
            const unsigned char* block = b.GetBytes();
            b.AppendByteArray(reinterpret_cast<const unsigned char*>(source.data()), length);
            EXPECT_EQ(Text(b), "head" + source.substr(0, static_cast<size_t>(length)));
            // Two zero bytes follow the data after each append.
            EXPECT_EQ(b.GetPtr()[b.GetLength()], 0);
            EXPECT_EQ(b.GetPtr()[b.GetLength() + 1], 0);
            if (withRoom) {
                EXPECT_EQ(b.GetBytes(), block);
            }

            // The buffer's own bytes, from every start that has them.
            GBuffer own = Bytes(source.substr(0, static_cast<size_t>(length)));
            if (withRoom)
                own.Allocate(200);
            // The source here is the buffer's own block: starts 0, 7, 14 and so on each append the
            // tail from start to the end, reading from the block that is being written.
            for (int start = 0; start < length; start += 7) {
                // Each start uses a fresh copy, so an earlier append does not change what a later
                // one reads.
                GBuffer copy(own);
                if (withRoom)
                    copy.Allocate(200);
                copy.AppendByteArray(copy.GetBytes() + start, length - start);
                EXPECT_EQ(Text(copy), source.substr(0, static_cast<size_t>(length))
                                          + source.substr(static_cast<size_t>(start),
                                              static_cast<size_t>(length - start)));
            }
        }
    }
}

// Large blocks grow in place where they can; the bytes stay, also when the
// appended bytes are the buffer's own and the block moves.
TEST(BufferGrowthTest, LargeBlocksGrowWithTheirBytes)
{
    std::string expected;
    for (int i = 0; i < 5000; ++i)
        expected += static_cast<char>('a' + i % 26);
    GBuffer b = Bytes(expected);
    // Each round appends a piece of the buffer's own bytes, starting at round * 997 modulo the
    // length and at most 3000 + 100 * round long, then 4000 bytes of 'z' through AppendRoom, and
    // compares the whole text with a std::string built the same way.
    for (int round = 0; round < 12; ++round) {
        const int start = (round * 997) % b.GetLength();
        const int length = std::min(b.GetLength() - start, 3000 + round * 100);
        const std::string piece = expected.substr(static_cast<size_t>(start), static_cast<size_t>(length));
        b.AppendByteArray(b.GetBytes() + start, length);
        expected += piece;
        // AppendRoom extends the length by 4000 and returns a pointer to the new bytes, which the
        // caller fills.
        unsigned char* room = b.AppendRoom(4000);
        std::memset(room, 'z', 4000);
        expected += std::string(4000, 'z');
        ASSERT_EQ(Text(b), expected) << "round " << round;
        EXPECT_EQ(b.GetPtr()[b.GetLength()], 0);
    }
    // Growth stays a third more than needed.
    GBuffer exact = Bytes(std::string(3000, 'x'));
    exact.AppendByteArray(exact.GetBytes(), 3000);
    // 6000 bytes need a block of 6002; adding 6002 / 3 = 2000 gives 8002, so 8000 bytes of room.
    EXPECT_EQ(exact.GetAllocatedLength(), (6002 + 6002 / 3) - 2);
    EXPECT_EQ(Text(exact), std::string(6000, 'x'));
}

TEST(BufferGrowthTest, RoomForAppendingGrowsAsAppendsDo)
{
    // Into an empty buffer: the block of "ten bytes into empty".
    GBuffer b;
    // The returned bytes are filled by the caller, and the buffer has already written a zero after
    // them.
    unsigned char* room = b.AppendRoom(10);
    std::memcpy(room, "0123456789", 10);
    EXPECT_EQ(Text(b), "0123456789");
    EXPECT_EQ(b.GetAllocatedLength(), 14);
    EXPECT_EQ(b.GetPtr()[10], 0);
    // Into room the block has: in place.
    room = b.AppendRoom(2);
    // The returned pointer is at the old end, 10 bytes into the unmoved block.
    EXPECT_EQ(room, b.GetBytes() + 10);
    std::memcpy(room, "ab", 2);
    EXPECT_EQ(Text(b), "0123456789ab");
    EXPECT_EQ(b.GetAllocatedLength(), 14);
    // Past it: a third more than needed, the bytes kept.
    b.AppendRoom(3)[0] = 'x';
    EXPECT_EQ(b.GetLength(), 15);
    EXPECT_EQ(b.GetAllocatedLength(), 20);
    EXPECT_EQ(Text(b).substr(0, 13), "0123456789abx");
    // Borrowed bytes are copied, never written.
    static const char sLiteral[] = "lit";
    GBuffer borrowed;
    borrowed.SetFromStatic(sLiteral);
    // AppendRoom on a borrowed literal moves it into owned storage before handing out room, so the
    // static array keeps "lit".
    borrowed.AppendRoom(1)[0] = '!';
    EXPECT_EQ(Text(borrowed), "lit!");
    EXPECT_STREQ(sLiteral, "lit");
    EXPECT_TRUE(borrowed.IsOwned());
}

TEST(BufferGrowthTest, LengthsBeyondTheSizeFieldAreRefused)
{
    GBuffer b("abc");
    // Both requests exceed what the int size field can hold and throw GMemoryException; the buffer
    // keeps "abc" afterwards.
    EXPECT_THROW(b.Allocate(INT_MAX), GMemoryException);
    EXPECT_THROW(b.SetLength(INT_MAX - 1), GMemoryException);
    EXPECT_EQ(Text(b), "abc");
}

// ---- Editing ----

TEST(BufferEditTest, RangesAreClampedToTheBuffer)
{
    struct Case {
        const char* name;
        std::function<void(GBuffer&)> edit;
        const char* expected;
    };
    // Negative starts and counts clamp to 0, so a negative count inserts; a start past the end
    // clamps to the length, so the replace appends; a count past the end stops at the end.
    // GetSubBuffer(0) gives a separate copy, and CopyByteArray takes 3 bytes from index 2 of the
    // same block as the whole new contents.
    const Case cases[] = {
        {"replace middle", [](GBuffer& b) { b.Replace(2, 2, GBuffer("XYZ")); }, "abXYZef"},
        {"insert at end", [](GBuffer& b) { b.Replace(6, 0, GBuffer("!")); }, "abcdef!"},
        {"count past end", [](GBuffer& b) { b.Replace(4, 100, GBuffer("Z")); }, "abcdZ"},
        {"start past end", [](GBuffer& b) { b.Replace(100, 5, GBuffer("Z")); }, "abcdefZ"},
        {"negative start", [](GBuffer& b) { b.Replace(-5, 1, GBuffer("Z")); }, "Zbcdef"},
        {"negative count", [](GBuffer& b) { b.Replace(1, -3, GBuffer("Z")); }, "aZbcdef"},
        {"remove past end", [](GBuffer& b) { b.Remove(3, INT_MAX); }, "abc"},
        {"remove huge start", [](GBuffer& b) { b.Remove(INT_MAX, INT_MAX); }, "abcdef"},
        {"remove all", [](GBuffer& b) { b.Remove(0, 6); }, ""},
        {"replace from own bytes", [](GBuffer& b) { b.Replace(0, 1, b.GetSubBuffer(0)); }, "abcdefbcdef"},
        {"replace from own range in place",
            [](GBuffer& b) {
                b.Allocate(64);
                // Source and target overlap in a block with room: the two bytes at 0 are replaced
                // by the four from index 1, "bcde", before the tail "cdef".
                b.ReplaceByteArray(0, 2, b.GetPtr() + 1, 4);
            },
            "bcdecdef"},
        {"append own bytes", [](GBuffer& b) { b += b; }, "abcdefabcdef"},
        {"append own bytes in place",
            [](GBuffer& b) {
                b.Allocate(64);
                // Appends "ef" from inside the same block without moving it.
                b.AppendByteArray(b.GetPtr() + 4, 2);
            },
            "abcdefef"},
        {"copy from own bytes", [](GBuffer& b) { b.CopyByteArray(b.GetPtr() + 2, 3, 3); }, "cde"},
        {"sub buffer into itself", [](GBuffer& b) { b.GetSubBuffer(b, 1, 2); }, "bc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GBuffer b("abcdef");
        c.edit(b);
        EXPECT_EQ(Text(b), c.expected);
        // Every edit leaves a zero after the data.
        EXPECT_EQ(b.GetPtr()[b.GetLength()], 0);
    }
}

TEST(BufferEditTest, SubBuffers)
{
    const GBuffer b("abcdef");
    struct Case {
        int start, count;
        const char* expected;
    } const cases[] = {
        {0, -1, "abcdef"},
        {2, 2, "cd"},
        {4, 100, "ef"},
        {-3, 2, "ab"},
        {6, 1, ""},
        {100, 1, ""},
        {3, -7, "def"},
    };
    // A count of -1, or any negative count as with {3, -7}, takes the rest; a start below 0 counts
    // from 0, so {-3, 2} is "ab"; a start at or past the end gives an empty buffer.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.count));
        GBuffer sub = b.GetSubBuffer(c.start, c.count);
        EXPECT_EQ(Text(sub), c.expected);
        // Non-empty results are owned; empty results are not checked for it.
        if (sub.GetLength() > 0) {
            EXPECT_TRUE(sub.IsOwned());
        }
    }
}

TEST(BufferEditTest, ConcatenationCopiesTheFirst)
{
    GBuffer lit;
    lit.SetFromStatic("ab");
    GBuffer sum = lit + GBuffer("cd");
    EXPECT_EQ(Text(sum), "abcd");
    EXPECT_EQ(Text(lit), "ab");
    EXPECT_FALSE(lit.IsOwned());
}

// ---- Searching ----

TEST(BufferSearchTest, Bytes)
{
    const GBuffer b("aXaXa");
    const unsigned char xy[] = {'X', 'Y'};
    const unsigned char a[] = {'a'};
    // The forward search starts at the given index: a negative start counts from 0, and a start
    // past the end finds nothing.
    EXPECT_EQ(b.FindFirstOccurrence(static_cast<unsigned char>('X'), 0), 1);
    EXPECT_EQ(b.FindFirstOccurrence(static_cast<unsigned char>('X'), 2), 3);
    EXPECT_EQ(b.FindFirstOccurrence(static_cast<unsigned char>('X'), 4), -1);
    EXPECT_EQ(b.FindFirstOccurrence(static_cast<unsigned char>('X'), -10), 1);
    EXPECT_EQ(b.FindFirstOccurrence(static_cast<unsigned char>('X'), 99), -1);
    // The backward search includes the start index; a start past the end begins at the last byte,
    // and a negative start finds nothing.
    EXPECT_EQ(b.FindLastOccurrence(static_cast<unsigned char>('a'), 2), 2);
    EXPECT_EQ(b.FindLastOccurrence(static_cast<unsigned char>('a'), 1), 0);
    EXPECT_EQ(b.FindLastOccurrence(static_cast<unsigned char>('a'), 100), 4);
    EXPECT_EQ(b.FindLastOccurrence(static_cast<unsigned char>('a'), -1), -1);
    // The array overload takes a set of bytes and its count and finds the first byte that is any
    // of them, here 'X' at 3 although "XY" never occurs; an empty set finds nothing.
    EXPECT_EQ(b.FindFirstOccurrence(xy, 2, 2), 3);
    EXPECT_EQ(b.FindFirstOccurrence(xy, 0, 0), -1);
    // FindFirstNonOccurrence finds the first byte not in the set; with an empty set that is the
    // start itself, and at or past the end the result is -1.
    EXPECT_EQ(b.FindFirstNonOccurrence(a, 1, 0), 1);
    EXPECT_EQ(b.FindFirstNonOccurrence(a, 1, 4), -1);
    EXPECT_EQ(b.FindFirstNonOccurrence(a, 0, 2), 2);
    EXPECT_EQ(b.FindFirstNonOccurrence(a, 0, 5), -1);
    EXPECT_EQ(GBuffer::cEmptyBuffer.FindFirstOccurrence(static_cast<unsigned char>(0), 0), -1);
    EXPECT_EQ(GBuffer::cEmptyBuffer.FindLastOccurrence(static_cast<unsigned char>(0), 5), -1);
}

TEST(BufferSearchTest, UnitsCountWholeUnits)
{
    // 0x6100 followed by 0x0062: the bytes 00 62 straddle the two units.
    const GBuffer b = Units({0x6100, 0x0062, 0x0063, 0x0062});
    const unsigned short bc[] = {0x0062, 0x0063};
    const unsigned short b62[] = {0x0062};
    // Positions count units, not bytes: the second 0x0062 is unit 3.
    EXPECT_EQ(b.FindFirstOccurrence(static_cast<unsigned short>(0x0062), 0), 1);
    EXPECT_EQ(b.FindFirstOccurrence(static_cast<unsigned short>(0x0062), 2), 3);
    // 0x6200 is no whole unit of the buffer, so it is not found even where its two bytes meet
    // across a unit boundary.
    EXPECT_EQ(b.FindFirstOccurrence(static_cast<unsigned short>(0x6200), 0), -1);
    EXPECT_EQ(b.FindLastOccurrence(static_cast<unsigned short>(0x0062), 100), 3);
    EXPECT_EQ(b.FindLastOccurrence(static_cast<unsigned short>(0x0062), 2), 1);
    // The first unit that is 0x0062 or 0x0063 is unit 1.
    EXPECT_EQ(b.FindFirstOccurrence(bc, 2, 0), 1);
    EXPECT_EQ(b.FindFirstNonOccurrence(b62, 1, 1), 2);
    // From unit 1 on, every unit is 0x0062 or 0x0063, so no unit is outside the set.
    EXPECT_EQ(b.FindFirstNonOccurrence(bc, 2, 1), -1);
}

TEST(BufferSearchTest, SubBuffers)
{
    struct Case {
        const char* name;
        GBuffer in, what;
        int start;
        bool units;
        int expected;
    };
    // An empty what is found at 0 whatever the start; in unit mode, start and result count units,
    // so "unit b in ab" gives 1, and a match straddling two units is refused, though the byte
    // search finds it at byte 1.
    const Case cases[] = {
        {"empty what", GBuffer("abc"), GBuffer(), 2, false, 0},
        {"empty what in empty", GBuffer(), GBuffer(), 0, false, 0},
        {"in empty", GBuffer(), GBuffer("a"), 0, false, -1},
        {"found", GBuffer("abcabc"), GBuffer("ca"), 0, false, 2},
        {"from start", GBuffer("abcabc"), GBuffer("bc"), 2, false, 4},
        {"at the end", GBuffer("abcabc"), GBuffer("bc"), 4, false, 4},
        {"start beyond last position", GBuffer("abcabc"), GBuffer("bc"), 5, false, -1},
        {"negative start", GBuffer("abcabc"), GBuffer("ab"), -4, false, 0},
        {"longer than buffer", GBuffer("ab"), GBuffer("abc"), 0, false, -1},
        {"unit b in ab", Units({'a', 'b'}), Units({'b'}), 0, true, 1},
        {"unit across units is not found", Units({0x6100, 0x0062}), Units({0x6261}), 0, true, -1},
        {"straddling bytes found as bytes", Units({0x6100, 0x0062}), Units({0x6261}), 0, false, 1},
        {"units from start", Units({'x', 'y', 'x', 'y'}), Units({'x', 'y'}), 1, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.in.FindSubBuffer(c.what, c.start, c.units), c.expected);
    }
}

TEST(BufferSearchTest, FindAndReplace)
{
    struct Case {
        const char* name;
        const char* in;
        int start;
        const char* what;
        const char* with;
        bool replaced;
        const char* expected;
    };
    // Every match from the start on is replaced, and the search goes on after the inserted text,
    // so each of the three 'a' becomes "aa" once, giving six. The result tells whether anything
    // changed; an empty what or a start past the end changes nothing.
    const Case cases[] = {
        {"all", "a-b-c", 0, "-", "+", true, "a+b+c"},
        {"from start", "a-b-c", 2, "-", "+", true, "a-b+c"},
        {"replacement holds what", "aaa", 0, "a", "aa", true, "aaaaaa"},
        {"longer what", "xabxab", 0, "ab", "", true, "xx"},
        {"everything removed", "abab", 0, "ab", "", true, ""},
        {"nothing found", "abc", 0, "z", "y", false, "abc"},
        {"empty what", "abc", 0, "", "y", false, "abc"},
        {"start past end", "abc", 10, "a", "y", false, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GBuffer b(c.in);
        EXPECT_EQ(b.FindAndReplace(c.start, GBuffer(c.what), GBuffer(c.with)), c.replaced);
        EXPECT_EQ(Text(b), c.expected);
    }

    GBuffer self("abab");
    // The buffer passed as what is the buffer being edited; its single match covers everything and
    // leaves "x".
    EXPECT_TRUE(self.FindAndReplace(0, self, GBuffer("x")));
    EXPECT_EQ(Text(self), "x");

    GBuffer bytes("a.b.c");
    // Only matches from index 2 on are replaced, so the '.' at 1 stays.
    EXPECT_TRUE(bytes.FindAndReplace(2, '.', '/'));
    EXPECT_EQ(Text(bytes), "a.b/c");
    EXPECT_FALSE(bytes.FindAndReplace(0, '?', '/'));
}

// ---- Comparison and hashing ----

TEST(BufferCompareTest, OrderIsUnsignedBytesThenLength)
{
    struct Case {
        std::string a, b;
        int order;
    };
    // Bytes compare as unsigned, so 0x7f is below 0x80 and "\xff" is above "\x01\x02" though
    // shorter; when one is a prefix of the other, the shorter is less, and an embedded zero counts
    // as a byte.
    const Case cases[] = {
        {"", "", 0},
        {"", "a", -1},
        {"a", "a", 0},
        {"ab", "abc", -1},
        {"abd", "abc", 1},
        {"\x7f", "\x80", -1},
        {"\xff", "\x01\x02", 1},
        {std::string("a\0b", 3), "a", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        const GBuffer a = Bytes(c.a), b = Bytes(c.b);
        // All six operators must agree with the one order.
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a != b, c.order != 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a > b, c.order > 0);
        EXPECT_EQ(a <= b, c.order <= 0);
        EXPECT_EQ(a >= b, c.order >= 0);
    }
}

TEST(BufferCompareTest, ComparingBorrowedBytesMakesNoCopy)
{
    const char lender[3] = {'a', 'b', 'c'};
    GBuffer b;
    // No byte past the data is left for a terminator; comparing and hashing must still leave the
    // buffer unowned.
    b.SetFromStatic(lender, 3, 3);
    EXPECT_TRUE(b == GBuffer("abc"));
    EXPECT_TRUE(b < GBuffer("abd"));
    EXPECT_EQ(b.GetHash(), GBuffer("abc").GetHash());
    EXPECT_FALSE(b.IsOwned());
}

// MurmurHash2 (32-bit) written out from the published algorithm, independent
// of the buffer's own code: little-endian blocks, the tail, the final mix.
uint32_t ReferenceMurmurHash2(const std::string& s, uint32_t seed)
{
    const uint32_t m = 0x5bd1e995u;
    uint32_t h = seed ^ static_cast<uint32_t>(s.size());
    size_t i = 0;
    // Byte i + 3 is shifted in first, so it ends up as the highest byte of k.
    for (; i + 4 <= s.size(); i += 4) {
        uint32_t k = 0;
        for (int j = 3; j >= 0; --j)
            k = (k << 8) | static_cast<unsigned char>(s[i + j]);
        k *= m;
        k ^= k >> 24;
        k *= m;
        h = (h * m) ^ k;
    }
    const size_t rest = s.size() - i;
    if (rest > 0) {
        // The one to three leftover bytes go into h, byte j at bit 8 * j, and h is then multiplied
        // by m once.
        for (size_t j = rest; j-- > 0;)
            h ^= uint32_t(static_cast<unsigned char>(s[i + j])) << (8 * j);
        h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

TEST(BufferHashTest, MurmurHash2WithSeedZero)
{
    const std::string texts[] = {"", "a", "ab", "abc", "abcd", "abcde", "abcdefg", "abcdefgh",
        "The quick brown fox jumps over the lazy dog", std::string("\0\0\0\0\xff\xfe\x80", 7)};
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        // Lengths 0 to 8 and longer cover every tail length and several whole blocks, plus zero
        // and high-bit bytes.
        EXPECT_EQ(Bytes(t).GetHash(), ReferenceMurmurHash2(t, 0));
    }
    // With no bytes h starts at 0 ^ 0 and every later step keeps it 0.
    EXPECT_EQ(GBuffer().GetHash(), 0u);
    // Hand-computed: length 1, tail 'a' = 0x61: h = (1 ^ 0x61) * m = 0x5bd1e995 * 0x60,
    // then the final mix.
    uint32_t h = 0x60u * 0x5bd1e995u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    EXPECT_EQ(GBuffer("a").GetHash(), h);

    GBuffer lit;
    lit.SetFromStatic("The quick brown fox");
    // A borrowed literal hashes the same as an owned copy of its text.
    EXPECT_EQ(lit.GetHash(), GBuffer("The quick brown fox").GetHash());
}

// ---- Numbers to text ----

TEST(BufferNumberTextTest, Integers)
{
    // Covers both ends of the signed and unsigned 32- and 64-bit ranges.
    EXPECT_EQ(Text(GBuffer(-42)), "-42");
    EXPECT_EQ(Text(GBuffer(INT_MIN)), "-2147483648");
    EXPECT_EQ(Text(GBuffer(4294967295u)), "4294967295");
    EXPECT_EQ(Text(GBuffer(LLONG_MIN)), "-9223372036854775808");
    EXPECT_EQ(Text(GBuffer(ULLONG_MAX)), "18446744073709551615");
    struct Case {
        int value, digits;
        const char* expected;
    } const padded[]
        = {{7, 3, "007"}, {-7, 3, "-007"}, {1234, 2, "1234"}, {5, 0, "5"}, {0, 0, ""}, {5, -1, "5"}};
    // Set(value, digits) zero-pads to at least digits digits after the sign and never cuts longer
    // numbers; 0 or -1 digits mean no padding, and 0 with 0 digits gives empty text. Each call
    // replaces "old".
    for (const Case& c : padded) {
        GBuffer b("old");
        b.Set(c.value, c.digits);
        EXPECT_EQ(Text(b), c.expected) << c.value << " with " << c.digits;
    }
    GBuffer wide;
    // The padded width is capped at 255 characters.
    wide.Set(1, INT_MAX);
    EXPECT_EQ(wide.GetLength(), 255);
}

TEST(BufferNumberTextTest, RealsInFixedNotation)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* expected;
    } const cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {2.5, "2.5"},
        {2.0, "2"},
        {-2.5, "-2.5"},
        {0.1234567, "0.123457"},
        {-0.0000001, "0"},
        {0.9999996, "1"},
        {-0.9999996, "-1"},
        {0.000001, "0.000001"},
        {123456.789, "123456.789"},
        {1e20, "100000000000000000000"},
        {18446744073709551616.0, "18446744073709551616"},
        {nan, "nan"},
        {-nan, "-nan"},
        {inf, "inf"},
        {-inf, "-inf"},
    };
    // Fixed notation rounds to six decimals and drops trailing zeros and a bare point; a value
    // that rounds to zero prints "0" with no sign, while nan and the infinities keep theirs.
    for (const Case& c : cases) {
        GBuffer b;
        b.Set(c.value);
        EXPECT_EQ(Text(b), c.expected) << c.value;
        EXPECT_EQ(Text(GBuffer(c.value)), c.expected) << c.value;
    }
    GBuffer huge;
    // 1e308 prints all 309 integer digits.
    huge.Set(1e308);
    EXPECT_EQ(huge.GetLength(), 309);
    EXPECT_EQ(huge.GetPtr()[0], '1');
}

TEST(BufferNumberTextTest, RealsWithPrecision)
{
    struct Case {
        double value;
        int digits;
        const char* expected;
    } const cases[] = {
        {3.14159265358979, 2, "3.14"},
        {3.14159265358979, 0, "3"},
        {2.5, 0, "3"},
        {0.125, 2, "0.13"},
        {1.5, 4, "1.5"},
        {9.9999, 3, "10"},
        {-0.004, 2, "0"},
        {0.1, 16, "0.1"},
        {0.1, 17, "0.1"},
        {1.0 / 3.0, 16, "0.3333333333333333"},
        {1.0 / 3.0, 40, "0.3333333333333333"},
        {1.0 / 3.0, -1, "0.3333333333333333"},
    };
    // Digits after the point are rounded and trailing zeros dropped; halves such as 2.5 and 0.125
    // round up here. Counts above 16, and negative counts, give 16 decimals.
    for (const Case& c : cases) {
        GBuffer b;
        b.SetWithPrecision(c.value, c.digits);
        EXPECT_EQ(Text(b), c.expected) << c.value << " with " << c.digits;
    }
}

TEST(BufferNumberTextTest, RealsInHighPrecision)
{
    struct Case {
        double value;
        const char* expected;
    } const cases[] = {
        {0.0, "0"},
        {12345.5, "12345.5"},
        {99999.0, "99999"},
        {100000.0, "1e05"},
        {123456.0, "1.23456e05"},
        {-123456.0, "-1.23456e05"},
        {0.001, "0.001"},
        {0.0001, "1e-04"},
        {0.000123, "1.23e-04"},
        {1e20, "1e20"},
        {1.5e-300, "1.5e-300"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {999999.9999999999, "9.999999999999998e05"},
        {-9.99999999999999999e-5, "-1e-04"},
        {1e308, "1e308"},
        {4.9406564584124654e-324, "4.940656458412466e-324"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    // Magnitudes from 1e-3 up to below 1e5 print in fixed notation, the rest as a mantissa and an
    // 'e' exponent of at least two digits.
    for (const Case& c : cases) {
        GBuffer b;
        b.SetWithHighPrecision(c.value);
        EXPECT_EQ(Text(b), c.expected) << c.value;
    }
}

// Next to a power of ten the decimal exponent is easily off by one, which
// would give a mantissa of 0.999... or 10.
TEST(BufferNumberTextTest, HighPrecisionMantissaHasOneLeadingDigitNextToPowersOfTen)
{
    // For each power of ten from 1e-323 to 1e308, checks the power and the doubles just below and
    // above it, negated so the sign is covered.
    for (int k = -323; k <= 308; ++k) {
        const double power = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
        const double up = std::nextafter(power, std::numeric_limits<double>::infinity());
        for (double v : {power, std::nextafter(power, 0.0), up}) {
            // Skips zero, infinity and the fixed-notation range, where no exponent is written.
            if (v == 0 || std::isinf(v) || (v >= 1e-3 && v < 1e5))
                continue;
            GBuffer b;
            b.SetWithHighPrecision(-v);
            const std::string t = Text(b);
            SCOPED_TRACE(t);
            // "-1e05" is the shortest possible form, five characters.
            ASSERT_GE(t.size(), 5u);
            EXPECT_EQ(t[0], '-');
            EXPECT_TRUE(t[1] >= '1' && t[1] <= '9');
            // The mantissa has one leading digit from 1 to 9, followed at once by a point or 'e'.
            EXPECT_TRUE(t[2] == '.' || t[2] == 'e');
            const double back = std::strtod(t.c_str(), nullptr);
            // Reading the text back must give the value within a relative 1e-14.
            EXPECT_NEAR(back / -v, 1.0, 1e-14);
        }
    }
}

TEST(BufferNumberTextTest, RealsWithAFormatTakeOnlyOneFixedConversion)
{
    struct Case {
        const char* format;
        double value;
        const char* expected;
    } const cases[] = {
        {"%f", 2.5, "2.5"},
        {"%f", 2.0, "2"},
        {"%.2f", 3.14159, "3.14"},
        {"%08.3f", -1.5, "-001.5"},
        {"%lf", 0.25, "0.25"},
        {"x=%f mm", 1.0, "x=1.000000 mm"},
        {"%f%%", 50.0, "50.000000%"},
        {"%99.1f", 1.5, nullptr}, // allowed: checked by length below
        // Refused: not exactly one %f reading one double.
        {"%s", 1.0, ""},
        {"%n", 1.0, ""},
        {"%d", 1.0, ""},
        {"%e", 1.0, ""},
        {"%Lf", 1.0, ""},
        {"%*f", 1.0, ""},
        {"%.*f", 1.0, ""},
        {"%f %f", 1.0, ""},
        {"%100f", 1.0, ""},
        {"%.100f", 1.0, ""},
        {"no conversion", 1.0, ""},
        {"%", 1.0, ""},
        {"", 1.0, ""},
    };
    // The format may hold exactly one %f conversion, with l, flags, and a width and precision of
    // at most 99, plus literal text and %%; anything else clears the buffer. Trailing zeros are
    // dropped when the number ends the output, as "%08.3f" giving "-001.5" shows, but kept before
    // other text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        GBuffer b("previous");
        b.Set(c.value, GBuffer(c.format));
        // A null expectation marks the width-99 case, checked only by its length of 99.
        if (c.expected)
            EXPECT_EQ(Text(b), c.expected);
        else
            EXPECT_EQ(b.GetLength(), 99);
    }
    GBuffer own("%.1f");
    // The format is the buffer being set; 0.25 with %.1f gives "0.2".
    own.Set(0.25, own);
    EXPECT_EQ(Text(own), "0.2");
    // %f with 1e308 gives all 309 digits.
    GBuffer huge(1e308, GBuffer("%f"));
    EXPECT_EQ(huge.GetLength(), 309);
    const unsigned char withZero[] = {'%', 'f', 0, '%', 's'};
    GBuffer b("previous");
    // A zero byte inside the format makes it refused, though "%f" before it would be accepted, and
    // the old contents are cleared.
    b.Set(1.0, GBuffer(withZero, 5));
    EXPECT_EQ(b.GetLength(), 0);
}

// ---- Text to numbers ----

TEST(BufferParseTest, Integers)
{
    struct Case {
        std::string text;
        int64_t int64;
        int32_t int32;
    } const cases[] = {
        {"  -42abc", -42, -42},
        {"+7", 7, 7},
        {"x", 0, 0},
        {"", 0, 0},
        {"12.9", 12, 12},
        {"- 5", 0, 0},
        {"+-5", 0, 0},
        {"\t\n\r\x0b 9", 9, 9},
        // Form feed is white space to the C library, not to the framework.
        {"\x0c"
         "9",
            0, 9},
        {"\x08"
         "9",
            9, 0},
        {"4294967297", 4294967297LL, 1},
        {"9223372036854775807", INT64_MAX, -1},
        {"-9223372036854775808", INT64_MIN, 0},
        // Past 64 bits: GetInt64 wraps, GetInt32 saturates before cutting.
        {"18446744073709551617", 1, -1},
        {"99999999999999999999999999", -2537764290115403777LL, -1},
        {"-99999999999999999999999999", 2537764290115403777LL, 0},
        {std::string("12\0"
                     "34",
             5),
            12, 12},
    };
    // Both readers skip leading white space, take one sign and stop at the first non-digit, giving
    // 0 without digits. GetInt64 skips backspace but not form feed, GetInt32 the reverse. GetInt32
    // keeps the low 32 bits: 4294967297 is 2^32 + 1, so 1; INT64_MAX gives -1, INT64_MIN gives 0.
    // Reading stops at an embedded zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const GBuffer b = Bytes(c.text);
        EXPECT_EQ(b.GetInt64(), c.int64);
        EXPECT_EQ(b.GetInt32(), c.int32);
        // In every case GetUInt32 equals the low 32 bits of GetInt64.
        EXPECT_EQ(b.GetUInt32(), static_cast<uint32_t>(c.int64));
    }
    // "-1" reads as all 32 bits set.
    EXPECT_EQ(GBuffer("-1").GetUInt32(), 0xFFFFFFFFu);
}

TEST(BufferParseTest, Reals)
{
    struct Case {
        std::string text;
        double value;
    } const cases[] = {
        {"1.5e3xyz", 1500.0},
        {" 1", 0.0},
        {"", 0.0},
        {"abc", 0.0},
        {"-2.25", -2.25},
        {"+.5", 0.5},
        {"7.", 7.0},
        {"1e-3", 0.001},
        {"3e", 3.0},
        {"0x10", 0.0},
        {"1,5", 1.0},
        {"-0", -0.0},
    };
    // GetReal skips no leading white space, reads no hexadecimal, and stops at a comma or at an
    // 'e' with no digits after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Bytes(c.text).GetReal(), c.value);
    }
    EXPECT_TRUE(std::isinf(GBuffer("inf").GetReal()));
    EXPECT_TRUE(std::isinf(GBuffer("-infinity").GetReal()));
    EXPECT_LT(GBuffer("-inf").GetReal(), 0.0);
    EXPECT_TRUE(std::isnan(GBuffer("nan").GetReal()));

    // Borrowed bytes without a terminator are read in place.
    const char lender[3] = {'2', '.', '5'};
    GBuffer b;
    b.SetFromStatic(lender, 3, 3);
    // Unterminated borrowed bytes are parsed where they lie, and the buffer stays unowned.
    EXPECT_EQ(b.GetReal(), 2.5);
    EXPECT_EQ(b.GetInt64(), 2);
    EXPECT_FALSE(b.IsOwned());
}

TEST(BufferParseTest, RealTextsReadBack)
{
    // SetWithHighPrecision followed by GetReal must return the value within a relative 1e-14.
    const double values[] = {0.5, -1234.125, 1e-7, 6.02214076e23, 1.0 / 7.0};
    for (double v : values) {
        GBuffer b;
        b.SetWithHighPrecision(v);
        EXPECT_NEAR(b.GetReal(), v, std::fabs(v) * 1e-14) << Text(b);
    }
}

// ---- Character codes ----

TEST(BufferCharCodeTest, AppendsTheCodesBytes)
{
    GBuffer b("x");
    // A code made from an unsigned short adds two bytes, the test expecting 0x20 then 0xAC; the
    // twelve-byte code adds all twelve and an empty code adds none, so 1 + 2 + 12 = 15.
    b += GCharCode(static_cast<unsigned short>(0x20AC));
    const unsigned char twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    b += GCharCode(twelve, 12);
    b += GCharCode();
    ASSERT_EQ(b.GetLength(), 15);
    EXPECT_EQ(std::memcmp(b.GetPtr(), "x\x20\xac", 3), 0);
    EXPECT_EQ(std::memcmp(b.GetPtr() + 3, twelve, 12), 0);
}

} // namespace
