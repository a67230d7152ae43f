/*
 * Implements the installer pane that lists host installations and passes the chosen folder on.
 * Entering the pane on a new volume clears the list and starts a Spotlight query. When gathering
 * finishes, discoveredFiles refills the combo box from the results, or from a scan of the volume's
 * Applications folder when there are none, and keeps browsed entries. mBundles runs parallel to
 * the combo items, so SelectedFolder turns the selected index into a folder. Leaving forward
 * requires a selection, which is written under the shared key and as a link beneath the target
 * volume.
 */
#include "InDesignCC2023.h"

#include "HostApplicationChecks.h"
#include "PickwellExports.h"

#include <AppKit/NSOpenPanel.h>
#include <AppKit/NSPanel.h>
#include <CarbonCore/Files.h>
#include <CarbonCore/Finder.h>
#include <CoreFoundation/CFURL.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSBundleStrings.h>
#include <Foundation/NSFileManagerBeneath.h>
#include <Foundation/NSLog.h>
#include <Foundation/NSStringMethods.h>
#include <InstallerPlugins/InstallerClassRegistry.h>

#include <algorithm>
#include <cstring>

// Written when the selection is stored, and read back in shouldExitPane before the link is made.
const char* const InDesignCC2023::cInstallationPathKey = "PPATH";

namespace {

// The link is named after the pane, so that each pane of the package has its own.
const char cPaneClassName[] = "InDesignCC2023";
// Every localized text has this replaced by the host's display name in GetLocalizedString.
const char cDisplayNamePlaceholder[] = "%@";
// Where the link lies below the target volume.
const char cLinkFolder[] = "private/tmp";
// Created on its own before the link folder, so that when this creation returns 0 the new folder
// can be hidden in the Finder.
const char cPrivateFolder[] = "private";

// The bundle's principal class, known to the Installer while the bundle is loaded.
const InstallerClassRegistration<InDesignCC2023> sPaneClass(cPaneClassName);

// The Finder information of a file or a folder, with the invisible flag set
// or cleared and everything else kept.
template <typename FinderInfo>
void SetInvisibleFlag(UInt8* finderInfo, bool invisible)
{
    // The catalog holds the Finder information as raw bytes, so it is copied into the struct and
    // back rather than cast in place.
    FinderInfo info;
    std::memcpy(&info, finderInfo, sizeof info);
    // The flag is cleared first and set again only when asked, so the result does not depend on
    // its earlier state.
    info.finderFlags = static_cast<UInt16>(info.finderFlags & ~kIsInvisible);
    if (invisible)
        info.finderFlags = static_cast<UInt16>(info.finderFlags | kIsInvisible);
    std::memcpy(finderInfo, &info, sizeof info);
}

// Whether two installation folders are the same, through links and ".."
// and in any letter case.
bool IsSameFolder(const std::string& a, const std::string& b)
{
    return NSStringIsEqualIgnoringCase(NSStringByResolvingSymlinksInPath(a), NSStringByResolvingSymlinksInPath(b));
}

} // namespace

// Connects the combo box and the Browse button to the pane's action methods and adds all three
// controls to the content view; their texts are set later, in title().
InDesignCC2023::InDesignCC2023(InstallerSection* section)
    : InstallerPane(section)
{
    uiBrowseBtn.setAction([this](NSControl* sender) { browseBtnClick(sender); });
    uiCSInstallations.setAction([this](NSControl* sender) { installationChanged(sender); });
    contentView().addSubview(uiCSInstallations);
    contentView().addSubview(uiBrowseBtn);
    contentView().addSubview(mPathOfSelectedApp);
}

InDesignCC2023::~InDesignCC2023()
{
    // The gathering observer's callback captures this, so it is removed before the pane goes away,
    // and a query still running is stopped.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    if (mQuery)
        mQuery->stopQuery();
}

std::string InDesignCC2023::title()
{
    // Besides returning the localized title, this makes the combo box's text non-selectable and
    // labels the Browse button.
    uiCSInstallations.setSelectable(false);
    uiBrowseBtn.setTitle(GetLocalizedString("Browse"));
    return GetLocalizedString("PaneTitle");
}

