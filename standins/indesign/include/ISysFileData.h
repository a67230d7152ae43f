// The file a command writes.
#pragma once

#include "IDFile.h"
#include "IPMUnknown.h"

class ISysFileData : public IPMUnknown {
public:
    enum { kDefaultIID = IID_ISYSFILEDATA };

    virtual void Set(const IDFile& file) = 0;
    virtual IDFile GetSysFile() const = 0;
};
