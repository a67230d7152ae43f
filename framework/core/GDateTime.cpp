/*
 * Implements GDateTime by reducing every change to one path: fields are widened into 64-bit
 * GDateTimeFields, counted as seconds since 1970 in UTC through timegm, and read back through
 * gmtime_r, which carries any out-of-range value into the next field. StoreNormalized is the only
 * writer of the six stored fields, and it writes nothing when either step fails, so a failed
 * operation leaves the value as it was. Zone offsets are applied by adding or subtracting their
 * seconds on that count (ShiftUTC). Only CountFromLocal and GetLocalToUTCDifference consult the
 * machine's zone. PDF date text and the string-pool texts are read and written on top of these
 * helpers.
 */
#include "GDateTime.h"

#include "GStringPool.h"
#include "GStringPoolSupport.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

// Six fields wide enough that a stored field plus any int never overflows;
// out-of-range values are what normalising carries.
struct GDateTimeFields {
    int64_t day;
    int64_t month;
    int64_t year;
    int64_t hour;
    int64_t minute;
    int64_t second;
};

namespace {

using Fields = GDateTimeFields;

// Ids 2401 to 2412 are cMonthNameBaseID plus the month number. 2413 and 2414 are the date and time
// patterns, whose %n places are filled by SubstituteParams. Example: day 5, March, 2024 through
// the date pattern gives "March 5, 2024".
const GStringPoolDataStruct sEnglishTexts[] = {
    {2401, "January"},
    {2402, "February"},
    {2403, "March"},
    {2404, "April"},
    {2405, "May"},
    {2406, "June"},
    {2407, "July"},
    {2408, "August"},
    {2409, "September"},
    {2410, "October"},
    {2411, "November"},
    {2412, "December"},
    {2413, "%2 %1, %3"},
    {2414, "%3:%2:%1"},
};

// Division rounding toward minus infinity, where C++ rounds toward zero. FloorDiv(-1, 12) first
// gives q 0; the remainder is -1 and the signs differ, so the result is -1. FloorDiv(13, 12) is 1.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if (a % b != 0 && (a < 0) != (b < 0))
        --q;
    return q;
}

bool FitsInt(int64_t value)
{
    return value >= INT_MIN && value <= INT_MAX;
}

