/*
 * Tests GRange, a set of integer sequences read from text such as "1-5,8,11-". A missing bound
 * leaves a sequence open, and an R prefix counts a value from the back of a total that is not
 * known yet. The helpers parse a C string and write a range back as text with "," and "-" as
 * separators. The tests go through parsing and its results, clamping of numbers, adding values,
 * sequences, tables and whole ranges with merging, and resolving from-the-back values against a
 * total. They also cover counts, neighbours, membership, subsets and intersections, shifting, and
 * plain and compact formatting, with texts that parse back to equal ranges.
 */
#include "EncodingsEnvironment.h"
#include "GASCIIEncoding.h"
#include "GRange.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

::testing::Environment* const sEnvironment
    = ::testing::AddGlobalTestEnvironment(new testsupport::BasicEncodingsEnvironment);

std::string Text(const GString& s)
{
    // Converts through ASCII, since the texts these ranges write are ASCII only.
    const GBuffer bytes = s.GetBuffer(GASCIIEncoding::GetInstance());
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetLength()));
}

std::string Text(const GRange& range, int offset = 0)
{
    // out starts as "stale", so a result without it shows that ToString replaces the text instead
    // of appending.
    GString out("stale");
    range.ToString(out, offset, GString(","), GString("-"));
    return Text(out);
}

GRange Parsed(const char* text)
{
    GRange range;
    range.Set(GBuffer(text));
    return range;
}

// ---- Parsing ----

