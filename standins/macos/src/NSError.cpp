/*
 * Builds NSError values from POSIX codes, with a given path quoted before the system's message.
 */
#include <Foundation/NSError.h>

#include "FoundationPosix.h"

#include <utility>

NSError::NSError(int code, std::string description)
    : fCode(code)
    , fDescription(std::move(description))
{
}

NSError NSError::errorWithPOSIXCode(int code, const std::string& path)
{
    std::string text = nsposix::ErrorText(code);
    if (!path.empty())
        text = "\xE2\x80\x9C" + path + "\xE2\x80\x9D: " + text;
    return NSError(code, text);
}

// Always returns false, so callers can report and return in one statement. A null error is
// skipped.
bool NSErrorReport(NSError* error, int code, const std::string& path)
{
    if (error)
        *error = NSError::errorWithPOSIXCode(code, path);
    return false;
}
