/*
 * Checks GDateTime, whose day, month, year and time getters report the moment in UTC while a
 * separate sign, hours and minutes hold the offset it is shown in. The tests cover PDF date
 * strings, calendar arithmetic, differences, zone shifts, the machine's local zone and localized
 * texts. Moments are compared as formatted text so a failure prints a readable date. Tests that
 * must not depend on the machine's zone run under both UTC and a daylight-saving zone. ScopedZone
 * pins TZ, which is process-wide, and restores it afterward. The text tests set up the string pool
 * and call GDateTime::Initialize first.
 */
#include "GDateTime.h"

#include "EncodingTestSupport.h"
#include "GStringPool.h"
#include "GStringPoolSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

::testing::Environment* const sEncodings
    = ::testing::AddGlobalTestEnvironment(new encodingtest::EncodingsEnvironment);

// A zone with daylight saving (central Europe: the clocks go forward at 01:00
// UTC on the last Sunday of March, back at 01:00 UTC on the last Sunday of
// October), written out so that it needs no zone database.
const char* const cBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
// The plain zone with no daylight saving, paired with cBerlin in the parameterized tests.
const char* const cUTC = "UTC0";

// Pins the machine's zone for the life of a scope.
class ScopedZone {
public:
    // Keeps any existing TZ before overwriting it; tzset makes the C library reread TZ, so later
    // local-time conversions use the new zone.
    explicit ScopedZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            fOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Puts TZ back, or removes it if it was unset, then calls tzset again so the restored zone
    // takes effect for the next test.
    ~ScopedZone()
    {
        if (fOld)
            setenv("TZ", fOld->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would restore TZ twice, so copying is forbidden.
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    // Empty when TZ was unset, so the destructor knows to remove TZ rather than set it.
    std::optional<std::string> fOld;
};

// Fields follow the order of GDateTime's constructor: day, month, year, hour, minute, second.
struct Moment {
    int day, month, year, hour, minute, second;
};

// sign is +1 or -1; a zero offset is expected with sign +1 throughout these tests.
struct Offset {
    int sign, hours, minutes;
};

// Collects the UTC fields through the getters, so the result ignores the offset.
Moment MomentOf(const GDateTime& value)
{
    return {value.GetDay(), value.GetMonth(), value.GetYear(), value.GetHour(), value.GetMinute(),
        value.GetSecond()};
}

Offset OffsetOf(const GDateTime& value)
{
    return {value.GetOffsetSign(), value.GetOffsetHours(), value.GetOffsetMinutes()};
}

std::string Describe(const Moment& m)
{
    // Gives day.month.year with unpadded date fields and two-digit time fields, e.g. "5.3.2024
    // 14:07:09".
    char text[80];
    std::snprintf(
        text, sizeof text, "%d.%d.%d %02d:%02d:%02d", m.day, m.month, m.year, m.hour, m.minute, m.second);
    return text;
}

std::string Describe(const Offset& o)
{
    // {1, 5, 45} becomes "+5:45"; minutes are not padded, so a zero offset reads "+0:0".
    return (o.sign < 0 ? "-" : "+") + std::to_string(o.hours) + ":" + std::to_string(o.minutes);
}

GDateTime UTC(const Moment& m)
{
    // Sign +1 with zero hours and minutes, so the fields are taken as UTC.
    return GDateTime(m.day, m.month, m.year, m.hour, m.minute, m.second, 1, 0, 0);
}

std::string PDF(const GDateTime& value)
{
    GBuffer out;
    value.GetAsPDFDateTime(out);
    // Builds the string from an explicit length, so the output needs no terminating zero.
    return std::string(reinterpret_cast<const char*>(out.GetBytes()), out.GetLength());
}

std::string UTF8(const GString& text)
{
    GBuffer bytes;
    text.GetBuffer(bytes, encodingtest::UTF8());
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), bytes.GetLength());
}

// Every case runs in a zone without daylight saving and in one with it: the
// calendar arithmetic is in UTC and must not notice the difference.
class DateTimeInEveryZone : public ::testing::TestWithParam<const char*> {
protected:
    // Each test in the suite sets the zone on construction and restores it when the fixture is
    // destroyed.
    ScopedZone fZone {GetParam()};
};

// ---- PDF dates ----

