/*
 * Connects the framework's paths, error codes and exceptions to Foundation's URL, file-manager and
 * bundle calls. A GPathName goes out as the UTF-8 text of its POSIX form and comes back through
 * SetPathFromUTF8, so text that is not Unicode or that holds a NUL is refused in both directions
 * as a bad name. Some methods return PMacFileSystemImp codes such as cBadNameError or
 * cFileNotFoundError; others throw GCustomException carrying the platform's error description.
 * ResolveAlias walks a path one component at a time, and the date methods run through it so they
 * act on an alias's target. Apart from constants, no state is kept between calls.
 */
#include "PMacFileSystemImpCocoa.h"

#include "GDateTime.h"
#include "GException.h"
#include "GUTF8Encoding.h"
#include "PMacFileSystemImp.h"

#include <Foundation/Foundation.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace {

const char cShortVersionKey[] = "CFBundleShortVersionString";
// GetSpecialFolder returns cSystemFolder in place of the directory it looked up, and appends
// cPreferencesFolder to the library directory.
const char cSystemFolder[] = "/System/";
const char cPreferencesFolder[] = "/Preferences/";
// These are the calendar fields read back into a GDateTime; since no smaller unit is asked for,
// fractional seconds are dropped.
const unsigned long cDateUnits = NSCalendarUnitYear | NSCalendarUnitMonth | NSCalendarUnitDay
    | NSCalendarUnitHour | NSCalendarUnitMinute | NSCalendarUnitSecond;

// Decodes into a throwaway buffer; only an exact conversion counts as UTF-8.
bool IsUTF8(const std::string& text)
{
    GBuffer utf16;
    return GUTF8Encoding::Decode(
               reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()), utf16)
        == GEncoding::cConversionExact;
}

// The platform string of a path: the UTF-8 text of its POSIX form. False
// when the path has none (text that is not Unicode, or holds a NUL that
// would cut it short).
bool CreateNSStringFromPathName(const GPathName& path, std::string& text)
{
    GBuffer utf8;
    if (path.GetNativePathString().GetBuffer(utf8, GUTF8Encoding::GetInstance())
        != GEncoding::cConversionExact)
        return false;
    text.assign(reinterpret_cast<const char*>(utf8.GetBytes()), static_cast<size_t>(utf8.GetLength()));
    // text is filled even when it holds a NUL, but every caller stops on false.
    return text.find('\0') == std::string::npos;
}

// The path's file URL; none when the string or the URL cannot be made.
std::optional<NSURL> MakeURL(const GPathName& path)
{
    std::string text;
    if (!CreateNSStringFromPathName(path, text))
        return std::nullopt;
    return NSURL::fileURLWithPath(text);
}

[[noreturn]] void ThrowBadName()
{
    throw GCustomException(PMacFileSystemImpCocoa::cBadNameExceptionID);
}

// For methods that throw rather than return a code: a path that yields no URL becomes
// cBadNameExceptionID.
NSURL URLOrThrow(const GPathName& path)
{
    std::optional<NSURL> url = MakeURL(path);
    if (!url)
        ThrowBadName();
    return *url;
}

std::string TextOrThrow(const GPathName& path)
{
    std::string text;
    if (!CreateNSStringFromPathName(path, text))
        ThrowBadName();
    return text;
}

[[noreturn]] void ThrowInternalError(const NSError& error)
{
    // The platform's description arrives as UTF-8 and is decoded into the exception text.
    throw GCustomException(PMacFileSystemImpCocoa::cInternalErrorExceptionID,
        GString(error.localizedDescription().c_str(), GUTF8Encoding::GetInstance()));
}

// Nothing for no error; else 40275 with the platform's description.
void ThrowInternalExceptionIfError(const NSError* error)
{
    // A non-null error with code 0 counts as no error, so ReplaceItem returns false instead of
    // throwing in that case.
    if (error && error->code() != 0)
        ThrowInternalError(*error);
}

GString TextFromUTF8(const std::string& text)
{
    // Empty text gives a default GString without calling the decoder.
    return text.empty() ? GString()
                        : GString(reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()), GUTF8Encoding::GetInstance());
}

// A path from the platform's UTF-8 text; false (the path untouched) when the
// text is no path the framework can hold.
bool SetPathFromUTF8(GPathName& path, const std::string& text)
{
    // The text comes from the platform, so it is checked on the way in as well as on the way out.
    if (!IsUTF8(text) || text.find('\0') != std::string::npos)
        return false;
    path.SetMachOPathString(TextFromUTF8(text));
    return true;
}

void SetPathOrThrow(GPathName& path, const std::string& text)
{
    if (!SetPathFromUTF8(path, text))
        ThrowBadName();
}

bool ReadFlag(const NSURL& url, NSURLResourceKey key)
{
    std::optional<bool> value;
    NSError error;
    // A failed query throws; a query that succeeds but yields no value reads as false.
    if (!url.getResourceValue(value, key, &error))
        ThrowInternalError(error);
    return value.value_or(false);
}

void WriteFlag(const NSURL& url, NSURLResourceKey key, bool value)
{
    NSError error;
    if (!url.setResourceValue(value, key, &error))
        ThrowInternalError(error);
}