// The text written back shows what was read, also after an error.
TEST(Range, ParsesTextsAndKeepsWhatWasReadBeforeASyntaxError)
{
    struct Case {
        const char* text;
        int result;
        const char* written;
    };
    // Each range holds 100 before Set, so "written" shows what Set left in its place. Whitespace
    // is skipped, so "1 2\t3" reads as 123. Reversed bounds are swapped (9-4 gives 4-9), overlaps
    // merge (1-5,3-8 gives 1-8) and adjacent values join (3,1-2 gives 1-3). On a syntax error, the
    // items read before the bad one stay: "1,,3" keeps 1 and "1-2-3" keeps 1-2. R counts from 1,
    // so "r0" is an error.
    const Case cases[] = {
        {"1-5,8,11-", cRangeParseOK, "1-5,8,11-"},
        {"1 , 3 - 4", cRangeParseOK, "1,3-4"},
        {"1 2\t3", cRangeParseOK, "123"},
        {"5-", cRangeParseOK, "5-"},
        {"-", cRangeParseOK, "-"},
        {"--5", cRangeParseOK, "--5"},
        {"-5-3", cRangeParseOK, "-5-3"},
        {"-5--3", cRangeParseOK, "-5--3"},
        {"5--3", cRangeParseOK, "-3-5"},
        {"9-4", cRangeParseOK, "4-9"},
        {"3,1-2", cRangeParseOK, "1-3"},
        {"1-5,3-8", cRangeParseOK, "1-8"},
        {"R2", cRangeParseOK, "R2"},
        {"r01", cRangeParseOK, "R1"},
        {"1-3,7-,r2", cRangeParseOK, "1-3,7-,R2"},
        {"4-r1", cRangeParseOK, "R1-4"},  // bounds in plain order
        // The from-the-back flag belongs to its item only.
        {"r2-,5", cRangeParseOK, "R2-,5"},
        {"", cRangeSyntaxError, ""},
        {"  ", cRangeSyntaxError, ""},
        {",", cRangeSyntaxError, ""},
        {"1,", cRangeSyntaxError, "1"},
        {"1,,3", cRangeSyntaxError, "1"},
        {"r0", cRangeSyntaxError, ""},
        {"r", cRangeSyntaxError, ""},
        {"5,r", cRangeSyntaxError, "5"},
        {"1-r0", cRangeSyntaxError, ""},
        {"1-2-3", cRangeSyntaxError, "1-2"},
        {"1r2", cRangeSyntaxError, ""},
        {"---", cRangeSyntaxError, ""},
        {"1--", cRangeSyntaxError, ""},
        {"-,", cRangeSyntaxError, "-"},
        {"2,5-,", cRangeSyntaxError, "2,5-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GRange range;
        range.Add(100);
        EXPECT_EQ(range.Set(GBuffer(c.text)), c.result);
        EXPECT_EQ(Text(range), c.written);
        EXPECT_TRUE(range.CheckConsistency());
    }
}

TEST(Range, InvalidCharacterLeavesTheRangeButTurnsSelectAllOff)
{
    GRange range("1-3");
    // An invalid character keeps the earlier 1-3, while a syntax error would clear it.
    EXPECT_EQ(range.Set(GBuffer("1;2")), cRangeInvalidCharacter);
    EXPECT_EQ(Text(range), "1-3");
    EXPECT_EQ(range.Set(GBuffer("4\n")), cRangeInvalidCharacter);
    EXPECT_EQ(range.Set(GBuffer("4.5")), cRangeInvalidCharacter);
    EXPECT_EQ(Text(range), "1-3");

    // With select-all on, an invalid character turns select-all off and leaves no sequences.
    range.SetSelectAll();
    EXPECT_EQ(range.Set(GBuffer("x")), cRangeInvalidCharacter);
    EXPECT_FALSE(range.IsSelectAll());
    EXPECT_EQ(range.GetNumOfSequences(), 0);

    // A string is read in ASCII: other characters are invalid.
    EXPECT_EQ(range.Set(GString(u"1-2,\u00E9")), cRangeInvalidCharacter);
    EXPECT_EQ(range.Set(GString(u"1-2,4")), cRangeParseOK);
    EXPECT_EQ(Text(range), "1-2,4");
    EXPECT_EQ(GRange(GString("7-8")), Parsed("7-8"));
}

// Digit runs beyond the int range read as its largest value; the negation of
// a number therefore never leaves the range either.
TEST(Range, LongNumbersClampInsteadOfOverflowing)
{
    int value = 7;
    // ReadNumber returns how many digits it read from the offset. Here it reads all 20 digits
    // starting at offset 1, and the value is held at INT_MAX.
    EXPECT_EQ(GRange::ReadNumber(GBuffer("x99999999999999999999y"), 1, value), 20);
    EXPECT_EQ(value, INT_MAX);
    EXPECT_EQ(GRange::ReadNumber(GBuffer("2147483647"), 0, value), 10);
    EXPECT_EQ(value, INT_MAX);
    EXPECT_EQ(GRange::ReadNumber(GBuffer("2147483648"), 0, value), 10);
    EXPECT_EQ(value, INT_MAX);
    // Reading stops at the first non-digit, so "0042," reads 4 digits as 42.
    EXPECT_EQ(GRange::ReadNumber(GBuffer("0042,"), 0, value), 4);
    EXPECT_EQ(value, 42);
    value = 7;
    // No digit at the offset, or an offset outside the buffer, returns 0 and leaves value
    // unchanged.
    EXPECT_EQ(GRange::ReadNumber(GBuffer("a1"), 0, value), 0);
    EXPECT_EQ(GRange::ReadNumber(GBuffer("1"), 5, value), 0);
    EXPECT_EQ(GRange::ReadNumber(GBuffer("1"), -1, value), 0);
    EXPECT_EQ(value, 7);

    // The clamped bound gives 1-2147483647, whose count is exactly INT_MAX.
    EXPECT_EQ(Text(Parsed("1-99999999999")), "1-2147483647");
    EXPECT_EQ(Parsed("1-99999999999").GetCount(), INT_MAX);
    GRange::Bound start, end;
    // The digits clamp to INT_MAX and the minus sign negates that to -INT_MAX, so the value stays
    // in range. As a single value, its start and end are equal.
    Parsed("-99999999999").GetSequence(0, start, end);
    EXPECT_EQ(start, GRange::Bound(-INT_MAX, false));
    EXPECT_EQ(end, GRange::Bound(-INT_MAX, false));
    Parsed("r99999999999").GetSequence(0, start, end);
    // The second field of Bound is true for the value read with the R prefix.
    EXPECT_EQ(start, GRange::Bound(INT_MAX, true));
}

// ---- Adding ----

TEST(Range, AddRangeMergesAndReportsWhatChanged)
{
    struct Case {
        const char* before;
        int start;
        int end;
        int result;
        const char* after;
    };
    // The expected results are examples: 0 when the values were already there (1-5 + 2..3), 1 when
    // the range grew without overlapping a sequence (5-7,10-12 + 8 gives 5-8), and 3 when the new
    // values overlapped one (1-3,5-10 + 2..6 gives 1-10). An empty range takes 9..4 as 4-9.
    const Case cases[] = {
        {"1-2,4-5", 3, 3, 1, "1-5"},  // joined, yet nothing was absorbed
        {"1-3,5-10", 2, 6, 3, "1-10"},
        {"1-5", 2, 3, 0, "1-5"},
        {"", 9, 4, 1, "4-9"},
        {"1-3,7-9", 2, 6, 3, "1-9"},
        {"5-7,10-12", 2, 6, 3, "2-7,10-12"},
        {"5-7,10-12", 2, 4, 1, "2-7,10-12"},
        {"5-7,10-12", 8, 8, 1, "5-8,10-12"},
        {"1-2,5-6,9-10", 0, 20, 3, "0-20"},
        {"1-3,5-6,8-9", 2, 8, 3, "1-9"},
        {"1-2", 5, 6, 1, "1-2,5-6"},
        {"5-6", 1, 2, 1, "1-2,5-6"},
        {"-", 5, 6, 0, "-"},
        {"2147483640-", 2147483647, 2147483647, 1, "2147483640-2147483647"},
        {"-2147483648", INT_MIN, INT_MAX, 3, "-2147483648-2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " + " + std::to_string(c.start) + ".." + std::to_string(c.end));
        GRange range = Parsed(c.before);
        EXPECT_EQ(range.AddRange(c.start, c.end), c.result);
        EXPECT_EQ(Text(range), c.after);
        EXPECT_TRUE(range.CheckConsistency());
    }
}

TEST(Range, OtherAddersAndSelectAll)
{
    GRange range;
    // AddSequence takes a start and a length, and a negative length counts back: 20 with -3 gives
    // 18-20, and a length of 0 adds nothing and returns 0.
    EXPECT_EQ(range.AddSequence(5, 3), 1);
    EXPECT_EQ(range.AddSequence(20, -3), 1);
    EXPECT_EQ(range.AddSequence(0, 0), 0);
    EXPECT_EQ(Text(range), "5-7,18-20");
    // Starting at INT_MAX or INT_MIN, the sequence is held at that limit, giving a single value in
    // each case.
    EXPECT_EQ(range.AddSequence(INT_MAX, 5), 1);
    EXPECT_EQ(range.AddSequence(INT_MIN, -5), 1);
    EXPECT_EQ(Text(range), "-2147483648,5-7,18-20,2147483647");

    GTable<int> values;
    values.AddItem(6);
    values.AddItem(8);
    values.AddItem(30);
    GRange small("5-7");
    // Of the table's values, 6 is already present, 8 extends 5-7 to 5-8, and 30 is new.
    EXPECT_EQ(small.Add(values), 1);
    EXPECT_EQ(Text(small), "5-8,30");

    GRange other("1-2,R1");
    EXPECT_EQ(small.Add(other), 1);
    EXPECT_EQ(Text(small), "1-2,5-8,30,R1");
    // Adding the same range again, or the range to itself, changes nothing and returns 0.
    EXPECT_EQ(small.Add(other), 0);
    EXPECT_EQ(small.Add(small), 0);

    // With select-all on, added values are ignored and no sequences are kept, yet every value is
    // in range. Clear turns select-all off as well.
    small.SetSelectAll();
    EXPECT_EQ(small.Add(3), 0);
    EXPECT_EQ(small.GetNumOfSequences(), 0);
    EXPECT_TRUE(small.IsInRange(-5));
    small.Clear();
    EXPECT_FALSE(small.IsSelectAll());
    EXPECT_FALSE(small.IsInRange(-5));
}

// A plain value and a value counted from the back cannot be compared before
// the total is known, so neither may swallow the other.
TEST(Range, PlainAndFromTheBackValuesStayApartUntilResolved)
{
    GRange range("r2-");
    EXPECT_EQ(range.Add(5), 1);
    EXPECT_EQ(Text(range), "R2-,5");
    // With a total of 10, R2 is 9, so R2- becomes 9-.
    range.Resolve(10);
    EXPECT_EQ(Text(range), "5,9-");

    GRange mixed("5-6,10-12");
    // The bounds 3 and R1 are stored as R1-3. With a total of 4, R1 is 4, so the item becomes 3-4
    // and merges with 5-6 into 3-6.
    EXPECT_EQ(mixed.AddRange(3, false, 1, true), 1);
    EXPECT_EQ(Text(mixed), "5-6,10-12,R1-3");
    mixed.Resolve(4);
    EXPECT_EQ(Text(mixed), "3-6,10-12");

    // r1 and r2 join into R1-R2 because both count from the back, while 1-20 stays apart. With a
    // total of 30, R1 is 30, R2 is 29 and R5 is 26.
    GRange fromBack("r1,r2,r5");
    EXPECT_EQ(Text(fromBack), "R1-R2,R5");
    EXPECT_EQ(fromBack.AddRange(1, 20), 1);
    EXPECT_EQ(Text(fromBack), "R1-R2,R5,1-20");
    EXPECT_TRUE(fromBack.CheckConsistency());
    fromBack.Resolve(30);
    EXPECT_EQ(Text(fromBack), "1-20,26,29-30");
}

TEST(Range, ResolveCountsFromTheBack)
{
    struct Case {
        const char* text;
        int total;
        const char* resolved;
    };
    // With a total of 3, r1 is 3 and r3 is 1. With a total of INT_MIN, counting back by 3 would
    // pass the int limit, so the result is held at INT_MIN.
    const Case cases[] = {
        {"r3-r1", 10, "8-10"},
        {"3-r1", 10, "3-10"},
        {"1-3,r1", 10, "1-3,10"},
        {"r1,r3", 3, "1,3"},
        {"r1,r2", 2, "1-2"},
        {"1-5", 3, "1-5"},  // nothing from the back: left alone
        {"r1", INT_MAX, "2147483647"},
        {"r3", INT_MIN, "-2147483648"},  // clamped, not wrapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GRange range = Parsed(c.text);
        range.Resolve(c.total);
        EXPECT_EQ(Text(range), c.resolved);
        EXPECT_FALSE(range.HasReverseItems());
    }
}

// ---- Queries ----

TEST(Range, CountsStopAtTheLargestInt)
{
    GRange all;
    all.SetSelectAll();
    EXPECT_EQ(all.GetCount(), INT_MAX);
    EXPECT_EQ(Parsed("1-5,8").GetCount(), 6);
    EXPECT_EQ(GRange().GetCount(), 0);
    // An open range and a count that passes the int limit both report INT_MAX.
    EXPECT_EQ(Parsed("-").GetCount(), INT_MAX);
    EXPECT_EQ(Parsed("-5,3-").GetCount(), 2147483645);
    EXPECT_EQ(Parsed("--5,3-").GetCount(), INT_MAX);
    EXPECT_EQ(Parsed("--1,1-").GetCount(), INT_MAX);

    int start = 0;
    int length = 0;
    // This overload returns a start and a length; an open start is given as cOpenStart with a
    // length of INT_MAX.
    Parsed("-").GetSequence(0, start, length);
    EXPECT_EQ(start, GRange::cOpenStart);
    EXPECT_EQ(length, INT_MAX);
    Parsed("1-5,8").GetSequence(1, start, length);
    EXPECT_EQ(start, 8);
    EXPECT_EQ(length, 1);
    // Index 1 does not exist in "1-5", so start keeps the 8 from the previous call.
    Parsed("1-5").GetSequence(1, start, length);
    EXPECT_EQ(start, 8);  // out of range: untouched
}

TEST(Range, NextAndPreviousValues)
{
    const GRange range("1-3,5-6");
    struct Case {
        int value;
        int next;
        int previous;
    };
    // GetNext gives the next member after the value, or the value itself if there is none (6 stays
    // 6, 9 stays 9). GetPrevious gives the member before it (5 gives 3) or, if there is none, the
    // value itself (0 stays 0).
    const Case cases[] = {
        {0, 1, 0}, {1, 2, 1}, {3, 5, 2}, {4, 5, 3}, {5, 6, 3}, {6, 6, 5}, {9, 9, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(range.GetNext(c.value), c.next);
        EXPECT_EQ(range.GetPrevious(c.value), c.previous);
    }
    EXPECT_EQ(GRange().GetNext(4), 4);
    EXPECT_EQ(GRange().GetPrevious(4), 4);

    GRange all;
    all.SetSelectAll();
    // With select-all on, the neighbours are one step away, except at the int limits, where the
    // value is returned unchanged.
    EXPECT_EQ(all.GetNext(4), 5);
    EXPECT_EQ(all.GetPrevious(4), 3);
    EXPECT_EQ(all.GetNext(INT_MAX), INT_MAX);
    EXPECT_EQ(all.GetPrevious(INT_MIN), INT_MIN);
    EXPECT_EQ(Parsed("2147483640-2147483647").GetNext(INT_MAX), INT_MAX);
}

TEST(Range, MembershipAndFindingSequences)
{
    const GRange range("1-5,8");
    // For a span, the result is 0 when it lies inside a sequence without being all of it (2..3), 1
    // when it is exactly a sequence (1..5, 8..8), and 2 when it is not fully covered (4..7, or
    // anything in an empty range).
    EXPECT_EQ(range.IsInRange(2, 3), 0);
    EXPECT_EQ(range.IsInRange(1, 5), 1);
    EXPECT_EQ(range.IsInRange(8, 8), 1);
    EXPECT_EQ(range.IsInRange(4, 7), 2);
    EXPECT_EQ(GRange().IsInRange(1, 1), 2);
    GRange all;
    all.SetSelectAll();
    EXPECT_EQ(all.IsInRange(1, 1), 0);

    EXPECT_TRUE(range.IsInRange(5));
    EXPECT_FALSE(range.IsInRange(6));

    int index = -1;
    // On a hit, index is the containing sequence. On a miss, index is where the value would go: 6
    // gives 1 and 9 gives 2. With the from-the-back flag set, 3 is not found and index is 2.
    EXPECT_TRUE(range.FindSequence(3, false, index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(range.FindSequence(6, false, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(range.FindSequence(9, false, index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(range.FindSequence(3, true, index));
    EXPECT_EQ(index, 2);

    int first = 0;
    int last = 0;
    // GetUnion gives the smallest and the largest member; an empty range gives -1 for both.
    range.GetUnion(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 8);
    GRange().GetUnion(first, last);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
}

TEST(Range, SubsetOrder)
{
    struct Case {
        const char* range;
        const char* other;
        int result;
    };
    // The result is 0 for a strict subset (1-2,4-5 inside 1-5), 1 for equal ranges and 2
    // otherwise. A plain range and a from-the-back range are never subsets of each other.
    const Case cases[] = {
        {"1-2", "1-5", 0},
        {"1-5", "1-5", 1},
        {"1-2,4", "1-2,4", 1},
        {"1-2,4", "1-2,4-5", 0},
        {"1-2", "1-2,4", 0},
        {"1-6", "1-5", 2},
        {"1-2,7", "1-5", 2},
        {"1-2,4-5", "1-5", 0},
        {"1", "", 2},
        {"r1", "1-5", 2},
        {"1", "r1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.range) + " <= " + c.other);
        EXPECT_EQ(Parsed(c.range).PartialOrderLessThan(Parsed(c.other)), c.result);
    }
    EXPECT_EQ(GRange().PartialOrderLessThan(GRange()), 1);
    EXPECT_EQ(GRange().PartialOrderLessThan(Parsed("1")), 0);
    GRange all;
    all.SetSelectAll();
    EXPECT_EQ(Parsed("1-9").PartialOrderLessThan(all), 0);
}

TEST(Range, IntersectionUsesASequenceForEveryOverlap)
{
    struct Case {
        const char* a;
        const char* b;
        const char* both;
    };
    // Each overlap becomes its own sequence, the result does not depend on the order of the
    // operands, and the open range "-" returns the other range unchanged.
    const Case cases[] = {
        {"1-5,8-12", "3-9", "3-5,8-9"},
        {"1-3,5-7", "2-6", "2-3,5-6"},
        {"1-10", "2,4-5,9-20", "2,4-5,9-10"},
        {"1-3", "5-7", ""},
        {"", "1-5", ""},
        {"-", "3-4,9-", "3-4,9-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " & " + c.b);
        EXPECT_EQ(Text(Parsed(c.a).GetIntersection(Parsed(c.b))), c.both);
        EXPECT_EQ(Text(Parsed(c.b).GetIntersection(Parsed(c.a))), c.both);
    }
}

TEST(Range, CopiesCompareEqualAndConsistencyIsChecked)
{
    GRange range("1-3,R2");
    GRange copy(range);
    EXPECT_EQ(copy, range);
    copy.Add(9);
    EXPECT_NE(copy, range);
    copy = range;
    EXPECT_EQ(copy, range);
    GRange all;
    all.SetSelectAll();
    // A select-all range differs from an empty one, even though neither has sequences.
    EXPECT_NE(all, GRange());
    EXPECT_EQ(GRange::cEmptyRange, GRange());
    EXPECT_TRUE(range.HasReverseItems());
    EXPECT_FALSE(Parsed("1-3").HasReverseItems());

    // Shift does not keep the order: consistency shows it.
    GRange shifted("1-3,10-12,R1");
    EXPECT_TRUE(shifted.CheckConsistency());
    // Shifting by -100 moves the plain bounds into negatives but keeps their order, and R1 is not
    // moved.
    shifted.Shift(-100);
    EXPECT_TRUE(shifted.CheckConsistency());
    GRange reversed("5,8");
    // Both 5 and 8 are held at INT_MAX, leaving two equal sequences, which the consistency check
    // rejects.
    reversed.Shift(INT_MAX);  // both clamp to the largest int
    EXPECT_FALSE(reversed.CheckConsistency());
}

// ---- Shift and formatting ----

TEST(Range, ShiftMovesPlainBoundsOnlyAndStopsAtTheIntLimits)
{
    GRange range("1-3,7-,r2,--4");
    // 1-3 becomes 11-13, 7- becomes 17-, --4 ends at 6, and R2 is not moved.
    range.Shift(10);
    // An open start before a positive end has no text of its own.
    EXPECT_EQ(Text(range), "-6,11-13,17-,R2");

    GRange high("2147483600-2147483640");
    // Both bounds are held at INT_MAX, so the range collapses into a single value; the low case is
    // held at INT_MIN in the same way.
    high.Shift(100);
    EXPECT_EQ(Text(high), "2147483647");
    GRange low("-2147483600");
    low.Shift(-100);
    EXPECT_EQ(Text(low), "-2147483648");
}

TEST(Range, WritesTextsWithOffsetsAndCompactForms)
{
    const GRange range("1-5,8,11-");
    EXPECT_EQ(Text(range), "1-5,8,11-");
    // The offset changes only the text, and it is added to from-the-back values too ("r2,3"
    // written with offset 1 is "R3,4").
    EXPECT_EQ(Text(range, 1), "2-6,9,12-");
    EXPECT_EQ(Text(Parsed("r2-r1,3")), "R1-R2,3");
    EXPECT_EQ(Text(Parsed("r2,3"), 1), "R3,4");
    // Offsets are added without overflow.
    EXPECT_EQ(Text(Parsed("2147483647"), 10), "2147483657");

    GString out("stale");
    // Custom separators are used as given, and an open end writes nothing after the range
    // separator.
    range.ToString(out, 0, GString("; "), GString(" to "));
    EXPECT_EQ(Text(out), "1 to 5; 8; 11 to ");

    struct Case {
        const char* text;
        int maxSequences;
        const char* compact;
    };
    // When there are more sequences than maxSequences, the union is written with "..": 1-2,4,6-9
    // with a limit of 2 becomes 1..9. An open end leaves that side blank, as in "1..". Within the
    // limit, the plain text is written.
    const Case cases[] = {
        {"1-2,4,6-9", 2, "1..9"},
        {"1-2,4", 2, "1-2,4"},
        {"1-2,4,6-", 2, "1.."},
        {"--3,5,7", 1, "..7"},
        {"r3,r1", 1, "R1..R3"},
        {"", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Parsed(c.text).ToCompactString(out, c.maxSequences, GString(".."), 0, GString(","), GString("-"));
        EXPECT_EQ(Text(out), c.compact);
    }
}

TEST(Range, WrittenTextsParseBackToTheSameRange)
{
    // Each range is written with the default separators and parsed again, and the parse must
    // succeed and give an equal range.
    const char* texts[] = {"1-5,8,11-", "-", "--5", "-5-3", "-9--7,-1", "R2-,5", "1-3,7-,R2", "0", "3-R1"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const GRange range = Parsed(text);
        GRange again;
        GString written;
        range.ToString(written, 0, GString(","), GString("-"));
        EXPECT_EQ(again.Set(written), cRangeParseOK);
        EXPECT_EQ(again, range);
    }
}

}  // namespace
