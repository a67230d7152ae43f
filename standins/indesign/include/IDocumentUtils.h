// Document utilities: saving a document and the file handler of a document.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"
#include "UIDRef.h"

class IDocFileHandler;

class IDocumentUtils : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IDOCUMENTUTILS };

    // Saves the document to its file.
    virtual ErrorCode SaveDocument(const UIDRef& document) = 0;
    // The file handler of the document with a reference added; nil when the
    // host has none for it.
    virtual IDocFileHandler* QueryDocFileHandler(const UIDRef& document) = 0;
};

#pragma GCC visibility pop