void InDesignCC2023::didEnterPane(InstallerSectionDirection)
{
    const std::optional<std::string>& target = section()->installerState().targetVolumePath();
    // The start-up volume "/" is the empty prefix.
    const std::string volume = target && target->size() >= 2 ? *target : std::string();
    // Returning to the same volume (ignoring case) with a filled list keeps the list, so browsed
    // entries and the choice survive moving between panes; a new volume or an empty list starts
    // over.
    if (uiCSInstallations.numberOfItems() > 0 && mVolume && NSStringIsEqualIgnoringCase(*mVolume, volume))
        return;
    // Everything tied to the previous volume is dropped, browsed folders and the shown path
    // included, before the new query runs.
    mVolume = volume;
    uiCSInstallations.removeAllItems();
    uiCSInstallations.setStringValue(std::string());
    mBundles.clear();
    mBrowsed.clear();
    mPathOfSelectedApp.setTitle(std::string());
    setupAndStartQuery();
}

bool InDesignCC2023::shouldExitPane(InstallerSectionDirection direction)
{
    // The selection is stored before the direction is checked, so it is saved also when the user
    // goes back.
    InstallerSharedDictionary& shared = section()->sharedDictionary();
    const std::optional<std::string> selected = SelectedFolder();
    if (selected)
        shared.setValueForKey(*selected, cInstallationPathKey);
    if (direction != InstallerDirectionForward)
        return true;
    // An empty list means that neither the search nor browsing produced an installation.
    if (uiCSInstallations.numberOfItems() == 0) {
        Alert("Error", "ErrorNoAppSelected");
        return false;
    }
    // Without a selection "PPATH" may be missing or left from another
    // volume: the package must not be pointed at it.
    const std::optional<std::string> target = selected ? shared.valueForKey(cInstallationPathKey) : std::nullopt;
    if (!target || target->empty()) {
        Alert("Error", "ErrorNoAppSelected");
        return false;
    }

    // Others may write to the volume's temporary folder: every folder on the
    // way is taken only when it is one of the volume's own, never through a
    // link that could lead off the volume.
    const std::string volume = mVolume.value_or(std::string());
    // For the start-up volume the folders are made beneath "/"; for a target "/Volumes/Data" the
    // link is "/Volumes/Data/private/tmp/" followed by the pane class name.
    const std::string volumeRoot = volume.empty() ? std::string("/") : volume;
    const std::string link = std::string(cLinkFolder) + "/" + cPaneClassName;
    // A link left by an earlier run is removed so that a new one can be made; a failure here is
    // only logged, and the link creation below decides the outcome.
    if (NSRemoveFileBeneath(volumeRoot, link) != 0)
        NSLog("unlink deZarizo failed");
    // The visibility path is built from volume, so on the start-up volume it is "/private".
    if (NSCreateDirectoryBeneath(volumeRoot, cPrivateFolder) == 0)
        setVisibilityForFile(volume + "/" + cPrivateFolder, true, false);
    // Its result is not checked; success is judged by the link creation that follows.
    NSCreateDirectoryBeneath(volumeRoot, cLinkFolder);
    if (NSCreateSymbolicLinkBeneath(volumeRoot, link, *target) != 0) {
        NSLog("symlink deZarizo failed");
        Alert("Error", "ErrorLinkFailed");
        return false;
    }
    return true;
}

void InDesignCC2023::browseBtnClick(NSControl*)
{
    // A single file only; a cancel or an empty selection leaves the list untouched.
    NSOpenPanel panel = NSOpenPanel::openPanel();
    panel.setCanChooseFiles(true);
    panel.setCanChooseDirectories(false);
    panel.setAllowsMultipleSelection(false);
    if (panel.runModal() != NSModalResponseOK || panel.URLs().empty())
        return;

    const std::optional<NSBundle> bundle = NSBundle::bundleWithPath(panel.URLs().front().path());
    if (!bundle) {
        Alert("Error", "ErrorAppNotSelected");
        return;
    }
    // The listed folder is the one holding the application, e.g. "/Applications/Host/Host.app"
    // gives "/Applications/Host".
    const std::string folder = NSStringByDeletingLastPathComponent(bundle->bundlePath());
    const std::optional<std::string> identifier = bundle->bundleIdentifier();
    const std::optional<std::string> version = bundle->objectForInfoDictionaryKey(pickwell::cBundleVersionKey);
    if (!identifier || !version) {
        Alert("Error", "ErrorAppNotSelected");
        return;
    }
    if (!pickwell::IsHostIdentifier(identifier) || !pickwell::IsSupportedVersion(version)) {
        Alert("Error", "ErrorAppNotSelected");
        return;
    }
    // Compared through IsSameFolder, so the same folder reached through a link or written in
    // another case is still refused.
    if (std::any_of(mBundles.begin(), mBundles.end(),
            [&folder](const std::string& listed) { return IsSameFolder(listed, folder); })) {
        Alert("Warning", "ErrorAppAlreadyExists");
        return;
    }
    // The name is made unique against the items already in the combo box; the new item is
    // selected, and its index matches the folder pushed onto mBundles.
    const std::string name = getDisplayName(uiCSInstallations.objectValues());
    uiCSInstallations.addItemWithObjectValue(name);
    uiCSInstallations.selectItemAtIndex(uiCSInstallations.numberOfItems() - 1);
    mBundles.push_back(folder);
    // Also kept in mBrowsed, so that a gathering that finishes later keeps it in the list.
    mBrowsed.push_back(folder);
    ShowFolder(folder);
}