std::optional<std::string> ReadText(const NSURL& url, NSURLResourceKey key)
{
    // An empty result means the key has no value. Callers compare these optionals directly, so two
    // missing values compare equal.
    std::optional<std::string> value;
    NSError error;
    if (!url.getResourceValue(value, key, &error))
        ThrowInternalError(error);
    return value;
}

NSFileAttributes AttributesOrThrow(const std::string& path)
{
    NSError error;
    std::optional<NSFileAttributes> attributes
        = NSFileManager::defaultManager().attributesOfItemAtPath(path, &error);
    if (!attributes)
        ThrowInternalError(error);
    return *attributes;
}

void SetAttributesOrThrow(const NSFileAttributes& attributes, const std::string& path)
{
    NSError error;
    if (!NSFileManager::defaultManager().setAttributes(attributes, path, &error))
        ThrowInternalError(error);
}

// The components as Foundation splits a path: "/" first for an absolute
// path, then each name; empty components do not count.
std::vector<std::string> PathComponents(const std::string& path)
{
    std::vector<std::string> components;
    // Worked example: "/a//b/" gives {"/", "a", "b"}; "a/b" gives {"a", "b"}; an empty path gives
    // no components.
    if (!path.empty() && path[0] == '/')
        components.emplace_back("/");
    size_t start = 0;
    // The <= bound lets the loop take the text after the last slash.
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start)
            components.push_back(path.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return components;
}

// The integer at the start of a text, as Foundation's intValue reads it:
// leading blanks, a sign and digits; 0 without digits; clamped to int.
int IntValue(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + (text[i++] - '0');
        // Capping at INT_MAX + 1 keeps the long long from overflowing on long digit runs while
        // still letting "-2147483648" reach INT_MIN. Examples: "  12abc" gives 12, "-" gives 0,
        // "99999999999" gives INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::string ASCIIText(const GBuffer& bytes)
{
    // Bytes are taken as they are, with no encoding check. An empty buffer gives empty text, which
    // GetResourceFolder takes to mean the main bundle.
    return std::string(
        reinterpret_cast<const char*>(bytes.GetBytes()), static_cast<size_t>(bytes.GetLength()));
}

NSURLResourceKey DateKey(PMacFileSystemImpCocoa::DateTimeType kind)
{
    // Any kind other than creation reads or writes the content modification date.
    return kind == PMacFileSystemImpCocoa::cCreationDate ? NSURLCreationDateKey
                                                         : NSURLContentModificationDateKey;
}

} // namespace

// ---- Aliases ----

int PMacFileSystemImpCocoa::ResolveAlias(const GPathName& path, GPathName& resolved, bool* wasAlias)
{
    // Walks the path one prefix at a time. When a prefix is an alias, it is replaced by its
    // target's file-system path and later components are appended to that: with /A/L/f, where L is
    // an alias to /X/Y, the walk ends with /X/Y/f.
    std::string text;
    if (!CreateNSStringFromPathName(path, text))
        return PMacFileSystemImp::cBadNameError;

    const std::vector<std::string> components = PathComponents(text);
    std::string partial;
    bool aliasMet = false;
    bool walked = true;
    for (size_t i = 0; i < components.size(); ++i) {
        if (i == 0) {
            partial = components[0];
        } else {
            // Avoids a double slash after the root: "/" plus "A" gives "/A", not "//A".
            if (partial != "/")
                partial += '/';
            partial += components[i];
        }
        std::optional<NSURL> url = NSURL::fileURLWithPath(partial);
        if (!url) {
            walked = false;
            break;
        }
        std::optional<bool> isAlias;
        // A failed alias query treats the component as if it were not an alias.
        if (url->getResourceValue(isAlias, NSURLIsAliasFileKey, nullptr) && isAlias.value_or(false)) {
            aliasMet = true;
            std::optional<NSURL> target
                = NSURL::URLByResolvingAliasFileAtURL(*url, NSURLBookmarkResolutionWithoutUI, nullptr);
            // An alias that cannot be resolved stops the walk. wasAlias is still reported true,
            // and resolved is left as it was; the date methods test this with IsEmpty.
            if (!target) {
                walked = false;
                break;
            }
            partial = target->fileSystemRepresentation();
        }
    }
    if (wasAlias)
        *wasAlias = aliasMet;
    if (!walked)
        return PMacFileSystemImp::cFileNotFoundError;

    // A link text the framework cannot hold as a path is a bad name too.
    if (!SetPathFromUTF8(resolved, partial))
        return PMacFileSystemImp::cBadNameError;
    // Once the walk is done, reachability picks the code: a reachable result gives cNoError; a
    // reachable original alone gives cFileNotFoundError; neither, as for a plain path that does
    // not exist, gives cAccessDeniedError.
    std::optional<NSURL> original = NSURL::fileURLWithPath(text);
    std::optional<NSURL> result = NSURL::fileURLWithPath(partial);
    if (!original || !result)
        return PMacFileSystemImp::cBadNameError;
    if (result->checkResourceIsReachable(nullptr))
        return PMacFileSystemImp::cNoError;
    if (original->checkResourceIsReachable(nullptr))
        return PMacFileSystemImp::cFileNotFoundError;
    return PMacFileSystemImp::cAccessDeniedError;
}

