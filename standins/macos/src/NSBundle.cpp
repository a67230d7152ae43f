#include <Foundation/NSBundle.h>

#include "FoundationPosix.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char cContentsFolder[] = "Contents";
const char cInfoFile[] = "Info.plist";
const char cExecutableKey[] = "CFBundleExecutable";
const char cIdentifierKey[] = "CFBundleIdentifier";
// Information files larger than this are not read.
const std::streamsize cMaxInfoFileSize = 4 * 1024 * 1024;

bool IsFolder(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReadSmallFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    std::vector<char> buffer(65536);
    std::streamsize total = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        total += in.gcount();
        if (total > cMaxInfoFileSize)
            return false;
        out.write(buffer.data(), in.gcount());
    }
    text = out.str();
    return true;
}

// ---- A reader for the top level of XML property lists ----

struct Tag {
    std::string fName;
    bool fClosing = false;
    bool fSelfClosing = false;
    size_t fBegin = 0; // at "<"
    size_t fEnd = 0; // past ">"
};

// The next element tag from `from`, skipping declarations, comments and
// document types; false at the end or on malformed text.
bool NextTag(const std::string& xml, size_t from, Tag& tag)
{
    size_t position = from;
    for (;;) {
        const size_t open = xml.find('<', position);
        if (open == std::string::npos)
            return false;
        if (xml.compare(open, 4, "<!--") == 0) {
            const size_t end = xml.find("-->", open + 4);
            if (end == std::string::npos)
                return false;
            position = end + 3;
            continue;
        }
        if (xml.compare(open, 2, "<?") == 0 || xml.compare(open, 2, "<!") == 0) {
            const size_t end = xml.find('>', open);
            if (end == std::string::npos)
                return false;
            position = end + 1;
            continue;
        }
        const size_t close = xml.find('>', open);
        if (close == std::string::npos)
            return false;
        tag = Tag();
        tag.fBegin = open;
        tag.fEnd = close + 1;
        size_t nameStart = open + 1;
        if (nameStart < close && xml[nameStart] == '/') {
            tag.fClosing = true;
            ++nameStart;
        }
        tag.fSelfClosing = close > open + 1 && xml[close - 1] == '/';
        size_t nameEnd = nameStart;
        while (nameEnd < close && xml[nameEnd] != '/' && xml[nameEnd] != ' ' && xml[nameEnd] != '\t'
            && xml[nameEnd] != '\n' && xml[nameEnd] != '\r')
            ++nameEnd;
        tag.fName = xml.substr(nameStart, nameEnd - nameStart);
        return !tag.fName.empty();
    }
}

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

// Character data with its entities replaced; false for an unknown entity.
bool DecodeText(const std::string& text, std::string& out)
{
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        const size_t end = text.find(';', i);
        if (end == std::string::npos)
            return false;
        const std::string entity = text.substr(i + 1, end - i - 1);
        if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "amp")
            out += '&';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const std::string digits = entity.substr(hex ? 2 : 1);
            if (digits.empty() || digits.size() > 8)
                return false;
            char* stop = nullptr;
            const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
            if (*stop != '\0' || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            AppendUTF8(out, code);
        } else {
            return false;
        }
        i = end + 1;
    }
    return true;
}

// The text between an opening tag and its closing tag of `name`, which must
// come next.
bool ReadElementText(const std::string& xml, const Tag& open, const char* name, std::string& text, Tag& close)
{
    if (!NextTag(xml, open.fEnd, close) || !close.fClosing || close.fName != name)
        return false;
    return DecodeText(xml.substr(open.fEnd, close.fBegin - open.fEnd), text);
}

// Past the value that starts with `open` (nested elements included).
bool SkipValue(const std::string& xml, const Tag& open, size_t& end)
{
    if (open.fSelfClosing) {
        end = open.fEnd;
        return true;
    }
    int depth = 1;
    Tag tag = open;
    while (depth > 0) {
        if (!NextTag(xml, tag.fEnd, tag))
            return false;
        if (tag.fSelfClosing)
            continue;
        depth += tag.fClosing ? -1 : 1;
    }
    end = tag.fEnd;
    return true;
}

} // namespace

