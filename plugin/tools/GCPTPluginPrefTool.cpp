/*
 * Keeps the plug-in's remembered choices through GPreferences. The last chosen Ostrelet sits under
 * a fixed UI group. The include-file-package flag sits in a group named by the Ostrelet's GUID in
 * UTF-8. UpdatePDFSettingsInPreferences prunes those GUID groups against the currently published
 * Ostrelets.
 */
#include "GCPTPluginPrefTool.h"

#include "DEZarizoTools.h"
#include "GBuffer.h"
#include "GPrefModule.h"
#include "GPreferences.h"
#include "GShutdownStep.h"
#include "GString.h"
#include "GTable.h"
#include "GUTF8Encoding.h"

const char GCPTPluginPrefTool::cPluginUI_GroupId[] = "DEZarizoUI";
const char GCPTPluginPrefTool::cLastSelectedPDFSetting[] = "LastSelectedPDFSetting";
const char GCPTPluginPrefTool::cIncludeFilePackageChecked[] = "IncludeFilePackageChecked";

namespace {

// The plug-in's own preference file.
const int cPluginPrefModuleID = -3;

// A GUID's UTF-8 bytes are its group name, so one GUID always maps to the same group.
GBuffer GroupOf(const GString& guid)
{
    return guid.GetBuffer(GUTF8Encoding::GetInstance());
}

} // namespace

GString& GCPTPluginPrefTool::GetLastUsedPDFSetting(GString& out)
{
    out = GPreferences::Get(GBuffer(cPluginUI_GroupId), GBuffer(cLastSelectedPDFSetting));
    return out;
}

void GCPTPluginPrefTool::SetLastUsedPDFSetting(const GString& name)
{
    GPreferences::Set(cPluginPrefModuleID, GBuffer(cPluginUI_GroupId), GBuffer(cLastSelectedPDFSetting), name);
}

bool GCPTPluginPrefTool::HasIncludeFilePackageValue(const GString& guid)
{
    return GPreferences::Has(cPluginPrefModuleID, GroupOf(guid), GBuffer(cIncludeFilePackageChecked));
}

bool GCPTPluginPrefTool::GetIncludeFilePackageValue(const GString& guid)
{
    const GString& value =
        GPreferences::Get(cPluginPrefModuleID, GroupOf(guid), GBuffer(cIncludeFilePackageChecked));
    // Only the exact text "true" reads as true; any other stored text, such as "True", reads as
    // false.
    return value == GString("true");
}

void GCPTPluginPrefTool::SetIncludeFilePackageValue(const GString& guid, bool include)
{
    // Stored as the text "true" or "false", which is the form the getter compares against.
    GPreferences::Set(cPluginPrefModuleID, GroupOf(guid), GBuffer(cIncludeFilePackageChecked),
                      GString(include ? "true" : "false"));
}

void GCPTPluginPrefTool::UpdatePDFSettingsInPreferences()
{
    GTable<GBuffer> published;
    GTable<GString> names;
    bool readWhole = false;
    DEZarizoTools::GetPluginOstrelets(names, &readWhole);
    // A list that was not read whole says nothing about who is gone: every
    // remembered choice stays until the registry reads again.
    if (!readWhole) {
        GTraceQuietly("PluginTools", GCodeLocation {__FILE__, "GCPTPluginPrefTool", __LINE__},
            "the registry of Ostrelets was not read whole: no remembered choice was forgotten");
        return;
    }
    // An Ostrelet whose GUID cannot be found adds nothing to the published set, so its group can
    // be removed below unless another published name yields the same GUID.
    for (const GString& name : names) {
        GString guid;
        if (DEZarizoTools::GetGUID(name, guid))
            published.AddItem(GroupOf(guid));
    }

    GTable<GBuffer> groups;
    GPreferences::GetGroupNames(cPluginPrefModuleID, groups);
    for (const GBuffer& group : groups) {
        // Groups without the package key, such as one holding only the last chosen Ostrelet, are
        // never removed.
        if (!GPreferences::Has(cPluginPrefModuleID, group, GBuffer(cIncludeFilePackageChecked)))
            continue;
        // FindItem gives a negative index when the group is absent; the whole group is removed,
        // not just the key.
        if (published.FindItem(group) < 0)
            GPreferences::Remove(cPluginPrefModuleID, group);
    }
}