int PMacFileSystemImpCocoa::GetTarget(const GPathName& path, GPathName& target)
{
    // An alias file that is itself unreachable returns cAccessDeniedError before target is
    // touched.
    std::optional<NSURL> url = MakeURL(path);
    if (!url)
        return PMacFileSystemImp::cBadNameError;
    if (!url->checkResourceIsReachable(nullptr))
        return PMacFileSystemImp::cAccessDeniedError;
    // Cleared first so that any failure below leaves target empty, unless the bookmark records a
    // path.
    target.Clear();
    std::optional<NSURL> resolved
        = NSURL::URLByResolvingAliasFileAtURL(*url, NSURLBookmarkResolutionWithoutUI, nullptr);
    // A target that resolves but is unreachable, or whose name cannot be held, falls through to
    // the recorded path.
    if (resolved && resolved->checkResourceIsReachable(nullptr) && SetPathFromUTF8(target, resolved->path()))
        return PMacFileSystemImp::cNoError;
    // A broken alias still tells where its target was.
    if (std::optional<NSData> bookmark = NSURL::bookmarkDataWithContentsOfURL(*url, nullptr)) {
        if (std::optional<std::string> recorded
            = NSURL::resourceValueForKeyFromBookmarkData(NSURLPathKey, *bookmark))
            SetPathFromUTF8(target, *recorded);
    }
    // cFileNotFoundError is returned even when the recorded path was filled in.
    return PMacFileSystemImp::cFileNotFoundError;
}

bool PMacFileSystemImpCocoa::GetAliasTarget(const GPathName& path, GPathName& target)
{
    bool wasAlias = false;
    // The code ResolveAlias returns is ignored. True means some component was an alias, even when
    // its resolution failed, and target may then be unchanged.
    ResolveAlias(path, target, &wasAlias);
    return wasAlias;
}

bool PMacFileSystemImpCocoa::IsAlias(const GPathName& path)
{
    const NSURL url = URLOrThrow(path);
    std::optional<bool> value;
    NSError error;
    // A missing item or a component that is not a folder answers false; other query errors throw.
    if (!url.getResourceValue(value, NSURLIsAliasFileKey, &error)) {
        if (error.code() == ENOENT || error.code() == ENOTDIR)
            return false;
        ThrowInternalError(error);
    }
    return value.value_or(false);
}

int PMacFileSystemImpCocoa::CreateAlias(const GPathName& alias, const GPathName& target, const GString&)
{
    std::optional<NSURL> aliasURL = MakeURL(alias);
    std::optional<NSURL> targetURL = MakeURL(target);
    if (!aliasURL || !targetURL)
        return PMacFileSystemImp::cBadNameError;
    // Checks run in order: an existing item at the alias path gives cDuplicateFileError, and a
    // missing target gives cFileNotFoundError. Failures of the bookmark calls throw instead of
    // returning a code.
    if (aliasURL->checkResourceIsReachable(nullptr))
        return PMacFileSystemImp::cDuplicateFileError;
    if (!targetURL->checkResourceIsReachable(nullptr))
        return PMacFileSystemImp::cFileNotFoundError;
    NSError error;
    std::optional<NSData> bookmark
        = targetURL->bookmarkDataWithOptions(NSURLBookmarkCreationSuitableForBookmarkFile, &error);
    if (!bookmark)
        ThrowInternalError(error);
    if (!NSURL::writeBookmarkData(*bookmark, *aliasURL, NSURLBookmarkCreationSuitableForBookmarkFile, &error))
        ThrowInternalError(error);
    return PMacFileSystemImp::cNoError;
}

// ---- Existence, creation and removal ----

int PMacFileSystemImpCocoa::IsFolder(const GPathName& path, bool* isFolder)
{
    std::optional<NSURL> url = MakeURL(path);
    if (!url)
        return PMacFileSystemImp::cBadNameError;
    if (!url->checkResourceIsReachable(nullptr))
        return PMacFileSystemImp::cFileNotFoundError;
    // isFolder may be null to test existence only; the directory flag is read only when asked for.
    if (isFolder)
        *isFolder = ReadFlag(*url, NSURLIsDirectoryKey);
    return PMacFileSystemImp::cNoError;
}

bool PMacFileSystemImpCocoa::FolderExists(const GPathName& path)
{
    const std::string text = TextOrThrow(path);
    const NSURL url = URLOrThrow(path);
    // A missing item throws cCannotFindFileExceptionID rather than returning false; an existing
    // item that is not a directory returns false.
    if (!NSFileManager::defaultManager().fileExistsAtPath(text))
        throw GCustomException(cCannotFindFileExceptionID);
    return ReadFlag(url, NSURLIsDirectoryKey);
}

