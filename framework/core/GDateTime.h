// GDateTime: the framework's calendar value.
//
// A moment held as six UTC fields (day, month, year, hour, minute, second)
// together with the zone offset in which it is to be shown: local time = UTC
// + sign x (offset hours x 3600 + offset minutes x 60) seconds. The default
// value is 1 January 1980, 00:00:00, offset +00:00.
//
// Every setter and adder ends by normalising: out-of-range values carry into
// the next field (second 60 is the next minute, month 13 the next January,
// day 0 the last day of the month before). Normalising, shifting into a zone
// and differences are plain calendar arithmetic in UTC, so a moment never
// moves because the machine's zone has a daylight-saving change near it; only
// the setters told that their values are the machine's local time, and the
// machine's offset, consult the local zone's rules.
//
// An operation whose result would lie past the ends of the year range (an
// int) leaves the value as it was; nothing here throws for a bad value. The
// text operations may throw the framework's memory exception.
//
// A plain value without a lock. The conversions use only the reentrant C
// library calls, so values on different threads do not disturb each other.
#pragma once

#include "GBuffer.h"
#include "GString.h"

#include <cstdint>
#include <ctime>

// The six moment fields in a form wide enough for arithmetic (GDateTime.cpp).
struct GDateTimeFields;

class GDateTime {
public:
    using GRelocatableTag = void;

    // Ids of the texts registered by Initialize: month m is cMonthNameBaseID + m.
    static constexpr int32_t cMonthNameBaseID = 2400;
    static constexpr int32_t cDatePatternID = 2413; // %1 day, %2 month name, %3 year
    static constexpr int32_t cTimePatternID = 2414; // %1 seconds, %2 minutes, %3 hours

    // Results of reading a PDF date.
    enum : int {
        cPDFDateMalformed = 0,
        cPDFDateRead = 1,
        cPDFDateReadFiveDigitYear = 2,
    };

    // ---- Construction and setting ----
    //
    // `utc` says whether the given fields are UTC; false means they are the
    // machine's local time and are turned into UTC first.

    // False: the default value. True: now, with the machine's current offset
    // (the default value when the C library cannot give the time).
    explicit GDateTime(bool now = false);
    // At noon; the machine's current offset.
    GDateTime(int day, int month, int year, bool utc);
    // The machine's current offset.
    GDateTime(int day, int month, int year, int hour, int minute, int second, bool utc);
    // The fields are given in the zone with that offset, which is stored.
    GDateTime(int day, int month, int year, int hour, int minute, int second, int sign, int offsetHours,
        int offsetMinutes);
    GDateTime(const GDateTime& other) = default;
    GDateTime& operator=(const GDateTime& other) = default;

    // The stored offset is left as it was.
    void Set(int day, int month, int year, int hour, int minute, int second, bool utc);
    // Values given in the zone with that offset; the stored offset is left as it was.
    void Set(int day, int month, int year, int hour, int minute, int second, int sign, int offsetHours,
        int offsetMinutes);
    // The moment (normalised) and then the offset of the other.
    void Set(const GDateTime& other);
    // Replaces the date and keeps the time of day. With `utc` false both are
    // read in the stored offset: the time of day is the one shown there, and
    // the combined values are turned back into UTC through that offset.
    void SetDate(int day, int month, int year, bool utc);
    // Replaces the time of day and keeps the date; `utc` as for SetDate.
    void SetTime(int hour, int minute, int second, bool utc);
    void Normalize();

    // Set from a C `tm` (tm_mday, tm_mon + 1, tm_year + 1900, the time of
    // day), then the machine's current offset.
    void SetAnsiCTm(const tm& value, bool utc);
    // The six fields into a C `tm`, daylight saving "to be determined" (-1);
    // the other members are not touched.
    void GetAnsiCTm(tm& out) const;

    // ---- Fields ----

    int GetDay() const { return fDay; }
    int GetMonth() const { return fMonth; }
    int GetYear() const { return fYear; }
    int GetHour() const { return fHour; }
    int GetMinute() const { return fMinute; }
    int GetSecond() const { return fSecond; }
    int GetOffsetSign() const { return fOffsetSign; }
    int GetOffsetHours() const { return fOffsetHours; }
    int GetOffsetMinutes() const { return fOffsetMinutes; }

