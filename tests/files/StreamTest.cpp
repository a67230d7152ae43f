/*
 * Exercises the input and output streams: the memory input stream read from a buffer, the buffered
 * decorator that pulls blocks from a TestSource, and the memory output stream that appends to a
 * target buffer. The tests cover reading to the end, Unread and the roll-back point, cloning and
 * copying, ownership of sources and buffers, and the default Skip. TestSource records how it was
 * used in fields such as fReads, fLargestRequest, fResets and a deaths counter, and the tests
 * check those records. RunScript drives a stream through a seeded random mix of calls and checks
 * every answer against a position kept alongside it.
 */
#include "GBufferedInStreamDecorator.h"
#include "GException.h"
#include "GMemoryInStream.h"
#include "GMemoryOutStream.h"
#include "TestStreams.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

using namespace teststreams;

namespace {

// Makes one Read call for up to n bytes and checks the count with a non-fatal expectation, so the
// test goes on after a wrong count. It returns whatever bytes actually arrived, so an answer of -1
// with an emptied buffer yields an empty Bytes.
Bytes ReadBytes(GInStream& stream, int n, int expectedCount)
{
    GBuffer out;
    EXPECT_EQ(expectedCount, stream.Read(out, n));
    return ToBytes(out);
}

// ---- Reading to the end ----

TEST(StreamTest, ReadOfNothingAnswersEndAndEmptiesTheBuffer)
{
    const Bytes data = Sequence(10);
    const GBuffer buffer = ToBuffer(data);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<GInStream>()> make;
    };
    // Factories build each stream fresh inside the loop. The decorator case takes ownership of a
    // heap TestSource and reads it in blocks of 4.
    const Case cases[] = {
        {"memory", [&] { return std::make_unique<GMemoryInStream>(buffer); }},
        {"decorator", [&] { return std::make_unique<GBufferedInStreamDecorator>(new TestSource(data), 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<GInStream> stream = c.make();
        // Zero and negative sizes both answer -1, the end marker, and must clear the bytes already
        // in out. The "left over" text shows whether that happened.
        for (int n : {0, -1, -1000}) {
            GBuffer out("left over");
            EXPECT_EQ(-1, stream->Read(out, n));
            EXPECT_EQ(0, out.GetLength());
        }
        // Asking for nothing does not use up data.
        EXPECT_EQ(data, ReadAll(*stream, 3));
    }
}

// Every piece size against every block size, over a source that hands out
// whole requests and over one that hands out 1 to 3 bytes at a time.
TEST(StreamTest, DecoratorDeliversEveryByteInAnyPieceSize)
{
    const Bytes data = Sequence(37);
    // An empty piece list lets the source hand out whole requests. {1, 3, 2} makes it trickle.
    for (const std::vector<int>& pieces : {std::vector<int> {}, std::vector<int> {1, 3, 2}}) {
        // The block sizes run from 1 through sizes below, equal to and above the 37 bytes of data.
        for (int blockSize : {1, 2, 3, 4, 7, 16, 37, 64}) {
            for (int piece = 1; piece <= 40; ++piece) {
                SCOPED_TRACE(testing::Message()
                    << "block " << blockSize << " piece " << piece << " trickle " << !pieces.empty());
                GBufferedInStreamDecorator stream(new TestSource(data, pieces), blockSize);
                Bytes all;
                GBuffer out;
                // The loop takes min(piece, remaining) each time. For piece 10 the reads answer
                // 10, 10, 10 and then 7.
                for (int remaining = 37; remaining > 0; remaining -= std::min(piece, remaining)) {
                    // The decorator fills a request completely while the source has data.
                    ASSERT_EQ(std::min(piece, remaining), stream.Read(out, piece));
                    all.insert(all.end(), out.GetBytes(), out.GetBytes() + out.GetLength());
                }
                // Once all 37 bytes are delivered, the next read answers -1 and leaves out empty.
                EXPECT_EQ(-1, stream.Read(out, piece));
                EXPECT_EQ(0, out.GetLength());
                EXPECT_EQ(data, all);
            }
        }
    }
}

TEST(StreamTest, MemoryStreamDeliversEveryByteInAnyPieceSize)
{
    const Bytes data = Sequence(23);
    const GBuffer buffer = ToBuffer(data);
    // Piece sizes 1 to 25 include sizes larger than the 23 bytes.
    for (int piece = 1; piece <= 25; ++piece) {
        GMemoryInStream stream(buffer);
        EXPECT_EQ(data, ReadAll(stream, piece)) << piece;
    }
    // A stream over an empty buffer yields no bytes at all.
    GBuffer empty;
    GMemoryInStream nothing(empty);
    EXPECT_TRUE(ReadAll(nothing, 5).empty());
}

TEST(StreamTest, DecoratorOverTenBytesInBlocksOfFourFillsThreeTimes)
{
    const Bytes data = Sequence(10);
    TestSource source(data);
    GBufferedInStreamDecorator stream(source, 4);
    // Ten bytes in blocks of 4 arrive as fills of 4, 4 and 2. That makes three source reads, and
    // none of them asks for more than the block size.
    EXPECT_EQ(data, ReadBytes(stream, 10, 10));
    EXPECT_EQ(3, source.fReads);
    EXPECT_EQ(4, source.fLargestRequest);
    GBuffer out;
    // The read at the end costs the source one more read, bringing fReads to 4.
    EXPECT_EQ(-1, stream.Read(out, 10));
    EXPECT_EQ(4, source.fReads);
}

// ---- Unread and roll-back ----

class DecoratorStreamTest : public testing::Test {
protected:
    // Declaration order matters here: fData must be built before fSource, which copies it, and
    // fSource before fStream, which borrows it by reference.
    const Bytes fData = Sequence(12);
    TestSource fSource {fData};
    GBufferedInStreamDecorator fStream {fSource, 4};
};

TEST_F(DecoratorStreamTest, UnreadReachesIntoThePreviousBlockOnly)
{
    // Blocks of 4: after 6 bytes the current block holds bytes 4-7 and the
    // previous one bytes 0-3.
    ReadBytes(fStream, 6, 6);
    // After 6 bytes, Unread(6) goes back to byte 0, using both the previous block and the current
    // one.
    EXPECT_EQ(6, fStream.Unread(6));
    EXPECT_EQ(Slice(fData, 0, 6), ReadBytes(fStream, 6, 6));

    // At position 6 only 6 bytes can be unread, because the start of the data is reached. A
    // further Unread(1) then gets 0.
    EXPECT_EQ(6, fStream.Unread(7));
    EXPECT_EQ(0, fStream.Unread(1));
    EXPECT_EQ(fData, ReadBytes(fStream, 20, 12));
}

TEST_F(DecoratorStreamTest, UnreadInsideThePreviousBlockAndForwardAgain)
{
    // After 10 bytes, Unread(2) lands on 8 and Unread(3) on 5, inside the block holding 4-7.
    ReadBytes(fStream, 10, 10);
    EXPECT_EQ(2, fStream.Unread(2));
    EXPECT_EQ(3, fStream.Unread(3));
    // Bytes 5 ... 11 again, across the swap back to the newer block.
    EXPECT_EQ(Slice(fData, 5, 7), ReadBytes(fStream, 20, 7));
}

TEST_F(DecoratorStreamTest, NegativeUnreadChangesNothing)
{
    ReadBytes(fStream, 6, 6);
    // Negative and zero counts return 0 and leave the position at 6.
    EXPECT_EQ(0, fStream.Unread(-1));
    EXPECT_EQ(0, fStream.Unread(0));
    EXPECT_EQ(Slice(fData, 6, 6), ReadBytes(fStream, 20, 6));
}

TEST_F(DecoratorStreamTest, UnreadBeforeAnyReadMovesNothing)
{
    // At position 0 there is nothing to unread.
    EXPECT_EQ(0, fStream.Unread(3));
    EXPECT_EQ(fData, ReadBytes(fStream, 12, 12));
}

TEST_F(DecoratorStreamTest, RollBackReturnsToThePoint)
{
    ReadBytes(fStream, 2, 2);
    // The point is set at position 2. RollBack answers how far it moved back: 3 here.
    fStream.SetRollBackPoint();
    const Bytes first = ReadBytes(fStream, 3, 3);
    EXPECT_EQ(3, fStream.RollBack());
    EXPECT_EQ(first, ReadBytes(fStream, 3, 3));
    // A roll-back uses up its point, so a second one answers -1.
    EXPECT_EQ(-1, fStream.RollBack());

    fStream.SetRollBackPoint();
    // Rolling back right after setting the point moves 0 and still uses the point up.
    EXPECT_EQ(0, fStream.RollBack());
    EXPECT_EQ(-1, fStream.RollBack());
}

TEST_F(DecoratorStreamTest, RollBackPointIsLostByUnreadPastItAndByReset)
{
    ReadBytes(fStream, 3, 3);
    fStream.SetRollBackPoint();
    ReadBytes(fStream, 2, 2);
    // The point is at 3 and the position at 5. Unreading 1 keeps the position at or after the
    // point, so RollBack still moves 1.
    EXPECT_EQ(1, fStream.Unread(1));
    EXPECT_EQ(1, fStream.RollBack());
    EXPECT_EQ(Slice(fData, 3, 2), ReadBytes(fStream, 2, 2));

    fStream.SetRollBackPoint();
    ReadBytes(fStream, 1, 1);
    EXPECT_EQ(3, fStream.Unread(3));
    EXPECT_EQ(-1, fStream.RollBack());

    fStream.SetRollBackPoint();
    // Reset also drops the roll-back point.
    fStream.Reset();
    EXPECT_EQ(-1, fStream.RollBack());
}

TEST_F(DecoratorStreamTest, RollBackFurtherThanUnreadReachesGoesAsFarAsItCan)
{
    fStream.SetRollBackPoint();
    ReadBytes(fStream, 10, 10);
    // Bytes 0-3 are gone; the previous block (4-7) and 8-9 remain.
    EXPECT_EQ(6, fStream.RollBack());
    EXPECT_EQ(Slice(fData, 4, 8), ReadBytes(fStream, 20, 8));
}

TEST_F(DecoratorStreamTest, ResetStartsOverFromTheSource)
{
    ReadBytes(fStream, 9, 9);
    fStream.Unread(3);
    fStream.Reset();
    // Reset rewinds the source itself exactly once. Afterwards nothing before position 0 can be
    // unread.
    EXPECT_EQ(1, fSource.fResets);
    EXPECT_EQ(0, fStream.Unread(2));
    EXPECT_EQ(fData, ReadBytes(fStream, 12, 12));
}

TEST(StreamTest, DecoratorWithBlockSizeBelowOneStillReads)
{
    const Bytes data = Sequence(5);
    // A block size of 0 still delivers all five bytes.
    GBufferedInStreamDecorator stream(new TestSource(data), 0);
    EXPECT_EQ(data, ReadAll(stream, 2));
}

// A random mix of reads, unreads and roll-backs checked against the
// position it must have: every byte read must be the byte at that position.
// The memory stream's answers are exact; the decorator may reach back less
// far than asked, so its answers are checked for bounds and consistency.
void RunScript(GBufferedInStream& stream, const Bytes& data, bool exact, unsigned seed)
{
    // Seeding the generator makes each script repeatable. point is -1 while no roll-back point is
    // set.
    std::mt19937 random(seed);
    const int length = static_cast<int>(data.size());
    int position = 0;
    int point = -1;
    GBuffer out;
    for (int step = 0; step < 3000; ++step) {
        // Ops 0-4 read, 5-7 unread, 8 sets the point and 9 rolls back.
        const int op = static_cast<int>(random() % 10);
        // Only built when an assertion fails.
        const auto where = [&] { return testing::Message() << "step " << step << " position " << position; };
        if (op < 5) {
            // n runs from 0 to 10. expected falls below 1 when n is 0 or the position is at the
            // end, and then the stream must answer -1 with out emptied.
            const int n = static_cast<int>(random() % 11);
            const int expected = std::min(n, length - position);
            const int got = stream.Read(out, n);
            if (expected < 1) {
                ASSERT_EQ(-1, got) << where();
                ASSERT_EQ(0, out.GetLength()) << where();
            } else {
                ASSERT_EQ(expected, got) << where();
                ASSERT_EQ(Slice(data, position, expected), ToBytes(out)) << where();
                position += expected;
            }
        } else if (op < 8) {
            // n runs from -2 to 11, so zero and negative unreads are covered too.
            const int n = static_cast<int>(random() % 14) - 2;
            const int got = stream.Unread(n);
            if (exact) {
                ASSERT_EQ(n <= 0 ? 0 : std::min(n, position), got) << where();
            }
            // These bounds apply to both streams: 0 <= got <= max(n, 0), and got <= position. The
            // model then moves back by got.
            ASSERT_GE(got, 0) << where();
            ASSERT_LE(got, std::max(n, 0)) << where();
            ASSERT_LE(got, position) << where();
            position -= got;
            // The decorator drops its point when an unread passes before it, so the model clears
            // point to match.
            if (!exact && point > position)
                point = -1;
        } else if (op == 8) {
            point = position;
            stream.SetRollBackPoint();
        } else {
            const int got = stream.RollBack();
            if (point == -1) {
                ASSERT_EQ(-1, got) << where();
            } else if (exact) {
                ASSERT_EQ(position - point, got) << where();
                position = point;
            } else {
                ASSERT_GE(got, 0) << where();
                ASSERT_LE(got, position - point) << where();
                position -= got;
            }
            point = -1;
        }
        // At the end there is a one-in-four chance of a Reset, so that scripts keep reading rather
        // than idling at the end.
        if (position == length && random() % 4 == 0) {
            stream.Reset();
            position = 0;
            point = -1;
        }
    }
}

TEST(StreamTest, RandomScriptsKeepTheReadPositionRight)
{
    const Bytes data = Sequence(150);
    const GBuffer buffer = ToBuffer(data);
    // Each seed runs once on the memory stream and then on whole and trickling decorators at four
    // block sizes.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        GMemoryInStream memory(buffer);
        RunScript(memory, data, true, seed);
        for (int blockSize : {1, 3, 8, 64}) {
            SCOPED_TRACE(blockSize);
            GBufferedInStreamDecorator whole(new TestSource(data), blockSize);
            RunScript(whole, data, false, seed);
            GBufferedInStreamDecorator trickle(new TestSource(data, {2, 1, 3}), blockSize);
            RunScript(trickle, data, false, seed);
        }
    }
}

// ---- Memory input stream ----

TEST(StreamTest, MemoryStreamSkipUnreadAndRollBack)
{
    const GBuffer buffer = ToBuffer(Sequence(5));
    GMemoryInStream stream(buffer);
    EXPECT_EQ(5, stream.GetLength());
    // Skip clamps its answer: 0 for zero or negative counts, 5 for 100 at the start, and 0 once at
    // the end.
    EXPECT_EQ(0, stream.Skip(0));
    EXPECT_EQ(0, stream.Skip(-4));
    EXPECT_EQ(5, stream.Skip(100));
    EXPECT_EQ(0, stream.Skip(1));
    // Unread(9) at position 5 goes back only 5.
    EXPECT_EQ(5, stream.Unread(9));
    EXPECT_EQ(Sequence(5), ReadBytes(stream, 5, 5));

    EXPECT_EQ(0, stream.Unread(-3));
    // The position is now 3, so the point is set at 3. Unread(3) moves to 0, and RollBack answers
    // -3, meaning it moved forward 3 to byte 3.
    stream.Unread(2);
    stream.SetRollBackPoint();
    // Unreading past the point keeps it: the roll-back then moves forward.
    EXPECT_EQ(3, stream.Unread(3));
    EXPECT_EQ(-3, stream.RollBack());
    EXPECT_EQ(Slice(Sequence(5), 3, 2), ReadBytes(stream, 5, 2));
    EXPECT_EQ(-1, stream.RollBack());

    // Reset discards the point and rewinds to the start.
    stream.SetRollBackPoint();
    stream.Reset();
    EXPECT_EQ(-1, stream.RollBack());
    EXPECT_EQ(Sequence(5), ReadBytes(stream, 9, 5));
}

TEST(StreamTest, CloneOfBorrowingMemoryStreamKeepsTheOldBytes)
{
    const Bytes data = Sequence(8);
    GBuffer caller = ToBuffer(data);
    // The stream reads the caller's buffer, which is passed by reference. The clone keeps its own
    // copy of the bytes, along with the position 3 and the point.
    GMemoryInStream stream(caller);
    ReadBytes(stream, 3, 3);
    stream.SetRollBackPoint();
    std::unique_ptr<GInStream> clone(stream.CreateClone());

    caller = "changed!";
    EXPECT_EQ(Slice(data, 3, 5), ReadBytes(*clone, 10, 5));
    // The clone is at 8 after reading, and rolling back to its point at 3 moves 5.
    EXPECT_EQ(5, static_cast<GMemoryInStream&>(*clone).RollBack());
    // The original reads the caller's buffer as it is now.
    EXPECT_EQ(ToBytes(std::string("nged!")), ReadBytes(stream, 10, 5));
}

TEST(StreamTest, CloneOfBorrowingMemoryStreamCopiesBorrowedBytesToo)
{
    // The caller's buffer itself only borrows its bytes.
    char text[] = "abcdef";
    GBuffer caller;
    // SetFromStatic makes the caller's buffer refer to text without holding its own bytes. The
    // clone still copies them, so changing text[0] afterwards does not reach the clone.
    caller.SetFromStatic(text);
    GMemoryInStream stream(caller);
    std::unique_ptr<GInStream> clone(stream.CreateClone());
    text[0] = 'X';
    EXPECT_EQ("abcdef", ToString([&] {
        GBuffer out;
        clone->Read(out, 10);
        return out;
    }()));
}

TEST(StreamTest, OwningMemoryStreamSharesItsBufferWithClones)
{
    // Passing the buffer by pointer hands it to the stream. Clones, and clones of clones, share
    // it.
    auto* stream = new GMemoryInStream(new GBuffer("shared bytes"));
    ReadBytes(*stream, 7, 7);
    std::unique_ptr<GInStream> clone(stream->CreateClone());
    std::unique_ptr<GInStream> second(clone->CreateClone());
    // The last holder frees the buffer; the others must still read it.
    delete stream;
    // The clone kept position 7, and "shared bytes" from index 7 is "bytes".
    EXPECT_EQ("bytes", ToString([&] {
        GBuffer out;
        clone->Read(out, 10);
        return out;
    }()));
    clone.reset();
    second->Reset();
    EXPECT_EQ(ToBytes(std::string("shared bytes")), ReadAll(*second, 5));
}

TEST(StreamTest, MemoryStreamMayReadIntoItsOwnBuffer)
{
    GBuffer buffer("0123456789");
    GMemoryInStream stream(buffer);
    ReadBytes(stream, 2, 2);
    // The source and target are the same buffer. After 2 bytes are read, the next 4 are "2345",
    // and those 4 bytes become the buffer's whole content.
    EXPECT_EQ(4, stream.Read(buffer, 4));
    EXPECT_EQ("2345", ToString(buffer));
}

TEST(StreamTest, NullOwnedBuffersAndSourcesAreRefused)
{
    // Constructors that take ownership throw GException on a null pointer.
    EXPECT_THROW(GMemoryInStream(static_cast<GBuffer*>(nullptr)), GException);
    EXPECT_THROW(GMemoryOutStream(static_cast<GBuffer*>(nullptr)), GException);
    EXPECT_THROW(GBufferedInStreamDecorator(static_cast<GInStream*>(nullptr), 4), GException);
}

// ---- Default Skip ----

TEST(StreamTest, DefaultSkipStopsAtTheEndAndReadsInBoundedSteps)
{
    struct Case {
        int length;
        std::vector<int> pieces;
        long long ask;
        long long skipped;
    };
    // Each row gives the source length, the source pieces, the bytes asked for and the bytes
    // expected skipped. The last row asks for 5000000000, beyond the range of int, and gets the
    // 3000000 bytes that exist.
    const Case cases[] = {
        {10, {}, 1000, 10},
        {10, {}, 4, 4},
        {10, {3, 1}, 1000, 10},
        {10, {}, 0, 0},
        {10, {}, -5, 0},
        {0, {}, 10, 0},
        {3000000, {}, 5000000000LL, 3000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " ask " << c.ask);
        TestSource source(Bytes(static_cast<size_t>(c.length), 1), c.pieces);
        EXPECT_EQ(c.skipped, source.Skip(c.ask));
        // However large the request, no single read of the source may ask for more than
        // cSkipChunkSize.
        EXPECT_LE(source.fLargestRequest, GInStream::cSkipChunkSize);
    }
    // A skip on the decorator continues where its reads left off.
    const Bytes data = Sequence(10);
    GBufferedInStreamDecorator stream(new TestSource(data), 4);
    ReadBytes(stream, 3, 3);
    // After 3 bytes are read, Skip(4) lands on byte 7. A skip at the end answers 0.
    EXPECT_EQ(4, stream.Skip(4));
    EXPECT_EQ(Slice(data, 7, 3), ReadBytes(stream, 10, 3));
    EXPECT_EQ(0, stream.Skip(4));
}

// ---- Ownership and clones of the decorator ----

TEST(StreamTest, DecoratorDeletesAnOwnedSourceOnceAndABorrowedOneNever)
{
    // Each TestSource given &deaths adds one to it when destroyed.
    int deaths = 0;
    {
        TestSource borrowed(Sequence(4), {}, &deaths);
        {
            // The source is passed by reference, so the decorator borrows it and destroying the
            // decorator leaves it alive.
            GBufferedInStreamDecorator stream(borrowed, 2);
            ReadBytes(stream, 1, 1);
        }
        EXPECT_EQ(0, deaths);
    }
    EXPECT_EQ(1, deaths);

    deaths = 0;
    {
        // A source passed by pointer is owned. CreateClone and the copy constructor each give
        // their stream its own clone of the source, which is why three deaths follow.
        GBufferedInStreamDecorator stream(new TestSource(Sequence(4), {}, &deaths), 2);
        std::unique_ptr<GInStream> clone(stream.CreateClone());
        GBufferedInStreamDecorator copy(stream);
        EXPECT_EQ(0, deaths);
    }
    // The source and its two clones, each once.
    EXPECT_EQ(3, deaths);

    deaths = 0;
    {
        TestSource borrowed(Sequence(4), {}, &deaths);
        GBufferedInStreamDecorator stream(borrowed, 2);
        // A clone of a borrowing decorator owns a clone of the source.
        delete stream.CreateClone();
        EXPECT_EQ(1, deaths);
    }
    EXPECT_EQ(2, deaths);
}

TEST(StreamTest, DecoratorCloneReadsOnFromTheSamePlace)
{
    const Bytes data = Sequence(20);
    struct Case {
        const char* name;
        std::function<void(GBufferedInStreamDecorator&)> prepare;
        int position;
    };
    const Case cases[] = {
        {"fresh", [](GBufferedInStreamDecorator&) {}, 0},
        {"inside a block", [](GBufferedInStreamDecorator& s) { ReadBytes(s, 6, 6); }, 6},
        {"in the previous block",
            [](GBufferedInStreamDecorator& s) {
                ReadBytes(s, 10, 10);
                // After 10 bytes, unreading 4 leaves the stream at 6.
                s.Unread(4);
            },
            6},
        {"at the end", [](GBufferedInStreamDecorator& s) { ReadBytes(s, 30, 20); }, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source trickles pieces of 3 and 5 into blocks of 5. Each case leaves the stream at
        // `position`, sets a point there and then clones and copies it.
        GBufferedInStreamDecorator stream(new TestSource(data, {3, 5}), 5);
        c.prepare(stream);
        stream.SetRollBackPoint();
        std::unique_ptr<GInStream> clone(stream.CreateClone());
        GBufferedInStreamDecorator copy(stream);
        const Bytes rest = Slice(data, c.position, 20 - c.position);
        EXPECT_EQ(rest, ReadAll(*clone, 3));
        EXPECT_EQ(rest, ReadAll(stream, 7));
        // The copy kept the roll-back point and the blocks it needs.
        const int expected = std::min(5, 20 - c.position);
        GBuffer out;
        EXPECT_EQ(expected == 0 ? -1 : expected, copy.Read(out, 5));
        EXPECT_EQ(expected, copy.RollBack());
        EXPECT_EQ(rest, ReadAll(copy, 4));
    }
}

TEST(StreamTest, DecoratorOverUnclonableSourceCannotBeCopied)
{
    // The fourth TestSource argument false makes CreateClone fail. The failure shows up as a null
    // clone and a GException from the copy constructor, and the original stream still reads
    // normally.
    GBufferedInStreamDecorator stream(new TestSource(Sequence(4), {}, nullptr, false), 2);
    EXPECT_EQ(nullptr, stream.CreateClone());
    EXPECT_THROW(GBufferedInStreamDecorator copy(stream), GException);
    EXPECT_EQ(Sequence(4), ReadAll(stream, 3));
}

// ---- Memory output stream ----

TEST(StreamTest, MemoryOutStreamAppendsToItsTarget)
{
    GBuffer target("ab");
    GMemoryOutStream stream(target);
    // Writing an empty buffer answers 0 and leaves "ab" in place. Write answers the number of
    // bytes appended.
    EXPECT_EQ(0, stream.Write(GBuffer()));
    EXPECT_EQ("ab", ToString(target));
    EXPECT_EQ(2, stream.Write(GBuffer("cd")));
    // Reset and Skip do nothing; the target is not emptied.
    stream.Reset();
    EXPECT_EQ(0, stream.Skip(5));
    stream.Flush();
    // Writing the target into itself appends its 4 bytes "abcd", giving "abcdabcd".
    EXPECT_EQ(4, stream.Write(target));
    EXPECT_EQ("abcdabcd", ToString(target));

    // An owned target goes with the stream (the leak checker sees it).
    GMemoryOutStream owning(new GBuffer);
    EXPECT_EQ(3, owning.Write(GBuffer("xyz")));
}

} // namespace
