// A sandboxed Ostrelet world as the plug-in finds it on a user's machine:
// the Ostrelets' entries in the shared registry (written through the
// registry itself, so in its real format), their files in the "Cache"
// layout that gives build numbers and identifiers, and their password-
// protected context archives with job options under "PrinterFiles/" and the
// plug-in settings in "Project/Project.prefs".
//
// Everything goes below the current user's folders (HOME), so a test or a
// tool points HOME into a sandbox first. For example:
//
//   testsupport::OstreletSetup proof;
//   proof.fName = "Proof Desk";
//   proof.fGuid = "5E1F-PROOF";
//   proof.fBuild = 637640;
//   testsupport::BuildOstreletWorld({proof});
//
// Nothing here depends on gtest, so a tool can build the same world.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A job-options file in the Distiller parameter syntax, as a layout
// program's preset writes it, asking for a PDF compatibility level.
std::string JobOptionsText(const std::string& compatibilityLevel = "1.4");

struct OstreletSetup {
    // The registry name.
    std::string fName;
    // The identifier: the context archive's folder below "Cache/Settings".
    // Empty: that of the registry's entry of the name, else the first
    // "GUID-<n>" that no entry uses and no other Ostrelet of the call names.
    std::string fGuid;
    // The build number: the application's folder below "Cache".
    int fBuild = 637640;
    // The PDF settings name; empty: the dialog shows the Ostrelet's own name.
    std::string fPDFSettings;
    // Published to the plug-in.
    bool fIsPlugin = true;
    // Job options files, named relative to "PrinterFiles/".
    std::vector<std::pair<std::string, std::string>> fJobOptions = {{"Ostrelet.joboptions", JobOptionsText()}};
    // The bytes of "Project/Project.prefs"; none: no such entry. The default
    // is PluginSettingsText of a few settings.
    std::optional<std::string> fProjectPrefs;
    bool fDefaultProjectPrefs = true;
    // Empty: the plug-in's own archive password.
    std::string fPassword;
    // False: the registry names an archive that is not there.
    bool fWriteArchive = true;
    // True: a further entry even when the name is registered already, as an
    // Ostrelet registering twice leaves; false: that entry is replaced.
    bool fRegisterAgain = false;
};

struct BuiltOstrelet {
    std::string fName;
    std::string fApplication;  // native path of the application
    std::string fArchive;      // native path of the context archive
};

// Registers every Ostrelet (in the given order) and writes its files; an
// entry of the same name already in the registry is replaced in place (its
// key kept, and its identifier unless another is given) unless
// fRegisterAgain. False on the first failure.
bool BuildOstreletWorld(const std::vector<OstreletSetup>& ostrelets, std::vector<BuiltOstrelet>* built = nullptr);

// A plug-in settings text (group "PluginSettings") in the preference
// format, UTF-8 with its byte-order mark; keys and values in the given order.
std::string PluginSettingsText(const std::vector<std::pair<std::string, std::string>>& settings);

// The native path of the context archive of an identifier.
std::string ContextArchivePath(const std::string& guid);

} // namespace testsupport