void InDesignCC2023::installationChanged(NSControl*)
{
    // An index with no folder behind it leaves the shown path as it was.
    if (const std::optional<std::string> folder = SelectedFolder())
        ShowFolder(*folder);
}

std::string InDesignCC2023::GetLocalizedString(const std::string& key) const
{
    // The pane's classes live in the section's plug-in bundle; its table is
    // read once, at the first text asked for.
    if (!mStrings) {
        const std::optional<NSBundle> bundle = NSBundle::bundleWithPath(section()->bundlePath());
        // When the bundle cannot be opened the table stays empty and is not read again.
        mStrings = bundle ? NSBundleLocalizedStringTable(*bundle, std::string())
                          : std::map<std::string, std::string>();
    }
    const std::string text = NSLocalizedStringFromTable(*mStrings, key, std::nullopt);
    return NSStringByReplacingOccurrencesOfString(text, cDisplayNamePlaceholder, cCSAppDisplayName);
}

std::unique_ptr<NSMetadataQuery> InDesignCC2023::createQuery() const
{
    // The identifier is passed as the argument for %@ instead of being spliced into the format
    // text.
    std::optional<NSPredicate> predicate
        = NSPredicate::predicateWithFormat("kMDItemCFBundleIdentifier == %@", {cCSAppId});
    // Without a predicate there is no query, so discoveredFiles never runs and the list fills only
    // by browsing.
    if (!predicate)
        return nullptr;
    auto query = std::make_unique<NSMetadataQuery>();
    query->setPredicate(std::move(predicate));
    return query;
}

void InDesignCC2023::setupAndStartQuery()
{
    if (!mQuery) {
        mQuery = createQuery();
        // Registered once for the pane's life, so that every gathering fills
        // the list exactly once; and for the pane's own query only, so that
        // another query of the process finishing leaves the list alone.
        if (mQuery) {
            NSNotificationCenter::defaultCenter().addObserver(
                this, [this](const NSNotification& notification) { discoveredFiles(notification); },
                NSMetadataQueryDidFinishGatheringNotification, mQuery.get());
        }
    }
    if (mQuery)
        mQuery->startQuery();
}

