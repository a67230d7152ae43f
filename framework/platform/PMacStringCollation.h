// PMacStringCollation: locale-aware comparison of UTF-16 text by the
// platform's string services.
//
// Canonically equivalent texts compare equal, the user's current locale
// decides the order, and case is ignored unless asked for. The exact order
// is the platform's collation.
#pragma once

class GBuffer;

class PMacStringCollation {
public:
    PMacStringCollation() = delete;

    // Both buffers hold UTF-16 in machine byte order (an odd last byte is
    // ignored). Returns -1, 0 or 1.
    static int Compare(const GBuffer& first, const GBuffer& second, bool caseSensitive);
};
