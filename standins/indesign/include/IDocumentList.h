// The documents open in the host (an interface of the application).
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IDFile;
class IDocument;

class IDocumentList : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IDOCUMENTLIST };

    virtual int32 GetDocCount() const = 0;
    // Not referenced; nil for an index out of range.
    virtual IDocument* GetNthDoc(int32 index) const = 0;
    // The open document of that file, not referenced; nil when none is open.
    virtual IDocument* FindDocument(const IDFile& file) const = 0;
};

#pragma GCC visibility pop
