/*
 * Tests the hex encoding and decoding streams, the byte scrambling streams, the GHexSupport buffer
 * conversions and GStreamSupport::GetContent. Data comes from the teststreams helpers. TestSource
 * can hand out bytes in set piece sizes, count its resets and deletions, and refuse to be cloned.
 * HexOf produces lowercase hex independently of GHexEncode to serve as the expected text, and
 * ReadText and ExceptionID turn stream output and thrown GExceptions into values a test can
 * compare. Each stream is read with many request sizes over full and trickling sources. The tests
 * also cover cloning, Reset, requests for nothing and whether a decorator deletes the stream it
 * wraps.
 */
#include "GDecryptInStream.h"
#include "GEncryptOutStream.h"
#include "GException.h"
#include "GHexDecode.h"
#include "GHexEncode.h"
#include "GHexSupport.h"
#include "GMemoryInStream.h"
#include "GMemoryOutStream.h"
#include "GStreamSupport.h"
#include "GUTF8Encoding.h"
#include "PMacPlatformEncoding.h"
#include "TestStreams.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <random>
#include <set>

using namespace teststreams;

namespace {

// Byte i holds the value i, so the 256 bytes cover every value exactly once.
Bytes AllByteValues()
{
    Bytes bytes(256);
    for (int i = 0; i < 256; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
    return bytes;
}

// High nibble first, then low nibble, in lowercase, with no end marker: 0xAB gives "ab".
std::string HexOf(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Reads the stream to its end in requests of piece bytes and keeps each byte as one char.
std::string ReadText(GInStream& stream, int piece)
{
    const Bytes all = ReadAll(stream, piece);
    return std::string(all.begin(), all.end());
}

// Returns the ID of the GException the action throws, or 0 when it throws none; exceptions of
// other types pass through.
int ExceptionID(const std::function<void()>& action)
{
    try {
        action();
    } catch (const GException& e) {
        return e.GetExceptionID();
    }
    return 0;
}

// ---- Hex encoding ----

TEST(HexStreamTest, EncoderDeliversDigitsAndMarkerInOneRead)
{
    TestSource source({0x00, 0xAB, 0xFF});
    GHexEncode encoder(source, true);
    GBuffer out;
    // Three bytes become six digits plus '>', so a request of exactly 7 gets the whole text in one
    // read.
    EXPECT_EQ(7, encoder.Read(out, 7));
    EXPECT_EQ("00abff>", ToString(out));
    // At the end the read returns -1 and leaves the buffer empty.
    EXPECT_EQ(-1, encoder.Read(out, 7));
    EXPECT_EQ(0, out.GetLength());
}

TEST(HexStreamTest, EncoderOneCharacterAtATime)
{
    struct Case {
        Bytes data;
        bool marker;
        std::vector<std::string> reads;
    };
    // 0x5C gives "5" then "c". An empty source gives only the marker, or with no marker nothing at
    // all, so its first read is already -1.
    const Case cases[] = {
        {{0x5C}, false, {"5", "c"}},
        {{0x5C}, true, {"5", "c", ">"}},
        {{}, true, {">"}},
        {{}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(HexOf(c.data) + (c.marker ? " with marker" : ""));
        TestSource source(c.data);
        GHexEncode encoder(source, c.marker);
        GBuffer out;
        for (const std::string& expected : c.reads) {
            ASSERT_EQ(1, encoder.Read(out, 1));
            EXPECT_EQ(expected, ToString(out));
        }
        // The second -1 shows that the end stays the end.
        EXPECT_EQ(-1, encoder.Read(out, 1));
        EXPECT_EQ(-1, encoder.Read(out, 1));
    }
}

TEST(HexStreamTest, EncoderAskedForNothingAnswersZeroUntilTheEnd)
{
    TestSource source({0x12});
    GHexEncode encoder(source, true);
    // The buffer starts as "x", so the zero-length read is seen to clear it.
    GBuffer out("x");
    EXPECT_EQ(0, encoder.Read(out, 0));
    EXPECT_EQ(0, out.GetLength());
    // A negative request is treated as a request for nothing.
    EXPECT_EQ(0, encoder.Read(out, -3));
    // This read returns "1" and leaves the "2" of 0x12 waiting for the next request.
    EXPECT_EQ(1, encoder.Read(out, 1));
    // A waiting digit is not handed out for a request of nothing.
    EXPECT_EQ(0, encoder.Read(out, 0));
    EXPECT_EQ("2>", ReadText(encoder, 5));
    // Once the text and marker are out, even a request for nothing reports the end.
    EXPECT_EQ(-1, encoder.Read(out, 0));
}

// Every request size, over a source that fills requests and over one that
// hands out a few bytes at a time: the text is always whole, the marker
// always last and no read gives more than asked.
TEST(HexStreamTest, EncoderNeverLosesDigitsOrMarkerWhateverTheReadSizes)
{
    // 41 bytes give 82 digits, or 83 characters with the marker. Request sizes 1 to 90 include
    // sizes below and above the whole text, over both a full source and one that trickles in
    // pieces of 1, 3 and 2.
    const Bytes data = Sequence(41);
    for (const std::vector<int>& pieces : {std::vector<int> {}, std::vector<int> {1, 3, 2}}) {
        for (bool marker : {false, true}) {
            const std::string expected = HexOf(data) + (marker ? ">" : "");
            for (int piece = 1; piece <= 90; ++piece) {
                SCOPED_TRACE(testing::Message()
                    << "piece " << piece << " marker " << marker << " trickle " << !pieces.empty());
                GHexEncode encoder(new TestSource(data, pieces), marker);
                EXPECT_EQ(expected, ReadText(encoder, piece));
            }
        }
    }
    // Random request sizes, including requests for nothing.
    std::mt19937 random(7);
    // The fixed seed makes the run repeatable. n ranges from 0 to 7, and the guard ends the loop
    // in case the end is never reported.
    GHexEncode encoder(new TestSource(data, {2, 5, 1}), true);
    std::string text;
    GBuffer out;
    for (int guard = 0; guard < 10000; ++guard) {
        const int n = static_cast<int>(random() % 8);
        const int got = encoder.Read(out, n);
        if (got == -1)
            break;
        ASSERT_LE(got, n);
        text += ToString(out);
    }
    EXPECT_EQ(HexOf(data) + ">", text);
}

TEST(HexStreamTest, EncoderResetAndCloneCarryTheWaitingDigit)
{
    const Bytes data = {0x01, 0x23, 0x45};
    GHexEncode encoder(new TestSource(data), true);
    GBuffer out;
    // "012" leaves the "3" of 0x23 waiting, so the clone must carry that digit to continue with
    // "345>".
    EXPECT_EQ(3, encoder.Read(out, 3));
    EXPECT_EQ("012", ToString(out));
    std::unique_ptr<GInStream> clone(encoder.CreateClone());
    EXPECT_EQ("345>", ReadText(*clone, 3));
    // The original continues on its own, unaffected by the clone's reads.
    EXPECT_EQ("345>", ReadText(encoder, 1));
    // A clone taken at the end stays at the end; Reset starts over.
    std::unique_ptr<GInStream> ended(encoder.CreateClone());
    EXPECT_EQ(-1, ended->Read(out, 4));
    // Reset goes back to the first byte, so the whole text comes out again.
    encoder.Reset();
    EXPECT_EQ("012345>", ReadText(encoder, 2));
}

// ---- Hex decoding ----

TEST(HexStreamTest, DecoderReadsHexText)
{
    struct Case {
        const char* name;
        std::string text;
        Bytes bytes;
    };
    // A lone digit before the marker is filled with 0 ("4>" gives 0x40), but without a marker it
    // is dropped. The six accepted white-space bytes are 08, 09, 0A, 0B, 0D and space, and they
    // may fall inside a pair. Whatever follows the marker is never read, so "zz" there raises no
    // error.
    const Case cases[] = {
        {"white space and marker", "41 42\n4>", {0x41, 0x42, 0x40}},
        {"no marker", "4142", {0x41, 0x42}},
        {"odd digit without marker is dropped", "414", {0x41}},
        {"upper and lower case", "aBcDeF\tAb", {0xAB, 0xCD, 0xEF, 0xAB}},
        {"all six white space bytes", "\x08 1\x09\x0A 2\x0B\x0D 3 4 ", {0x12, 0x34}},
        {"data after the marker is not read", "41>42zz", {0x41}},
        {"white space inside a pair", "4\n1", {0x41}},
        {"marker alone", ">", {}},
        {"nothing", "", {}},
        {"only white space", "  \r ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case is read with requests of 1 to 5 bytes, over a full source and a trickling
        // one.
        for (int piece = 1; piece <= 5; ++piece) {
            for (const std::vector<int>& pieces : {std::vector<int> {}, std::vector<int> {1, 2}}) {
                GHexDecode decoder(new TestSource(ToBytes(c.text), pieces));
                EXPECT_EQ(c.bytes, ReadAll(decoder, piece)) << "piece " << piece;
            }
        }
    }
}

TEST(HexStreamTest, DecoderRefusesOtherCharacters)
{
    // Each text holds a character that is not a hex digit, one of the accepted white-space bytes
    // or the marker: G, a form feed (0C, not in the accepted set), -, x or <.
    for (const char* text : {"4G", "41\f42", "4-", "0x41", "41<"}) {
        SCOPED_TRACE(text);
        GHexDecode decoder(new TestSource(ToBytes(std::string(text))));
        EXPECT_EQ(GHexDecode::cInvalidDataID, ExceptionID([&] { ReadAll(decoder, 10); }));
    }
}

TEST(HexStreamTest, DecoderAskedForNothingAnswersZeroUntilTheEnd)
{
    // "ab>" decodes to one byte. Before any data a request for nothing gives 0, after the end it
    // gives -1, and after Reset it gives 0 again.
    GHexDecode decoder(new TestSource(ToBytes(std::string("ab>"))));
    GBuffer out;
    EXPECT_EQ(0, decoder.Read(out, 0));
    EXPECT_EQ(1, decoder.Read(out, 5));
    EXPECT_EQ(-1, decoder.Read(out, 0));
    decoder.Reset();
    EXPECT_EQ(0, decoder.Read(out, 0));
}

TEST(HexStreamTest, DecoderWithHugeRequestDoesNotOverflow)
{
    GHexDecode decoder(new TestSource(ToBytes(std::string("0102"))));
    GBuffer out;
    // A request of INT_MAX still yields just the two bytes and then the end.
    EXPECT_EQ(2, decoder.Read(out, INT_MAX));
    EXPECT_EQ(-1, decoder.Read(out, INT_MAX));
}

TEST(HexStreamTest, DecoderCloneContinuesIndependently)
{
    GHexDecode decoder(new TestSource(ToBytes(std::string("00 11 22 33"))));
    GBuffer out;
    // This read takes 0x00, so the clone starts at 0x11 and both streams then deliver the same
    // three bytes.
    decoder.Read(out, 1);
    std::unique_ptr<GInStream> clone(decoder.CreateClone());
    EXPECT_EQ(Bytes({0x11, 0x22, 0x33}), ReadAll(*clone, 2));
    EXPECT_EQ(Bytes({0x11, 0x22, 0x33}), ReadAll(decoder, 1));
}

TEST(HexStreamTest, DecodeBytesCountsNonDigitsAsZero)
{
    // DecodeBytes treats a character that is not a hex digit as 0: 'z','5' gives 0x05 and 'F','>'
    // gives 0xF0. IsValidByte accepts only hex digits in either case, not white space.
    EXPECT_EQ(0xA5, GHexDecode::DecodeBytes('a', '5'));
    EXPECT_EQ(0xA5, GHexDecode::DecodeBytes('A', '5'));
    EXPECT_EQ(0x05, GHexDecode::DecodeBytes('z', '5'));
    EXPECT_EQ(0xF0, GHexDecode::DecodeBytes('F', '>'));
    EXPECT_TRUE(GHexDecode::IsValidByte('f'));
    EXPECT_TRUE(GHexDecode::IsValidByte('F'));
    EXPECT_FALSE(GHexDecode::IsValidByte('g'));
    EXPECT_FALSE(GHexDecode::IsValidByte(' '));
}

// ---- Scrambling ----

TEST(HexStreamTest, ScramblingRoundTripsEveryByteValue)
{
    const Bytes data = AllByteValues();
    const GBuffer input = ToBuffer(data);
    GBuffer scrambled;
    {
        // The streams are closed at the end of this scope, before the scrambled bytes are checked.
        GMemoryOutStream target(scrambled);
        GEncryptOutStream scrambler(target);
        // Written in uneven pieces; the caller's buffers stay as they were.
        for (int start = 0, piece = 1; start < 256; start += piece, piece = piece % 7 + 1) {
            // The pieces run 1, 2, ... 7, 1, ...; the last one can be cut short at byte 256, so
            // sizes are compared against part.GetLength().
            const GBuffer part = input.GetSubBuffer(start, piece);
            EXPECT_EQ(part.GetLength(), scrambler.Write(part));
            EXPECT_EQ(Slice(data, start, part.GetLength()), ToBytes(part));
        }
    }
    EXPECT_EQ(data, ToBytes(input));
    ASSERT_EQ(256, scrambled.GetLength());
    // One-to-one per byte: every value appears once, and it is not the input.
    const Bytes out = ToBytes(scrambled);
    // 256 distinct outputs from 256 distinct inputs show that each byte value maps to its own
    // value.
    EXPECT_EQ(256u, std::set<unsigned char>(out.begin(), out.end()).size());
    EXPECT_NE(data, out);

    // Unscrambling must give the input back whatever the request size, from single bytes to more
    // than the whole text.
    for (int piece : {1, 3, 256, 1000}) {
        GDecryptInStream unscrambler(new GMemoryInStream(scrambled));
        EXPECT_EQ(data, ReadAll(unscrambler, piece)) << piece;
    }
}

TEST(HexStreamTest, ScramblingIsPerByteAndKeepsTheLength)
{
    GBuffer scrambled;
    GEncryptOutStream scrambler(new GMemoryOutStream(scrambled));
    // An empty write returns 0 and adds nothing.
    EXPECT_EQ(0, scrambler.Write(GBuffer()));
    EXPECT_EQ(0, scrambled.GetLength());
    scrambler.Write(GBuffer("aaXa"));
    const Bytes out = ToBytes(scrambled);
    ASSERT_EQ(4u, out.size());
    // Equal input bytes give equal output bytes wherever they stand, so the scrambling carries no
    // state from byte to byte.
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(out[0], out[3]);
    EXPECT_NE(out[0], out[2]);
}

TEST(HexStreamTest, UnscramblingLeavesLentBytesAlone)
{
    // A source that lends its bytes instead of copying them.
    class LendingSource : public GInStream {
    public:
        explicit LendingSource(const char* bytes)
            : fBytes(bytes)
        {
        }
        GInStream* CreateClone() const override { return nullptr; }
        // Hands out its whole static array once with SetFromStatic and then reports the end; Reset
        // makes it hand out the array again.
        int Read(GBuffer& out, int) override
        {
            if (fDone) {
                out.SetLength(0);
                return -1;
            }
            fDone = true;
            out.SetFromStatic(fBytes);
            return out.GetLength();
        }
        void Reset() override { fDone = false; }

    private:
        const char* fBytes;
        bool fDone = false;
    };
    static const char lent[] = "lent bytes";
    LendingSource source(lent);
    GDecryptInStream unscrambler(source);
    GBuffer out;
    EXPECT_EQ(10, unscrambler.Read(out, 100));
    // The output differs from the input, yet the static array is unchanged, so the unscrambler
    // changes a copy and not the bytes it was lent.
    EXPECT_STREQ("lent bytes", lent);
    EXPECT_NE("lent bytes", ToString(out));
}

TEST(HexStreamTest, UnscramblerCannotBeClonedAndResetLeavesTheSource)
{
    TestSource source(Sequence(6));
    GDecryptInStream unscrambler(source);
    EXPECT_EQ(nullptr, unscrambler.CreateClone());
    GBuffer out;
    unscrambler.Read(out, 4);
    // Reset leaves the source alone, so after 4 of the 6 bytes the next read gets only the 2 that
    // remain.
    unscrambler.Reset();
    EXPECT_EQ(0, source.fResets);
    EXPECT_EQ(2, unscrambler.Read(out, 4));
}

// The pieces the string scrambling chains: UTF-8 bytes, scrambled, then hex
// text with the end marker; and back.
TEST(HexStreamTest, ScrambledHexTextRoundTrips)
{
    // The texts are empty, plain ASCII, multi-byte UTF-8 and 300 bytes long.
    const std::string texts[] = {"", "password",
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE6\x9D\xB1\xE4\xBA\xAC",
        std::string(300, 'x')};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        GBuffer scrambled;
        {
            // The scrambler is destroyed at the end of this scope, before the scrambled bytes are
            // read.
            GEncryptOutStream scrambler(new GMemoryOutStream(scrambled));
            scrambler.Write(ToBuffer(text));
        }
        GHexEncode encoder(new GMemoryInStream(scrambled), true);
        GBuffer hex;
        GStreamSupport::GetContent(encoder, hex);
        const std::string hexText = ToString(hex);
        // Each byte becomes two digits and the marker is one more: "password" gives 17 characters.
        ASSERT_EQ(text.size() * 2 + 1, hexText.size());
        EXPECT_EQ('>', hexText.back());
        EXPECT_EQ(std::string::npos, hexText.find_first_not_of("0123456789abcdef>"));
        if (text.empty()) {
            EXPECT_EQ(">", hexText);
        }

        // The chain runs backwards: memory, hex decoding, then unscrambling, read in requests of
        // 7.
        GDecryptInStream back(new GHexDecode(new GMemoryInStream(hex)));
        EXPECT_EQ(ToBytes(text), ReadAll(back, 7));
    }
}

// ---- Ownership ----

TEST(HexStreamTest, DecoratorsDeleteOwnedSourcesOnceAndBorrowedOnesNever)
{
    struct Case {
        const char* name;
        std::function<GInStream*(GInStream*)> owning;
        std::function<GInStream*(GInStream&)> borrowing;
    };
    const Case cases[] = {
        {"encoder", [](GInStream* s) { return new GHexEncode(s, true); },
            [](GInStream& s) { return new GHexEncode(s, false); }},
        {"decoder", [](GInStream* s) { return new GHexDecode(s); },
            [](GInStream& s) { return new GHexDecode(s); }},
        {"unscrambler", [](GInStream* s) { return new GDecryptInStream(s); },
            [](GInStream& s) { return new GDecryptInStream(s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int deaths = 0;
        // The encoder and decoder clones get their own copy of the clonable source, so deleting
        // the stream and its clone counts two deaths. The unscrambler gives no clone, so only its
        // own source dies.
        std::unique_ptr<GInStream> owning(c.owning(new TestSource(ToBytes(std::string("3f")), {}, &deaths)));
        std::unique_ptr<GInStream> clone(owning->CreateClone());
        ReadAll(*owning, 1);
        owning.reset();
        clone.reset();
        // The source, and the clone's own copy of it when there is a clone.
        EXPECT_EQ(c.name == std::string("unscrambler") ? 1 : 2, deaths);

        deaths = 0;
        {
            TestSource borrowed(ToBytes(std::string("3f")), {}, &deaths);
            // Deleting a decorator that borrowed its source leaves the source alive; the source
            // dies once, at the end of its own scope.
            delete c.borrowing(borrowed);
            EXPECT_EQ(0, deaths);
        }
        EXPECT_EQ(1, deaths);
        // A null owned source is refused with a GException.
        EXPECT_THROW(delete c.owning(nullptr), GException);
    }

    // A target that counts its deletions.
    class DyingTarget : public GOutStream {
    public:
        // A target that accepts every write in full and counts its destructions.
        explicit DyingTarget(int* deaths)
            : fDeaths(deaths)
        {
        }
        ~DyingTarget() override { ++*fDeaths; }
        int Write(const GBuffer& data) override { return data.GetLength(); }

    private:
        int* fDeaths;
    };
    int deaths = 0;
    {
        // The owning scrambler deletes its target when it leaves scope; the borrowing one leaves
        // its target to its own scope.
        GEncryptOutStream owning(new DyingTarget(&deaths));
        EXPECT_EQ(2, owning.Write(GBuffer("ab")));
    }
    EXPECT_EQ(1, deaths);
    {
        DyingTarget target(&deaths);
        {
            GEncryptOutStream borrowing(target);
        }
        EXPECT_EQ(1, deaths);
    }
    EXPECT_EQ(2, deaths);
    EXPECT_THROW(GEncryptOutStream(static_cast<GOutStream*>(nullptr)), GException);
}

TEST(HexStreamTest, UnclonableSourceGivesNoClone)
{
    // A source built with false as the fourth argument gives no clone, so neither decorator can
    // give one either.
    GHexEncode encoder(new TestSource(Sequence(3), {}, nullptr, false), true);
    EXPECT_EQ(nullptr, encoder.CreateClone());
    GHexDecode decoder(new TestSource(ToBytes(std::string("00")), {}, nullptr, false));
    EXPECT_EQ(nullptr, decoder.CreateClone());
}

// ---- Buffer conversions ----

TEST(HexStreamTest, HexSupportRoundTrips)
{
    std::mt19937 random(3);
    // The lengths include small edge cases and large buffers. The "old" contents show that each
    // conversion replaces its output rather than appending to it.
    for (int length : {0, 1, 2, 255, 256, 102400, 250001}) {
        Bytes data(static_cast<size_t>(length));
        for (unsigned char& b : data)
            b = static_cast<unsigned char>(random());
        GBuffer hex("old");
        GHexSupport::SetToHexBuffer(ToBuffer(data), hex);
        ASSERT_EQ(HexOf(data), ToString(hex)) << length;
        GBuffer back("old");
        GHexSupport::SetFromHexBuffer(hex, back);
        EXPECT_EQ(data, ToBytes(back)) << length;
    }

    // The same buffer on both sides.
    GBuffer both = ToBuffer(Bytes {0x00, 0xAB, 0xFF});
    // The same buffer serves as both input and output in each direction.
    GHexSupport::SetToHexBuffer(both, both);
    EXPECT_EQ("00abff", ToString(both));
    GHexSupport::SetFromHexBuffer(both, both);
    EXPECT_EQ(Bytes({0x00, 0xAB, 0xFF}), ToBytes(both));

    GBuffer data;
    // White space is skipped, either letter case is read and the marker ends the text, so the "ff"
    // after it is ignored; a bad character throws.
    GHexSupport::SetFromHexBuffer(GBuffer(" 0A\nbC>ff"), data);
    EXPECT_EQ(Bytes({0x0A, 0xBC}), ToBytes(data));
    EXPECT_EQ(
        GHexDecode::cInvalidDataID, ExceptionID([&] { GHexSupport::SetFromHexBuffer(GBuffer("0q"), data); }));
}

TEST(HexStreamTest, SetFromHexArrayDecodesPairsAndEscapes)
{
    struct Case {
        const char* name;
        std::string hex;
        Bytes bytes;
    };
    // A backslash, or the byte 80 or A5 when no encoding is given, followed by t gives a tab, and
    // followed by n gives '\r'. Other escapes and the character after a replaced escape stay as
    // they are. Bad characters do not throw here, and these cases fix the bytes they produce. An
    // odd last character is ignored.
    const Case cases[] = {
        {"plain", "41424a4B", {0x41, 0x42, 0x4A, 0x4B}},
        {"backslash t", HexOf({'a', '\\', 't'}), {'a', '\t'}},
        {"backslash n is the platform line end", HexOf({'a', '\\', 'n'}), {'a', '\r'}},
        {"escaped backslash has no meaning", HexOf({'\\', '\\', 't'}), {'\\', '\t'}},
        {"other backslash bytes", HexOf({0x80, 't', 0xA5, 'n'}), {'\t', '\r'}},
        {"letter after a replaced escape", HexOf({'\\', 't', 't', '\\', 'n', 'n'}), {'\t', 't', '\r', 'n'}},
        {"other escapes stay", HexOf({'\\', 'q'}), {'\\', 'q'}},
        {"first pair stays", HexOf({'t', 'n'}), {'t', 'n'}},
        {"bad first character", "z1", {0xF1}},
        {"bad second character", "1z", {0xFF}},
        {"odd last character is ignored", "414", {0x41}},
        {"one character", "4", {}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size heap copy, so that a read past the end is caught.
        std::unique_ptr<unsigned char[]> hex(new unsigned char[c.hex.size() + (c.hex.empty() ? 1 : 0)]);
        std::copy(c.hex.begin(), c.hex.end(), hex.get());
        GBuffer data("old");
        GHexSupport::SetFromHexArray(hex.get(), static_cast<int>(c.hex.size()), data);
        EXPECT_EQ(c.bytes, ToBytes(data));
    }
    GBuffer data("old");
    // A null array gives an empty buffer whatever length is passed.
    GHexSupport::SetFromHexArray(nullptr, 4, data);
    EXPECT_EQ(0, data.GetLength());
}

// The bytes after a lead byte of the text's encoding are part of its
// character: a Shift-JIS 5C or a UTF-8 continuation byte 80 or A5 is no
// backslash there.
TEST(HexStreamTest, SetFromHexArrayStepsOverTheSecondBytesOfTheTextsEncoding)
{
    PMacPlatformEncoding shiftJIS(1);
    GUTF8Encoding utf8;
    struct Case {
        const char* name;
        const GEncoding* encoding;
        Bytes text;
        Bytes bytes;
    };
    // When a lead byte of the given encoding is followed by 5C, 80 or A5, the pair stays one
    // character, so the t or n after it is kept literally. Escapes before or after such a
    // character are still replaced, and a backslash just before a lead byte stays as it is. With
    // no encoding, every byte stands alone, so 5C followed by t becomes a tab.
    const Case cases[] = {
        {"Shift-JIS character ending in 5C, then t", &shiftJIS, {0x95, 0x5C, 't'}, {0x95, 0x5C, 't'}},
        {"Shift-JIS character ending in 5C, then n", &shiftJIS, {0x83, 0x5C, 'n'}, {0x83, 0x5C, 'n'}},
        {"Shift-JIS escape after it", &shiftJIS, {0x95, 0x5C, '\\', 't'}, {0x95, 0x5C, '\t'}},
        {"Shift-JIS escape before it", &shiftJIS, {'\\', 'n', 0x95, 0x5C, 't'}, {'\r', 0x95, 0x5C, 't'}},
        {"Shift-JIS backslash before a lead byte", &shiftJIS, {'\\', 0x95, 0x5C, 't'},
            {'\\', 0x95, 0x5C, 't'}},
        {"Shift-JIS lead byte last", &shiftJIS, {'a', 0x95}, {'a', 0x95}},
        {"Shift-JIS ASCII escapes", &shiftJIS, {'a', '\\', 't'}, {'a', '\t'}},
        {"UTF-8 continuation byte 80", &utf8, {0xC3, 0x80, 't'}, {0xC3, 0x80, 't'}},
        {"UTF-8 continuation byte A5", &utf8, {0xC2, 0xA5, 'n'}, {0xC2, 0xA5, 'n'}},
        {"UTF-8 three-byte character", &utf8, {0xE2, 0x80, 0xA5, 't'}, {0xE2, 0x80, 0xA5, 't'}},
        {"UTF-8 escape", &utf8, {0xC3, 0xA9, '\\', 'n'}, {0xC3, 0xA9, '\r'}},
        {"no encoding: every byte alone", nullptr, {0x95, 0x5C, 't'}, {0x95, '\t'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string hex = HexOf(c.text);
        std::unique_ptr<unsigned char[]> exact(new unsigned char[hex.size()]);
        std::copy(hex.begin(), hex.end(), exact.get());
        GBuffer data("old");
        GHexSupport::SetFromHexArray(exact.get(), static_cast<int>(hex.size()), data, c.encoding);
        EXPECT_EQ(c.bytes, ToBytes(data));
    }
}

// ---- Whole content ----

TEST(HexStreamTest, GetContentAppendsEverythingAndResets)
{
    // 250000 bytes are read over a full source and over one that hands out 70000 bytes and then 1.
    // The return value counts only the bytes added after "head". The source is reset twice, and no
    // request exceeds cChunkSize.
    const Bytes data = Sequence(250000);
    for (const std::vector<int>& pieces : {std::vector<int> {}, std::vector<int> {70000, 1}}) {
        TestSource source(data, pieces);
        GBuffer out("head");
        EXPECT_EQ(250000, GStreamSupport::GetContent(source, out));
        Bytes expected = ToBytes(std::string("head"));
        expected.insert(expected.end(), data.begin(), data.end());
        EXPECT_EQ(expected, ToBytes(out));
        EXPECT_EQ(2, source.fResets);
        EXPECT_LE(source.fLargestRequest, GStreamSupport::cChunkSize);
    }
    // An empty source adds nothing and returns 0.
    TestSource empty(Bytes {});
    GBuffer out;
    EXPECT_EQ(0, GStreamSupport::GetContent(empty, out));
    EXPECT_EQ(0, out.GetLength());
}

} // namespace
