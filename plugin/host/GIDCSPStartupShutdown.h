// GIDCSPStartupShutdown: the startup service. When the host starts, it puts
// the two "Export to Ostrelet..." commands into the File menu and the Book
// panel menu.
#pragma once

#include "CPMUnknown.h"
#include "IStartupShutdownService.h"

class InterfaceFactory;

class GIDCSPStartupShutdown : public CPMUnknown<IStartupShutdownService> {
public:
    explicit GIDCSPStartupShutdown(IPMUnknown* boss);

    // Registers each export action with its menu item, unless the host
    // knows the action already.
    void Startup() override;
    void Shutdown() override;
};

// The factory of kGIDCSPStartupShutdownImpl.
const InterfaceFactory& GetkGIDCSPStartupShutdownImpl_InterfaceFactory();
