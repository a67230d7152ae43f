// PUNIXPrivateItems: a program's own items below a folder where others may
// create items too (the global temporary folder), and the checks on them that
// the file-system facade does not offer, since it resolves links before it
// acts: an item's own kind without following it, a new folder that is
// private from the start, a link removed as such, a tree removed without
// following any link and without paths that grow with its depth.
//
// Results are 0 or an errno value where a reason is useful; nothing throws.
#pragma once

#include <functional>
#include <string>

class GPathName;

class PUNIXPrivateItems {
public:
    PUNIXPrivateItems() = delete;

    // Makes a new folder right below `parent`, mode 0700 from the start,
    // named by `digits` decimal digits (1 to 9). The names are tried from a
    // random one on, each at most once, so a name space that is full ends
    // with EEXIST after one pass; any failure other than a taken name ends
    // at once with its errno.
    static int MakeUniqueFolder(const GPathName& parent, int digits, GPathName& made);

    // True when `item` lies strictly below `folder` and no component
    // below the folder, down to the item, is a symbolic link. The
    // folder must be absolute. With `itemMayBeLink` the item itself may be
    // a link (one that is removed as such, never followed).
    static bool IsBelowWithoutLinks(const GPathName& folder, const GPathName& item, bool itemMayBeLink = false);
    // True when the item itself is a symbolic link (not followed).
    static bool IsSymbolicLink(const GPathName& item);
    // Removes the link itself, never its target; true also when nothing was there.
    static bool RemoveLink(const GPathName& item);

    // Removes `folder` with everything in it by PUNIXConfinedFolder's walk:
    // no link below it is followed (a link is removed as such), and the
    // work grows with the number of items, not with their depth or width.
    // The folder itself must be a folder, not a link (ELOOP) nor a file
    // (ENOTDIR). 0 also when nothing was there.
    static int RemoveTree(const GPathName& folder);

    // True when `folder` itself (not followed) is a folder of this process's
    // user that nobody else may enter, read or write, as MakeUniqueFolder
    // makes one.
    static bool IsPrivateFolder(const GPathName& folder);

    // Removes the files right in `folder` whose names (native bytes)
    // `accepts` takes and that no writer holds: regular files of this
    // process's user whose exclusive flock (the lock of PUNIXItemLock) is
    // had at once, each removed while it is held and only while its name
    // still names it. A file held, a link, a folder, anybody else's file and
    // every other name stay. `folder` is not followed when it is a link.
    static void RemoveFilesNobodyHolds(const GPathName& folder, const std::function<bool(const std::string&)>& accepts);
};
