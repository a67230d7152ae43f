/*
 * Gives a Gregorian calendar built on the C library's time functions. calendarWithIdentifier
 * accepts only "gregorian", and a time zone is either UTC or the system zone. The calendar's fZone
 * decides between gmtime_r/timegm and localtime_r/mktime. components splits a date's seconds into
 * the requested fields, and dateFromComponents turns fields back into seconds.
 */
#include <Foundation/NSCalendar.h>

#include <cerrno>
#include <climits>
#include <ctime>

const char* const NSCalendarIdentifierGregorian = "gregorian";

NSTimeZone NSTimeZone::systemTimeZone()
{
    return NSTimeZone(false);
}

std::optional<NSTimeZone> NSTimeZone::timeZoneWithAbbreviation(const std::string& abbreviation)
{
    if (abbreviation == "UTC" || abbreviation == "GMT")
        return NSTimeZone(true);
    return std::nullopt;
}

std::optional<NSCalendar> NSCalendar::calendarWithIdentifier(const std::string& identifier)
{
    if (identifier != NSCalendarIdentifierGregorian)
        return std::nullopt;
    return NSCalendar();
}

NSDateComponents NSCalendar::components(unsigned long units, const NSDate& date) const
{
    NSDateComponents result;
    const time_t seconds = static_cast<time_t>(date.fSeconds);
    tm fields {};
    // The system zone follows TZ, as the C library reads it.
    if (fZone.isUTC() ? !::gmtime_r(&seconds, &fields) : (::tzset(), !::localtime_r(&seconds, &fields)))
        return result;
    if (units & NSCalendarUnitYear)
        result.year = static_cast<long>(fields.tm_year) + 1900;
    if (units & NSCalendarUnitMonth)
        result.month = fields.tm_mon + 1;
    if (units & NSCalendarUnitDay)
        result.day = fields.tm_mday;
    if (units & NSCalendarUnitHour)
        result.hour = fields.tm_hour;
    if (units & NSCalendarUnitMinute)
        result.minute = fields.tm_min;
    if (units & NSCalendarUnitSecond)
        result.second = fields.tm_sec;
    return result;
}

std::optional<NSDate> NSCalendar::dateFromComponents(const NSDateComponents& components) const
{
    // Example: year 2024 and month 3 become tm_year 124 and tm_mon 2. A value that does not fit an
    // int gives nullopt.
    const long year = components.year - 1900;
    if (year < INT_MIN || year > INT_MAX)
        return std::nullopt;
    const long fieldsInRange[]
        = {components.month - 1, components.day, components.hour, components.minute, components.second};
    for (long field : fieldsInRange) {
        if (field < INT_MIN || field > INT_MAX)
            return std::nullopt;
    }
    tm fields {};
    fields.tm_year = static_cast<int>(year);
    fields.tm_mon = static_cast<int>(components.month - 1);
    fields.tm_mday = static_cast<int>(components.day);
    fields.tm_hour = static_cast<int>(components.hour);
    fields.tm_min = static_cast<int>(components.minute);
    fields.tm_sec = static_cast<int>(components.second);
    // -1 lets mktime decide whether daylight saving applies.
    fields.tm_isdst = -1;
    errno = 0;
    // Both functions normalize out-of-range fields, so month 13 rolls into January of the
    // following year.
    const time_t seconds = fZone.isUTC() ? ::timegm(&fields) : ::mktime(&fields);
    // -1 is also one second before 1970; the C library then leaves errno alone.
    if (seconds == static_cast<time_t>(-1) && errno != 0)
        return std::nullopt;
    return NSDate::dateWithTimeIntervalSince1970(static_cast<int64_t>(seconds));
}
