// The fonts a document uses.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"
#include "PMString.h"

class IDocumentFontUsage : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IDOCUMENTFONTUSAGE };

    // Brings the usage up to date with the document's content.
    virtual void Update() = 0;
    virtual int32 GetMissingFontCount() const = 0;
    // The name of a missing font, in the host's order.
    virtual PMString GetNthMissingFontName(int32 index) const = 0;
};

#pragma GCC visibility pop
