/*
 * Registers the plug-in's startup service with the host through a static interface factory; at
 * startup the service adds both export actions and their menu items. The action manager comes from
 * the session's application, and the menu manager from the same object; when either is missing,
 * nothing is added. Each table entry gives an action, its key area, its menu path and its
 * position.
 */
#include "GIDCSPStartupShutdown.h"

#include "GIDCSPHostAccess.h"
#include "GIDCSPID.h"
#include "GIDCSPInterfaceFactory.h"

#include "IActionManager.h"
#include "IMenuManager.h"
#include "InterfaceFactory.h"
#include "InterfacePtr.h"

namespace {

// Built at static initialisation and handed out by reference below, so the one factory object
// lives as long as the module.
InterfaceFactory sFactory(kGIDCSPStartupShutdownImpl,
    GIDCSPInterfaceFactory<GIDCSPStartupShutdown, IStartupShutdownService>::Create,
    GIDCSPInterfaceFactory<GIDCSPStartupShutdown, IStartupShutdownService>::Destroy,
    GIDCSPInterfaceFactory<GIDCSPStartupShutdown, IStartupShutdownService>::SizeOf, nullptr, nullptr, nullptr);

struct MenuAction {
    ActionID fAction;
    const char* fArea;
    const char* fMenuPath;
    PMReal fPosition;
};

const MenuAction sMenuActions[] = {
    {kGIDCSPSaveAsActionID, "KBSCE File menu", "Main:&File", 1301.0},
    {kGIDCSPExportBookActionID, "KBSCE Palette Menus: Book: ", "BookPanelPopup", 1101.0},
};

} // namespace

const InterfaceFactory& GetkGIDCSPStartupShutdownImpl_InterfaceFactory()
{
    return sFactory;
}

GIDCSPStartupShutdown::GIDCSPStartupShutdown(IPMUnknown* boss)
    : CPMUnknown<IStartupShutdownService>(boss)
{
}

void GIDCSPStartupShutdown::Startup()
{
    InterfacePtr<IActionManager> actions(GIDCSPHostAccess::QueryActionManager());
    if (!actions)
        return;
    InterfacePtr<IMenuManager> menus(actions, IID_IMENUMANAGER);
    if (!menus)
        return;
    for (const MenuAction& item : sMenuActions) {
        // A known action is skipped together with its menu item, so a second startup adds no
        // duplicates.
        if (actions->IsKnownAction(item.fAction))
            continue;
        actions->AddAction(kGIDCSPActionComponentImpl, item.fAction, PMString(), PMString(item.fArea), 0, 1, 0, 1);
        menus->AddMenuItem(item.fAction, PMString(item.fMenuPath), item.fPosition, 0, 0, 0);
    }
}

void GIDCSPStartupShutdown::Shutdown()
{
}
