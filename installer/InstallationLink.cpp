/*
 * Makes the installation link with symlink(), then accepts it only when lstat() and readlink()
 * show a link owned by the effective user that points exactly at the target.
 */
#include "InstallationLink.h"

#include <climits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace pickwell {

bool MakeInstallationLink(const std::string& linkPath, const std::string& target)
{
    // symlink() never follows or replaces what is at the link path.
    if (target.empty() || ::symlink(target.c_str(), linkPath.c_str()) != 0)
        return false;
    return IsOwnLinkTo(linkPath, target);
}

bool IsOwnLinkTo(const std::string& linkPath, const std::string& target)
{
    struct stat info;
    if (::lstat(linkPath.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    std::vector<char> text(PATH_MAX + 1);
    const ssize_t length = ::readlink(linkPath.c_str(), text.data(), text.size());
    // A length that fills the whole buffer may be cut short, so it is refused rather than
    // compared.
    if (length < 0 || static_cast<size_t>(length) >= text.size())
        return false;
    return std::string(text.data(), static_cast<size_t>(length)) == target;
}

} // namespace pickwell
