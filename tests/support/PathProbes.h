// Small helpers of the file-system tests: paths from UTF-8 text and back,
// and what lies at a POSIX path, seen without following a last link.
#pragma once

#include "GBuffer.h"
#include "GException.h"
#include "GPathName.h"
#include "GUTF8Encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace testsupport {

inline GPathName P(const std::string& text)
{
    GPathName path;
    if (!text.empty())
        path.SetMachOPathString(GString(reinterpret_cast<const unsigned char*>(text.data()),
            static_cast<int>(text.size()), GUTF8Encoding::GetInstance()));
    return path;
}

inline std::string Native(const GPathName& path)
{
    GBuffer utf8;
    path.GetNativePathString().GetBuffer(utf8, GUTF8Encoding::GetInstance());
    return std::string(reinterpret_cast<const char*>(utf8.GetBytes()), static_cast<size_t>(utf8.GetLength()));
}

inline std::string Text(const GBuffer& buffer)
{
    return std::string(
        reinterpret_cast<const char*>(buffer.GetBytes()), static_cast<size_t>(buffer.GetLength()));
}

inline GBuffer Bytes(const std::string& text)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

inline std::string RealPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    std::string result = real ? real : "";
    std::free(real);
    return result;
}

// Anything at the path, a broken link included.
inline bool Exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

inline bool IsFolder(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

inline bool IsLink(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

inline mode_t ModeOf(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// The names in a folder, without "." and "..", sorted.
inline std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The id an operation threw; 0 when it threw nothing.
inline int32_t ThrownID(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const GException& e) {
        return e.GetExceptionID();
    }
    return 0;
}

} // namespace testsupport