    // ---- Arithmetic (overflow carries into the next field) ----

    void AddDays(int days);
    // 31 January + 1 month is early March.
    void AddMonths(int months);
    void AddTime(int days, int months, int years, int hours, int minutes, int seconds);

    // ---- Comparison and differences (the offset is ignored) ----

    // -1 when this value is earlier, 0 when equal, 1 when later.
    int CompareWith(const GDateTime& other) const;
    // False when either value cannot be counted; else whether the tolerance
    // is strictly greater than the distance in seconds.
    static bool AreEqual(const GDateTime& a, const GDateTime& b, double toleranceSeconds);
    // This minus other; 0.0 when either value cannot be counted.
    double GetSecondsBetween(const GDateTime& other) const;
    // Whole days, truncated toward zero.
    int GetDaysBetween(const GDateTime& other) const;
    // Whole seconds since the system started (time asleep included); 0 when
    // unknown.
    static int ElapsedSeconds();

    // ---- Zones ----

    // The machine's current offset of local time from UTC, daylight saving
    // included.
    static void GetLocalToUTCDifference(int& sign, int& hours, int& minutes);
    // Shifts UTC values in place into the zone with that offset; values that
    // cannot be counted are left as they are.
    static void TranslateUTCToLocal(int& day, int& month, int& year, int& hour, int& minute, int& second,
        int sign, int hours, int minutes);

    // ---- PDF date strings: D:YYYYMMDDHHmmSS followed by Z, +HH'mm' or -HH'mm' ----

    // One of the results above; a malformed date leaves the value unchanged.
    // A date without a zone is read as UTC and keeps the stored offset.
    // Digits beginning "191" are the old five-digit form: "19" followed by
    // the years since 1900.
    int SetFromPDFDateTime(const GBuffer& text);
    static int CheckPDFDateTime(const GBuffer& text);
    // Exactly 17 bytes (zone Z) or 23 bytes; a year outside 0 ... 9999 is
    // written as the nearest of the two.
    void GetAsPDFDateTime(GBuffer& out) const;

    // ---- Texts ----

    // The date of the UTC moment (`utc`) or of the moment shown in the stored
    // offset, through `pattern` or, when it is empty, the date pattern text.
    // Texts come from `language`, falling back to English; an empty language
    // means the string pool's ordinary lookup.
    void GetDateAsString(GString& out, bool utc, const GString& pattern = GString::cEmptyString,
        const GString& language = GString::cEmptyString) const;
    // The time of day, two digits per field, through `pattern` or the time
    // pattern text.
    void GetTimeAsString(GString& out, bool utc, const GString& pattern = GString::cEmptyString) const;

    // Registers the English month names and patterns with the string pool;
    // texts already present for those ids are kept.
    static void Initialize();

private:
    using Fields = GDateTimeFields;

    Fields GetFields() const;
    // The moment as shown in the stored offset (unshifted when it cannot be counted).
    Fields GetShiftedFields() const;
    // Normalises and stores; the value is left unchanged when the fields
    // cannot be counted.
    void StoreNormalized(const Fields& fields);
    void SetFields(const Fields& fields, bool utc);
    void SetInZone(const Fields& fields, int sign, int offsetHours, int offsetMinutes);
    void SetOffset(int sign, int hours, int minutes);
    void SetMachineOffset();
    static GString LookUpText(int32_t id, const GString& language);

    int32_t fDay;
    int32_t fMonth;
    int32_t fYear;
    int32_t fHour;
    int32_t fMinute;
    int32_t fSecond;
    int32_t fOffsetSign;
    int32_t fOffsetHours;
    int32_t fOffsetMinutes;
};

// Equality and order of the moment; the offset is ignored.
bool operator==(const GDateTime& a, const GDateTime& b);
bool operator!=(const GDateTime& a, const GDateTime& b);
bool operator<(const GDateTime& a, const GDateTime& b);
bool operator>(const GDateTime& a, const GDateTime& b);
bool operator<=(const GDateTime& a, const GDateTime& b);
bool operator>=(const GDateTime& a, const GDateTime& b);
