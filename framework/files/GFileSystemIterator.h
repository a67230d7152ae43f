// GFileSystemIterator: the entries of a folder, one at a time.
//
//     for (GFileSystemIterator it(folder, -1, 0); it != GFileSystemIterator::cEnd; ++it)
//         use(*it);
//
// The masks are the file-system facade's kinds (1 files, 2 folders, 4
// aliases, 8 hidden too): the first names the kinds handed out, the second
// the kinds whose contents (or target) are walked, depth first. Entries come
// in the platform's order, unsorted. A folder already being walked further
// up (a link back to an ancestor) is not entered again.
#pragma once

#include "GAutoPtr.h"
#include "GPathName.h"
#include "PMacFileSystemIteratorImp.h"

class GFileSystemIterator : public PMacFileSystemIteratorImp {
public:
    // Never started: the end of every listing.
    static const GFileSystemIterator cEnd;

    // At its end.
    GFileSystemIterator();
    // A relative folder throws 40068; a missing or unreadable one gives an
    // iterator at its end.
    GFileSystemIterator(const GPathName& folder, int returnKinds, int descendKinds);
    ~GFileSystemIterator() override;

    // Only while CurrentFileOrFolderIsValid().
    GPathName& operator*() const { return *fCurrent; }
    GPathName* operator->() const { return fCurrent.Get(); }
    // Harmless at the end.
    GFileSystemIterator& operator++();
    bool CurrentFileOrFolderIsValid() const { return !fCurrent.IsNull(); }

    // Equal when both are at their end, or when both stand at the same
    // path in the same listing state.
    bool operator==(const GFileSystemIterator& other) const;
    bool operator!=(const GFileSystemIterator& other) const { return !(*this == other); }

private:
    void FetchNext();

    GAutoPtr<GPathName, GDeletePtr> fCurrent;
};
