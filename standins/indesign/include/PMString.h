// The host's string: UTF-16 code units and a translatable flag.
//
// A translatable string is a key that the host looks up in its string tables
// when it shows the string; a string that must be shown as it is (text made
// by the plug-in) is marked not translatable. Strings are translatable when
// made.
//
// Text given in bytes names its encoding by the host's platform-encoding
// code; a byte sequence that is not valid in it gives U+FFFD for each
// maximal ill-formed part (UTF-8: a cut sequence once, any other bad byte
// once each), or no text at all (the system encoding).
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IDTypes.h"

#include <string>

class PMString {
public:
    enum PlatformEncoding : int32 {
        // The system's text encoding (Mac Roman unless the platform's
        // setting says otherwise).
        kEncodingSystem = 0,
        kEncodingUTF8 = 3,
    };

    PMString() = default;
    // Text in the system encoding.
    PMString(const char* text);
    PMString(const char* text, int32 length, PlatformEncoding encoding);
    PMString(const UTF16TextChar* units, int32 length);
    explicit PMString(const std::u16string& units);

    // Replaces the text with `length` bytes (-1: up to the first zero byte)
    // in `encoding`; an unknown encoding code leaves the string empty.
    void SetString(const char* text, int32 length, PlatformEncoding encoding);
    void SetUTF16(const UTF16TextChar* units, int32 length);

    bool IsEmpty() const { return fUnits.empty(); }
    void clear() { fUnits.clear(); }
    // The number of UTF-16 code units.
    int32 UTF16Length() const { return static_cast<int32>(fUnits.size()); }
    // The code units, zero-terminated.
    const UTF16TextChar* GetUTF16Buffer() const { return fUnits.c_str(); }
    const std::u16string& GetUTF16() const { return fUnits; }
    // The text in UTF-8; a lone surrogate becomes U+FFFD.
    std::string GetUTF8String() const;

    PMString& Append(const PMString& other);
    PMString& operator+=(const PMString& other) { return Append(other); }

    bool IsTranslatable() const { return fTranslatable; }
    void SetTranslatable(bool translatable) { fTranslatable = translatable; }
    // A translatable string becomes the host's translation of it (the host
    // answers the text itself when it has none) and is then not translatable.
    void Translate();

    // Text only: the translatable flag is not compared.
    friend bool operator==(const PMString& a, const PMString& b) { return a.fUnits == b.fUnits; }
    friend bool operator!=(const PMString& a, const PMString& b) { return a.fUnits != b.fUnits; }
    friend bool operator<(const PMString& a, const PMString& b) { return a.fUnits < b.fUnits; }

private:
    std::u16string fUnits;
    bool fTranslatable = true;
};

#pragma GCC visibility pop
