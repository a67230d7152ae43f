// Reading preferences in the CoreFoundation stand-in. The only key it knows is
// "AppleLanguages", the user's preferred languages as an array of language
// tags such as "de-DE", "en" or "zh-Hans"; any other key reads as absent, and
// nothing is written.
//
// The list comes from the setting OSTREL_LANGUAGES (tags separated by commas;
// set but empty: no list at all). Without it the list is built from the
// user's locale: the entries of LANGUAGE (separated by colons), else the first
// of LC_ALL, LC_MESSAGES and LANG that is set. "de_DE.UTF-8" becomes "de-DE";
// Chinese for the mainland and Singapore becomes "zh-Hans", for Taiwan, Hong
// Kong and Macao "zh-Hant"; "C" and "POSIX" name no language. The settings
// are read at every call.
//
// An application's value falls back to the value of any application, as on
// the platform, so the application's and the global list are the same list.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const CFStringRef kCFPreferencesAnyApplication;
extern const CFStringRef kCFPreferencesCurrentApplication;
extern const CFStringRef kCFPreferencesAnyHost;
extern const CFStringRef kCFPreferencesCurrentHost;
extern const CFStringRef kCFPreferencesAnyUser;
extern const CFStringRef kCFPreferencesCurrentUser;

// The value or null; the caller releases it.
CFTypeRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);
CFTypeRef CFPreferencesCopyValue(
    CFStringRef key, CFStringRef applicationID, CFStringRef userName, CFStringRef hostName);

#ifdef __cplusplus
}
#endif
