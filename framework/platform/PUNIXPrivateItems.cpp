#include "PUNIXPluginFiles.h"

#include "GPathName.h"
#include "GString.h"
#include "GUTF8Encoding.h"

#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Native(const GPathName& path)
{
    const GBuffer bytes = path.GetNativePathString().GetBuffer(GUTF8Encoding::GetInstance());
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

// The components of a clean absolute path; false for anything else (a
// relative path, "." or ".." components).
bool Components(const std::string& path, std::vector<std::string>& out)
{
    out.clear();
    if (path.empty() || path[0] != '/')
        return false;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "." || part == "..")
            return false;
        if (!part.empty())
            out.push_back(part);
        start = end + 1;
    }
    return true;
}

bool IsLink(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

} // namespace

bool PUNIXPluginFiles::MakePrivate(const GPathName& folder)
{
    return chmod(Native(folder).c_str(), S_IRWXU) == 0;
}

bool PUNIXPluginFiles::IsBelowWithoutLinks(const GPathName& folder, const GPathName& item, bool itemMayBeLink)
{
    std::vector<std::string> base;
    std::vector<std::string> target;
    if (!Components(Native(folder), base) || !Components(Native(item), target))
        return false;
    if (target.size() <= base.size())
        return false;
    for (size_t i = 0; i < base.size(); ++i)
        if (base[i] != target[i])
            return false;
    // Everything below the folder, down to the item; the folder is the
    // configured temporary folder and may itself be a link (as "/tmp" is on
    // some systems).
    std::string path;
    for (size_t i = 0; i < target.size(); ++i) {
        path += "/" + target[i];
        const bool isItem = i + 1 == target.size();
        if (i >= base.size() && !(isItem && itemMayBeLink) && IsLink(path))
            return false;
    }
    return true;
}

bool PUNIXPluginFiles::IsSymbolicLink(const GPathName& item)
{
    return IsLink(Native(item));
}

bool PUNIXPluginFiles::RemoveLink(const GPathName& item)
{
    const std::string path = Native(item);
    if (!IsLink(path))
        return false;
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}
