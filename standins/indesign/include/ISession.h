// The host's session: its application and the user's active context. The
// book manager is an interface of the session (IID_IBOOKMANAGER).
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"

class IActiveContext;
class IApplication;

class ISession : public IPMUnknown {
public:
    enum { kDefaultIID = IID_ISESSION };

    // With a reference added; nil when the host has no application.
    virtual IApplication* QueryApplication() const = 0;
    // Not referenced: it lives as long as the session.
    virtual IActiveContext* GetActiveContext() const = 0;
};

// The session of the running host, not referenced; nil when the host has
// none.
ISession* GetExecutionContextSession();

#pragma GCC visibility pop
