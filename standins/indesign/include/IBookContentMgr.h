// The documents of a book, in book order, as UIDs of the book's database.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IBookContentMgr : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IBOOKCONTENTMGR };

    virtual int32 GetContentCount() const = 0;
    // kInvalidUID for an index out of range.
    virtual UID GetNthContent(int32 index) const = 0;
};

#pragma GCC visibility pop
