/*
 * Reads facts about the machine and user from environment settings, the password database, the
 * host name and Linux sysfs, using small local helpers for splitting, trimming and hex parsing.
 * OSTREL_* settings override the system source where they are read, and only OSTREL_LANGUAGES
 * replaces the fallback chain entirely. GetEthernetInterfaces scans a network class folder and
 * keeps physical Ethernet interfaces with a non-zero hardware address, sorted by index and then by
 * name.
 */
#include "MacFacts.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <tuple>

namespace macfacts {

// The release the product is built for; it gives the OS code of any release
// from 12 on.
const char* const cDefaultRelease = "13.0";

namespace {

bool IsDigits(const std::string& text)
{
    return !text.empty()
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty parts are kept: "13." gives "13" and "", and "" gives one empty part. Callers such as
// GetMacOSRelease then reject them through IsDigits.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    // An all-blank string gives an empty result.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The first line of a small file (sysfs attributes), without its line end.
bool ReadLine(const std::string& path, std::string& line)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::getline(in, line);
    line = Trim(line);
    // An empty file sets only failbit and eofbit, so it still succeeds, with an empty line.
    return !in.bad();
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "00:1b:63:a0:0f:2c" exactly.
bool ParseHardwareAddress(const std::string& text, std::array<unsigned char, 6>& out)
{
    // Six hex pairs and five colons make 17 characters. Pair i starts at i*3, so "00:1b:..." reads
    // "1b" at index 3, giving 27.
    if (text.size() != 17)
        return false;
    for (size_t i = 0; i < 6; ++i) {
        const size_t at = i * 3;
        const int high = HexValue(text[at]);
        const int low = HexValue(text[at + 1]);
        if (high < 0 || low < 0 || (i < 5 && text[at + 2] != ':'))
            return false;
        out[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

// Hardware on a USB bus is an adapter plugged in from outside.
bool IsOnUSB(const std::string& deviceLink)
{
    std::string target;
    // realpath follows the whole chain of links. When it fails, the raw link text is searched
    // instead, which still holds the bus path when that path is relative.
    if (char* resolved = ::realpath(deviceLink.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    } else {
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(deviceLink.c_str(), buffer, sizeof buffer - 1);
        if (length > 0)
            target.assign(buffer, static_cast<size_t>(length));
    }
    // Any "/usb" component anywhere in the path counts.
    return target.find("/usb") != std::string::npos;
}

} // namespace

bool GetSetting(const char* name, std::string& value)
{
    const char* text = std::getenv(name);
    if (!text)
        return false;
    value = text;
    return true;
}

bool GetMacOSRelease(Release& out)
{
    std::string text;
    if (!GetSetting("OSTREL_MACOS_RELEASE", text))
        text = cDefaultRelease;
    const std::vector<std::string> parts = Split(Trim(text), '.');
    if (parts.size() > 3)
        return false;
    int numbers[3] = {0, 0, 0};
    for (size_t i = 0; i < parts.size(); ++i) {
        // At most four digits keeps each number below 10000, well within atoi's range.
        if (!IsDigits(parts[i]) || parts[i].size() > 4)
            return false;
        numbers[i] = std::atoi(parts[i].c_str());
    }
    out.fMajor = numbers[0];
    out.fMinor = numbers[1];
    out.fBugFix = numbers[2];
    return true;
}

std::string LanguageTagFromLocale(const std::string& locale)
{
    // The part before any codeset or modifier: "en_US@euro" gives "en_US", which becomes "en-US".
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX" || !IsLetter(name[0]))
        return std::string();
    std::replace(name.begin(), name.end(), '_', '-');
    // The tags the platform gives for the two Chinese scripts.
    const std::string language = name.substr(0, name.find('-'));
    // "zh_CN.UTF-8" gives "zh-Hans" and "zh_TW" gives "zh-Hant"; other Chinese regions, and a bare
    // "zh", keep the plain tag.
    if (language == "zh" && language.size() < name.size()) {
        const std::string region = name.substr(language.size() + 1);
        if (region == "CN" || region == "SG")
            return "zh-Hans";
        if (region == "TW" || region == "HK" || region == "MO")
            return "zh-Hant";
    }
    return name;
}

std::vector<std::string> GetPreferredLanguages()
{
    std::vector<std::string> languages;
    // Drops empty tags and duplicates, keeping the first occurrence in order.
    auto add = [&languages](const std::string& tag) {
        if (!tag.empty() && std::find(languages.begin(), languages.end(), tag) == languages.end())
            languages.push_back(tag);
    };
    std::string value;
    // When this setting is set it is final, even if empty or without usable tags; the locale
    // variables are not consulted.
    if (GetSetting("OSTREL_LANGUAGES", value)) {
        for (const std::string& entry : Split(value, ','))
            add(Trim(entry));
        return languages;
    }
    // LANGUAGE is a colon list. If it gives no tag, the search falls through to the locale
    // variables.
    if (GetSetting("LANGUAGE", value) && !value.empty()) {
        for (const std::string& entry : Split(value, ':'))
            add(LanguageTagFromLocale(Trim(entry)));
        if (!languages.empty())
            return languages;
    }
    // Only the first of these that is set and non-empty is used, even when it gives no tag, such
    // as "C".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (GetSetting(name, value) && !value.empty()) {
            add(LanguageTagFromLocale(Trim(value)));
            break;
        }
    }
    return languages;
}

bool GetUserNames(std::string& loginName, std::string& fullName)
{
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
    struct passwd record;
    struct passwd* found = nullptr;
    for (;;) {
        // Judged by the result alone: a lookup that succeeds may leave errno set.
        const int error = ::getpwuid_r(::getuid(), &record, buffer.data(), buffer.size(), &found);
        // The buffer doubles on ERANGE, up to 1 MiB; past that, ERANGE counts as failure.
        if (error == ERANGE && buffer.size() < (size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found || !found->pw_name)
            return false;
        break;
    }
    loginName = found->pw_name;
    const std::string comment = found->pw_gecos ? found->pw_gecos : "";
    // The full name is the GECOS text before its first comma, trimmed; it is empty when there is
    // none.
    fullName = Trim(comment.substr(0, comment.find(',')));
    return true;
}

std::string SwapNameSeparators(std::string name)
{
    for (char& c : name) {
        if (c == '/')
            c = ':';
        else if (c == ':')
            c = '/';
    }
    return name;
}

std::string GetStartupVolumeName()
{
    std::string name;
    if (!GetSetting("OSTREL_STARTUP_VOLUME", name) || name.empty())
        name = "Macintosh HD";
    return name;
}

std::string GetMachineName()
{
    // The buffer is zeroed and one byte short of its size is passed, so the last byte stays NUL
    // even if the name is cut short.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
}

std::vector<EthernetInterface> GetEthernetInterfaces()
{
    std::string folder;
    if (!GetSetting("OSTREL_NET_CLASS_DIR", folder) || folder.empty())
        folder = "/sys/class/net";
    std::vector<EthernetInterface> interfaces;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return interfaces;
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Skips "." and ".." and any hidden entry.
        if (name.empty() || name[0] == '.')
            continue;
        const std::string path = folder + "/" + name;
        std::string line;
        // Link type 1 is Ethernet (ARPHRD_ETHER); virtual interfaces have no
        // device link.
        if (!ReadLine(path + "/type", line) || line != "1")
            continue;
        struct stat info;
        // lstat checks the device link itself, not its target.
        if (::lstat((path + "/device").c_str(), &info) != 0)
            continue;
        EthernetInterface interface;
        interface.fName = name;
        if (!ReadLine(path + "/address", line) || !ParseHardwareAddress(line, interface.fAddress))
            continue;
        // An all-zero address marks no usable hardware address, so that interface is skipped.
        if (std::all_of(
                interface.fAddress.begin(), interface.fAddress.end(), [](unsigned char b) { return b == 0; }))
            continue;
        // A missing or unparsable ifindex sorts last; under ten digits keeps atoi in range.
        interface.fIndex = INT_MAX;
        if (ReadLine(path + "/ifindex", line) && IsDigits(line) && line.size() < 10)
            interface.fIndex = std::atoi(line.c_str());
        interface.fBuiltIn = !IsOnUSB(path + "/device");
        interfaces.push_back(interface);
    }
    ::closedir(dir);
    // Equal indexes are ordered by name, so the order is stable from scan to scan.
    std::sort(
        interfaces.begin(), interfaces.end(), [](const EthernetInterface& a, const EthernetInterface& b) {
            return std::tie(a.fIndex, a.fName) < std::tie(b.fIndex, b.fName);
        });
    return interfaces;
}

} // namespace macfacts
