// PUNIXAtomicFile: replacing a file in one step, so that a crash while it is
// being written leaves either the old file or the new one, whole.
//
// An object is one replacement. It creates a temporary file beside the
// target (same folder, so the rename stays on one file system), which the
// caller fills; Commit flushes it to disk, gives it the old file's
// permission bits and renames it over the target. An object that goes
// without a commit removes its temporary file.
//
// A writer killed before its commit leaves its temporary file behind, and
// the next replacement of the same file removes it. Whether a writer is gone
// is not told by its process id, which means nothing for a writer in another
// pid namespace (a sandbox sharing the home folder) or on another machine (a
// home folder on a network file system), but by a lock: the writer holds a
// shared flock on its temporary file from its creation until the rename or
// the removal, and the lock goes with the writer however it ends. A remover
// takes the exclusive lock without waiting and removes only a file whose
// lock it got; a file it cannot judge stays.
//
// Names: ".<leaf>.<process id>.<counter>.<8 hex digits>.locked.tmp". The
// temporary files of earlier versions, named without "locked", were never
// locked, so nothing tells whether their writer is still at work: they stay.
#pragma once

#include "GPathName.h"
#include "PUNIXFileImp.h"

#include <functional>
#include <string>

class PUNIXFileIdentity;

class PUNIXAtomicFile {
public:
    // How whoever fills a temporary file opens it: with a shared lock, which
    // goes with the writer's, and no record lock, which a network file
    // system that makes every flock a record lock would refuse beside it.
    enum : int {
        cTempOpenMode = PUNIXFileImp::cOpenRead | PUNIXFileImp::cOpenWrite | PUNIXFileImp::cOpenTruncate
            | PUNIXFileImp::cOpenShareRead | PUNIXFileImp::cOpenShareWrite | PUNIXFileImp::cOpenNoFollow
    };

    // Creates an empty file of a new name beside `target`, exclusively and
    // without following links, and holds it; its mode comes from the umask.
    // The folder must exist. A target that exists but may not be written is
    // refused (EACCES), as opening it for writing would be. Throws
    // PUNIXSystemException.
    explicit PUNIXAtomicFile(const GPathName& target);
    // Removes the temporary file unless it was committed; never throws.
    ~PUNIXAtomicFile();
    PUNIXAtomicFile(const PUNIXAtomicFile&) = delete;
    PUNIXAtomicFile& operator=(const PUNIXAtomicFile&) = delete;

    // The temporary file, for the caller to fill (see cTempOpenMode).
    const GPathName& GetTemp() const { return fTemp; }

    // Flushes the temporary file to disk, gives it the permission bits of
    // the target when that exists, and renames it over the target. Throws
    // PUNIXSystemException; the temporary file then stays until the object
    // goes.
    void Commit();
    // As Commit, but the permission bits come from `modeOf` (when it
    // exists): for a copy of that file replacing an older copy.
    void Commit(const GPathName& modeOf);
    // As Commit, but only while the target is still the file `read` took
    // (or still missing, when it took none); false, and nothing renamed,
    // when another process has replaced it meanwhile. Checked right before
    // the rename, under the exclusive flock of the target's folder, which
    // every writer that checks holds across its check and its rename, so
    // that none of them replaces the file between another one's check and
    // rename; a missing target is never replaced by a file created in
    // between. That lock is waited for cCommitLockMilliseconds at most, once
    // while its holder hangs (later commits try once until they have it).
    bool CommitUnlessReplaced(const PUNIXFileIdentity& read);

    static constexpr int cCommitLockMilliseconds = 500;

    // The file a write of `path` must replace: the final target when `path`
    // is a symbolic link (so the link stays a link), else `path` itself.
    static GPathName ResolveTarget(const GPathName& path);

    // Removes the temporary files of `target` whose writer is gone: those
    // named as above whose lock can be taken. Those held by a writer
    // (whichever process, namespace or machine), those that cannot be
    // judged, and every other item of the folder stay; never throws.
    static void RemoveStaleTemps(const GPathName& target) noexcept;

    // The whole replacement of the file at `path` (its link target when it
    // is a link): the folder is created when missing, `write` fills the
    // temporary file, which is then committed. A failure removes the
    // temporary file and passes on; the old file stays as it was. Stale
    // temporary files of earlier writers of the file go first.
    static void Replace(const GPathName& path, const std::function<void(const GPathName& temp)>& write);
    // The same, committed unless replaced (see CommitUnlessReplaced): false
    // when the file was replaced since `read` took it, and then the old file
    // stays as it is and the temporary file is gone.
    static bool ReplaceUnlessReplaced(const GPathName& path,
        const std::function<void(const GPathName& temp)>& write, const PUNIXFileIdentity& read);

private:
    // The target of a replacement of `path`, its folder made and the stale
    // temporary files gone.
    static GPathName PrepareReplacement(const GPathName& path);
    bool CommitWithModeOf(const std::string& modeOf, const PUNIXFileIdentity* read);
    void Discard() noexcept;

    std::string fTargetNative;
    std::string fTempNative;
    GPathName fTemp;
    // The held descriptor of the temporary file; -1 once it is committed or
    // removed.
    int fFd = -1;
};
