// The pages an export command writes.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"
#include "PMString.h"

class UIDList;

class IOutputPages : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IOUTPUTPAGES };

    // The pages (of one document's database), written as spreads when
    // `spreads` is set.
    virtual void InitializeFrom(const UIDList& pages, bool spreads) = 0;
    // The name of what is exported (the document's name).
    virtual void SetName(const PMString& name) = 0;
};

#pragma GCC visibility pop
