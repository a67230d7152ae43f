// The file side of a document: closing it.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"
#include "UIDRef.h"

class IDocFileHandler : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IDOCFILEHANDLER };

    // Closes the document's window and the document. `option` is the
    // host's close mode and reaches it as it is.
    virtual void Close(const UIDRef& document, int32 option = 0) = 0;
};

#pragma GCC visibility pop
