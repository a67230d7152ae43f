// PMacFileSystemIteratorImp: walks a folder tree, the base of the
// framework's public directory iterator.
//
// A folder is listed once, when it is begun (a snapshot: later changes in it
// are not seen), and its entries are handed out one by one in the order the
// platform lists them. Two masks steer the walk: the return mask names the
// kinds handed out, the descend mask the kinds whose contents (a folder) or
// target (an alias) are walked. A folder or alias comes before its contents
// or target, and the contents follow it at once (depth first).
//
// Mask bits: 1 files, 2 folders, 4 aliases and symbolic links, 8 hidden
// items as well. An item is hidden when the platform marks it so or its name
// begins with "."; without bit 8 it is neither handed out nor walked.
//
// A folder that is already being walked further up the same descent (a link
// back to an ancestor) is handed out but not entered again, so that a link
// cycle cannot make the walk endless.
//
// An iterator belongs to one thread.
#pragma once

#include "GPathName.h"
#include "GTable.h"
#include "PMacFileSystemImpCocoa.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class PMacFileSystemIteratorImp {
public:
    enum : int {
        cFileMask = 1,
        cFolderMask = 2,
        cAliasMask = 4,
        cHiddenMask = 8,
    };

    enum SearchState : int {
        cListing = 0, // handing out the entries of its own folder
        cInChild = 1, // a child iterator walks a sub-folder
        cAliasTargetDue = 2, // an alias's target is visited next
        cEnded = 3, // not begun, or ended
    };

    PMacFileSystemIteratorImp();
    virtual ~PMacFileSystemIteratorImp();
    PMacFileSystemIteratorImp(const PMacFileSystemIteratorImp&) = delete;
    PMacFileSystemIteratorImp& operator=(const PMacFileSystemIteratorImp&) = delete;

    // Lists the folder (an alias's target when it is one) and keeps the
    // masks. False, with nothing changed, when the folder does not exist;
    // false and ended when it cannot be listed.
    bool BeginIterate(const GPathName& folder, int returnMask, int descendMask);
    // The next item to hand out; false, with `item` cleared, at the end.
    bool GetNextFileOrFolder(GPathName& item);
    // Decides on one item: whether it is handed out, and whether its
    // contents or target are walked next.
    bool CheckObject(const GPathName& item, bool isFolder, bool isHidden, bool isAlias);
    // Lists the folder again into the listing.
    bool FillCache(const GPathName& folder);
    // The listing and a child stay until the next BeginIterate.
    void EndIterate();
    int GetSearchState() const { return fSearchState; }

private:
    // A folder as the file system knows it, whatever path reached it.
    struct FolderID {
        uint64_t fDevice;
        uint64_t fInode;
        bool operator==(const FolderID& other) const
        {
            return fDevice == other.fDevice && fInode == other.fInode;
        }
    };

    bool IsBeingWalked(const GPathName& folder) const;

    int fSearchState;
    int fReturnMask;
    int fDescendMask;
    GPathName fAliasPath;
    std::unique_ptr<PMacFileSystemIteratorImp> fChild;
    GTable<PMacFileSystemImpCocoa::IteratorCacheItem> fListing;
    int fIndex;
    // The folders of the descent above this iterator's own, outermost first,
    // then its own once it is begun.
    std::vector<FolderID> fAncestors;
    std::optional<FolderID> fOwnFolder;
};
