// The documents of a book, in book order, as UIDs of the book's database.
#pragma once

#include "IPMUnknown.h"

class IBookContentMgr : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IBOOKCONTENTMGR };

    virtual int32 GetContentCount() const = 0;
    // kInvalidUID for an index out of range.
    virtual UID GetNthContent(int32 index) const = 0;
};