struct ParseCase {
    const char* input;
    // The value both CheckPDFDateTime and SetFromPDFDateTime return: 1 for an ordinary date, 2 for
    // the five-digit year form.
    int result;
    Moment moment;
    Offset offset;
    const char* written; // what the value writes back
};

// Moments are UTC: "+01'00'" at 14:30 is 13:30, and 23:30 at "-00'30'" carries into 1 January of
// the next year. Missing fields default to January, day 1 and midnight, and a missing zone reads
// as +0. 30 February rolls over to 1 March instead of failing. Every written form in this table
// has all fourteen digits.
const ParseCase cParseCases[] = {
    {"D:20240315143000+01'00'", 1, {15, 3, 2024, 13, 30, 0}, {1, 1, 0}, "D:20240315143000+01'00'"},
    {"20240315143000Z", 1, {15, 3, 2024, 14, 30, 0}, {1, 0, 0}, "D:20240315143000Z"},
    {"D:2024", 1, {1, 1, 2024, 0, 0, 0}, {1, 0, 0}, "D:20240101000000Z"},
    {"D:2024-05'00'", 1, {1, 1, 2024, 5, 0, 0}, {-1, 5, 0}, "D:20240101000000-05'00'"},
    {"D:20241231233000-00'30'", 1, {1, 1, 2025, 0, 0, 0}, {-1, 0, 30}, "D:20241231233000-00'30'"},
    {"D:20240101003000+05'45'", 1, {31, 12, 2023, 18, 45, 0}, {1, 5, 45}, "D:20240101003000+05'45'"},
    {"D:191000101", 2, {1, 1, 2000, 0, 0, 0}, {1, 0, 0}, "D:20000101000000Z"},
    {"D:19190101", 2, {1, 10, 2090, 0, 0, 0}, {1, 0, 0}, "D:20901001000000Z"},
    // Only "191" opens the five-digit form: other years with "91" after
    // their first digit are plain four-digit years.
    {"D:09100101000000Z", 1, {1, 1, 910, 0, 0, 0}, {1, 0, 0}, "D:09100101000000Z"},
    {"D:29150101000000Z", 1, {1, 1, 2915, 0, 0, 0}, {1, 0, 0}, "D:29150101000000Z"},
    {"D:39100615", 1, {15, 6, 3910, 0, 0, 0}, {1, 0, 0}, "D:39100615000000Z"},
    {"D:20240230", 1, {1, 3, 2024, 0, 0, 0}, {1, 0, 0}, "D:20240301000000Z"},
    // Without apostrophes only the hours are read.
    {"D:20240315+0130", 1, {14, 3, 2024, 23, 0, 0}, {1, 1, 0}, "D:20240315000000+01'00'"},
    // Moments in the zone's spring gap and autumn overlap stay as they are.
    {"D:20240331023000Z", 1, {31, 3, 2024, 2, 30, 0}, {1, 0, 0}, "D:20240331023000Z"},
    {"D:20240331033000+01'00'", 1, {31, 3, 2024, 2, 30, 0}, {1, 1, 0}, "D:20240331033000+01'00'"},
    {"D:20241027023000+02'00'", 1, {27, 10, 2024, 0, 30, 0}, {1, 2, 0}, "D:20241027023000+02'00'"},
};

TEST_P(DateTimeInEveryZone, PDFDatesReadAndWriteBack)
{
    for (const ParseCase& c : cParseCases) {
        SCOPED_TRACE(c.input);
        GDateTime value;
        // The check-only call and the setter must agree on every input.
        EXPECT_EQ(GDateTime::CheckPDFDateTime(GBuffer(c.input)), c.result);
        ASSERT_EQ(value.SetFromPDFDateTime(GBuffer(c.input)), c.result);
        EXPECT_EQ(Describe(MomentOf(value)), Describe(c.moment));
        EXPECT_EQ(Describe(OffsetOf(value)), Describe(c.offset));
        EXPECT_EQ(PDF(value), c.written);
        GDateTime again;
        // Parsing the written text again must give an equal value, so the written form loses
        // nothing.
        ASSERT_NE(again.SetFromPDFDateTime(GBuffer(PDF(value).c_str())), 0);
        EXPECT_EQ(again, value);
    }
}

