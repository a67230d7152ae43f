// The host's modal-dialog state: held while a modal window of a plug-in
// runs, so that the host keeps its own windows out of the way.
#pragma once

#include "IPMUnknown.h"

class IModalDialogUtils : public IPMUnknown {
public:
    enum { kDefaultIID = IID_IMODALDIALOGUTILS };

    // The handle that releases the state again.
    virtual ModalStateHandle AcquireModalDialogState() = 0;
    virtual void ReleaseModalDialogState(ModalStateHandle handle) = 0;
};
