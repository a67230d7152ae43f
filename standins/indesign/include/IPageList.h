// The pages of a document, in page order.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"
#include "PMString.h"

class UIDList;

class IPageList : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IPAGELIST };

    virtual int32 GetPageCount() const = 0;
    // kInvalidUID for an index out of range.
    virtual UID GetNthPageUID(int32 index) const = 0;
    // Reads a page-range text as the user writes it ("1-3, 5") into the
    // pages it names, appended to `pages` (a list of the document's
    // database); false when the text names no pages of this document.
    // `option` is the host's range mode and reaches it as it is.
    virtual bool ParsePageRange(const PMString& range, UIDList& pages, int32 option) const = 0;
};

#pragma GCC visibility pop
