// Localised texts of bundles in the Foundation stand-in:
// -[NSBundle localizedStringForKey:value:table:] in C++ form.
//
// A table is the strings file "<table>.strings" ("Localizable.strings" for
// the empty name) in the bundle's resources: in the folder "<language>.lproj"
// of the first of the user's preferred languages (CFPreferences.h) that the
// bundle has, tried as given ("de-DE"), with "_" ("de_DE"), by its language
// alone ("de") and by its old English name ("German"); else in the folder of
// the bundle's development region ("CFBundleDevelopmentRegion"), "en",
// "English" or "Base"; else in the resources themselves.
//
// Strings files are the platform's text form of a dictionary of texts:
// entries `"key" = "value";` (unquoted words allowed, `"key";` meaning the
// key itself), C comments, the escapes \" \\ \n \t \r \U and \u with four
// hexadecimal digits and three octal digits; UTF-8, or UTF-16 with a
// byte-order mark. A file that is not of this form gives no texts.
#pragma once

#include <Foundation/NSBundle.h>

#include <map>
#include <optional>
#include <string>

// The text for `key`; when the table lacks it, `value` unless that is empty,
// else the key itself.
std::string NSBundleLocalizedString(const NSBundle& bundle, const std::string& key,
    const std::optional<std::string>& value, const std::string& table);

// The whole table that NSBundleLocalizedString looks in, read once for
// callers that ask for many texts; empty when there is none or it cannot be
// read.
std::map<std::string, std::string> NSBundleLocalizedStringTable(const NSBundle& bundle, const std::string& table);
// The text for `key` in such a table, with the same fallbacks.
std::string NSLocalizedStringFromTable(
    const std::map<std::string, std::string>& entries, const std::string& key, const std::optional<std::string>& value);

// The entries of a strings file's contents; false when they are not of the
// form above.
bool NSStringsFileRead(const std::string& data, std::map<std::string, std::string>& out);
