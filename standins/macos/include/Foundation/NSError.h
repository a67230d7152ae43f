// Errors of the Foundation stand-in.
//
// Every error here is of the POSIX domain: its code is the system's error
// number (ENOENT, EEXIST, EACCES, ...), to be compared by name. The
// description is the system's text with the item it concerns, in UTF-8.
#pragma once

#include <string>

class NSError {
public:
    NSError() = default;
    NSError(int code, std::string description);

    // The system's text for `code`, with the path it concerns when given.
    static NSError errorWithPOSIXCode(int code, const std::string& path = std::string());

    int code() const { return fCode; }
    const std::string& localizedDescription() const { return fDescription; }

private:
    int fCode = 0;
    std::string fDescription;
};

// Fills `*error` when one was asked for; always false, so a failing call can
// end with `return NSErrorReport(error, ...)`.
bool NSErrorReport(NSError* error, int code, const std::string& path = std::string());
