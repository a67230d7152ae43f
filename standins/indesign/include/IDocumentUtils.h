// Document utilities: saving a document and the file handler of a document.
#pragma once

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
