// Helpers shared by the tests of the macOS file system over real folders:
// the encodings the paths need, paths from UTF-8 text and back, and a
// sandbox fixture whose folder is known by its real path (links resolve to
// real paths).
#pragma once

#include "Sandbox.h"

#include "GASCIIEncoding.h"
#include "GException.h"
#include "GPathName.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"

#include <Foundation/NSFileManagerFaults.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace macfstest {

class EncodingsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        GUnicodeEncoding::SetInstance(new GUnicodeEncoding);
        GASCIIEncoding::SetInstance(new GASCIIEncoding);
        GUTF8Encoding::SetInstance(new GUTF8Encoding);
    }
    void TearDown() override
    {
        GUTF8Encoding::SetInstance(nullptr);
        GASCIIEncoding::SetInstance(nullptr);
        GUnicodeEncoding::SetInstance(nullptr);
    }
};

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

inline std::string RealPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    std::string result = real ? real : "";
    std::free(real);
    return result;
}

inline bool Exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

inline mode_t ModeOf(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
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

// Sets the umask for a scope.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask)
        : fOld(::umask(mask))
    {
    }
    ~UmaskScope() { ::umask(fOld); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t fOld;
};

// A sandbox known by its real path; injected faults end with the test.
class RealSandboxTest : public testsupport::SandboxTest {
protected:
    RealSandboxTest()
        : fRoot(RealPath(fSandbox.Root()))
    {
        const std::string probe = fRoot + "/probe";
        fAttributesSupported
            = testsupport::WriteFile(probe, "") && ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
        ::unlink(probe.c_str());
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
    // A link holding the absolute path of `target` (empty: the root).
    void MakeLink(const std::string& relative, const std::string& target) const
    {
        ASSERT_EQ(::symlink(Path(target).c_str(), Path(relative).c_str()), 0) << relative;
    }

    NSFileManagerFaultScope fFaults;
    std::string fRoot;
    bool fAttributesSupported = false;
};

} // namespace macfstest
