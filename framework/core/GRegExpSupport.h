// GRegExpSupport: whole-text match, search, replace and pattern checks with
// Perl-syntax regular expressions (case-sensitive), and GRegExpException, the
// failure they throw.
//
// The three operations on plain buffers read text, pattern and format as C
// strings: each buffer ends at its first zero byte. The forms that return
// groups read the pattern as a C string and the whole text: every byte of a
// buffer, the UTF-8 form of a string. Group tables are emptied first, also
// when the call then throws; they receive the whole match, then every
// capture group in order (a group that took no part gives an empty value).
// String groups hold the group's UTF-8 bytes as they are.
//
// Failures: a pattern the engine rejects, and a match the engine gives up on
// (too complex, out of its stack), throw GRegExpException; the engine's own
// exception types never leave this class. Running out of memory throws
// GMemoryException. IsValidRegExp turns only a rejected pattern into false.
//
// Every call compiles its own pattern and shares nothing, so calls may run on
// any thread at once.
#pragma once

#include "GBuffer.h"
#include "GException.h"
#include "GString.h"
#include "GTable.h"

#include <stdexcept>
#include <string>

// A standard runtime error, so that callers who treat any regular-expression
// failure as "no match" catch it as one, and a framework exception.
class GRegExpException : public GException, public std::runtime_error {
public:
    // The engine's error codes of the failures that are about size rather
    // than a mistake in the pattern: a pattern nested too deeply or a match
    // that takes too many steps, and a match that runs out of its stack.
    enum : int {
        cUnknownError = -1,
        cComplexityError = 18,
        cStackError = 19,
    };

    GRegExpException(const std::string& message, int errorCode);

    // The engine's error code (cUnknownError when it gave none).
    int GetErrorCode() const { return fErrorCode; }

private:
    int fErrorCode;
};

class GRegExpSupport {
public:
    GRegExpSupport() = delete;

    // The whole text matches the pattern.
    static bool Match(const GBuffer& text, const GBuffer& pattern);
    // The pattern matches somewhere in the text.
    static bool Search(const GBuffer& text, const GBuffer& pattern);
    // Every match replaced by the Perl-format expansion of `format` ($&, $1,
    // ...); matches of length zero are left alone.
    static GBuffer Replace(const GBuffer& text, const GBuffer& pattern, const GBuffer& format);

    static bool Match(const GString& text, const char* pattern, GTable<GString>& groups);
    static bool Search(const GBuffer& text, const char* pattern, GTable<GBuffer>& groups);
    static bool Search(const GString& text, const char* pattern, GTable<GString>& groups);

    // False when the engine rejects the pattern.
    static bool IsValidRegExp(const GBuffer& pattern);
};
