// Helpers for the tests of the file-system facade and the file streams:
// paths from UTF-8 text and back, and a sandbox fixture known by its real
// path (links resolve to real paths).
#pragma once

#include "EncodingsEnvironment.h"
#include "Sandbox.h"

#include "GBuffer.h"
#include "GException.h"
#include "GPathName.h"
#include "GUTF8Encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace facadetest {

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

class FacadeTest : public testsupport::SandboxTest {
protected:
    FacadeTest()
        : fRoot(RealPath(fSandbox.Root()) + "/work")
    {
        ::mkdir(fRoot.c_str(), 0755);
    }

    std::string Path(const std::string& relative) const
    {
        return relative.empty() ? fRoot : fRoot + "/" + relative;
    }
    GPathName G(const std::string& relative) const { return P(Path(relative)); }
    void MakeFolder(const std::string& relative) const
    {
        ASSERT_EQ(::mkdir(Path(relative).c_str(), 0755), 0) << relative;
    }
    void MakeFile(const std::string& relative, const std::string& contents = "x") const
    {
        ASSERT_TRUE(testsupport::WriteFile(Path(relative), contents)) << relative;
    }
    // A link holding the absolute path of `target`.
    void MakeLink(const std::string& relative, const std::string& target) const
    {
        ASSERT_EQ(::symlink(Path(target).c_str(), Path(relative).c_str()), 0) << relative;
    }
    std::string Read(const std::string& relative) const { return testsupport::ReadFile(Path(relative)); }

    std::string fRoot;
};

} // namespace facadetest
