// Items below a folder that others may write to (a volume's "private/tmp"),
// reached one name at a time without following a link on the way: what the
// installer pane makes there must stay on the volume, whatever was planted.
//
// `root` is taken as it is (the volume's own folder; "/" for the start-up
// volume); `relative` is a path of names below it, separated by "/", with no
// "." or "..". Every name on the way must be a folder of its own: a symbolic
// link there (ELOOP) or anything else that is no folder (ENOTDIR) ends the
// walk. Each call returns 0, or the error number of the step that failed.
#pragma once

#include <string>

// Creates the missing folders of `relative` (the mode from the umask); a
// folder that exists already is success.
int NSCreateDirectoryBeneath(const std::string& root, const std::string& relative);

// Removes the file or link at `relative` itself (never a folder).
int NSRemoveFileBeneath(const std::string& root, const std::string& relative);

// Makes a symbolic link at `relative` whose text is `target`. Nothing in its
// place is followed or replaced (EEXIST); and the link is trusted only when
// what is found there afterwards is a link of the effective user with
// exactly that text (EPERM otherwise). An empty target is refused (EINVAL).
int NSCreateSymbolicLinkBeneath(const std::string& root, const std::string& relative, const std::string& target);
