// A document. Its page list (IID_IPAGELIST) and its font usage
// (IID_IDOCUMENTFONTUSAGE) are interfaces of the same object.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IDFile.h"
#include "IPMUnknown.h"
#include "PMString.h"

class IDocument : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IDOCUMENT };

    // The document's name (its file's name once it has one).
    virtual PMString GetName() const = 0;
    // The document's file; empty when it has never been saved.
    virtual IDFile GetFile() const = 0;
    // False when the document holds changes not saved to its file, or has
    // no file yet.
    virtual bool IsSaved() const = 0;
};

#pragma GCC visibility pop
