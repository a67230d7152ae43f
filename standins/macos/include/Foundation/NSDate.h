// Moments of the Foundation stand-in: seconds and nanoseconds since
// 1 January 1970 UTC, as the file system keeps them.
#pragma once

#include <cstdint>

struct NSDate {
    int64_t fSeconds = 0;
    int32_t fNanoseconds = 0;

    static NSDate dateWithTimeIntervalSince1970(int64_t seconds, int32_t nanoseconds = 0)
    {
        NSDate date;
        date.fSeconds = seconds;
        date.fNanoseconds = nanoseconds;
        return date;
    }
};

inline bool operator==(const NSDate& a, const NSDate& b)
{
    return a.fSeconds == b.fSeconds && a.fNanoseconds == b.fNanoseconds;
}
inline bool operator!=(const NSDate& a, const NSDate& b)
{
    return !(a == b);
}
