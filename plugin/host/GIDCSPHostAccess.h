// The host's application and action manager as the plug-in reaches them:
// through the session of the execution context. Each answers a new
// reference (hold it in an InterfacePtr), or nil when the host has no such
// object.
#pragma once

class IActionManager;
class IApplication;

namespace GIDCSPHostAccess {

IApplication* QueryApplication();
IActionManager* QueryActionManager();

} // namespace GIDCSPHostAccess
