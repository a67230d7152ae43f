// The host's modal-dialog state: held while a modal window of a plug-in
// runs, so that the host keeps its own windows out of the way.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IModalDialogUtils : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IMODALDIALOGUTILS };

    // The handle that releases the state again.
    virtual ModalStateHandle AcquireModalDialogState() = 0;
    virtual void ReleaseModalDialogState(ModalStateHandle handle) = 0;
};

#pragma GCC visibility pop
