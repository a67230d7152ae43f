// GCPTPluginPrefFileModule: the plug-in's preference file
// ("OstrelPlugins.pref") as preference module -3.
//
// Every host of the user keeps a copy of the file in memory and writes it
// whole, as any file module does, except for the list of items to delete
// (group "SmartFileList"): that list is changed in the file alone, by
// GCPTSmartPathName, and another host may have changed it since this copy
// was read. So a write takes the list's lock (see GCPTSmartFileList), puts
// the list as the file holds it now in place of this copy's, and writes
// within that lock, unless the file was replaced since that list was read
// (a host that went on without the lock while this one held it): then it
// takes the list again from the file as it is then. The other groups are
// this copy's own. No entry another host made is written away, and no entry
// taken off comes back. When the file's list cannot be had (a file not read
// whole), the module is written as it stands.
#pragma once

#include "GPrefFileModule.h"

class GCPTPluginPrefFileModule : public GPrefFileModule {
public:
    // Reads the file at once, as GPrefFileModule does.
    GCPTPluginPrefFileModule(const GPathName& path, const GEncoding* encoding);
    ~GCPTPluginPrefFileModule() override;

    // When dirty, writes the file with the list as the file holds it now.
    void WriteDict() override;

private:
    // The list of `stored` in place of this copy's.
    void TakeListOf(const GPrefModule& stored);
};