TEST(DateTimePDF, MalformedDatesLeaveTheValueUnchanged)
{
    const char* const malformed[] = {
        "",
        "D",
        "D1",
        "D:202",
        "X:2024",
        "D:abcd",
        "Z2024", // zone marker before the year is complete
        "D:20+01'00'",
        "D:20241301", // month 13
        "D:20240001",
        "D:20240100", // day 0
        "D:20240132",
        "D:2024010124", // hour 24
        "D:202401010060",
        "D:20240101000060",
        "D:20240101+-5'00'", // a sign where the zone's digits belong
        "D:20240101-01'-3'",
    };
    for (const char* input : malformed) {
        SCOPED_TRACE(input);
        // A non-zero starting offset and odd fields make any partial change from a rejected input
        // visible.
        const GDateTime start(7, 8, 2021, 9, 10, 11, -1, 3, 30);
        GDateTime value(start);
        EXPECT_EQ(GDateTime::CheckPDFDateTime(GBuffer(input)), 0);
        EXPECT_EQ(value.SetFromPDFDateTime(GBuffer(input)), 0);
        EXPECT_EQ(Describe(MomentOf(value)), Describe(MomentOf(start)));
        EXPECT_EQ(Describe(OffsetOf(value)), Describe(OffsetOf(start)));
    }
}

TEST(DateTimePDF, DateWithoutZoneIsUTCAndKeepsTheOffset)
{
    GDateTime value(1, 1, 2020, 0, 0, 0, 1, 2, 0);
    // A date without a zone is read as UTC, but the value keeps its earlier +2 offset, so it is
    // written back two hours later: 14:30 UTC becomes "16:30+02'00'".
    ASSERT_EQ(value.SetFromPDFDateTime(GBuffer("D:20240315143000")), 1);
    EXPECT_EQ(Describe(MomentOf(value)), Describe(Moment {15, 3, 2024, 14, 30, 0}));
    EXPECT_EQ(Describe(OffsetOf(value)), "+2:0");
    EXPECT_EQ(PDF(value), "D:20240315163000+02'00'");
}

// The written text always has the same fields. Offset hours and minutes are capped at 99 and years
// are held to 0 through 9999. A negative sign with a zero offset is written as Z.
TEST(DateTimePDF, WrittenDatesKeepTheirLengthForAnyValue)
{
    struct Case {
        Moment moment; // in the zone of the offset
        Offset offset;
        const char* written;
    };
    const Case cases[] = {
        {{1, 1, 2024, 0, 0, 0}, {-1, 0, 30}, "D:20240101000000-00'30'"},
        {{1, 1, 2024, 0, 0, 0}, {-1, 0, 0}, "D:20240101000000Z"},
        {{1, 1, 2024, 0, 0, 0}, {1, 150, 0}, "D:20240101000000+99'00'"},
        {{1, 1, 2024, 0, 0, 0}, {1, 0, 250}, "D:20240101000000+00'99'"},
        {{2, 3, 10000, 4, 5, 6}, {1, 0, 0}, "D:99990302040506Z"},
        {{2, 3, 123456789, 4, 5, 6}, {1, 1, 0}, "D:99990302040506+01'00'"},
        {{2, 3, 2147483647, 4, 5, 6}, {1, 0, 0}, "D:99990302040506Z"},
        {{2, 3, -5, 4, 5, 6}, {1, 0, 0}, "D:00000302040506Z"},
        {{2, 3, -2000000000, 4, 5, 6}, {-1, 12, 0}, "D:00000302040506-12'00'"},
    };
    for (const Case& c : cases) {
        const Moment& m = c.moment;
        const GDateTime value(m.day, m.month, m.year, m.hour, m.minute, m.second, c.offset.sign,
            c.offset.hours, c.offset.minutes);
        SCOPED_TRACE(Describe(m) + " " + Describe(c.offset));
        EXPECT_EQ(PDF(value), c.written);
    }
}

// ---- Arithmetic and differences ----

struct ArithmeticCase {
    const char* name;
    Moment start;
    std::function<void(GDateTime&)> change;
    Moment expected;
};

