#include "GCPTPluginPrefFileModule.h"

#include "GBuffer.h"
#include "GCPTSmartFileList.h"
#include "GCPTSmartPathName.h"
#include "GTable.h"

GCPTPluginPrefFileModule::GCPTPluginPrefFileModule(const GPathName& path, const GEncoding* encoding)
    : GPrefFileModule(path, encoding)
{
}

GCPTPluginPrefFileModule::~GCPTPluginPrefFileModule() = default;

void GCPTPluginPrefFileModule::WriteDict()
{
    if (!IsDirty())
        return;
    GCPTSmartFileList list(this);
    if (list.IsOpen()) {
        const GBuffer group(GCPTSmartPathName::cFilePath_GroupId);
        GTable<GBuffer> names;
        list.Get().GetGroupNames(names);
        bool stored = false;
        for (const GBuffer& name : names)
            stored = stored || name == group;
        if (stored) {
            GroupDict entries;
            list.Get().GetGroupPreferences(group, entries);
            GetTable().Put(group, entries);
        } else {
            GetTable().Remove(group);
        }
    }
    WriteFile();
}
