/*
 * Gives the base user-message service its fixed answers, which show nothing, and keeps the current
 * service in a file-local pointer. GetInstance makes a base service only when none is installed.
 * SetInstance takes over a new service and deletes the one it replaces. A flag records whether the
 * service came from SetInstance.
 */
#include "GUserMessage.h"

#include "GBuffer.h"
#include "GPathName.h"
#include "GString.h"

namespace {

const GUserMessage* sInstance = nullptr;
// Starts true and becomes true again after SetInstance(null); a base service made by GetInstance
// leaves it unchanged.
bool sHasDefaultInstance = true;

} // namespace

GUserMessage::~GUserMessage() = default;

bool GUserMessage::ShowMessage(const GString&, const GString&) const
{
    return true;
}

void GUserMessage::ShowInfoMessage(const GString&, const GString&) const
{
}

void GUserMessage::ShowErrorMessage(const GString&, const GString&) const
{
}

bool GUserMessage::ShowWarningMessage(const GString&, const GString&) const
{
    return true;
}

bool GUserMessage::ShowYesNoMessage(const GString&, const GString&) const
{
    return true;
}

bool GUserMessage::ShowFileChooserDialog(const GString&, const GFileType*, GPathName&) const
{
    return true;
}

bool GUserMessage::ShowFileChooserDialog(const GString&, const GTable<const GFileType*>&, GPathName&) const
{
    return true;
}

bool GUserMessage::ShowFileChooserDialog(const GString&, const GFileType*, GTable<GPathName>& chosen) const
{
    // Emptied so that a true answer still hands back no chosen paths.
    chosen.RemoveAll();
    return true;
}

bool GUserMessage::ShowFileChooserDialog(
    const GString&, const GTable<const GFileType*>&, GTable<GPathName>& chosen) const
{
    chosen.RemoveAll();
    return true;
}

bool GUserMessage::ShowOpenFolder(const GString&, GPathName&) const
{
    return false;
}

bool GUserMessage::ChooseSave(const GString&, const GString&, const GFileType*, GPathName&) const
{
    return false;
}

bool GUserMessage::ShowPreferenceMessage(const GString&, const GString&, bool&, bool) const
{
    return false;
}

bool GUserMessage::ShowPasswordDialog(const GString&, const GString&, GBuffer& password) const
{
    // A caller that goes on despite the false answer reads an empty password, never an earlier
    // one.
    password.SetLength(0);
    return false;
}

bool GUserMessage::CreatePasswordDialog(const GString&, const GString&, GString& password) const
{
    password.Clear();
    return false;
}

const GUserMessage* GUserMessage::GetInstance()
{
    // Also runs after SetInstance(null), so a fresh base service replaces the deleted one.
    if (sInstance == nullptr)
        sInstance = new GUserMessage;
    return sInstance;
}

void GUserMessage::SetInstance(const GUserMessage* service)
{
    // Deleting the live service and keeping its pointer would leave a
    // dangling service behind.
    if (service == sInstance)
        return;
    // The new service is in place before the old one goes, so that the old
    // one's destructor already sees its successor.
    const GUserMessage* old = sInstance;
    sInstance = service;
    // Installing null counts as returning to the default.
    sHasDefaultInstance = service == nullptr;
    delete old;
}

bool GUserMessage::HasDefaultInstance()
{
    return sHasDefaultInstance;
}
