// The symbolic link that tells the installer package which installation was
// chosen. It lies in the volume's temporary folder, where other users may
// put things too, and the package's scripts follow it: so it is made without
// following or replacing anything in its place, and trusted only when it is
// afterwards a link of this user to the chosen folder.
#pragma once

#include <string>

namespace pickwell {

// Makes the link at `linkPath` pointing at `target`; false when something
// is in the way or the link found there afterwards is not ours to `target`.
bool MakeInstallationLink(const std::string& linkPath, const std::string& target);

// Whether the item at `linkPath` itself is a symbolic link owned by the
// effective user whose target is exactly `target`.
bool IsOwnLinkTo(const std::string& linkPath, const std::string& target);

} // namespace pickwell
