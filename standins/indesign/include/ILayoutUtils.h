// Layout utilities.
#pragma once

#include "IPMUnknown.h"

class IDocument;

class ILayoutUtils : public IPMUnknown {
public:
    enum { kDefaultIID = IID_ILAYOUTUTILS };

    // The document of the front window, not referenced; nil when no
    // document is open.
    virtual IDocument* GetFrontDocument() const = 0;
};
