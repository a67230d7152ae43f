// PUNIXPluginFiles: the few checks on the plug-in's own temporary items that
// the file-system facade does not offer, since it resolves links before it
// acts: an item's own kind without following it, a folder made private, a
// link removed as such.
#pragma once

class GPathName;

class PUNIXPluginFiles {
public:
    PUNIXPluginFiles() = delete;

    // Mode 0700 on a folder the plug-in has just made; false on failure.
    static bool MakePrivate(const GPathName& folder);
    // True when `item` lies strictly below `folder` and no component
    // below the folder, down to the item, is a symbolic link. The
    // folder must be absolute. With `itemMayBeLink` the item itself may be
    // a link (one that is removed as such, never followed).
    static bool IsBelowWithoutLinks(const GPathName& folder, const GPathName& item, bool itemMayBeLink = false);
    // True when the item itself is a symbolic link (not followed).
    static bool IsSymbolicLink(const GPathName& item);
    // Removes the link itself, never its target; true also when nothing was there.
    static bool RemoveLink(const GPathName& item);
};
