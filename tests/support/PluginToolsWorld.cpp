/*
 * Brings up the plug-in's tools world in a fixed order: the framework layer, then the global
 * temporary folder, then the plug-in's preference file as module -3, and last the tools layer.
 * StopPluginTools finalizes the two layers in the reverse order.
 */
#include "PluginToolsWorld.h"

#include "GBasicFrameworkCoreLayer.h"
#include "GCPTDEZarizoToolsLayer.h"
#include "GFileSystem.h"
#include "GCPTPluginPrefFileModule.h"
#include "GPreferences.h"
#include "GUnicodeEncoding.h"
#include "TextProbes.h"

#include <filesystem>

namespace testsupport {

GPathName UsePluginPreferenceFile()
{
    GPathName file = GFileSystem::GetSpecialPath(GFileSystem::cUserPrefsFolderPathID);
    file.Append(GString("Ostrel_CC2023_InDesign"));
    GFileSystem::CreateFolder(file);
    file.Append(GString("OstrelPlugins.pref"));
    GPreferences::SetPrefModule(-3, new GCPTPluginPrefFileModule(file, GUnicodeEncoding::GetInstance()), true);
    return file;
}

bool StartPluginTools(const std::string& globalTemp)
{
    // The folder is made before it is registered as the global temporary path; a folder already
    // there is left as it is.
    std::filesystem::create_directories(globalTemp);
    // When the framework does not start, nothing further is set up.
    if (!GBasicFrameworkCoreLayer::Initialize())
        return false;
    GFileSystem::AddSpecialPath(GFileSystem::cGlobalTempPathID, GPathName(Utf8(globalTemp)));
    UsePluginPreferenceFile();
    return GCPTDEZarizoToolsLayer::Initialize();
}

void StopPluginTools()
{
    GCPTDEZarizoToolsLayer::Finalize();
    GBasicFrameworkCoreLayer::Finalize();
}

} // namespace testsupport
