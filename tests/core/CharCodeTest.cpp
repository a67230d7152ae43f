/*
 * Checks GCharCode, a byte string of up to 255 bytes, through its setters, storage, numeric views,
 * Unicode round trip, ordering, hash and addition. Most tests are tables: each case starts from a
 * fresh code, applies one operation and compares the bytes read back through Of. Codes of up to 11
 * bytes live inside the value, while 12 or more take a block from the GAllocator pool. The storage
 * test watches that pool's free-block count to see when blocks are taken and given back.
 */
#include "GAllocator.h"
#include "GBuffer.h"
#include "GCharCode.h"
#include "GRelocatable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The build fails unless GIsRelocatableV holds for GCharCode; the message ties the requirement to
// codes being dictionary keys.
static_assert(GIsRelocatableV<GCharCode>, "codes key the encodings' dictionaries");

// Copies the code's bytes into a vector so gtest can compare and print them; an empty code gives
// an empty vector.
Bytes Of(const GCharCode& c)
{
    return Bytes(c.Get(), c.Get() + c.GetLength());
}

// Builds a code from a whole vector, so a table entry's size is the code's length.
GCharCode Code(const Bytes& b)
{
    return GCharCode(b.data(), static_cast<int>(b.size()));
}

// Gives n bytes counting up from first, e.g. Counting(3, 5) is {5, 6, 7}; the cast wraps values
// past 255, so Counting(256) ends in 0.
Bytes Counting(size_t n, unsigned char first = 1)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(first + i);
    return b;
}

// ---- Setting ----

