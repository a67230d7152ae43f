// The entry of the plug-in module: the plug-in object the host gets from
// GetPlugIn. It lives from the module's load to its unload; the factories
// of the startup service and the action component register with it.
#include "GIDCSPActionComponent.h"
#include "GIDCSPStartupShutdown.h"

#include "PlugIn.h"

namespace {

PlugIn sPlugIn;

// Refers to both factories, which keeps them in the linked module.
void DontDeadStrip()
{
    if (gFalse) {
        GetkGIDCSPActionComponentImpl_InterfaceFactory();
        GetkGIDCSPStartupShutdownImpl_InterfaceFactory();
    }
}

} // namespace

extern "C" IPlugIn* GetPlugIn()
{
    DontDeadStrip();
    return &sPlugIn;
}
