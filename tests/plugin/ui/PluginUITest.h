// The start of the plug-in's interface tests: what the plug-in shell does
// before it starts the interface layer (the framework, the strings folder,
// the plug-in's preference file as module -3, the window-geometry file in the
// sandbox). The layer itself is started by the test; whatever it left
// running is stopped at the end.
#pragma once

#include "GCSPUPluginUILayer.h"

#include "GBasicFrameworkCoreLayer.h"
#include "GFileSystem.h"
#include "GQUILayer.h"
#include "PluginToolsWorld.h"
#include "Sandbox.h"
#include "TextProbes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pluginui {

// The bundle's strings folder of the build, with the plug-in's translations
// and string files.
inline std::string StagedStringsFolder()
{
    return std::string(TEST_HELPER_DIR) + "/../stage/Ostrel_CC2023/Resources/Strings";
}

inline GPathName PathOf(const std::string& native)
{
    return GPathName(testsupport::Utf8(native));
}

class PluginShellTest : public testsupport::SandboxTest {
protected:
    // The strings folder (special path 22); an empty one in the sandbox by
    // default.
    virtual std::string StringsFolder()
    {
        const std::string folder = fSandbox.Path("stage/Resources/Strings");
        std::filesystem::create_directories(folder);
        return folder;
    }

    void SetUp() override
    {
        ASSERT_TRUE(GBasicFrameworkCoreLayer::Initialize());
        GFileSystem::AddSpecialPath(GFileSystem::cLngPathID, PathOf(StringsFolder()));
        testsupport::UsePluginPreferenceFile();
        GQUILayer::SetPrefFileName(PathOf(fSandbox.Path("UIGeometrySettingsQt5.ini")));
    }

    void TearDown() override
    {
        while (GCSPUPluginUILayer::GetInitializeCount() > 0)
            GCSPUPluginUILayer::Finalize();
        GQUILayer::SetPrefFileName(GPathName());
        GBasicFrameworkCoreLayer::Finalize();
    }
};

} // namespace pluginui