TEST_P(DateTimeInEveryZone, ArithmeticCarriesInUTC)
{
    // Days past a month's end carry over: 31 February is 2 March in 2024, which has 29 days in
    // February, and 3 March in 2023. Negative carries go the other way: 1.1.2024 minus 13 months
    // is 1.12.2022, and one second less is 30.11.2022 23:59:59. Out-of-range fields in Set also
    // carry: month 13 is January 2025, and day 0 is 31 December 2024. Adding 24 hours, 60 minutes
    // and 60 seconds then gives 1.1.2025 01:01:00.
    const ArithmeticCase cases[] = {
        {"a month after 31 January, leap year", {31, 1, 2024, 10, 0, 0}, [](GDateTime& v) { v.AddMonths(1); },
            {2, 3, 2024, 10, 0, 0}},
        {"a month after 31 January", {31, 1, 2023, 10, 0, 0}, [](GDateTime& v) { v.AddMonths(1); },
            {3, 3, 2023, 10, 0, 0}},
        {"a day before 1 March", {1, 3, 2024, 0, 0, 0}, [](GDateTime& v) { v.AddDays(-1); },
            {29, 2, 2024, 0, 0, 0}},
        {"into the spring gap", {30, 3, 2024, 2, 30, 0}, [](GDateTime& v) { v.AddDays(1); },
            {31, 3, 2024, 2, 30, 0}},
        {"into the autumn overlap", {27, 10, 2024, 0, 30, 0},
            [](GDateTime& v) { v.AddTime(0, 0, 0, 2, 0, 0); }, {27, 10, 2024, 2, 30, 0}},
        {"hours across the spring change", {31, 3, 2024, 0, 0, 0},
            [](GDateTime& v) { v.AddTime(0, 0, 0, 3, 0, 0); }, {31, 3, 2024, 3, 0, 0}},
        {"every field at once", {31, 12, 2024, 23, 59, 59}, [](GDateTime& v) { v.AddTime(1, 1, 1, 1, 1, 1); },
            {2, 2, 2026, 1, 1, 0}},
        {"negative carries", {1, 1, 2024, 0, 0, 0}, [](GDateTime& v) { v.AddTime(0, -13, 0, 0, 0, -1); },
            {30, 11, 2022, 23, 59, 59}},
        {"a gap moment set as UTC", {1, 1, 2024, 0, 0, 0},
            [](GDateTime& v) { v.Set(31, 3, 2024, 2, 30, 0, true); }, {31, 3, 2024, 2, 30, 0}},
        {"out-of-range fields", {1, 1, 2024, 0, 0, 0},
            [](GDateTime& v) { v.Set(0, 13, 2024, 24, 60, 60, true); }, {1, 1, 2025, 1, 1, 0}},
        {"a new date keeps the time", {31, 3, 2024, 2, 30, 0},
            [](GDateTime& v) { v.SetDate(27, 10, 2024, true); }, {27, 10, 2024, 2, 30, 0}},
        {"a new time keeps the date", {31, 3, 2024, 0, 0, 0}, [](GDateTime& v) { v.SetTime(2, 15, 0, true); },
            {31, 3, 2024, 2, 15, 0}},
        {"days far beyond the int range", {1, 1, 2024, 0, 0, 0},
            [](GDateTime& v) {
                // Adding and then subtracting the largest int count of days must come back to the
                // same date.
                v.AddDays(2147483647);
                v.AddDays(-2147483647);
            },
            {1, 1, 2024, 0, 0, 0}},
        {"a year past the int range leaves the value", {31, 12, 2147483647, 23, 59, 59},
            [](GDateTime& v) {
                // From the last second of year 2147483647, a step past it is expected to leave the
                // value as it was.
                v.AddTime(0, 0, 0, 0, 0, 1);
                v.AddMonths(12);
            },
            {31, 12, 2147483647, 23, 59, 59}},
    };
    for (const ArithmeticCase& c : cases) {
        SCOPED_TRACE(c.name);
        GDateTime value = UTC(c.start);
        c.change(value);
        EXPECT_EQ(Describe(MomentOf(value)), Describe(c.expected));
    }
}

