/*
 * Answers preference lookups for a single key, AppleLanguages, whose value is a new CFArray of
 * strings built from macfacts::GetPreferredLanguages. Every other key yields null, whatever
 * application, user or host is asked for. Each preference domain constant is a constant string
 * whose text is its own name.
 */
#include "MacFacts.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFString.h>

#include <string>
#include <vector>

const CFStringRef kCFPreferencesAnyApplication = CFSTR("kCFPreferencesAnyApplication");
const CFStringRef kCFPreferencesCurrentApplication = CFSTR("kCFPreferencesCurrentApplication");
const CFStringRef kCFPreferencesAnyHost = CFSTR("kCFPreferencesAnyHost");
const CFStringRef kCFPreferencesCurrentHost = CFSTR("kCFPreferencesCurrentHost");
const CFStringRef kCFPreferencesAnyUser = CFSTR("kCFPreferencesAnyUser");
const CFStringRef kCFPreferencesCurrentUser = CFSTR("kCFPreferencesCurrentUser");

namespace {

CFArrayRef CopyLanguages()
{
    const std::vector<std::string> languages = macfacts::GetPreferredLanguages();
    // With no preferred languages there is no value at all, rather than an empty array.
    if (languages.empty())
        return nullptr;
    std::vector<CFStringRef> strings;
    for (const std::string& tag : languages) {
        CFStringRef string = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(tag.data()),
            static_cast<CFIndex>(tag.size()), kCFStringEncodingUTF8, false);
        // A tag that fails to decode as UTF-8 is skipped.
        if (string)
            strings.push_back(string);
    }
    CFArrayRef array = nullptr;
    // If every tag was skipped, the result is null.
    if (!strings.empty())
        array = CFArrayCreate(nullptr, reinterpret_cast<const void**>(strings.data()),
            static_cast<CFIndex>(strings.size()), &kCFTypeArrayCallBacks);
    // The array retains each string through kCFTypeArrayCallBacks, so the references made above
    // are released here. The caller owns the array.
    for (CFStringRef string : strings)
        CFRelease(string);
    return array;
}

} // namespace

CFTypeRef CFPreferencesCopyValue(CFStringRef key, CFStringRef, CFStringRef, CFStringRef)
{
    // The application, user and host arguments are not read.
    if (key && CFEqual(key, CFSTR("AppleLanguages")))
        return CopyLanguages();
    return nullptr;
}

CFTypeRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID)
{
    // No application keeps values of its own: the value of any application.
    return CFPreferencesCopyValue(key, applicationID, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
}