void InDesignCC2023::discoveredFiles(const NSNotification&)
{
    if (!mQuery)
        return;
    // Updates are paused so that the results stay fixed while they are read; the query is stopped
    // at the end and started again by setupAndStartQuery on the next new volume.
    mQuery->disableUpdates();
    const std::vector<NSMetadataItem> results = mQuery->results();
    // Read before mBundles is cleared, since SelectedFolder indexes into it.
    const std::optional<std::string> chosen = SelectedFolder();
    mBundles.clear();
    mDisplayList.clear();
    // Only when the search finds nothing is the volume's Applications folder scanned, one level
    // into folders named for the host; on the start-up volume the path is "/Applications".
    if (results.empty())
        mBundles = getBundles(mVolume.value_or(std::string()) + "/Applications", mDisplayList, cRecursiveDirDepth);
    for (const NSMetadataItem& result : results) {
        const std::optional<std::string> path = result.valueForAttribute(kMDItemPath);
        const std::optional<NSBundle> bundle = path ? NSBundle::bundleWithPath(*path) : std::nullopt;
        // The predicate already matched the identifier, so only the version and the package type
        // are checked here.
        if (bundle && pickwell::IsSupportedVersion(bundle->objectForInfoDictionaryKey(pickwell::cBundleVersionKey))
            && pickwell::IsApplicationPackage(*path)) {
            // The display name is made before it is pushed, so it is unique against the items
            // added so far.
            mDisplayList.push_back(getDisplayName(mDisplayList));
            mBundles.push_back(NSStringByDeletingLastPathComponent(bundle->bundlePath()));
        }
    }
    // Installations the user browsed to while the search ran stay, after
    // the ones found, and so does the user's choice among them.
    long selected = 0;
    for (const std::string& browsed : mBrowsed) {
        const auto same = [&browsed](const std::string& found) { return IsSameFolder(found, browsed); };
        auto listed = std::find_if(mBundles.begin(), mBundles.end(), same);
        if (listed == mBundles.end()) {
            mDisplayList.push_back(getDisplayName(mDisplayList));
            mBundles.push_back(browsed);
            // A browsed folder missing from the results is appended, and listed points at it so
            // that the choice can still be matched.
            listed = mBundles.end() - 1;
        }
        // The previous choice is matched only among browsed folders; a choice among found items
        // returns to index 0.
        if (chosen && IsSameFolder(*chosen, browsed))
            selected = static_cast<long>(listed - mBundles.begin());
    }
    uiCSInstallations.removeAllItems();
    // With nothing found or browsed, the combo text and the shown path are cleared and the shared
    // key is left unchanged.
    if (mBundles.empty()) {
        uiCSInstallations.setStringValue(std::string());
        ShowFolder(std::string());
    } else {
        uiCSInstallations.addItemsWithObjectValues(mDisplayList);
        uiCSInstallations.selectItemAtIndex(selected);
        const std::string& folder = mBundles[static_cast<size_t>(selected)];
        ShowFolder(folder);
        // The shown folder is shared at once, so the key holds a value even if the user never
        // changes the selection.
        section()->sharedDictionary().setValueForKey(folder, cInstallationPathKey);
    }
    mQuery->stopQuery();
}

// Converts the UTF-8 path to a CFURL and then to an FSRef, reads the Finder information, changes
// only the invisible flag and writes it back; each failing step is logged and returns false. Each
// CF object is released as soon as the next one is made, so every early return has nothing left to
// release.
bool InDesignCC2023::setVisibilityForFile(const std::string& path, bool isDirectory, bool isVisible) const
{
    CFStringRef text = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(path.data()),
        static_cast<CFIndex>(path.size()), kCFStringEncodingUTF8, false);
    CFURLRef url = text ? CFURLCreateWithFileSystemPath(nullptr, text, kCFURLPOSIXPathStyle, isDirectory) : nullptr;
    if (text)
        CFRelease(text);
    if (!url) {
        NSLog("Error creating CFURL for " + path + ".");
        return false;
    }
    FSRef ref;
    const bool haveRef = CFURLGetFSRef(url, &ref);
    CFRelease(url);
    if (!haveRef) {
        NSLog("Error creating FSRef for " + path + ".");
        return false;
    }
    FSCatalogInfo info {};
    OSErr error = FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr);
    if (error != noErr) {
        NSLog("Error getting catalog info for " + path + ". The error returned was: " + std::to_string(error));
        return false;
    }
    // Files and folders keep their Finder flags in different structs, so isDirectory chooses the
    // layout as well as the URL kind.
    if (isDirectory)
        SetInvisibleFlag<FolderInfo>(info.finderInfo, !isVisible);
    else
        SetInvisibleFlag<FileInfo>(info.finderInfo, !isVisible);
    error = FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info);
    if (error != noErr) {
        NSLog("Error setting visibility bit for " + path + ". The error returned was: " + std::to_string(error));
        return false;
    }
    return true;
}

void InDesignCC2023::Alert(const std::string& titleKey, const std::string& messageKey) const
{
    // Both keys are looked up as localized texts; no button labels are given.
    NSRunAlertPanel(GetLocalizedString(titleKey), GetLocalizedString(messageKey), std::nullopt, std::nullopt,
        std::nullopt);
}

void InDesignCC2023::ShowFolder(const std::string& folder)
{
    // The folder is shown both as the combo box's tooltip and in the path field; an empty folder
    // clears both.
    uiCSInstallations.setToolTip(folder);
    mPathOfSelectedApp.setTitle(folder);
}

std::optional<std::string> InDesignCC2023::SelectedFolder() const
{
    const long index = uiCSInstallations.indexOfSelectedItem();
    // A negative index (no selection) or one past the end of mBundles gives none.
    if (index < 0 || static_cast<size_t>(index) >= mBundles.size())
        return std::nullopt;
    return mBundles[static_cast<size_t>(index)];
}