bool NSPropertyListReadTopLevelStrings(const std::string& xml, std::map<std::string, std::string>& out)
{
    out.clear();
    Tag tag;
    if (!NextTag(xml, 0, tag) || tag.fName != "plist" || tag.fClosing || tag.fSelfClosing)
        return false;
    if (!NextTag(xml, tag.fEnd, tag) || tag.fName != "dict" || tag.fClosing)
        return false;
    if (tag.fSelfClosing)
        return true;
    size_t position = tag.fEnd;
    for (;;) {
        if (!NextTag(xml, position, tag))
            return false;
        if (tag.fClosing && tag.fName == "dict")
            return true;
        if (tag.fName != "key" || tag.fClosing || tag.fSelfClosing)
            return false;
        std::string key;
        Tag close;
        if (!ReadElementText(xml, tag, "key", key, close))
            return false;
        Tag value;
        if (!NextTag(xml, close.fEnd, value) || value.fClosing)
            return false;
        if (value.fName == "string") {
            std::string text;
            if (value.fSelfClosing) {
                position = value.fEnd;
            } else {
                if (!ReadElementText(xml, value, "string", text, close))
                    return false;
                position = close.fEnd;
            }
            out[key] = text;
        } else if (!SkipValue(xml, value, position)) {
            return false;
        }
    }
}

std::optional<NSBundle> NSBundle::bundleWithURL(const NSURL& url)
{
    return bundleWithPath(url.path());
}

std::optional<NSBundle> NSBundle::bundleWithPath(const std::string& path)
{
    if (path.empty() || !IsFolder(path))
        return std::nullopt;
    NSBundle bundle;
    bundle.fPath = nsposix::MakeAbsolute(path);
    if (bundle.fPath.empty())
        return std::nullopt;
    const std::string contents = nsposix::Join(bundle.fPath, cContentsFolder);
    bundle.fContents = IsFolder(contents) ? contents : bundle.fPath;
    std::string xml;
    if (ReadSmallFile(nsposix::Join(bundle.fContents, cInfoFile), xml))
        NSPropertyListReadTopLevelStrings(xml, bundle.fInfo);
    return bundle;
}

std::optional<NSBundle> NSBundle::bundleWithIdentifier(const std::string& identifier)
{
    std::optional<NSBundle> main = mainBundle();
    if (!identifier.empty() && main && main->bundleIdentifier() == identifier)
        return main;
    return std::nullopt;
}

std::optional<NSBundle> NSBundle::mainBundle()
{
    std::string executable;
    if (!nsposix::ReadLink("/proc/self/exe", executable) || executable.empty())
        return std::nullopt;
    const std::string macOSFolder = nsposix::ParentOf(executable);
    const std::string contents = nsposix::ParentOf(macOSFolder);
    const std::string bundleFolder = nsposix::ParentOf(contents);
    const std::string appSuffix = ".app";
    std::string path = nsposix::ParentOf(executable);
    if (nsposix::LeafOf(macOSFolder) == "MacOS" && nsposix::LeafOf(contents) == cContentsFolder
        && bundleFolder.size() > appSuffix.size()
        && bundleFolder.compare(bundleFolder.size() - appSuffix.size(), appSuffix.size(), appSuffix) == 0)
        path = bundleFolder;
    std::optional<NSBundle> bundle = bundleWithPath(path);
    if (bundle)
        bundle->fExecutable = executable;
    return bundle;
}

NSURL NSBundle::bundleURL() const
{
    return NSURL(fPath);
}

std::string NSBundle::executablePath() const
{
    if (!fExecutable.empty())
        return fExecutable;
    const std::optional<std::string> name = objectForInfoDictionaryKey(cExecutableKey);
    if (!name || name->empty() || name->find('/') != std::string::npos || *name == "." || *name == "..")
        return std::string();
    const std::string path = fContents == fPath ? nsposix::Join(fPath, *name)
                                                : nsposix::Join(nsposix::Join(fContents, "MacOS"), *name);
    return IsFile(path) ? path : std::string();
}

std::string NSBundle::resourcePath() const
{
    return fContents == fPath ? fPath : nsposix::Join(fContents, "Resources");
}

std::optional<std::string> NSBundle::objectForInfoDictionaryKey(const std::string& key) const
{
    const auto found = fInfo.find(key);
    if (found == fInfo.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> NSBundle::bundleIdentifier() const
{
    return objectForInfoDictionaryKey(cIdentifierKey);
}