int PMacFileSystemImpCocoa::CreateFile(const GPathName& path)
{
    std::string text;
    if (!CreateNSStringFromPathName(path, text))
        return PMacFileSystemImp::cBadNameError;
    std::optional<NSURL> url = NSURL::fileURLWithPath(text);
    if (!url)
        return PMacFileSystemImp::cBadNameError;
    if (url->checkResourceIsReachable(nullptr))
        return PMacFileSystemImp::cDuplicateFileError;
    // Exclusive: an item that appeared since the test above is not replaced.
    NSError error;
    if (!NSFileManager::defaultManager().createFileAtPath(url->path(), nullptr, &error))
        return error.code() == EEXIST ? PMacFileSystemImp::cDuplicateFileError : PMacFileSystemImp::cIOError;
    return PMacFileSystemImp::cNoError;
}

int PMacFileSystemImpCocoa::CreateFolder(const GPathName& path)
{
    std::optional<NSURL> url = MakeURL(path);
    if (!url)
        return PMacFileSystemImp::cBadNameError;
    NSError error;
    if (!NSFileManager::defaultManager().createDirectoryAtURL(*url, false, &error)) {
        // Only an existing item is turned into a return code; every other failure throws.
        if (error.code() == EEXIST)
            return PMacFileSystemImp::cDuplicateFileError;
        ThrowInternalError(error);
    }
    return PMacFileSystemImp::cNoError;
}

int PMacFileSystemImpCocoa::RemoveItem(const GPathName& path, DeleteItemType kind)
{
    std::optional<NSURL> url = MakeURL(path);
    if (!url)
        return PMacFileSystemImp::cBadNameError;
    if (!url->checkResourceIsReachable(nullptr))
        return PMacFileSystemImp::cFileNotFoundError;
    // A kind mismatch reports cFileNotFoundError rather than a separate code. That covers a folder
    // delete on a file, or a file delete on an item that is not regular, an alias or a link. Other
    // kinds skip the check.
    if (kind == cDeleteFolder) {
        if (!ReadFlag(*url, NSURLIsDirectoryKey))
            return PMacFileSystemImp::cFileNotFoundError;
    } else if (kind == cDeleteFile) {
        const bool regular = ReadFlag(*url, NSURLIsRegularFileKey);
        const bool alias = ReadFlag(*url, NSURLIsAliasFileKey);
        const bool link = ReadFlag(*url, NSURLIsSymbolicLinkKey);
        if (!regular && !alias && !link)
            return PMacFileSystemImp::cFileNotFoundError;
    }
    // Any removal failure is reported as cAccessDeniedError.
    if (!NSFileManager::defaultManager().removeItemAtPath(url->path(), nullptr))
        return PMacFileSystemImp::cAccessDeniedError;
    return PMacFileSystemImp::cNoError;
}

// ---- Moving, copying, renaming ----

int PMacFileSystemImpCocoa::MoveFileTo(const GPathName& from, const GPathName& to)
{
    std::optional<NSURL> source = MakeURL(from);
    std::optional<NSURL> destination = MakeURL(to);
    if (!source || !destination)
        return PMacFileSystemImp::cBadNameError;
    if (!NSFileManager::defaultManager().moveItemAtPath(source->path(), destination->path(), nullptr))
        return PMacFileSystemImp::cBadMoveError;
    // A move the file manager reports as done still counts as failed unless the source is gone and
    // the destination is reachable afterwards.
    if (!source->checkResourceIsReachable(nullptr) && destination->checkResourceIsReachable(nullptr))
        return PMacFileSystemImp::cNoError;
    return PMacFileSystemImp::cBadMoveError;
}

bool PMacFileSystemImpCocoa::MoveFolderTo(const GPathName& from, const GPathName& to)
{
    const NSURL source = URLOrThrow(from);
    const NSURL destination = URLOrThrow(to);
    // Bad names throw; a failed move only returns false.
    return NSFileManager::defaultManager().moveItemAtPath(source.path(), destination.path(), nullptr);
}

void PMacFileSystemImpCocoa::RenameItem(const GPathName& from, const GPathName& to)
{
    const NSURL source = URLOrThrow(from);
    const NSURL destination = URLOrThrow(to);
    NSError error;
    if (!NSFileManager::defaultManager().moveItemAtURL(source, destination, &error))
        ThrowInternalError(error);
}

void PMacFileSystemImpCocoa::CopyFileTo(const GPathName& from, const GPathName& to)
{
    const NSURL source = URLOrThrow(from);
    const NSURL destination = URLOrThrow(to);
    NSError error;
    if (!NSFileManager::defaultManager().copyItemAtURL(source, destination, &error))
        ThrowInternalError(error);
    // The copy's lock flag is cleared before its dates are written, so the copy ends up unlocked
    // even when the source is locked.
    WriteFlag(destination, NSURLIsUserImmutableKey, false);
    // Creation and modification dates are copied from the source; a date the source lacks leaves
    // the copy's own date in place.
    for (NSURLResourceKey key : {NSURLCreationDateKey, NSURLContentModificationDateKey}) {
        std::optional<NSDate> date;
        if (!source.getResourceValue(date, key, &error))
            ThrowInternalError(error);
        if (date && !destination.setResourceValue(*date, key, &error))
            ThrowInternalError(error);
    }
}

