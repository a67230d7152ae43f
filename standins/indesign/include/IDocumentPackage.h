// The package of a document.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPackage.h"

class IDocument;

class IDocumentPackage : public IPackage {
public:
    enum { kDefaultIID = IID_IDOCUMENTPACKAGE };

    virtual void SetDocument(IDocument* document) = 0;
};

#pragma GCC visibility pop
