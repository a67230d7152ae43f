// The Installer pane of Pickwell: finds the installations of InDesign CC 2023,
// lets the user choose one from the list or browse for one, and leaves the
// chosen installation folder for the installer package's scripts, as "PPATH"
// in the section's shared dictionary and as the link
// "<volume>/private/tmp/InDesignCC2023".
//
// The list is filled by a Spotlight query for the host's bundle identifier,
// or, when that finds nothing, by a scan of the target volume's Applications
// folder. Everything runs on the Installer's main thread.
#pragma once

#include <AppKit/NSButton.h>
#include <AppKit/NSComboBox.h>
#include <AppKit/NSTextFieldCell.h>
#include <Foundation/NSNotificationCenter.h>
#include <InstallerPlugins/InstallerPane.h>
#include <Spotlight/NSMetadataQuery.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class InDesignCC2023 : public InstallerPane {
public:
    // The key under which the chosen installation folder is shared.
    static const char* const cInstallationPathKey;

    explicit InDesignCC2023(InstallerSection* section);
    ~InDesignCC2023() override;

    std::string title() override;
    void didEnterPane(InstallerSectionDirection direction) override;
    bool shouldExitPane(InstallerSectionDirection direction) override;

    // Actions of the view.
    void browseBtnClick(NSControl* sender);
    void installationChanged(NSControl* sender);

    std::string GetLocalizedString(const std::string& key) const;
    std::unique_ptr<NSMetadataQuery> createQuery() const;
    void setupAndStartQuery();
    void discoveredFiles(const NSNotification& notification);
    bool setVisibilityForFile(const std::string& path, bool isDirectory, bool isVisible) const;

    // The view, as the Installer shows it.
    NSComboBox& installations() { return uiCSInstallations; }
    NSButton& browseButton() { return uiBrowseBtn; }
    const NSTextFieldCell& pathOfSelectedApp() const { return mPathOfSelectedApp; }

private:
    void Alert(const std::string& titleKey, const std::string& messageKey) const;
    void ShowFolder(const std::string& folder);
    // The folder of the selected item; none without a selection.
    std::optional<std::string> SelectedFolder() const;

    NSComboBox uiCSInstallations;
    NSButton uiBrowseBtn;
    NSTextFieldCell mPathOfSelectedApp;
    // One installation folder per combo item, in the same order.
    std::vector<std::string> mBundles;
    // The target volume's path, empty for the start-up volume; none before
    // the pane was first entered.
    std::optional<std::string> mVolume;
    std::unique_ptr<NSMetadataQuery> mQuery;
    std::vector<std::string> mDisplayList;
    // The folders the user browsed to since the list was last emptied; they
    // stay when a gathering refills the list.
    std::vector<std::string> mBrowsed;
    // The bundle's string table, read at the first text asked for.
    mutable std::optional<std::map<std::string, std::string>> mStrings;
};