void PMacFileSystemImpCocoa::MoveObjectToTrash(const GPathName& path, GPathName& trashedPath)
{
    const NSURL url = URLOrThrow(path);
    std::optional<NSURL> result;
    NSError error;
    if (!NSFileManager::defaultManager().trashItemAtURL(url, &result, &error))
        ThrowInternalError(error);
    // trashedPath changes only when the platform reports where the item went.
    if (result)
        SetPathOrThrow(trashedPath, result->path());
}

bool PMacFileSystemImpCocoa::ReplaceItem(const char* item, const char* replacement)
{
    // A null pointer, or text that is not UTF-8, returns false before any file is touched.
    if (!item || !replacement || !IsUTF8(item) || !IsUTF8(replacement))
        return false;
    std::optional<NSURL> original = NSURL::fileURLWithPath(item);
    std::optional<NSURL> newItem = NSURL::fileURLWithPath(replacement);
    if (!original || !newItem)
        return false;
    std::optional<NSURL> result;
    NSError error;
    const bool replaced = NSFileManager::defaultManager().replaceItemAtURL(
        *original, *newItem, nullptr, NSFileManagerItemReplacementUsingNewMetadataOnly, &result, &error);
    if (!replaced)
        ThrowInternalExceptionIfError(&error);
    // True only when the replacement succeeded and the resulting URL equals the original's,
    // meaning the item kept its place.
    return replaced && result && result->absoluteString() == original->absoluteString();
}

// ---- Dates ----

void PMacFileSystemImpCocoa::GetFileSystemDateTime(DateTimeType kind, const GPathName& path, GDateTime& value)
{
    GPathName resolved;
    // Resolving first means the date comes from the alias target. Only a bad name throws here;
    // other codes fall through to the tests below.
    if (ResolveAlias(path, resolved, nullptr) == PMacFileSystemImp::cBadNameError)
        ThrowBadName();
    // A broken alias leaves nothing resolved: there is no item to ask.
    if (resolved.IsEmpty())
        throw GCustomException(cDateTimeQueryFailedExceptionID);
    const NSURL url = URLOrThrow(resolved);
    if (!url.checkResourceIsReachable(nullptr))
        throw GCustomException(cDateTimeQueryFailedExceptionID);
    std::optional<NSDate> date;
    NSError error;
    if (!url.getResourceValue(date, DateKey(kind), &error))
        ThrowInternalError(error);
    std::optional<NSCalendar> calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
    calendar->setTimeZone(NSTimeZone::systemTimeZone());
    const NSDateComponents fields = calendar->components(cDateUnits, date.value_or(NSDate()));
    value = GDateTime(static_cast<int>(fields.day), static_cast<int>(fields.month),
        static_cast<int>(fields.year), static_cast<int>(fields.hour), static_cast<int>(fields.minute),
        static_cast<int>(fields.second), false);
}

void PMacFileSystemImpCocoa::SetFileSystemDateTime(
    DateTimeType kind, const GPathName& path, const GDateTime& value)
{
    GPathName resolved;
    if (ResolveAlias(path, resolved, nullptr) == PMacFileSystemImp::cBadNameError)
        ThrowBadName();
    // An empty result after resolution means a broken alias; it throws as ENOENT with the original
    // path's text.
    if (resolved.IsEmpty())
        ThrowInternalError(NSError::errorWithPOSIXCode(ENOENT, TextOrThrow(path)));
    const NSURL url = URLOrThrow(resolved);
    NSDateComponents fields;
    fields.year = value.GetYear();
    fields.month = value.GetMonth();
    fields.day = value.GetDay();
    fields.hour = value.GetHour();
    fields.minute = value.GetMinute();
    fields.second = value.GetSecond();
    std::optional<NSCalendar> calendar = NSCalendar::calendarWithIdentifier(NSCalendarIdentifierGregorian);
    calendar->setTimeZone(*NSTimeZone::timeZoneWithAbbreviation("UTC"));
    std::optional<NSDate> date = calendar->dateFromComponents(fields);
    // Fields the calendar cannot turn into a date throw as EOVERFLOW.
    if (!date)
        ThrowInternalError(NSError::errorWithPOSIXCode(EOVERFLOW, url.path()));
    NSError error;
    if (!url.setResourceValue(*date, DateKey(kind), &error))
        ThrowInternalError(error);
}

// ---- Flags, codes, owners and permissions ----

bool PMacFileSystemImpCocoa::IsHidden(const GPathName& path)
{
    return ReadFlag(URLOrThrow(path), NSURLIsHiddenKey);
}

void PMacFileSystemImpCocoa::SetHidden(const GPathName& path, bool hidden)
{
    WriteFlag(URLOrThrow(path), NSURLIsHiddenKey, hidden);
}

bool PMacFileSystemImpCocoa::GetFileLockStatus(const GPathName& path)
{
    // The lock state is the user-immutable flag, the same flag SetAliasObjectLocked writes and
    // CopyFileTo clears.
    return ReadFlag(URLOrThrow(path), NSURLIsUserImmutableKey);
}

void PMacFileSystemImpCocoa::SetAliasObjectLocked(const GPathName& path, bool locked)
{
    WriteFlag(URLOrThrow(path), NSURLIsUserImmutableKey, locked);
}