// GetSecondsBetween returns later minus earlier as a double. Three hours across either clock
// change are 10800 seconds because the moments are UTC. GetDaysBetween drops the fraction toward
// zero, so 1.9 days gives 1 and -1.9 gives -1.
TEST_P(DateTimeInEveryZone, DifferencesCountRealSeconds)
{
    struct Case {
        Moment later, earlier;
        double seconds;
        int days;
    };
    const Case cases[] = {
        {{31, 3, 2024, 3, 0, 0}, {31, 3, 2024, 0, 0, 0}, 10800, 0},
        {{27, 10, 2024, 3, 0, 0}, {27, 10, 2024, 0, 0, 0}, 10800, 0},
        {{1, 4, 2024, 0, 0, 0}, {30, 3, 2024, 0, 0, 0}, 2 * 86400, 2},
        {{1, 11, 2024, 0, 0, 0}, {26, 10, 2024, 0, 0, 0}, 6 * 86400, 6},
        {{2, 1, 2024, 21, 36, 0}, {1, 1, 2024, 0, 0, 0}, 1.9 * 86400, 1},
        {{1, 1, 2024, 0, 0, 0}, {2, 1, 2024, 21, 36, 0}, -1.9 * 86400, -1},
        {{1, 1, 2025, 0, 0, 0}, {1, 1, 2024, 0, 0, 0}, 366 * 86400, 366},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.later) + " - " + Describe(c.earlier));
        const GDateTime later = UTC(c.later), earlier = UTC(c.earlier);
        EXPECT_DOUBLE_EQ(later.GetSecondsBetween(earlier), c.seconds);
        EXPECT_EQ(later.GetDaysBetween(earlier), c.days);
    }

    const GDateTime a = UTC({31, 3, 2024, 0, 59, 59});
    const GDateTime oneLater = UTC({31, 3, 2024, 1, 0, 0});
    const GDateTime twoLater = UTC({31, 3, 2024, 1, 0, 1});
    // AreEqual is symmetric and requires the gap to be strictly below the tolerance: 1 second
    // passes with 2.0, while 2 seconds with 2.0 and 1 second with 1.0 both fail.
    EXPECT_TRUE(GDateTime::AreEqual(a, oneLater, 2.0));
    EXPECT_TRUE(GDateTime::AreEqual(oneLater, a, 2.0));
    EXPECT_FALSE(GDateTime::AreEqual(a, twoLater, 2.0));
    EXPECT_FALSE(GDateTime::AreEqual(a, oneLater, 1.0));
}

// TranslateUTCToLocal adds the fixed offset with plain calendar carries, so 1.3.2024 00:15 at
// -00:30 shows as 29.2.2024 23:45. Constructing from the shown fields with the same offset gives
// back the UTC moment. Neither result depends on TZ.
TEST_P(DateTimeInEveryZone, ZoneShiftsArePlainCalendarShifts)
{
    struct Case {
        Moment utc;
        Offset offset;
        Moment shown;
    };
    const Case cases[] = {
        {{31, 12, 2024, 23, 30, 0}, {1, 1, 0}, {1, 1, 2025, 0, 30, 0}},
        {{1, 3, 2024, 0, 15, 0}, {-1, 0, 30}, {29, 2, 2024, 23, 45, 0}},
        // Shown at a fixed +01:00, these are in the local zone's gap and overlap.
        {{31, 3, 2024, 1, 30, 0}, {1, 1, 0}, {31, 3, 2024, 2, 30, 0}},
        {{27, 10, 2024, 1, 30, 0}, {1, 1, 0}, {27, 10, 2024, 2, 30, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.utc) + " " + Describe(c.offset));
        Moment m = c.utc;
        GDateTime::TranslateUTCToLocal(m.day, m.month, m.year, m.hour, m.minute, m.second, c.offset.sign,
            c.offset.hours, c.offset.minutes);
        EXPECT_EQ(Describe(m), Describe(c.shown));

        const GDateTime inZone(c.shown.day, c.shown.month, c.shown.year, c.shown.hour, c.shown.minute,
            c.shown.second, c.offset.sign, c.offset.hours, c.offset.minutes);
        EXPECT_EQ(Describe(MomentOf(inZone)), Describe(c.utc));
        EXPECT_EQ(Describe(OffsetOf(inZone)), Describe(c.offset));
    }
}

TEST_P(DateTimeInEveryZone, ComparisonIgnoresTheOffset)
{
    // 14:30 at +01:00 and 12:30 at -01:00 are both 13:30 UTC, so the values compare equal.
    const GDateTime a(15, 3, 2024, 14, 30, 0, 1, 1, 0);
    const GDateTime b(15, 3, 2024, 12, 30, 0, -1, 1, 0);
    EXPECT_EQ(a.CompareWith(b), 0);
    EXPECT_TRUE(a == b);
    GDateTime later(a);
    later.AddTime(0, 0, 0, 0, 0, 1);
    EXPECT_EQ(a.CompareWith(later), -1);
    EXPECT_EQ(later.CompareWith(a), 1);
    EXPECT_TRUE(a < later);
    // Set(other) takes the other's moment and offset.
    GDateTime copy;
    copy.Set(b);
    EXPECT_EQ(copy, b);
    EXPECT_EQ(Describe(OffsetOf(copy)), "-1:0");
}

