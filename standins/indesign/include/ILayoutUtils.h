// Layout utilities.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IDocument;

class ILayoutUtils : public IPMUnknown {
public:
    enum { kDefaultIID = IID_ILAYOUTUTILS };

    // The document of the front window, not referenced; nil when no
    // document is open.
    virtual IDocument* GetFrontDocument() const = 0;
};

#pragma GCC visibility pop