bool PMacFileSystemImpCocoa::GetVolumeLockStatusByFilePath(const GPathName& path)
{
    const NSURL url = URLOrThrow(path);
    // The item's volume is matched against mounted volumes by name, not by identity. The answer is
    // true when any mounted volume with that name is read-only, and two missing names compare
    // equal.
    const std::optional<std::string> name = ReadText(url, NSURLVolumeNameKey);
    const std::vector<NSURL> volumes
        = NSFileManager::defaultManager().mountedVolumeURLsIncludingResourceValuesForKeys(
            {NSURLVolumeNameKey, NSURLVolumeIsReadOnlyKey}, 0);
    for (const NSURL& volume : volumes) {
        if (ReadText(volume, NSURLVolumeNameKey) == name && ReadFlag(volume, NSURLVolumeIsReadOnlyKey))
            return true;
    }
    return false;
}

void PMacFileSystemImpCocoa::GetMacCreatorAndType(
    const GPathName& path, unsigned int& creator, unsigned int& type)
{
    const NSFileAttributes attributes = AttributesOrThrow(URLOrThrow(path).path());
    // Absent codes read as 0, which GetFileTypePtr treats as having no codes.
    creator = attributes.fHFSCreatorCode.value_or(0);
    type = attributes.fHFSTypeCode.value_or(0);
}

void PMacFileSystemImpCocoa::SetMacCreatorAndType(
    const GPathName& path, unsigned int creator, unsigned int type)
{
    NSFileAttributes attributes;
    attributes.fHFSTypeCode = type;
    attributes.fHFSCreatorCode = creator;
    SetAttributesOrThrow(attributes, URLOrThrow(path).path());
}

void PMacFileSystemImpCocoa::GetOwnerAndGroup(const GPathName& path, int& owner, int& group)
{
    const NSFileAttributes attributes = AttributesOrThrow(URLOrThrow(path).path());
    // Absent IDs read as 0.
    owner = static_cast<int>(attributes.fOwnerAccountID.value_or(0));
    group = static_cast<int>(attributes.fGroupOwnerAccountID.value_or(0));
}

void PMacFileSystemImpCocoa::SetOwnerAndGroup(const GPathName& path, int owner, int group)
{
    NSFileAttributes attributes;
    attributes.fGroupOwnerAccountID = static_cast<uint32_t>(group);
    attributes.fOwnerAccountID = static_cast<uint32_t>(owner);
    SetAttributesOrThrow(attributes, URLOrThrow(path).path());
}

short PMacFileSystemImpCocoa::GetAliasPermissions(
    const GPathName& path, bool currentUser, bool* read, bool* write, bool* execute)
{
    const NSURL url = URLOrThrow(path);
    // Two modes. Without currentUser, the raw mode word is returned (0 when absent) and the flags
    // are left untouched. With it, each non-null flag gets the platform's access answer and the
    // return value is -1.
    if (!currentUser)
        return static_cast<short>(AttributesOrThrow(url.path()).fPosixPermissions.value_or(0));
    if (read)
        *read = ReadFlag(url, NSURLIsReadableKey);
    if (write)
        *write = ReadFlag(url, NSURLIsWritableKey);
    if (execute)
        *execute = ReadFlag(url, NSURLIsExecutableKey);
    return -1;
}

void PMacFileSystemImpCocoa::SetAliasPermissions(const GPathName& path, short permissions)
{
    NSFileAttributes attributes;
    // Passed through unsigned short first so that a short with its high bit set does not
    // sign-extend into the 32-bit value.
    attributes.fPosixPermissions = static_cast<uint32_t>(static_cast<unsigned short>(permissions));
    SetAttributesOrThrow(attributes, URLOrThrow(path).path());
}

bool PMacFileSystemImpCocoa::IsFileBusy(const GPathName& path)
{
    unsigned int creator = 0;
    unsigned int type = 0;
    GetMacCreatorAndType(path, creator, type);
    // Both codes must match exactly.
    return creator == cBusyCreatorCode && type == cBusyTypeCode;
}

bool PMacFileSystemImpCocoa::AreLinksIdentical(const GPathName& a, const GPathName& b)
{
    const NSURL first = URLOrThrow(a);
    const NSURL second = URLOrThrow(b);
    std::optional<NSFileResourceIdentifier> firstID;
    std::optional<NSFileResourceIdentifier> secondID;
    NSError error;
    if (!first.getResourceValue(firstID, NSURLFileResourceIdentifierKey, &error)
        || !second.getResourceValue(secondID, NSURLFileResourceIdentifierKey, &error))
        ThrowInternalError(error);
    // Both the resource identifier and the full URL text must match, so two different paths to one
    // file answer false.
    return firstID == secondID && first.absoluteString() == second.absoluteString();
}

void PMacFileSystemImpCocoa::CopyAttributes(const GPathName& from, const GPathName& to)
{
    const NSURL source = URLOrThrow(from);
    const NSURL destination = URLOrThrow(to);
    // Values are read as text. A key the source has no value for is not written, so the
    // destination keeps its own value.
    for (NSURLResourceKey key : {NSURLLabelColorKey, NSURLCustomIconKey}) {
        const std::optional<std::string> value = ReadText(source, key);
        NSError error;
        if (value && !destination.setResourceValue(*value, key, &error))
            ThrowInternalError(error);
    }
}

