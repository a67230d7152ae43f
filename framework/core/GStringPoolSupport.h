// GStringPoolSupport: registration of compiled-in string tables and the
// names of the encodings that string tables declare.
//
// Reading and writing string files are not here yet.
#pragma once

#include "GBuffer.h"

#include <cstdint>

class GEncoding;

// One entry of a compiled-in string table. An id of -1 stands for the
// previous entry's id plus one (0 for a first entry). The text is
// NUL-terminated, in the table's encoding, or hex digits for a hex table.
struct GStringPoolDataStruct {
    int32_t id;
    const char* text;
};

class GStringPoolSupport {
public:
    GStringPoolSupport() = delete;

    // "Invalid value passed a parameter": a table naming an encoding that
    // is not known.
    enum : int32_t {
        cUnknownEncodingID = 40017,
    };

    // Adds the entries to the language's table (created when missing, also
    // for no entries) without replacing texts already there. Plain texts get
    // the platform line ends; hex texts are decoded with
    // GHexSupport::SetFromHexArray. Texts and language code are read and
    // kept in the named encoding (so a UTF-16 table passes its language code
    // as UTF-16 bytes). An encoding name that GetEncoding does not know throws
    // GSimpleException(cUnknownEncodingID) and changes nothing.
    static void AddStringPoolData(const GBuffer& language, const char* encodingName,
        const GStringPoolDataStruct* entries, int count, bool hex);

    // The encoding of a name: "WinAnsiEncoding", "MacRomanEncoding",
    // "UnicodeEncoding" (UTF-16), "ShiftJISEncoding" or "UTF8Encoding",
    // matched byte for byte; null for any other name and for an encoding
    // that is not installed.
    static const GEncoding* GetEncoding(const GBuffer& name);
};
