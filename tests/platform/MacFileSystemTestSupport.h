// Helpers shared by the tests of the macOS file system over real folders:
// the encodings the paths need, paths from UTF-8 text and back, and a
// sandbox fixture whose folder is known by its real path (links resolve to
// real paths).
#pragma once

#include "EncodingsEnvironment.h"
#include "PathProbes.h"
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

using testsupport::Exists;
using testsupport::ModeOf;
using testsupport::Native;
using testsupport::P;
using testsupport::RealPath;
using testsupport::ThrownID;

using EncodingsEnvironment = testsupport::BasicEncodingsEnvironment;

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