// ---- Volumes ----

bool PMacFileSystemImpCocoa::IsOnSameVolume(const GPathName& a, const GPathName& b)
{
    const std::optional<std::string> first = ReadText(URLOrThrow(a), NSURLVolumeIdentifierKey);
    const std::optional<std::string> second = ReadText(URLOrThrow(b), NSURLVolumeIdentifierKey);
    // False when the first item has no volume identifier, even if the second lacks one too.
    return first && first == second;
}

bool PMacFileSystemImpCocoa::IsVolumeLocal(const GPathName& path)
{
    return ReadFlag(URLOrThrow(path), NSURLVolumeIsLocalKey);
}

bool PMacFileSystemImpCocoa::IsVolumeInternal(const GPathName& path)
{
    return ReadFlag(URLOrThrow(path), NSURLVolumeIsInternalKey);
}

bool PMacFileSystemImpCocoa::IsVolumeRemovable(const GPathName& path)
{
    return ReadFlag(URLOrThrow(path), NSURLVolumeIsRemovableKey);
}

bool PMacFileSystemImpCocoa::VolumeNameExists(const GString& name)
{
    const std::vector<NSURL> volumes
        = NSFileManager::defaultManager().mountedVolumeURLsIncludingResourceValuesForKeys(
            {NSURLVolumeNameKey}, 0);
    std::string text;
    {
        GPathName built;
        // The name goes through GPathName so that only its invalid-path error becomes a bad name;
        // other exceptions pass on unchanged. The volumes are already listed by this point.
        try {
            built = GPathName(name);
        } catch (const GException& e) {
            if (e.GetExceptionID() != GPathName::cInvalidPathID)
                throw;
            ThrowBadName();
        }
        text = TextOrThrow(built);
    }
    for (const NSURL& volume : volumes) {
        // Compares the exact text against each volume's name.
        if (ReadText(volume, NSURLVolumeNameKey) == text)
            return true;
    }
    return false;
}

GString PMacFileSystemImpCocoa::GetVolumeUrlForRemounting(const GPathName& path)
{
    const std::optional<std::string> url = ReadText(URLOrThrow(path), NSURLVolumeURLForRemountingKey);
    // No remount URL gives an empty GString.
    return url ? TextFromUTF8(*url) : GString();
}

GTable<GString> PMacFileSystemImpCocoa::GetMountedVolumeUrls()
{
    GTable<GString> urls;
    const std::vector<NSURL> volumes
        = NSFileManager::defaultManager().mountedVolumeURLsIncludingResourceValuesForKeys(
            {NSURLVolumeURLForRemountingKey}, 0);
    for (const NSURL& volume : volumes) {
        // Volumes without a remount URL are left out.
        if (const std::optional<std::string> url = ReadText(volume, NSURLVolumeURLForRemountingKey))
            urls.AddItem(TextFromUTF8(*url));
    }
    return urls;
}

// ---- Bundles and programs ----

bool PMacFileSystemImpCocoa::IsMacPackage(const GPathName& path)
{
    return ReadFlag(URLOrThrow(path), NSURLIsPackageKey);
}

bool PMacFileSystemImpCocoa::GetApplicationVersion(const GPathName& path, int& major, int& minor)
{
    std::optional<NSBundle> bundle = NSBundle::bundleWithURL(URLOrThrow(path));
    if (!bundle)
        return false;
    // Worked example: "3.12.5" gives major 3 and minor 12, and "7" gives 7 and 0. A bundle with no
    // version string still returns true, with 0 and 0.
    const std::string version = bundle->objectForInfoDictionaryKey(cShortVersionKey).value_or(std::string());
    const size_t dot = version.find('.');
    major = IntValue(version.substr(0, dot));
    minor = 0;
    // With no second dot, the computed length is huge and substr takes the rest of the text.
    if (dot != std::string::npos)
        minor = IntValue(version.substr(dot + 1, version.find('.', dot + 1) - (dot + 1)));
    return true;
}

bool PMacFileSystemImpCocoa::GetResourceFolder(const GBuffer& identifier, GPathName& folder)
{
    const std::string text = ASCIIText(identifier);
    std::optional<NSBundle> bundle
        = text.empty() ? NSBundle::mainBundle() : NSBundle::bundleWithIdentifier(text);
    if (!bundle) {
        folder.Clear();
        return false;
    }
    // folder is set even when the answer is false; the result only says whether the bundle is a
    // package.
    SetPathOrThrow(folder, bundle->resourcePath());
    return ReadFlag(bundle->bundleURL(), NSURLIsPackageKey);
}

void PMacFileSystemImpCocoa::FindRealExecutable(const GPathName& path, GPathName& executable)
{
    // A path that yields no URL throws before any bundle is looked for.
    std::optional<NSBundle> bundle = NSBundle::bundleWithURL(URLOrThrow(path));
    const std::string found = bundle ? bundle->executablePath() : std::string();
    // A folder that names no executable is not one: the path stays.
    if (found.empty())
        executable = path;
    else
        SetPathOrThrow(executable, found);
}

