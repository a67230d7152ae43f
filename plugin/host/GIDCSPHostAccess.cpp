/*
 * Reaches the host application through the execution context's session, and the action manager
 * through that application; a missing link at any step answers nil.
 */
#include "GIDCSPHostAccess.h"

#include "IActionManager.h"
#include "IApplication.h"
#include "ISession.h"
#include "InterfacePtr.h"

IApplication* GIDCSPHostAccess::QueryApplication()
{
    ISession* session = GetExecutionContextSession();
    return session ? session->QueryApplication() : nullptr;
}

IActionManager* GIDCSPHostAccess::QueryActionManager()
{
    InterfacePtr<IApplication> application(QueryApplication());
    return application ? application->QueryActionManager() : nullptr;
}
