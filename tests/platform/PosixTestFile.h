// A file handle over PUNIXFileImp that keeps the owner's state as the
// framework's file object does, for the POSIX file tests and their helper.
#pragma once

#include "GASCIIEncoding.h"
#include "GException.h"
#include "GPathName.h"
#include "GPlatformEncodingFactory.h"
#include "GString.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"
#include "PMacPlatformEncodingFactory.h"
#include "PUNIXFileImp.h"

#include <string>

namespace posixtest {

// Sets the encoding singletons the framework asks for. PathOf relies on the UTF-8 one being set.
inline void InstallEncodings()
{
    GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
    GASCIIEncoding::SetInstance(new GASCIIEncoding);
    GUTF8Encoding::SetInstance(new GUTF8Encoding);
    GPlatformEncodingFactory::SetInstance(new PMacPlatformEncodingFactory);
}

// Clears the singletons in the reverse order of InstallEncodings.
inline void RemoveEncodings()
{
    GPlatformEncodingFactory::SetInstance(nullptr);
    GUTF8Encoding::SetInstance(nullptr);
    GASCIIEncoding::SetInstance(nullptr);
    GUnicodeEncoding::SetInstance(nullptr);
}

inline GPathName PathOf(const std::string& utf8)
{
    // The string's bytes are read as UTF-8, so non-ASCII names reach the file system unchanged.
    return GPathName(GString(reinterpret_cast<const unsigned char*>(utf8.data()),
        static_cast<int>(utf8.size()), GUTF8Encoding::GetInstance()));
}

// Holds the owner state PUNIXFileImp asks for through its hooks. Every field is public, so tests
// can set or check it directly.
class TestFile : public PUNIXFileImp {
public:
    explicit TestFile(const std::string& path)
        : fPath(PathOf(path))
    {
    }
    ~TestFile() override
    {
        try {
            // GException is swallowed here, so a failing Close cannot throw out of a destructor.
            Close();
        } catch (const GException&) {
        }
    }

    long long GetPos() const override
    {
        // Counts every call, so a test can see that the position was asked for. An unset position
        // (-1) is filled from the descriptor and kept.
        ++fGetPosCalls;
        if (fCachedPos == -1)
            fCachedPos = GetFilePosition();
        return fCachedPos;
    }
    const GPathName& GetFilePath() const override { return fPath; }
    long long GetCachedPos() const override { return fCachedPos; }
    void SetCachedPos(long long position) const override { fCachedPos = position; }
    long long GetCachedLength() const override { return fCachedLength; }
    void SetCachedLength(long long length) const override { fCachedLength = length; }
    bool GetReopenWritable() const override { return false; }

    GPathName fPath;
    // Mutable because the const hooks set these fields. The position starts at 0 and the length at
    // -1 (unknown).
    mutable long long fCachedPos = 0;
    mutable long long fCachedLength = -1;
    mutable int fGetPosCalls = 0;
};

} // namespace posixtest