void PMacFileSystemImpCocoa::GetApplicationBundleRoot(GPathName& path)
{
    std::optional<NSBundle> bundle = NSBundle::mainBundle();
    if (bundle)
        SetPathOrThrow(path, bundle->bundlePath());
    else
        path.Clear();
}

void PMacFileSystemImpCocoa::GetApplicationMainExecutable(GPathName& path)
{
    std::optional<NSBundle> bundle = NSBundle::mainBundle();
    const std::string executable = bundle ? bundle->executablePath() : std::string();
    // An empty executable path, with or without a bundle, clears path.
    if (executable.empty())
        path.Clear();
    else
        SetPathOrThrow(path, executable);
}

void PMacFileSystemImpCocoa::GetDLLPath(const GBuffer& identifier, GPathName& path)
{
    std::optional<NSBundle> bundle = NSBundle::bundleWithIdentifier(ASCIIText(identifier));
    if (bundle)
        SetPathOrThrow(path, bundle->bundlePath());
    else
        path.Clear();
}

// ---- Folders ----

void PMacFileSystemImpCocoa::GetCurrentFolder(GPathName& path)
{
    const std::string folder = NSFileManager::defaultManager().currentDirectoryPath();
    // An empty current directory clears path rather than storing an empty path.
    if (folder.empty())
        path.Clear();
    else
        SetPathOrThrow(path, folder);
}

void PMacFileSystemImpCocoa::GetSpecialFolder(short domain, unsigned int type, GPathName& folder, bool create)
{
    NSSearchPathDomainMask mask;
    // The domain is checked first, so even the home and temporary folders, which ignore it, throw
    // for a domain other than user or local.
    if (domain == cUserDomain)
        mask = NSUserDomainMask;
    else if (domain == cLocalDomain)
        mask = NSLocalDomainMask;
    else
        throw GCustomException(cInvalidSearchDomainExceptionID);

    std::string text;
    NSSearchPathDirectory directory;
    switch (type) {
    case cHomeFolderType:
        // Home and temporary folders return at once; create has no effect on them.
        SetPathOrThrow(folder, NSHomeDirectory());
        return;
    case cTemporaryFolderType:
        SetPathOrThrow(folder, NSTemporaryDirectory());
        return;
    case cDesktopFolderType:
        directory = NSDesktopDirectory;
        break;
    case cApplicationsFolderType:
        directory = NSApplicationDirectory;
        break;
    case cApplicationSupportFolderType:
        directory = NSApplicationSupportDirectory;
        break;
    case cDocumentsFolderType:
        directory = NSDocumentDirectory;
        break;
    case cSystemFolderType:
        // For the system folder, the lookup (and create) still happen, but the path found is
        // replaced with cSystemFolder below.
        directory = NSAdminApplicationDirectory;
        break;
    case cPreferencesFolderType:
        directory = NSLibraryDirectory;
        break;
    case cTrashFolderType:
        directory = NSTrashDirectory;
        break;
    default:
        throw GCustomException(cInvalidFolderTypeExceptionID);
    }
    NSError error;
    std::optional<NSURL> url
        = NSFileManager::defaultManager().URLForDirectory(directory, mask, nullptr, create, &error);
    if (!url)
        ThrowInternalError(error);
    text = url->path();
    // Example: a library folder of /Library becomes /Library/Preferences/, trailing slash
    // included.
    if (type == cSystemFolderType)
        text = cSystemFolder;
    else if (type == cPreferencesFolderType)
        text += cPreferencesFolder;
    SetPathOrThrow(folder, text);
}

bool PMacFileSystemImpCocoa::FillCache(GTable<IteratorCacheItem>& list, const GPathName& folder)
{
    const NSURL url = URLOrThrow(folder);
    NSError error;
    std::optional<std::vector<NSURL>> items = NSFileManager::defaultManager().contentsOfDirectoryAtURL(
        url, {NSURLIsHiddenKey, NSURLIsAliasFileKey, NSURLIsDirectoryKey}, 0, &error);
    // A folder that cannot be listed answers false before anything is built.
    if (!items)
        return false;
    // Built aside: a listing that fails leaves the caller's list as it was.
    GTable<IteratorCacheItem> listed;
    for (const NSURL& item : *items) {
        IteratorCacheItem entry;
        // A name that is not Unicode (Linux allows any bytes) cannot be held
        // by a path. Leaving it out would let a copy or removal of the
        // folder pass for complete, so the whole listing fails.
        SetPathOrThrow(entry.fPath, item.path());
        entry.fIsFolder = ReadFlag(item, NSURLIsDirectoryKey);
        entry.fIsAlias = ReadFlag(item, NSURLIsAliasFileKey);
        // A name starting with a dot counts as hidden even when the hidden flag is off.
        entry.fIsHidden
            = ReadFlag(item, NSURLIsHiddenKey) || item.lastPathComponent().compare(0, 1, ".") == 0;
        listed.AddItem(entry);
    }
    list = listed;
    return true;
}
