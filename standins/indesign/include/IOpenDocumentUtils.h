// Opening documents from their files.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"
#include "UIDRef.h"

class IDFile;

class IOpenDocumentUtils : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IOPENDOCUMENTUTILS };

    // Opens the document of `file` (or finds it, when it is open already)
    // into `document`. The options are the host's open modes and reach it
    // as they are. A document that opened without a database leaves
    // `document` without one.
    virtual ErrorCode OpenDocument(const IDFile& file, UIDRef& document, int32 option1 = 0, int32 option2 = 0)
        = 0;
};

#pragma GCC visibility pop
