// A book: a file that lists documents. Its contents (IID_IBOOKCONTENTMGR)
// are an interface of the same object; its documents are UIDs in the book's
// database, each with a data link (IID_IDATALINK) to its file.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IDFile.h"
#include "IPMUnknown.h"
#include "PMString.h"

class IBook : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IBOOK };

    virtual PMString GetBookName() const = 0;
    virtual IDFile GetBookFile() const = 0;
    // True when the book holds changes not saved to its file.
    virtual bool IsModified() const = 0;
    virtual ErrorCode Save(const IDFile& file) = 0;
};

#pragma GCC visibility pop
