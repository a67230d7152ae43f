// The package of a document.
#pragma once

#include "IPackage.h"

class IDocument;

class IDocumentPackage : public IPackage {
public:
    enum { kDefaultIID = IID_IDOCUMENTPACKAGE };

    virtual void SetDocument(IDocument* document) = 0;
};
