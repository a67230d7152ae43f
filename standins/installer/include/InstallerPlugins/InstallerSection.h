// One section of the Installer's plug-ins: the plug-in bundle, the state of
// the installation and the dictionary that the section's panes share.
//
// The Installer makes the section when it loads the plug-in bundle; its panes
// reach it through InstallerPane::section().
#pragma once

#include <InstallerPlugins/InstallerState.h>

#include <map>
#include <optional>
#include <string>

// The section's shared dictionary (an NSMutableDictionary of texts on the
// platform): what one pane leaves for the others and for the Installer.
class InstallerSharedDictionary {
public:
    void setValueForKey(const std::string& value, const std::string& key) { fValues[key] = value; }
    void removeValueForKey(const std::string& key) { fValues.erase(key); }
    // None when the key has no value.
    std::optional<std::string> valueForKey(const std::string& key) const;

private:
    std::map<std::string, std::string> fValues;
};

class InstallerSection {
public:
    // `bundlePath` is the folder of the plug-in bundle that holds the
    // section's panes and their resources.
    explicit InstallerSection(std::string bundlePath);
    InstallerSection(const InstallerSection&) = delete;
    InstallerSection& operator=(const InstallerSection&) = delete;

    const std::string& bundlePath() const { return fBundlePath; }
    InstallerSharedDictionary& sharedDictionary() { return fSharedDictionary; }
    const InstallerSharedDictionary& sharedDictionary() const { return fSharedDictionary; }
    InstallerState& installerState() { return fInstallerState; }
    const InstallerState& installerState() const { return fInstallerState; }

private:
    std::string fBundlePath;
    InstallerSharedDictionary fSharedDictionary;
    InstallerState fInstallerState;
};
