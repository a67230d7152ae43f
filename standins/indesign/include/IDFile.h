// The host's file reference.
//
// The plug-in names files by their classic colon-separated path (the
// start-up volume's name first, "Macintosh HD:Users:me:Report.indd"); the
// file itself is the POSIX path the platform maps it to: the start-up volume
// is "/", every other volume "/Volumes/<name>", and "/" and ":" trade places
// inside a name. The start-up volume's name is the platform's setting, so
// this mapping agrees with the one of the framework's path names.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "PMString.h"

#include <string>

class IDFile {
public:
    IDFile() = default;
    // A classic (colon) path; an empty one gives an empty file reference.
    explicit IDFile(const PMString& classicPath);
    // A POSIX path in UTF-8.
    static IDFile FromPOSIXPath(const std::string& path);

    bool IsEmpty() const { return fPath.empty(); }
    // The POSIX path in UTF-8; empty for an empty file reference.
    const std::string& GetPOSIXPath() const { return fPath; }
    // The classic (colon) path.
    PMString GetClassicPath() const;
    // The last name of the path (in its POSIX form).
    PMString GetFileName() const;

    friend bool operator==(const IDFile& a, const IDFile& b) { return a.fPath == b.fPath; }
    friend bool operator!=(const IDFile& a, const IDFile& b) { return a.fPath != b.fPath; }
    friend bool operator<(const IDFile& a, const IDFile& b) { return a.fPath < b.fPath; }

private:
    std::string fPath;
};

#pragma GCC visibility pop