TEST(CharCodeTest, Setting)
{
    // Each case makes one setter call on the same two-byte code, so refused calls show up as the
    // code left at {0xEE, 0xFF}.
    struct Case {
        const char* name;
        std::function<void(GCharCode&)> set;
        Bytes expected;
    };
    // These vectors outlive the loop, so the lambdas that capture them by reference stay valid;
    // twelve is the first length stored outside the value and max is the largest accepted count.
    const Bytes twelve = Counting(12);
    const Bytes max = Counting(255);
    // Numeric setters write big-endian and keep only the low bytes that fit the length: 0x123456
    // with length 2 gives {0x34, 0x56}. SetWithMinLength picks the fewest bytes that hold the
    // value: 0xFF takes one byte and 0x100 takes two. "own bytes" reads from the code's own
    // storage: its second byte becomes the whole code.
    const Case cases[] = {
        {"byte", [](GCharCode& c) { c.Set(static_cast<unsigned char>(0x41)); }, {0x41}},
        {"16-bit value is big-endian", [](GCharCode& c) { c.Set(static_cast<unsigned short>(0x20AC)); },
            {0x20, 0xAC}},
        {"value with length 2 keeps the low bytes", [](GCharCode& c) { c.Set(0x123456u, 2); }, {0x34, 0x56}},
        {"value with length 4", [](GCharCode& c) { c.Set(0x01020304u, 4); }, {1, 2, 3, 4}},
        {"value with length 0 empties", [](GCharCode& c) { c.Set(0x41u, 0); }, {}},
        {"value with length 5 leaves the code", [](GCharCode& c) { c.Set(0x41u, 5); }, {0xEE, 0xFF}},
        {"value with negative length leaves the code", [](GCharCode& c) { c.Set(0x41u, -1); }, {0xEE, 0xFF}},
        {"min length of 0", [](GCharCode& c) { c.SetWithMinLength(0); }, {0x00}},
        {"min length of 0xFF", [](GCharCode& c) { c.SetWithMinLength(0xFF); }, {0xFF}},
        {"min length of 0x100", [](GCharCode& c) { c.SetWithMinLength(0x100); }, {0x01, 0x00}},
        {"min length of 0xFFFFFF", [](GCharCode& c) { c.SetWithMinLength(0xFFFFFF); }, {0xFF, 0xFF, 0xFF}},
        {"min length of 0x1000000", [](GCharCode& c) { c.SetWithMinLength(0x1000000); }, {1, 0, 0, 0}},
        {"bytes",
            [](GCharCode& c) {
                // The temporary vector lives until the end of the full expression, so its data is
                // still valid while Set copies it.
                c.Set(Bytes {9, 8, 7}.data(), 3);
            },
            {9, 8, 7}},
        {"no bytes", [](GCharCode& c) { c.Set(Bytes {9}.data(), 0); }, {}},
        {"negative count", [](GCharCode& c) { c.Set(Bytes {9}.data(), -3); }, {}},
        {"null bytes", [](GCharCode& c) { c.Set(static_cast<const unsigned char*>(nullptr), 4); }, {}},
        {"twelve bytes", [&](GCharCode& c) { c.Set(twelve.data(), 12); }, twelve},
        {"255 bytes", [&](GCharCode& c) { c.Set(max.data(), 255); }, max},
        {"buffer", [](GCharCode& c) { c.Set(GBuffer("abc")); }, {'a', 'b', 'c'}},
        {"borrowed buffer",
            [](GCharCode& c) {
                GBuffer b;
                // The case calls this buffer borrowed: SetFromStatic fills it from a literal
                // instead of through GBuffer's copying constructor.
                b.SetFromStatic("xy", 2, 2);
                c.Set(b);
            },
            {'x', 'y'}},
        {"empty buffer", [](GCharCode& c) { c.Set(GBuffer()); }, {}},
        {"own bytes", [](GCharCode& c) { c.Set(c.Get() + 1, 1); }, {0xFF}},
        {"clear", [](GCharCode& c) { c.Clear(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh code for every case, so one case's result cannot leak into the next.
        GCharCode code(0xEEFFu, 2);
        c.set(code);
        EXPECT_EQ(Of(code), c.expected);
    }
}

// A byte count beyond the length field cannot be held; the code is emptied
// rather than cut (a cut code would name another character).
TEST(CharCodeTest, MoreThan255BytesAreRefused)
{
    const Bytes big = Counting(256);
    GBuffer buffer(big.data(), 256);
    // Four routes into the same limit: raw bytes, a count far beyond 255, a buffer, and Unicode
    // units that expand to 512 bytes.
    const std::vector<std::pair<const char*, std::function<void(GCharCode&)>>> setters = {
        {"bytes", [&](GCharCode& c) { c.Set(big.data(), 256); }},
        {"huge count", [&](GCharCode& c) { c.Set(big.data(), 70000); }},
        {"buffer", [&](GCharCode& c) { c.Set(buffer); }},
        {"unicode", [&](GCharCode& c) { c.SetUnicode(buffer); }},
    };
    for (const auto& [name, set] : setters) {
        SCOPED_TRACE(name);
        // A 20-byte start holds a pool block, so the refused set must also leave it fully emptied.
        GCharCode code(Counting(20).data(), 20);
        set(code);
        EXPECT_EQ(code.GetLength(), 0);
        // An empty code hashes to 0, the same figure the Hash test expects for no bytes.
        EXPECT_EQ(code.GetHash(), 0u);
    }
    // The constructor applies the same refusal as Set.
    EXPECT_EQ(GCharCode(big.data(), 256).GetLength(), 0);
}

// ---- Storage ----

TEST(CharCodeTest, LongCodesHaveBlocksOfTheirOwn)
{
    GAllocator* allocator = GAllocator::GetInstance();
    const Bytes twelve = Counting(12);
    // Make sure the pool of 12-byte blocks has a chunk, so the count moves by one.
    allocator->Free(allocator->Alloc(12), 12);
    // Baseline taken after the warm-up; every later count is compared against it.
    const size_t freeBefore = allocator->GetPoolFreeBlockCount(12);

    // Eleven bytes still fit inside the value, so no pool block is taken.
    GCharCode eleven(Counting(11).data(), 11);
    EXPECT_EQ(allocator->GetPoolFreeBlockCount(12), freeBefore) << "up to 11 bytes live inside the value";

    GCharCode a(twelve.data(), 12);
    // ASSERT, because every count below is measured from this one block being in use.
    ASSERT_EQ(allocator->GetPoolFreeBlockCount(12), freeBefore - 1);
    GCharCode b(a);
    GCharCode c;
    c = a;
    // Copy construction and copy assignment each take their own block rather than sharing a's
    // bytes.
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_NE(a.Get(), c.Get());
    // Changing a after the copies shows that b and c are not affected.
    a += 1u;
    EXPECT_EQ(Of(b), twelve);
    EXPECT_EQ(Of(c), twelve);
    EXPECT_NE(Of(a), twelve);
    // Self-assignment must keep the bytes; it would lose them if the block were freed before
    // copying.
    c = c;
    EXPECT_EQ(Of(c), twelve);

    // Shrinking b to one byte and clearing c both give their blocks back, leaving only a's block
    // in use.
    b.Set(static_cast<unsigned char>(1));
    c.Clear();
    EXPECT_EQ(allocator->GetPoolFreeBlockCount(12), freeBefore - 1) << "b and c gave their blocks back";

    // Moving hands a's block to moved without touching the pool; the moved-from code reads as
    // empty.
    GCharCode moved(std::move(a));
    EXPECT_EQ(a.GetLength(), 0); // NOLINT(bugprone-use-after-move): moved-from is empty
    // Replacing moved's contents with a one-byte code returns the last block, so the count is back
    // at the baseline.
    moved = GCharCode(static_cast<unsigned char>(7));
    EXPECT_EQ(allocator->GetPoolFreeBlockCount(12), freeBefore);

    // A long code may take a part of its own bytes.
    GCharCode self(Counting(20).data(), 20);
    // The source lies inside the destination's own block: bytes 3 to 17 of the 20 become the whole
    // code.
    self.Set(self.Get() + 2, 15);
    EXPECT_EQ(Of(self), Counting(15, 3));
}

// ---- Reading ----

TEST(CharCodeTest, NumericViews)
{
    // Each view gives the big-endian value only when the code fits the type, and 0 otherwise: one
    // byte for unsigned char, up to two for short, up to four for int. A five-byte code reads as 0
    // in every view.
    struct Case {
        Bytes bytes;
        unsigned char asByte;
        unsigned short asShort;
        unsigned int asInt;
    } const cases[] = {
        {{}, 0, 0, 0},
        {{0x41}, 0x41, 0x41, 0x41},
        {{0x20, 0xAC}, 0, 0x20AC, 0x20AC},
        {{0x01, 0x02, 0x03}, 0, 0, 0x010203},
        {{0xF0, 0x9F, 0x98, 0x80}, 0, 0, 0xF09F9880},
        {{1, 2, 3, 4, 5}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        const GCharCode code = Code(c.bytes);
        EXPECT_EQ(static_cast<unsigned char>(code), c.asByte);
        EXPECT_EQ(static_cast<unsigned short>(code), c.asShort);
        EXPECT_EQ(static_cast<unsigned int>(code), c.asInt);
    }
    // Subtraction works on the unsigned int views and wraps: 0x100 - 0xFF = 1, and 1 - 2 =
    // 0xFFFFFFFF. A five-byte code views as 0, so 0 - 5 gives 0xFFFFFFFB.
    EXPECT_EQ(GCharCode(0x0100u, 2) - GCharCode(0xFFu, 1), 1u);
    EXPECT_EQ(GCharCode(0x01u, 1) - GCharCode(0x02u, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Code({1, 2, 3, 4, 5}) - GCharCode(0x05u, 1), 0xFFFFFFFBu);
}

TEST(CharCodeTest, UnicodeRoundTrip)
{
    GBuffer units;
    // Each 16-bit unit is stored as two bytes, high byte first, as the expected bytes below show.
    units += static_cast<unsigned short>(0x0066);
    units += static_cast<unsigned short>(0x0069);
    GCharCode code;
    code.SetUnicode(units);
    EXPECT_EQ(Of(code), (Bytes {0x00, 0x66, 0x00, 0x69}));

    GBuffer back;
    code.GetUnicode(back);
    EXPECT_EQ(back, units);
    // The search for the second unit returns 1, the position it has among the units that
    // GetUnicode returned.
    EXPECT_EQ(back.FindFirstOccurrence(static_cast<unsigned short>(0x0069), 0), 1);

    // A surrogate pair plus a ligature's units: more than 11 bytes on the heap.
    GBuffer many;
    // Seven units make 14 bytes, past the 11 that fit inside the value.
    for (unsigned short u : {0xD83D, 0xDE00, 0x0066, 0x0066, 0x0069, 0x006C, 0x0031})
        many += u;
    code.SetUnicode(many);
    EXPECT_EQ(Of(code),
        (Bytes {0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x66, 0x00, 0x66, 0x00, 0x69, 0x00, 0x6C, 0x00, 0x31}));
    code.GetUnicode(back);
    EXPECT_EQ(back, many);

    GBuffer bytes("old");
    // An empty code empties the buffer instead of leaving "old" in it.
    GCharCode().GetUnicode(bytes);
    EXPECT_EQ(bytes.GetLength(), 0);
    code.Get(bytes);
    EXPECT_EQ(Bytes(bytes.GetPtr(), bytes.GetPtr() + bytes.GetLength()), Of(code));
    // After Get, the buffer owns its storage instead of pointing into the code.
    EXPECT_TRUE(bytes.IsOwned());
}

// ---- Order and hash ----

TEST(CharCodeTest, OrderIsLengthThenBytes)
{
    // Shorter codes sort first whatever their bytes, so {0xFF} < {0x00, 0x00}. Equal lengths
    // compare byte by byte from the first, so {0x01, 0x00} > {0x00, 0xFF}. The 12-byte cases check
    // that codes stored outside the value order the same way.
    struct Case {
        Bytes a, b;
        int order;
    } const cases[] = {
        {{}, {}, 0},
        {{}, {0x00}, -1},
        {{0xFF}, {0x00, 0x00}, -1},
        {{0x41}, {0x41}, 0},
        {{0x41}, {0x42}, -1},
        {{0x01, 0x00}, {0x00, 0xFF}, 1},
        {{0x80, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1},
        {Counting(12), Counting(12), 0},
        {Counting(11), Counting(12), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a.size()) + " vs " + std::to_string(c.b.size()));
        const GCharCode a = Code(c.a), b = Code(c.b);
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a != b, c.order != 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a <= b, c.order <= 0);
        EXPECT_EQ(a > b, c.order > 0);
        EXPECT_EQ(a >= b, c.order >= 0);
        // Swapped operands check that > agrees with < read backwards.
        EXPECT_EQ(b<a, c.order> 0);
    }
}

TEST(CharCodeTest, Hash)
{
    // Codes of up to four bytes hash to their big-endian value. Longer codes use GBuffer's hash of
    // the same bytes, both for five bytes inside the value and for fifteen outside it.
    const Bytes five = {1, 2, 3, 4, 5};
    const Bytes fifteen = Counting(15);
    struct Case {
        Bytes bytes;
        uint32_t hash;
    } const cases[] = {
        {{}, 0},
        {{0xA4}, 0xA4},
        {{0x20, 0xAC}, 0x20AC},
        {{0xF0, 0x9F, 0x98, 0x80}, 0xF09F9880},
        {five, GBuffer(five.data(), 5).GetHash()},
        {fifteen, GBuffer(fifteen.data(), 15).GetHash()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_EQ(Code(c.bytes).GetHash(), c.hash);
    }
}

// ---- Adding ----

TEST(CharCodeTest, AddingWrapsWithinTheLength)
{
    // n is added to the bytes read as one big-endian number, and any carry out of the first byte
    // is dropped, so the length never changes. For example, 0x001000 + 0xFFFFFFFF = 0x100000FFF,
    // and its low three bytes give {0x00, 0x0F, 0xFF}. An empty code stays empty.
    struct Case {
        Bytes code;
        unsigned int n;
        Bytes expected;
    } const cases[] = {
        {{0x00, 0xFF}, 1, {0x01, 0x00}},
        {{0xFF}, 1, {0x00}},
        {{0x41}, 0, {0x41}},
        {{}, 5, {}},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 2, {0x00, 0x00, 0x00, 0x01}},
        {{0x00, 0x10, 0x00}, 0xFFFFFFFF, {0x00, 0x0F, 0xFF}},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 1, {0x00, 0x00, 0x00, 0x00, 0x00}},
        {{0x00, 0x00, 0x00, 0x00, 0xFF}, 1, {0x00, 0x00, 0x00, 0x01, 0x00}},
        {{0x00, 0x00, 0x00, 0x00, 0x00}, 0xFFFFFFFF, {0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {{0x00, 0x00, 0x00, 0x00, 0x01}, 0xFFFFFFFF, {0x01, 0x00, 0x00, 0x00, 0x00}},
        {{0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x80000001, {0x13, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00}},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF, {0x00, 0xFF, 0xFF, 0xFF, 0xFE}},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, 3,
            {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code.size()) + " + " + std::to_string(c.n));
        GCharCode code = Code(c.code);
        code += c.n;
        EXPECT_EQ(Of(code), c.expected);
    }
}

} // namespace