// Instance names follow the order of Values: index 0 is cUTC and index 1 is cBerlin.
INSTANTIATE_TEST_SUITE_P(Zones, DateTimeInEveryZone, ::testing::Values(cUTC, cBerlin),
    [](const ::testing::TestParamInfo<const char*>& info) { return info.index == 0 ? "UTC" : "Berlin"; });

// ---- The machine's local time ----

TEST(DateTimeLocal, LocalValuesFollowTheZonesRules)
{
    // Set with false reads the fields as machine-local time under the zone's rules: +1 in January
    // and +2 in July. 03:30 on 31 March, just after the spring change, is 01:30 UTC.
    ScopedZone zone(cBerlin);
    struct Case {
        Moment local, utc;
    };
    const Case cases[] = {
        {{15, 1, 2024, 14, 0, 0}, {15, 1, 2024, 13, 0, 0}},
        {{15, 7, 2024, 14, 0, 0}, {15, 7, 2024, 12, 0, 0}},
        {{31, 3, 2024, 3, 30, 0}, {31, 3, 2024, 1, 30, 0}},
        {{1, 1, 2024, 0, 30, 0}, {31, 12, 2023, 23, 30, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.local));
        const Moment& l = c.local;
        GDateTime value;
        value.Set(l.day, l.month, l.year, l.hour, l.minute, l.second, false);
        EXPECT_EQ(Describe(MomentOf(value)), Describe(c.utc));

        tm parts {};
        // tm_wday is preset to 5, so the later check shows that GetAnsiCTm leaves that field
        // alone.
        parts.tm_wday = 5;
        parts.tm_mday = l.day;
        parts.tm_mon = l.month - 1;
        parts.tm_year = l.year - 1900;
        parts.tm_hour = l.hour;
        parts.tm_min = l.minute;
        parts.tm_sec = l.second;
        GDateTime fromTm;
        // SetAnsiCTm with false reads the tm as local time, the same way Set does.
        fromTm.SetAnsiCTm(parts, false);
        EXPECT_EQ(fromTm, value);
        tm back {};
        back.tm_wday = 5;
        // GetAnsiCTm fills in the UTC fields and sets tm_isdst to -1.
        value.GetAnsiCTm(back);
        EXPECT_EQ(back.tm_mday, c.utc.day);
        EXPECT_EQ(back.tm_mon, c.utc.month - 1);
        EXPECT_EQ(back.tm_year, c.utc.year - 1900);
        EXPECT_EQ(back.tm_hour, c.utc.hour);
        EXPECT_EQ(back.tm_isdst, -1);
        EXPECT_EQ(back.tm_wday, 5);
    }
    // The date-only form is noon.
    EXPECT_EQ(Describe(MomentOf(GDateTime(15, 7, 2024, false))), Describe(Moment {15, 7, 2024, 10, 0, 0}));
    // With false the noon is local, 12:00 in July Berlin being 10:00 UTC; with true it is 12:00
    // UTC.
    EXPECT_EQ(Describe(MomentOf(GDateTime(15, 7, 2024, true))), Describe(Moment {15, 7, 2024, 12, 0, 0}));
}

