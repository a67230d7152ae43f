/*
 * Writes the plug-in preference file through GCPTSplitFileList's lock. Inside the WriteWhole
 * callback, TakeListOf replaces this copy's delete-list group with the stored one, and
 * WriteFileUnlessReplaced then writes against the file identity that was read. When WriteWhole
 * reports failure, WriteFile writes the module as it stands.
 */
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
    // A clean module skips the lock and the write entirely.
    if (!IsDirty())
        return;
    GCPTSmartFileList list(this);
    const bool written = list.WriteWhole([this](const GPrefModule& stored, const PUNIXFileIdentity& read) {
        TakeListOf(stored);
        return WriteFileUnlessReplaced(read);
    });
    if (!written)
        WriteFile();
}

void GCPTPluginPrefFileModule::TakeListOf(const GPrefModule& stored)
{
    const GBuffer group(GCPTSmartPathName::cFilePath_GroupId);
    GTable<GBuffer> names;
    stored.GetGroupNames(names);
    bool listed = false;
    // If the stored file lacks the group, this copy drops its own list too, so entries taken off
    // elsewhere do not return.
    for (const GBuffer& name : names)
        listed = listed || name == group;
    if (listed) {
        GroupDict entries;
        stored.GetGroupPreferences(group, entries);
        GetTable().Put(group, entries);
    } else {
        GetTable().Remove(group);
    }
}
