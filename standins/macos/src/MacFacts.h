// The facts about the machine and the user that several stand-ins report, read
// in one place so that they agree (Gestalt and CFPreferences today, the
// system-information stand-ins later).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace macfacts {

struct Release {
    int fMajor = 0;
    int fMinor = 0;
    int fBugFix = 0;
};

// The macOS release the stand-ins report: the setting OSTREL_MACOS_RELEASE,
// else cDefaultRelease. False when the setting is not of the form
// "major[.minor[.bugfix]]" with numbers below 10000.
bool GetMacOSRelease(Release& out);
extern const char* const cDefaultRelease;

// A POSIX locale name as a language tag ("de_DE.UTF-8" gives "de-DE"); empty
// for "C", "POSIX" and names without a language.
std::string LanguageTagFromLocale(const std::string& locale);

// The user's preferred languages as language tags (see CFPreferences.h);
// empty when the user has none.
std::vector<std::string> GetPreferredLanguages();

// The process's real user in the password database; false when it has no
// entry there.
bool GetUserNames(std::string& loginName, std::string& fullName);

// The classic name of the start-up volume: the setting OSTREL_STARTUP_VOLUME
// when it is set and not empty, else "Macintosh HD". UTF-8.
std::string GetStartupVolumeName();

// A name between its classic and its POSIX form: the two trade "/" and ":".
std::string SwapNameSeparators(std::string name);

// The host name; empty when it cannot be read.
std::string GetMachineName();

struct EthernetInterface {
    std::string fName;
    int fIndex = 0;
    std::array<unsigned char, 6> fAddress {};
    bool fBuiltIn = false;
};

// The physical Ethernet interfaces (see IOKitLib.h), by interface index.
std::vector<EthernetInterface> GetEthernetInterfaces();

// The value of an environment variable; false when it is not set.
bool GetSetting(const char* name, std::string& value);

} // namespace macfacts
