// The open books (an interface of the session).
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IBook;
class IDFile;

class IBookManager : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IBOOKMANAGER };

    virtual int32 GetBookCount() const = 0;
    // Not referenced; nil when no book is current.
    virtual IBook* GetCurrentBook() const = 0;
    // The open book of that file, not referenced; nil when none is open.
    virtual IBook* FindBook(const IDFile& file) const = 0;
    virtual void SetCurrentBook(IBook* book) = 0;
};

#pragma GCC visibility pop
