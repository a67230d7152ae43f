// Helpers for the tests of the file-system facade and the file streams:
// paths from UTF-8 text and back, and a sandbox fixture known by its real
// path (links resolve to real paths).
#pragma once

#include "EncodingsEnvironment.h"
#include "PathProbes.h"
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

using testsupport::Bytes;
using testsupport::Exists;
using testsupport::IsFolder;
using testsupport::IsLink;
using testsupport::Native;
using testsupport::P;
using testsupport::RealPath;
using testsupport::Text;
using testsupport::ThrownID;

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
