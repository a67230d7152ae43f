#include "GIDCSPWindowSupport.h"

#include "IModalDialogUtils.h"
#include "InterfacePtr.h"
#include "UtilsBoss.h"

std::vector<ModalStateHandle> GIDCSPWindowSupport::sAcquireModalDialogState;

void GIDCSPWindowSupport::StartModalLoop(void*)
{
    // A start without the host's utilities still takes its place (an empty
    // handle), so that each stop pairs with its own start.
    sAcquireModalDialogState.reserve(sAcquireModalDialogState.size() + 1);
    InterfacePtr<IModalDialogUtils> utils(UtilsBoss::Query<IModalDialogUtils>());
    sAcquireModalDialogState.push_back(utils ? utils->AcquireModalDialogState() : nullptr);
}

void GIDCSPWindowSupport::StopModalLoop(void*)
{
    if (sAcquireModalDialogState.empty())
        return;
    const ModalStateHandle handle = sAcquireModalDialogState.back();
    sAcquireModalDialogState.pop_back();
    if (handle == nullptr)
        return;
    InterfacePtr<IModalDialogUtils> utils(UtilsBoss::Query<IModalDialogUtils>());
    if (utils)
        utils->ReleaseModalDialogState(handle);
}

void* GIDCSPWindowSupport::GetMainWindowHandle()
{
    return nullptr;
}
