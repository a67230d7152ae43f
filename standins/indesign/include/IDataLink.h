// The link of a book's document to its file.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IDFile.h"
#include "IPMUnknown.h"

class IDataLink : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IDATALINK };

    // False when the link names no file.
    virtual bool GetFile(IDFile& file) const = 0;
};

#pragma GCC visibility pop
