/*
 * Makes and recognises the folders that Ostrelet job options are extracted into. NewName draws
 * five random decimal digits. IsExtractionFolder accepts a path only when all of these hold: it
 * lies directly below the global temporary folder, its leaf is exactly five ASCII digits, the leaf
 * is not the logon name, and PUNIXPrivateItems judges it a private folder.
 */
#include "GCPTExtractionFolders.h"

#include "GCPTRandomName.h"
#include "GFileSystem.h"
#include "GPathName.h"
#include "GUTF8Encoding.h"
#include "PSystem.h"
#include "PUNIXPrivateItems.h"

namespace {

const int cNameDigits = 5;

// Tests the UTF-8 bytes, not the characters, so "04217" passes, while "4217" fails on length and
// full-width digits fail because they take more than one byte each.
bool HasNameForm(const GString& leaf)
{
    const GBuffer bytes = leaf.GetBuffer(GUTF8Encoding::GetInstance());
    if (bytes.GetLength() != cNameDigits)
        return false;
    for (int i = 0; i < cNameDigits; ++i) {
        const unsigned char c = bytes.GetBytes()[i];
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

GString GCPTExtractionFolders::NewName()
{
    return GCPTRandomDecimalName(cNameDigits);
}

bool GCPTExtractionFolders::IsExtractionFolder(const GPathName& folder)
{
    const GPathName temp = GFileSystem::GetSpecialPath(GFileSystem::cGlobalTempPathID);
    // Empty paths are refused before any file-system check is made.
    if (temp.IsEmpty() || folder.IsEmpty() || !PUNIXPrivateItems::IsBelowWithoutLinks(temp, folder))
        return false;
    // Right below it: its branch is the temporary folder itself.
    if (PUNIXPrivateItems::IsBelowWithoutLinks(temp, folder.GetBranch()))
        return false;
    const GString leaf = folder.GetLeaf();
    if (!HasNameForm(leaf))
        return false;
    GString logon;
    // A failed logon lookup does not refuse the folder; only an actual match with the logon name
    // does.
    if (PSystem::GetLogonName(logon) && logon == leaf)
        return false;
    return PUNIXPrivateItems::IsPrivateFolder(folder);
}
