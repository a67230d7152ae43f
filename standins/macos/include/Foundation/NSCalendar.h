// The Gregorian calendar of the Foundation stand-in, in the system's time
// zone (the C library's, so TZ holds) or in UTC. Fractions of a second are
// not carried into the components.
#pragma once

#include <Foundation/NSDate.h>

#include <optional>
#include <string>

enum NSCalendarUnit : unsigned long {
    NSCalendarUnitYear = 1UL << 2,
    NSCalendarUnitMonth = 1UL << 3,
    NSCalendarUnitDay = 1UL << 4,
    NSCalendarUnitHour = 1UL << 5,
    NSCalendarUnitMinute = 1UL << 6,
    NSCalendarUnitSecond = 1UL << 7,
};

extern const char* const NSCalendarIdentifierGregorian;

// Fields that were not asked for stay 0.
struct NSDateComponents {
    long year = 0;
    long month = 0;
    long day = 0;
    long hour = 0;
    long minute = 0;
    long second = 0;
};

class NSTimeZone {
public:
    static NSTimeZone systemTimeZone();
    // Only "UTC" and "GMT" are known; other abbreviations give none.
    static std::optional<NSTimeZone> timeZoneWithAbbreviation(const std::string& abbreviation);

    bool isUTC() const { return fUTC; }

private:
    explicit NSTimeZone(bool utc)
        : fUTC(utc)
    {
    }

    bool fUTC;
};

class NSCalendar {
public:
    // None for any identifier but the Gregorian one. Starts in the system's
    // time zone.
    static std::optional<NSCalendar> calendarWithIdentifier(const std::string& identifier);

    void setTimeZone(const NSTimeZone& zone) { fZone = zone; }
    const NSTimeZone& timeZone() const { return fZone; }

    // The fields of `date` that `units` asks for; all zero when the date
    // cannot be split (out of the C library's range).
    NSDateComponents components(unsigned long units, const NSDate& date) const;
    // Out-of-range fields carry over (month 13 is next January); none when
    // the moment cannot be represented.
    std::optional<NSDate> dateFromComponents(const NSDateComponents& components) const;

private:
    NSCalendar()
        : fZone(NSTimeZone::systemTimeZone())
    {
    }

    NSTimeZone fZone;
};
