/*
 * Derives an Ostrelet's build number and identifier from where its files lie. Each one comes from
 * the first path component below the cache folder or its "Settings" folder, read as digits or
 * checked as a folder name. UpdateGUID rewrites that component in the context path. Both folders
 * are rebuilt from the special path on every call.
 */
#include "GPPSettings.h"

#include "GFileSystem.h"

namespace {

// The first component of `path` below `folder`, empty when there is none.
GString FirstComponentBelow(const GPathName& path, const GPathName& folder)
{
    const GPathName relative = path.GetRelativePathFrom(folder);
    // A path equal to the folder gives an empty relative path, and a result that still has a root
    // is not below the folder; neither has a component.
    if (relative.IsEmpty() || relative.HasRootPath())
        return GString();
    const GString& text = relative.GetCrossPlatformString();
    const int slash = text.FindFirst('/');
    // For "1234/Ostrelet.app" the slash is at 4 and "1234" comes back; text without a slash is
    // returned whole.
    return slash < 0 ? text : text.GetSubstring(0, slash);
}

} // namespace

GPathName GPPSettings::GetCacheFolder()
{
    GPathName folder = GFileSystem::GetSpecialPath(GFileSystem::cUserBrevanePathID);
    folder.Append(GString("Ostrelet"));
    folder.Append(GString("Cache"));
    return folder;
}

GPathName GPPSettings::GetSettingsFolder()
{
    GPathName folder = GetCacheFolder();
    folder.Append(GString("Settings"));
    return folder;
}

bool GPPSettings::IsUsableGUID(const GString& guid)
{
    return GPathName::IsSafeName(guid);
}

int GPPSettings::GetBuildNumber(const GPPSettings& settings)
{
    if (settings.ApplicationPath.IsEmpty())
        return 0;
    const GString first = FirstComponentBelow(settings.ApplicationPath, GetCacheFolder());
    // Outside the cache folder the first component is "..": no digits.
    return first.IsEmpty() ? 0 : first.GetInt32();
}

bool GPPSettings::GetGUID(const GPPSettings& settings, GString& guid)
{
    guid.Clear();
    if (settings.ContextFilePath.IsEmpty())
        return false;
    const GString first = FirstComponentBelow(settings.ContextFilePath, GetSettingsFolder());
    // A path outside "Settings" would give "..": no identifier at all.
    if (!IsUsableGUID(first))
        return false;
    guid = first;
    return true;
}

bool GPPSettings::UpdateGUID(const GString& guid, GPPSettings& settings)
{
    GString current;
    if (!GetGUID(settings, current) || !IsUsableGUID(guid))
        return false;
    // The same identifier leaves the path as it is and still counts as success.
    if (current == guid)
        return true;
    GString path = settings.ContextFilePath.GetCrossPlatformString();
    // Replace's result decides: when it reports that no text was replaced, the path is left
    // unchanged and the call answers false.
    if (!path.Replace(0, current, guid))
        return false;
    settings.ContextFilePath = GPathName(path);
    return true;
}
