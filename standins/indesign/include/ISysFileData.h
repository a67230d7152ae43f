// The file a command writes.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IDFile.h"
#include "IPMUnknown.h"

class ISysFileData : public IPMUnknown {
public:
    enum { kDefaultIID = IID_ISYSFILEDATA };

    virtual void Set(const IDFile& file) = 0;
    virtual IDFile GetSysFile() const = 0;
};

#pragma GCC visibility pop
