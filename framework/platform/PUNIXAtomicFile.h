// PUNIXAtomicFile: replacing a file in one step, so that a crash while it is
// being written leaves either the old file or the new one, whole.
//
// The new content goes into a temporary file created beside the target (same
// folder, so the rename stays on one file system); Commit flushes it to disk,
// gives it the old file's permission bits and renames it over the target.
//
// A writer killed before its commit leaves its temporary file behind. The
// name tells whose it is (".<leaf>.<process id>.<counter>.<random>.tmp"), so
// the next replacement of the same file removes those of processes that are
// no longer running.
#pragma once

#include <functional>

class GPathName;

class PUNIXAtomicFile {
public:
    PUNIXAtomicFile() = delete;

    // The file a write of `path` must replace: the final target when `path`
    // is a symbolic link (so the link stays a link), else `path` itself.
    static GPathName ResolveTarget(const GPathName& path);

    // Creates an empty file of a new name beside `target`, exclusively and
    // without following links; its mode comes from the umask. The folder must
    // exist. A target that exists but may not be written is refused (EACCES),
    // as opening it for writing would be. Throws PUNIXSystemException.
    static GPathName CreateTempBeside(const GPathName& target);

    // Flushes `temp` to disk, gives it the permission bits of `target` when
    // that exists, and renames it over `target`. Throws PUNIXSystemException;
    // `temp` then stays for the caller to discard.
    static void Commit(const GPathName& temp, const GPathName& target);
    // As Commit, but the permission bits come from `modeOf` (when it
    // exists): for a copy of that file replacing an older copy.
    static void Commit(const GPathName& temp, const GPathName& target, const GPathName& modeOf);

    // Removes a temporary file that was not committed; never throws.
    static void Discard(const GPathName& temp) noexcept;

    // Removes the temporary files of `target` (named by CreateTempBeside)
    // whose writer is no longer running. Those of running processes, this
    // process's own, and every other item of the folder stay; never throws.
    static void RemoveStaleTemps(const GPathName& target) noexcept;

    // The whole replacement of the file at `path` (its link target when it
    // is a link): the folder is created when missing, `write` fills the
    // temporary file, which is then committed. A failure discards the
    // temporary file and passes on; the old file stays as it was. Stale
    // temporary files of earlier writers of the file go first.
    static void Replace(const GPathName& path, const std::function<void(const GPathName& temp)>& write);
};
