// The NSString methods the installer pane uses, in C++ form over UTF-8
// texts (the Foundation stand-in's texts are std::string).
//
// Comparisons that ignore case fold both texts with Unicode's locale-free
// case folding after canonical decomposition, as the platform compares a
// composed and a decomposed letter as equal. Bytes that are not UTF-8 count
// as U+FFFD.
#pragma once

#include <string>

// [a caseInsensitiveCompare:b] == NSOrderedSame
bool NSStringIsEqualIgnoringCase(const std::string& a, const std::string& b);

// [text rangeOfString:part options:NSCaseInsensitiveSearch].location != NSNotFound;
// an empty part is never found, as on the platform.
bool NSStringContainsIgnoringCase(const std::string& text, const std::string& part);

// [text intValue], which is CFStringGetIntValue: the decimal number at the
// start of the text after white space, with an optional sign; 0 when there
// is none; INT_MAX or INT_MIN when it does not fit.
int NSStringIntValue(const std::string& text);

// [path stringByDeletingLastPathComponent]: "/a/b" and "/a/b/" give "/a",
// "/a" gives "/", "/" stays "/", a bare name gives the empty text.
std::string NSStringByDeletingLastPathComponent(const std::string& path);

// [text stringByReplacingOccurrencesOfString:target withString:replacement];
// an empty target replaces nothing.
std::string NSStringByReplacingOccurrencesOfString(
    const std::string& text, const std::string& target, const std::string& replacement);

// [text lowercaseString]: Unicode's locale-free lower-case mapping, in
// composed form, so "\xC3\x89PS" and "\xC3\xA9ps" give the same text.
std::string NSStringLowercaseString(const std::string& text);
// [path stringByResolvingSymlinksInPath]: the absolute path with every link
// resolved and "." and ".." taken out; the path as given when it cannot be
// resolved (an item on the way is missing or unreadable).
std::string NSStringByResolvingSymlinksInPath(const std::string& path);