// Saturates instead of wrapping: 3000000000 becomes INT_MAX.
int ClampToInt(int64_t value)
{
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// The bounds are inclusive, and clamping happens before the cast to unsigned, so Clamp(-5, 0, 99)
// is 0 rather than a huge number.
unsigned Clamp(int64_t value, int64_t low, int64_t high)
{
    return static_cast<unsigned>(value < low ? low : value > high ? high : value);
}

// The offset as signed seconds: sign -1, 5 hours, 30 minutes gives -(18000 + 1800) = -19800. Any
// negative sign counts as -1 and everything else as +1.
int64_t OffsetSeconds(int sign, int hours, int minutes)
{
    return (sign < 0 ? -1 : 1) * (int64_t(hours) * 3600 + int64_t(minutes) * 60);
}

// Undoes the C library's conventions: tm_mon counts from 0 and tm_year from 1900.
Fields FieldsOf(const tm& parts)
{
    return {parts.tm_mday, int64_t(parts.tm_mon) + 1, int64_t(parts.tm_year) + 1900, parts.tm_hour,
        parts.tm_min, parts.tm_sec};
}

// Only the six fields are compared; tm_isdst and the weekday fields play no part.
bool SameFields(const tm& a, const tm& b)
{
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour
        && a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

// Seconds since 1970 of the fields read as UTC, out-of-range values carried
// (what mktime's normalising does, but without any zone's rules). Only the
// first of the month goes through the C library, so huge day or second
// counts cannot overflow its int fields.
bool CountFromUTC(const Fields& f, int64_t& count)
{
    // Example: month 0 of 2024 gives months -1 and carry -1, so tm year 123 and tm_mon 11, which
    // is December 2023. Month 14 gives carry 1 and tm_mon 1, February of the next year.
    const int64_t months = f.month - 1;
    const int64_t carry = FloorDiv(months, 12);
    const int64_t tmYear = f.year + carry - 1900;
    // A year that cannot fit tm_year's int is reported as uncountable instead of being truncated.
    if (!FitsInt(tmYear))
        return false;
    tm first {};
    first.tm_year = static_cast<int>(tmYear);
    first.tm_mon = static_cast<int>(months - carry * 12);
    first.tm_mday = 1;
    const time_t base = timegm(&first);
    // Midnight is never the second before 1970, so -1 is only ever failure.
    if (base == time_t(-1))
        return false;
    // Day, hour, minute and second are added as plain seconds, so day 0 lands on the last day of
    // the month before. Example: 0 March 2024 is 1 March minus 86400 seconds, which is 29
    // February.
    count = int64_t(base) + (f.day - 1) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
    return true;
}

bool UTCFromCount(int64_t count, Fields& f)
{
    const time_t t = static_cast<time_t>(count);
    tm parts;
    // gmtime_r fails when the count lies beyond what the library can break into a tm.
    if (gmtime_r(&t, &parts) == nullptr)
        return false;
    const Fields result = FieldsOf(parts);
    // Years outside int are refused, so that StoreNormalized can narrow every field to int32_t.
    if (!FitsInt(result.year))
        return false;
    f = result;
    return true;
}

// Seconds since 1970 of the fields read as the machine's local time, daylight
// saving decided by the C library.
bool CountFromLocal(const Fields& f, int64_t& count)
{
    // mktime takes int fields, so each field, in the form it will have in the tm, must fit before
    // narrowing; otherwise the count is refused.
    if (!FitsInt(f.day) || !FitsInt(f.month - 1) || !FitsInt(f.year - 1900) || !FitsInt(f.hour)
        || !FitsInt(f.minute) || !FitsInt(f.second))
        return false;
    tm parts {};
    parts.tm_mday = static_cast<int>(f.day);
    parts.tm_mon = static_cast<int>(f.month - 1);
    parts.tm_year = static_cast<int>(f.year - 1900);
    parts.tm_hour = static_cast<int>(f.hour);
    parts.tm_min = static_cast<int>(f.minute);
    parts.tm_sec = static_cast<int>(f.second);
    // -1 lets mktime decide from the zone's rules whether daylight saving applies to these fields.
    parts.tm_isdst = -1;
    // mktime also normalises parts in place, and the check below compares against those normalised
    // values.
    const time_t t = mktime(&parts);
    if (t == time_t(-1)) {
        // -1 is also the second before 1970: a real answer when that moment
        // reads back as the values mktime normalised.
        tm check;
        if (localtime_r(&t, &check) == nullptr || !SameFields(check, parts))
            return false;
    }
    count = int64_t(t);
    return true;
}

// On failure f is left unchanged: CountFromUTC writes only count, and UTCFromCount writes f only
// on success.
bool ShiftUTC(Fields& f, int64_t seconds)
{
    int64_t count;
    return CountFromUTC(f, count) && UTCFromCount(count + seconds, f);
}

}  // namespace

// ---- Construction and setting ----

GDateTime::GDateTime(bool now)
    : fDay(1)
    , fMonth(1)
    , fYear(1980)
    , fHour(0)
    , fMinute(0)
    , fSecond(0)
    , fOffsetSign(1)
    , fOffsetHours(0)
    , fOffsetMinutes(0)
{
    // Default construction stops here, with 1 January 1980 and offset +00:00.
    if (!now)
        return;
    const time_t t = time(nullptr);
    tm parts;
    if (t == time_t(-1) || gmtime_r(&t, &parts) == nullptr)
        return;
    // time() gives UTC, so its fields are stored directly and only the offset comes from the
    // machine.
    StoreNormalized(FieldsOf(parts));
    SetMachineOffset();
}

GDateTime::GDateTime(int day, int month, int year, bool utc)
    : GDateTime(day, month, year, 12, 0, 0, utc)
{
}

GDateTime::GDateTime(int day, int month, int year, int hour, int minute, int second, bool utc)
    : GDateTime()
{
    // Delegating to the default constructor first means that fields which cannot be counted leave
    // the value at 1 January 1980.
    Set(day, month, year, hour, minute, second, utc);
    SetMachineOffset();
}

GDateTime::GDateTime(int day, int month, int year, int hour, int minute, int second, int sign,
    int offsetHours, int offsetMinutes)
    : GDateTime()
{
    // Set converts the fields out of the given zone. SetOffset then records that zone for showing,
    // which Set alone never does.
    Set(day, month, year, hour, minute, second, sign, offsetHours, offsetMinutes);
    SetOffset(sign, offsetHours, offsetMinutes);
}

void GDateTime::Set(int day, int month, int year, int hour, int minute, int second, bool utc)
{
    SetFields({day, month, year, hour, minute, second}, utc);
}

void GDateTime::Set(int day, int month, int year, int hour, int minute, int second, int sign, int offsetHours,
    int offsetMinutes)
{
    SetInZone({day, month, year, hour, minute, second}, sign, offsetHours, offsetMinutes);
}

void GDateTime::Set(const GDateTime& other)
{
    // If the other's fields cannot be counted, the moment here stays as it was, while the offset
    // is still copied.
    StoreNormalized(other.GetFields());
    SetOffset(other.fOffsetSign, other.fOffsetHours, other.fOffsetMinutes);
}

void GDateTime::SetDate(int day, int month, int year, bool utc)
{
    if (utc) {
        StoreNormalized({day, month, year, fHour, fMinute, fSecond});
        return;
    }
    // The shown time of day is read before the date is replaced. With offset +02:00 and 23:30 UTC,
    // the kept time is 01:30; combined with the new date, it is shifted back by two hours.
    const Fields shown = GetShiftedFields();
    SetInZone({day, month, year, shown.hour, shown.minute, shown.second}, fOffsetSign, fOffsetHours,
        fOffsetMinutes);
}

void GDateTime::SetTime(int hour, int minute, int second, bool utc)
{
    if (utc) {
        StoreNormalized({fDay, fMonth, fYear, hour, minute, second});
        return;
    }
    // The shown date is kept, so at offset +02:00 and 23:30 UTC the new time of day is set on the
    // following calendar day and shifted back.
    const Fields shown = GetShiftedFields();
    SetInZone({shown.day, shown.month, shown.year, hour, minute, second}, fOffsetSign, fOffsetHours,
        fOffsetMinutes);
}

void GDateTime::Normalize()
{
    StoreNormalized(GetFields());
}

void GDateTime::SetAnsiCTm(const tm& value, bool utc)
{
    // Widens before adding, so tm_year + 1900 and tm_mon + 1 cannot overflow int.
    SetFields({value.tm_mday, int64_t(value.tm_mon) + 1, int64_t(value.tm_year) + 1900, value.tm_hour,
                  value.tm_min, value.tm_sec},
        utc);
    SetMachineOffset();
}

void GDateTime::GetAnsiCTm(tm& out) const
{
    out.tm_mday = fDay;
    // Clamped because fMonth - 1 or fYear - 1900 for values near INT_MIN would not fit an int.
    out.tm_mon = ClampToInt(int64_t(fMonth) - 1);
    out.tm_year = ClampToInt(int64_t(fYear) - 1900);
    out.tm_hour = fHour;
    out.tm_min = fMinute;
    out.tm_sec = fSecond;
    out.tm_isdst = -1;
}

// ---- Arithmetic ----

void GDateTime::AddDays(int days)
{
    AddTime(days, 0, 0, 0, 0, 0);
}

void GDateTime::AddMonths(int months)
{
    AddTime(0, months, 0, 0, 0, 0);
}

void GDateTime::AddTime(int days, int months, int years, int hours, int minutes, int seconds)
{
    // Every amount is added to the widened fields before the single normalisation, so the carries
    // combine: minutes +90 and hours +1 on 10:00 give 12:30.
    Fields f = GetFields();
    f.day += days;
    f.month += months;
    f.year += years;
    f.hour += hours;
    f.minute += minutes;
    f.second += seconds;
    StoreNormalized(f);
}

// ---- Comparison and differences ----

int GDateTime::CompareWith(const GDateTime& other) const
{
    // Fields are compared from the year down to the second. This matches time order only because
    // every setter stores normalised fields.
    const int32_t mine[] = {fYear, fMonth, fDay, fHour, fMinute, fSecond};
    const int32_t theirs[]
        = {other.fYear, other.fMonth, other.fDay, other.fHour, other.fMinute, other.fSecond};
    for (int i = 0; i < 6; ++i) {
        if (mine[i] != theirs[i])
            return mine[i] < theirs[i] ? -1 : 1;
    }
    return 0;
}

bool GDateTime::AreEqual(const GDateTime& a, const GDateTime& b, double toleranceSeconds)
{
    int64_t countA, countB;
    // Counted in UTC, so the offsets play no part.
    if (!CountFromUTC(a.GetFields(), countA) || !CountFromUTC(b.GetFields(), countB))
        return false;
    return toleranceSeconds > std::fabs(double(countA - countB));
}

double GDateTime::GetSecondsBetween(const GDateTime& other) const
{
    int64_t mine, theirs;
    if (!CountFromUTC(GetFields(), mine) || !CountFromUTC(other.GetFields(), theirs))
        return 0.0;
    // The int64 difference becomes a double, which is exact for any difference below 2^53 seconds.
    return double(mine - theirs);
}

int GDateTime::GetDaysBetween(const GDateTime& other) const
{
    // trunc rounds toward zero, so -1.5 days gives -1 and 2.9 days gives 2. The result is then
    // saturated to int.
    const double days = std::trunc(GetSecondsBetween(other) / 86400.0);
    if (days <= double(INT_MIN))
        return INT_MIN;
    if (days >= double(INT_MAX))
        return INT_MAX;
    return static_cast<int>(days);
}

int GDateTime::ElapsedSeconds()
{
    // The boot-time clock counts from start-up and, unlike the monotonic
    // one, keeps counting while the machine sleeps.
    timespec now;
#ifdef CLOCK_BOOTTIME
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return 0;
#else
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
#endif
    // A negative reading is treated like an unknown one and gives 0.
    if (now.tv_sec < 0)
        return 0;
    return ClampToInt(int64_t(now.tv_sec));
}

// ---- Zones ----

void GDateTime::GetLocalToUTCDifference(int& sign, int& hours, int& minutes)
{
    sign = 1;
    hours = 0;
    minutes = 0;
    // localtime_r need not look at TZ again by itself.
    tzset();
    const time_t now = time(nullptr);
    tm local;
    if (now == time_t(-1) || localtime_r(&now, &local) == nullptr)
        return;
    // The zone's own figure for this moment, daylight saving included: exact
    // also in the hours around a change and for changes other than an hour.
    const int64_t difference = local.tm_gmtoff;
    // Example: tm_gmtoff -19800 gives sign -1, hours 5 and minutes 30. The split uses the
    // magnitude, so hours and minutes are never negative.
    const int64_t magnitude = difference < 0 ? -difference : difference;
    sign = difference < 0 ? -1 : 1;
    hours = static_cast<int>(magnitude / 3600);
    minutes = static_cast<int>(magnitude % 3600 / 60);
}

void GDateTime::TranslateUTCToLocal(
    int& day, int& month, int& year, int& hour, int& minute, int& second, int sign, int hours, int minutes)
{
    Fields f {day, month, year, hour, minute, second};
    // The six arguments are written back only after the whole shift succeeds, so a failure leaves
    // all of them untouched.
    if (!ShiftUTC(f, OffsetSeconds(sign, hours, minutes)))
        return;
    day = static_cast<int>(f.day);
    month = static_cast<int>(f.month);
    year = static_cast<int>(f.year);
    hour = static_cast<int>(f.hour);
    minute = static_cast<int>(f.minute);
    second = static_cast<int>(f.second);
}

// ---- PDF date strings ----

int GDateTime::SetFromPDFDateTime(const GBuffer& text)
{
    const char* bytes = reinterpret_cast<const char*>(text.GetBytes());
    int length = text.GetLength();
    // Two bytes are needed before looking for the "D:" prefix. The prefix is optional, but a
    // leading D without a colon is refused.
    if (length < 2)
        return cPDFDateMalformed;
    if (bytes[0] == 'D') {
        if (bytes[1] != ':')
            return cPDFDateMalformed;
        bytes += 2;
        length -= 2;
    }
    // At least the four year characters must remain after the prefix.
    if (length < 4)
        return cPDFDateMalformed;

    // The first '+', '-' or 'Z' ends the date digits. One within the first four characters would
    // cut the year short.
    int marker = -1;
    for (int i = 0; i < length && marker < 0; ++i) {
        if (bytes[i] == '+' || bytes[i] == '-' || bytes[i] == 'Z')
            marker = i;
    }
    if (marker >= 0 && marker < 4)
        return cPDFDateMalformed;

    // Copies, so that the scanner stops at the end of the part.
    const std::string digits(bytes, marker < 0 ? length : marker);
    // Fields the text leaves out keep these defaults: "D:2024" is 1 January 2024, 00:00:00.
    unsigned year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int64_t fullYear;
    int result;
    // "19" followed by the years since 1900 (100 for 2000), as some writers
    // once did.
    if (digits.size() > 2 && digits[0] == '1' && digits[1] == '9' && digits[2] == '1') {
        // sscanf stops at the first missing or non-digit field. Fewer than one conversion means
        // not even a year was read.
        if (std::sscanf(digits.c_str(), "%5u%2u%2u%2u%2u%2u", &year, &month, &day, &hour, &minute, &second)
            < 1)
            return cPDFDateMalformed;
        // Example: "19100" is read by %5u as 19100, and 19100 - 17100 gives 2000; "19101" gives
        // 2001.
        fullYear = int64_t(year) - 17100;
        result = cPDFDateReadFiveDigitYear;
    } else {
        if (std::sscanf(digits.c_str(), "%4u%2u%2u%2u%2u%2u", &year, &month, &day, &hour, &minute, &second)
            < 1)
            return cPDFDateMalformed;
        fullYear = year;
        result = cPDFDateRead;
    }
    // The day is checked only against 31, so 31 February passes here and normalising carries it
    // into March.
    if (second > 59 || minute > 59 || hour > 23 || day < 1 || day > 31 || month < 1 || month > 12)
        return cPDFDateMalformed;

    Fields f {day, month, fullYear, hour, minute, second};
    bool hasZone = false;
    int sign = 1;
    unsigned zoneHours = 0, zoneMinutes = 0;
    // 'Z' sets a zero offset. With no marker at all, the fields are read as UTC and the stored
    // offset is kept.
    if (marker >= 0) {
        hasZone = true;
        if (bytes[marker] != 'Z') {
            sign = bytes[marker] == '-' ? -1 : 1;
            const std::string zone(bytes + marker + 1, length - marker - 1);
            // Zone fields the text omits stay 0, so "+05" alone is five hours with no minutes.
            std::sscanf(zone.c_str(), "%2u'%2u'", &zoneHours, &zoneMinutes);
            // Two characters read as more than 99 were a sign, not digits.
            if (zoneHours > 99 || zoneMinutes > 99)
                return cPDFDateMalformed;
            // Subtracting the offset turns the local fields into UTC: 10:00 at +05'30' becomes
            // 04:30 after normalising.
            f.hour -= sign * int64_t(zoneHours);
            f.minute -= sign * int64_t(zoneMinutes);
        }
    }
    // Malformed text has returned before this point, so only a readable date reaches here. The
    // value still stays unchanged if it cannot be counted.
    StoreNormalized(f);
    if (hasZone)
        SetOffset(sign, static_cast<int>(zoneHours), static_cast<int>(zoneMinutes));
    return result;
}

int GDateTime::CheckPDFDateTime(const GBuffer& text)
{
    // A scratch value lets the text be checked without touching any existing date.
    GDateTime scratch;
    return scratch.SetFromPDFDateTime(text);
}

void GDateTime::GetAsPDFDateTime(GBuffer& out) const
{
    // The fields are written as shown in the stored offset, and that offset follows them.
    const Fields f = GetShiftedFields();
    // The format has room for four year digits and two of everything else:
    // anything wider is written as the nearest value that fits.
    const unsigned year = Clamp(f.year, 0, 9999);
    const unsigned month = Clamp(f.month, 0, 99);
    const unsigned day = Clamp(f.day, 0, 99);
    const unsigned hour = Clamp(f.hour, 0, 99);
    const unsigned minute = Clamp(f.minute, 0, 99);
    const unsigned second = Clamp(f.second, 0, 99);
    char text[96];
    int length;
    // When both offset parts are zero or below, the Z form is written, whatever the sign.
    if (fOffsetMinutes <= 0 && fOffsetHours <= 0) {
        length = std::snprintf(
            text, sizeof text, "D:%04u%02u%02u%02u%02u%02uZ", year, month, day, hour, minute, second);
    } else {
        // Example: 1 March 2024, 15:00 UTC with offset -05:00 is written
        // "D:20240301100000-05'00'".
        length = std::snprintf(text, sizeof text, "D:%04u%02u%02u%02u%02u%02u%c%02u'%02u'", year, month, day,
            hour, minute, second, fOffsetSign < 0 ? '-' : '+', Clamp(fOffsetHours, 0, 99),
            Clamp(fOffsetMinutes, 0, 99));
    }
    out.Set(reinterpret_cast<const unsigned char*>(text), length);
}

// ---- Texts ----

GString GDateTime::LookUpText(int32_t id, const GString& language)
{
    // An empty language leaves the choice of language to the string pool.
    if (language.IsEmpty())
        return GStringPool::GetString(id);
    GString text;
    // A failed lookup in the requested language falls back to the text registered for enUS.
    if (!GStringPool::GetString(language, id, text))
        GStringPool::GetString(GString("enUS"), id, text);
    return text;
}

void GDateTime::GetDateAsString(GString& out, bool utc, const GString& pattern, const GString& language) const
{
    const Fields f = utc ? GetFields() : GetShiftedFields();
    GString text = pattern.IsEmpty() ? LookUpText(cDatePatternID, language) : pattern;
    // A month outside 1 to 12 gets an empty name, instead of an id outside the registered range.
    const GString monthName = f.month >= 1 && f.month <= 12
        ? LookUpText(cMonthNameBaseID + int32_t(f.month), language)
        : GString();
    // The order of the arguments fills the pattern's %1 with the day, %2 with the month name and
    // %3 with the year.
    text.SubstituteParams(GString(static_cast<int>(f.day)), monthName, GString(static_cast<int>(f.year)));
    out = text;
}

void GDateTime::GetTimeAsString(GString& out, bool utc, const GString& pattern) const
{
    const Fields f = utc ? GetFields() : GetShiftedFields();
    GString text = pattern.IsEmpty() ? GStringPool::GetString(cTimePatternID) : pattern;
    GString seconds, minutes, hours;
    seconds.SetInt(static_cast<int>(f.second), 2);
    minutes.SetInt(static_cast<int>(f.minute), 2);
    hours.SetInt(static_cast<int>(f.hour), 2);
    // The order seconds, minutes, hours fills %1, %2 and %3, so the default pattern "%3:%2:%1"
    // shows the hours first.
    text.SubstituteParams(seconds, minutes, hours);
    out = text;
}

void GDateTime::Initialize()
{
    // Registered under the language enUS, the one that LookUpText falls back to.
    GStringPoolSupport::AddStringPoolData(GBuffer("enUS"), "WinAnsiEncoding", sEnglishTexts,
        static_cast<int>(sizeof sEnglishTexts / sizeof sEnglishTexts[0]), false);
}

// ---- Internals ----

GDateTime::Fields GDateTime::GetFields() const
{
    return {fDay, fMonth, fYear, fHour, fMinute, fSecond};
}

GDateTime::Fields GDateTime::GetShiftedFields() const
{
    Fields f = GetFields();
    // The offset's seconds are added to the UTC count. When the shift fails, the unshifted UTC
    // fields are returned.
    ShiftUTC(f, OffsetSeconds(fOffsetSign, fOffsetHours, fOffsetMinutes));
    return f;
}

void GDateTime::StoreNormalized(const Fields& fields)
{
    // A moment past the ends of the year range would be stored half carried:
    // the value stays as it was instead.
    Fields f;
    int64_t count;
    if (!CountFromUTC(fields, count) || !UTCFromCount(count, f))
        return;
    fDay = static_cast<int32_t>(f.day);
    fMonth = static_cast<int32_t>(f.month);
    fYear = static_cast<int32_t>(f.year);
    fHour = static_cast<int32_t>(f.hour);
    fMinute = static_cast<int32_t>(f.minute);
    fSecond = static_cast<int32_t>(f.second);
}

void GDateTime::SetFields(const Fields& fields, bool utc)
{
    Fields f = fields;
    int64_t count;
    // When local fields cannot be turned into a count, they are stored as though they were UTC
    // rather than dropped.
    if (!utc && CountFromLocal(fields, count))
        UTCFromCount(count, f);
    StoreNormalized(f);
}

void GDateTime::SetInZone(const Fields& fields, int sign, int offsetHours, int offsetMinutes)
{
    Fields f = fields;
    // Subtracting the offset goes from the zone to UTC: 10:00 at +02:00 is 08:00 UTC. If the shift
    // fails, the fields are normalised as given.
    ShiftUTC(f, -OffsetSeconds(sign, offsetHours, offsetMinutes));
    StoreNormalized(f);
}

void GDateTime::SetOffset(int sign, int hours, int minutes)
{
    // Any negative sign becomes -1 and anything else +1. Hours and minutes are stored exactly as
    // given.
    fOffsetSign = sign < 0 ? -1 : 1;
    fOffsetHours = hours;
    fOffsetMinutes = minutes;
}

void GDateTime::SetMachineOffset()
{
    int sign, hours, minutes;
    GetLocalToUTCDifference(sign, hours, minutes);
    SetOffset(sign, hours, minutes);
}

// ---- Order ----

bool operator==(const GDateTime& a, const GDateTime& b)
{
    // Each of these operators compares the stored UTC fields through CompareWith and never looks
    // at the offsets.
    return a.CompareWith(b) == 0;
}

bool operator!=(const GDateTime& a, const GDateTime& b)
{
    return a.CompareWith(b) != 0;
}

bool operator<(const GDateTime& a, const GDateTime& b)
{
    return a.CompareWith(b) < 0;
}

bool operator>(const GDateTime& a, const GDateTime& b)
{
    return a.CompareWith(b) > 0;
}

bool operator<=(const GDateTime& a, const GDateTime& b)
{
    return a.CompareWith(b) <= 0;
}

bool operator>=(const GDateTime& a, const GDateTime& b)
{
    return a.CompareWith(b) >= 0;
}