TEST(DateTimeLocal, MachineOffsetIsTheZonesOwnFigure)
{
    // Zones in daylight saving all year round, so that the answer does not
    // depend on today's date; the last two shift by other than an hour.
    struct Case {
        const char* zone;
        Offset offset;
    };
    // The J1/0,J365/25 rules keep daylight saving on all year, so the expected figure is the
    // daylight offset. A zone west of UTC comes back with sign -1, and a zero offset comes back
    // with sign +1.
    const Case cases[] = {
        {"UTC0", {1, 0, 0}},
        {"<+0530>-5:30", {1, 5, 30}},
        {"<-0330>3:30", {-1, 3, 30}},
        {"<-03>3<-02>2,J1/0,J365/25", {-1, 2, 0}},
        {"<-01>1<+00>0,J1/0,J365/25", {1, 0, 0}},
        {"<+1030>-10:30<+11>-11,J1/0,J365/25", {1, 11, 0}},
        {"<-0030>0:30<+0030>-0:30,J1/0,J365/25", {1, 0, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedZone zone(c.zone);
        Offset o {};
        GDateTime::GetLocalToUTCDifference(o.sign, o.hours, o.minutes);
        EXPECT_EQ(Describe(o), Describe(c.offset));
        // The current-moment and date-only constructors given true both store the machine's
        // offset, the same figure GetLocalToUTCDifference returns.
        EXPECT_EQ(Describe(OffsetOf(GDateTime(true))), Describe(c.offset));
        EXPECT_EQ(Describe(OffsetOf(GDateTime(1, 1, 2024, true))), Describe(c.offset));
    }
}

TEST(DateTimeLocal, NowIsTheCurrentMomentInUTC)
{
    ScopedZone zone(cBerlin);
    const GDateTime epoch = UTC({1, 1, 1970, 0, 0, 0});
    const double before = double(std::time(nullptr));
    const GDateTime now(true);
    const double after = double(std::time(nullptr));
    // The new value's seconds since the epoch must lie between two time() readings taken around
    // its construction.
    EXPECT_GE(now.GetSecondsBetween(epoch), before);
    EXPECT_LE(now.GetSecondsBetween(epoch), after);

    const GDateTime defaultValue;
    // The default value is 1.1.1980 00:00 UTC with a zero offset, and GDateTime(false) is expected
    // to equal it.
    EXPECT_EQ(Describe(MomentOf(defaultValue)), Describe(Moment {1, 1, 1980, 0, 0, 0}));
    EXPECT_EQ(Describe(OffsetOf(defaultValue)), "+0:0");
    EXPECT_EQ(GDateTime(false), defaultValue);
}

TEST(DateTimeLocal, HalvesSetInTheStoredOffset)
{
    ScopedZone zone(cBerlin);
    // 2 January 2024, 01:30 where it is shown.
    const GDateTime start(2, 1, 2024, 1, 30, 0, 1, 2, 0);
    // With a stored +2 offset, 01:30 on 2 January is 23:30 UTC on the previous day.
    ASSERT_EQ(Describe(MomentOf(start)), Describe(Moment {1, 1, 2024, 23, 30, 0}));

    GDateTime newTime(start);
    // With false, the new time is read in the stored +2 offset, not in Berlin's +1 for January:
    // 10:00 becomes 08:00 UTC.
    newTime.SetTime(10, 0, 0, false);
    EXPECT_EQ(Describe(MomentOf(newTime)), Describe(Moment {2, 1, 2024, 8, 0, 0}));

    GDateTime newDate(start);
    // The new date keeps the shown 01:30 at +2, so 5 March becomes 4 March 23:30 UTC, and the
    // offset is unchanged.
    newDate.SetDate(5, 3, 2024, false);
    EXPECT_EQ(Describe(MomentOf(newDate)), Describe(Moment {4, 3, 2024, 23, 30, 0}));
    EXPECT_EQ(Describe(OffsetOf(newDate)), "+2:0");
}

TEST(DateTimeLocal, ElapsedSecondsFollowTheUptime)
{
    auto uptime = [] {
        std::ifstream in("/proc/uptime");
        double seconds = -1;
        in >> seconds;
        return seconds;
    };
    // ElapsedSeconds must fall between the uptime read before and after it, with one second of
    // slack either side for the truncation to int.
    const double before = uptime();
    const int elapsed = GDateTime::ElapsedSeconds();
    const double after = uptime();
    // A reading that stays at -1 means the uptime could not be read, and the test is skipped.
    if (before < 0)
        GTEST_SKIP() << "no /proc/uptime";
    EXPECT_GE(elapsed, int(before) - 1);
    EXPECT_LE(elapsed, int(after) + 1);
}

// Conversions on several threads at once must not share C library buffers.
TEST(DateTimeLocal, ConversionsOnSeveralThreads)
{
    ScopedZone zone(cBerlin);
    std::vector<std::thread> threads;
    // Each thread counts mismatches in its own slot, so no two threads write the same element, and
    // the counts are checked only after every thread has joined.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i) {
                const int year = 1990 + t * 20 + i % 20;
                // Days stay between 1 and 28 (1 + t + i % 25), so AddDays never leaves the month.
                GDateTime value(1 + t, 1 + i % 12, year, t, 0, 0, 1, t, 0);
                value.AddDays(i % 25);
                GDateTime local;
                local.Set(15, 1 + t, year, 12, 0, 0, false);
                // 12:00 local on the 15th is 11:00 UTC in January to March and 10:00 UTC in April
                // (t == 3), when Berlin is on daylight time.
                if (value.GetYear() != year || value.GetDay() != 1 + t + i % 25 || local.GetMonth() != 1 + t
                    || local.GetHour() != (t == 3 ? 10 : 11))
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

// ---- Texts ----

class DateTimeTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The string pool is set up before GDateTime::Initialize, and TearDown finalizes it after
        // each test.
        GStringPool::Initialize();
        GDateTime::Initialize();
    }
    void TearDown() override { GStringPool::Finalize(); }

    ScopedZone fZone {cBerlin};
};

TEST_F(DateTimeTexts, EnglishDateAndTime)
{
    // The second argument picks the view: true shows the UTC moment, false shows it in the value's
    // own offset.
    const GDateTime value(5, 3, 2024, 14, 7, 9, 1, 1, 0); // 13:07:09 UTC
    GString text;
    value.GetDateAsString(text, true);
    EXPECT_EQ(UTF8(text), "March 5, 2024");
    value.GetTimeAsString(text, true);
    EXPECT_EQ(UTF8(text), "13:07:09");
    value.GetTimeAsString(text, false);
    EXPECT_EQ(UTF8(text), "14:07:09");

    // Shown in its offset the value may fall on another day.
    const GDateTime oneAhead(1, 1, 2024, 0, 30, 5, 1, 1, 0);
    oneAhead.GetDateAsString(text, false);
    EXPECT_EQ(UTF8(text), "January 1, 2024");
    oneAhead.GetDateAsString(text, true);
    EXPECT_EQ(UTF8(text), "December 31, 2023");
    // In time formats %3 is the hour, %2 the minute and %1 the second, each with two digits.
    oneAhead.GetTimeAsString(text, true, GString("%3h%2m%1s"));
    EXPECT_EQ(UTF8(text), "23h30m05s");

    const char* const names[] = {"January", "February", "March", "April", "May", "June", "July", "August",
        "September", "October", "November", "December"};
    for (int month = 1; month <= 12; ++month) {
        const GDateTime first(1, month, 2024, 0, 0, 0, 1, 0, 0);
        // In date formats %1 is the day, %2 the month's name and %3 the year.
        first.GetDateAsString(text, true, GString("%2 (%1)"));
        EXPECT_EQ(UTF8(text), std::string(names[month - 1]) + " (1)");
    }
}

TEST_F(DateTimeTexts, LanguageTablesFallBackToEnglish)
{
    const GStringPoolDataStruct german[] = {
        {2403, "M\xE4rz"},
        {2413, "%1. %2 %3"},
    };
    // Registers a two-entry table for "deDE" in a single-byte encoding; its text comes back
    // converted to UTF-8.
    GStringPoolSupport::AddStringPoolData(GBuffer("deDE"), "WinAnsiEncoding", german, 2, false);
    const GDateTime march(5, 3, 2024, 12, 0, 0, 1, 0, 0);
    const GDateTime april(5, 4, 2024, 12, 0, 0, 1, 0, 0);
    GString text;
    // An entry missing from the table falls back to English, as April does below. "frFR", which
    // has no table, is all English, and an explicit format replaces the table's own format.
    march.GetDateAsString(text, true, GString::cEmptyString, GString("deDE"));
    EXPECT_EQ(UTF8(text), "5. M\xC3\xA4rz 2024");
    april.GetDateAsString(text, true, GString::cEmptyString, GString("deDE"));
    EXPECT_EQ(UTF8(text), "5. April 2024");
    march.GetDateAsString(text, true, GString::cEmptyString, GString("frFR"));
    EXPECT_EQ(UTF8(text), "March 5, 2024");
    march.GetDateAsString(text, true, GString("%3-%1"), GString("deDE"));
    EXPECT_EQ(UTF8(text), "2024-5");
}

}  // namespace
