/*
 * Reads localized string tables from a bundle. LocalizationFolder picks the first existing .lproj
 * folder among the user's preferred languages, the bundle's development region and fixed
 * fallbacks. The table file is read up to a size limit, TextOf turns it into UTF-8, and
 * StringsParser fills a map with its key and value pairs. Lookups take the table's value, then a
 * default from the caller, then the key itself. NSBundleLocalizedString reads and parses the file
 * again on each call, so NSBundleLocalizedStringTable lets a caller keep one map for many lookups.
 */
#include <Foundation/NSBundleStrings.h>

#include "FoundationPosix.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFPreferences.h>

#include <unicode/ustring.h>

#include <fstream>
#include <sstream>
#include <vector>

#include <sys/stat.h>

namespace {

// Table name used when the caller passes an empty one.
const char cDefaultTable[] = "Localizable";
const char cDevelopmentRegionKey[] = "CFBundleDevelopmentRegion";
// Strings files larger than this are not read.
const std::streamsize cMaxStringsFileSize = 4 * 1024 * 1024;

// The platform's old folder names for the languages the product speaks.
const std::pair<const char*, const char*> cOldLanguageNames[] = {
    {"en", "English"},
    {"de", "German"},
    {"es", "Spanish"},
    {"fr", "French"},
    {"it", "Italian"},
    {"nl", "Dutch"},
    {"ja", "Japanese"},
    {"pl", "Polish"},
    {"zh", "Chinese"},
};

// Copies a CFString out as UTF-8. Null, a value that is not a string, and a failed conversion all
// give an empty string, which callers treat as absent.
std::string UTF8Of(CFStringRef string)
{
    if (!string || CFGetTypeID(string) != CFStringGetTypeID())
        return std::string();
    // Largest UTF-8 size for the string's length, plus one byte for the terminating null that
    // CFStringGetCString writes.
    std::vector<char> buffer(static_cast<size_t>(
        CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1));
    if (!CFStringGetCString(string, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingUTF8))
        return std::string();
    return buffer.data();
}

std::vector<std::string> PreferredLanguages()
{
    std::vector<std::string> languages;
    // CFPreferencesCopyAppValue follows the Copy rule, so the value is released below on every
    // path. Entries that are not strings come back empty and are skipped.
    CFTypeRef value = CFPreferencesCopyAppValue(CFSTR("AppleLanguages"), kCFPreferencesCurrentApplication);
    if (value && CFGetTypeID(value) == CFArrayGetTypeID()) {
        const auto list = static_cast<CFArrayRef>(value);
        for (CFIndex i = 0; i < CFArrayGetCount(list); ++i) {
            const std::string tag = UTF8Of(static_cast<CFStringRef>(CFArrayGetValueAtIndex(list, i)));
            if (!tag.empty())
                languages.push_back(tag);
        }
    }
    if (value)
        CFRelease(value);
    return languages;
}

// The folder names one language tag may have, best first.
std::vector<std::string> FolderNamesFor(const std::string& tag)
{
    // Worked through for "zh-Hant-TW": "zh-Hant-TW", "zh_Hant_TW", "zh", then "Chinese". A tag
    // without - or _ appears three times, and the repeats only cost extra folder checks.
    std::vector<std::string> names {tag};
    std::string underscored = tag;
    for (char& c : underscored) {
        if (c == '-')
            c = '_';
    }
    names.push_back(underscored);
    // find_first_of returns npos when there is no separator, and substr then takes the whole tag.
    const std::string language = tag.substr(0, tag.find_first_of("-_"));
    names.push_back(language);
    for (const auto& [code, oldName] : cOldLanguageNames) {
        if (language == code)
            names.push_back(oldName);
    }
    return names;
}

// The folder that holds the bundle's tables for the user.
std::string LocalizationFolder(const NSBundle& bundle)
{
    const std::string resources = bundle.resourcePath();
    std::vector<std::string> candidates;
    // Candidates in order: each preferred language's names, then the bundle's development region,
    // then en, English and Base.
    for (const std::string& tag : PreferredLanguages()) {
        for (const std::string& name : FolderNamesFor(tag))
            candidates.push_back(name);
    }
    if (const std::optional<std::string> region = bundle.objectForInfoDictionaryKey(cDevelopmentRegionKey)) {
        if (!region->empty())
            candidates.push_back(*region);
    }
    for (const char* fallback : {"en", "English", "Base"})
        candidates.push_back(fallback);
    for (const std::string& name : candidates) {
        // Empty names, names with a slash, and dot names are skipped, so the chosen folder stays
        // directly under resources.
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
            continue;
        const std::string folder = nsposix::Join(resources, name + ".lproj");
        if (nsposix::IsFolder(folder))
            return folder;
    }
    // With no matching .lproj folder, tables are looked for in resources itself.
    return resources;
}

// The file's text as UTF-8; false when it is neither UTF-8 nor UTF-16 with a
// byte-order mark.
bool TextOf(const std::string& data, std::string& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // A leading FF FE means little-endian UTF-16 and FE FF means big-endian. The mark itself is
    // not converted.
    if (data.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        // An odd byte count cannot be made of whole 16-bit units.
        if (data.size() % 2 != 0)
            return false;
        const bool little = bytes[0] == 0xFF;
        std::u16string units;
        for (size_t i = 2; i < data.size(); i += 2)
            units.push_back(static_cast<char16_t>(little ? bytes[i] | (bytes[i + 1] << 8) : (bytes[i] << 8) | bytes[i + 1]));
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = 0;
        // This first pass only measures. With no room, ICU reports U_BUFFER_OVERFLOW_ERROR along
        // with the needed length, while an unpaired surrogate is a real failure.
        u_strToUTF8(nullptr, 0, &length, units.data(), static_cast<int32_t>(units.size()), &status);
        if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
            return false;
        text.assign(static_cast<size_t>(length), '\0');
        status = U_ZERO_ERROR;
        // Writing exactly length bytes leaves no room for a terminator. ICU then reports
        // U_STRING_NOT_TERMINATED_WARNING, which still counts as success.
        u_strToUTF8(text.data(), length, nullptr, units.data(), static_cast<int32_t>(units.size()), &status);
        return U_SUCCESS(status);
    }
    // Anything without a UTF-16 mark is taken as UTF-8, with a leading EF BB BF mark dropped.
    size_t start = 0;
    if (data.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        start = 3;
    UErrorCode status = U_ZERO_ERROR;
    // Converting into no buffer only checks that the bytes are valid UTF-8. The overflow and
    // not-terminated statuses both mean the input was valid.
    u_strFromUTF8(nullptr, 0, nullptr, data.data() + start, static_cast<int32_t>(data.size() - start), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && status != U_STRING_NOT_TERMINATED_WARNING && U_FAILURE(status))
        return false;
    text = data.substr(start);
    return true;
}

// Encodes one code point as UTF-8: 0xE9 gives C3 A9, and 0x1F600 gives F0 9F 98 80.
void AppendUTF8(std::string& out, unsigned long code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Parses strings-file text by walking fPos through fText. fText is a reference, so the text must
// outlive the parser.
class StringsParser {
public:
    explicit StringsParser(const std::string& text)
        : fText(text)
    {
    }

    // Accepts entries written as key = value; or as key; alone, optionally wrapped in one pair of
    // braces. A repeated key keeps its last value. When Parse returns false, out may already hold
    // some entries.
    bool Parse(std::map<std::string, std::string>& out)
    {
        // An unclosed comment here is caught again by the first SkipSpace in the loop.
        SkipSpace();
        bool braced = false;
        if (Peek() == '{') {
            braced = true;
            ++fPos;
        }
        for (;;) {
            if (!SkipSpace())
                return false;
            // Without braces, the end of text ends the table. With braces, the closing brace is
            // required.
            if (AtEnd())
                return !braced;
            if (braced && Peek() == '}') {
                ++fPos;
                // Only space and comments may follow the closing brace.
                return SkipSpace() && AtEnd();
            }
            std::string key;
            if (!ReadString(key) || !SkipSpace())
                return false;
            // A key with no = gets itself as its value.
            std::string value = key;
            if (Peek() == '=') {
                ++fPos;
                if (!SkipSpace() || !ReadString(value) || !SkipSpace())
                    return false;
            }
            if (Peek() != ';')
                return false;
            ++fPos;
            out[key] = value;
        }
    }

private:
    bool AtEnd() const { return fPos >= fText.size(); }
    char Peek() const { return AtEnd() ? '\0' : fText[fPos]; }

    // False on a comment that never ends.
    bool SkipSpace()
    {
        for (;;) {
            while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
                ++fPos;
            // compare also works at the end of text, where fewer than two characters remain and
            // nothing matches.
            if (fText.compare(fPos, 2, "//") == 0) {
                const size_t end = fText.find('\n', fPos);
                // A line comment runs through its newline, or to the end of text if there is none.
                fPos = end == std::string::npos ? fText.size() : end + 1;
            } else if (fText.compare(fPos, 2, "/*") == 0) {
                const size_t end = fText.find("*/", fPos + 2);
                if (end == std::string::npos)
                    return false;
                fPos = end + 2;
            } else {
                return true;
            }
        }
    }

    static bool IsWordCharacter(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
            || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
    }

    // Reads exactly `digits` hex digits. Too few characters left, or a non-hex character, fails.
    bool ReadHex(size_t digits, unsigned long& code)
    {
        if (fPos + digits > fText.size())
            return false;
        code = 0;
        for (size_t i = 0; i < digits; ++i) {
            const char c = fText[fPos++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<unsigned long>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<unsigned long>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<unsigned long>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    bool ReadString(std::string& out)
    {
        out.clear();
        // An unquoted key or value is the longest run of word characters and must not be empty.
        if (Peek() != '"') {
            while (!AtEnd() && IsWordCharacter(Peek()))
                out += fText[fPos++];
            return !out.empty();
        }
        ++fPos;
        unsigned long pendingHigh = 0;
        for (;;) {
            if (AtEnd())
                return false;
            const char c = fText[fPos++];
            // A closing quote while a high surrogate is still waiting fails.
            if (c == '"')
                return pendingHigh == 0;
            if (c != '\\') {
                // A plain character between the two halves of a surrogate pair fails.
                if (pendingHigh != 0)
                    return false;
                out += c;
                continue;
            }
            if (AtEnd())
                return false;
            const char escape = fText[fPos++];
            unsigned long code = 0;
            switch (escape) {
            case 'n': code = '\n'; break;
            case 't': code = '\t'; break;
            case 'r': code = '\r'; break;
            case 'a': code = '\a'; break;
            case 'b': code = '\b'; break;
            case 'f': code = '\f'; break;
            case 'v': code = '\v'; break;
            case 'U':
            case 'u':
                if (!ReadHex(4, code))
                    return false;
                break;
            default:
                // Takes up to three octal digits, so \101 gives 65.
                if (escape >= '0' && escape <= '7') {
                    code = static_cast<unsigned long>(escape - '0');
                    for (int i = 0; i < 2 && !AtEnd() && Peek() >= '0' && Peek() <= '7'; ++i)
                        code = code * 8 + static_cast<unsigned long>(fText[fPos++] - '0');
                } else {
                    // \" \\ \' and any other character stand for themselves.
                    code = static_cast<unsigned char>(escape);
                    // A byte of 0x80 or above after a backslash is copied as it is, rather than
                    // encoded again as a code point.
                    if (code >= 0x80) {
                        out += escape;
                        continue;
                    }
                }
            }
            // Surrogate pairs come as two escapes.
            if (code >= 0xD800 && code <= 0xDBFF) {
                if (pendingHigh != 0)
                    return false;
                pendingHigh = code;
                continue;
            }
            if (code >= 0xDC00 && code <= 0xDFFF) {
                if (pendingHigh == 0)
                    return false;
                code = 0x10000 + ((pendingHigh - 0xD800) << 10) + (code - 0xDC00);
                pendingHigh = 0;
            } else if (pendingHigh != 0) {
                return false;
            }
            if (code == 0)
                return false;
            AppendUTF8(out, code);
        }
    }

    const std::string& fText;
    size_t fPos = 0;
};

} // namespace

// out is cleared first and filled by swap only when the whole file parsed, so any failure leaves
// it empty.
bool NSStringsFileRead(const std::string& data, std::map<std::string, std::string>& out)
{
    out.clear();
    std::string text;
    if (!TextOf(data, text))
        return false;
    std::map<std::string, std::string> entries;
    if (!StringsParser(text).Parse(entries))
        return false;
    out.swap(entries);
    return true;
}

std::map<std::string, std::string> NSBundleLocalizedStringTable(const NSBundle& bundle, const std::string& table)
{
    // An empty table name means Localizable. A name with a slash is refused, so the file stays in
    // the localization folder.
    const std::string name = table.empty() ? cDefaultTable : table;
    std::string data;
    std::map<std::string, std::string> entries;
    // A missing, unreadable, oversized or malformed file gives an empty table.
    if (name.find('/') == std::string::npos
        && nsposix::ReadSmallFile(
            nsposix::Join(LocalizationFolder(bundle), name + ".strings"), cMaxStringsFileSize, data))
        NSStringsFileRead(data, entries);
    return entries;
}

// Order of choice: the table's value, then value if it is given and non-empty, then key.
std::string NSLocalizedStringFromTable(
    const std::map<std::string, std::string>& entries, const std::string& key, const std::optional<std::string>& value)
{
    const auto found = entries.find(key);
    if (found != entries.end())
        return found->second;
    return value && !value->empty() ? *value : key;
}

std::string NSBundleLocalizedString(const NSBundle& bundle, const std::string& key,
    const std::optional<std::string>& value, const std::string& table)
{
    return NSLocalizedStringFromTable(NSBundleLocalizedStringTable(bundle, table), key, value);
}
