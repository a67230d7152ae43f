// GBQCEncode: text between byte strings and Qt strings.
//
// Conversions go through Qt's text codecs, looked up by name at every call
// ("UTF-8", "UTF-16", "Apple Roman", "Shift-JIS" or the caller's), each with
// a fresh conversion state. So a leading byte-order mark is consumed when
// decoding UTF-8 or UTF-16 and written when encoding through those codecs,
// invalid bytes decode to U+FFFD, and an incomplete multi-byte sequence at
// the very end is held back by the state and missing from the text. A codec
// that does not exist gives an empty result.
//
// Bytes of unstated encoding ("unknown" and "local" texts) are recognised by
// a fixed chain: a UTF-16 byte-order mark, then UTF-8 (marked or valid), then
// a Mac Roman guess, then Latin-1.
//
// Encoded words ("=?" charset "?" B or Q "?" text "?=", as in mail headers)
// are read and written here too.
//
// Static operations only; nothing but two constant tables has a life, so
// every operation runs on any thread.
#pragma once

#include <QByteArray>
#include <QString>

class GBQCEncode {
public:
    GBQCEncode() = delete;

    // ---- Tests ----

    // At least 2 bytes beginning FF FE or FE FF.
    static bool hasUtf16Bom(const QByteArray& bytes);
    // At least 3 bytes beginning EF BB BF.
    static bool hasUtf8Bom(const QByteArray& bytes);
    // False when no codec has the name; else whether the codec decodes the
    // bytes with no invalid sequence and nothing pending at the end.
    static bool isValidEncoding(const QByteArray& name, const QByteArray& bytes);
    static bool isValidUtf8(const QByteArray& bytes);
    // Whether 8-bit text of unstated encoding reads better as Mac Roman than
    // as Latin-1, by how typical each byte from 0x80 up is in either.
    static bool seemsMacRoman(const QByteArray& bytes);

    // ---- Conversions ----
    //
    // For fromUtf16, fromUtf8 and fromLatin1 a negative count means up to the
    // terminating zero; the codec-based pointer forms (fromMacRoman,
    // fromShiftJis, fromEncoding) decode exactly the count given and take a
    // negative one as no bytes. A null pointer is no bytes.

    // UTF-16 units in machine byte order; a leading byte-order mark is
    // honoured and dropped.
    static QString fromUtf16(const unsigned short* units, int count);
    // A byte-order mark, then the units, both in machine byte order.
    static QByteArray toUtf16(const QString& text);
    static QString fromUtf8(const char* bytes, int count);
    // Every byte, zero bytes included.
    static QString fromUtf8(const QByteArray& bytes);
    // `withBom` set: through the "UTF-8" codec, beginning EF BB BF.
    static QByteArray toUtf8(const QString& text, bool withBom);
    static QString fromLatin1(const char* bytes, int count);
    // Every byte, zero bytes included.
    static QString fromLatin1(const QByteArray& bytes);
    // Characters above U+00FF become "?", one for each character (a
    // surrogate pair is one).
    static QByteArray toLatin1(const QString& text);
    static QString fromMacRoman(const char* bytes, int count);
    static QString fromMacRoman(const QByteArray& bytes);
    static QByteArray toMacRoman(const QString& text);
    static QString fromShiftJis(const char* bytes, int count);
    static QString fromShiftJis(const QByteArray& bytes);
    static QByteArray toShiftJis(const QString& text);
    static QString fromEncoding(const QByteArray& name, const char* bytes, int count);
    static QByteArray toEncoding(const QByteArray& name, const QString& text);

    // ---- Local and unknown texts and paths ----
    //
    // In the pointer forms any negative count means up to the terminating
    // zero.

    // UTF-16 after a UTF-16 byte-order mark, else UTF-8.
    static QString fromLocalFilepath(const char* bytes, int count);
    static QString fromLocalFilepath(const QByteArray& bytes);
    // Plain UTF-8.
    static QByteArray toLocalFilepath(const QString& text);
    // The recognition chain; the three are one operation under three names.
    static QString fromLocalText(const char* bytes, int count);
    static QString fromLocalText(const QByteArray& bytes);
    static QString fromUnknownFilepath(const char* bytes, int count);
    static QString fromUnknownFilepath(const QByteArray& bytes);
    static QString fromUnknownText(const char* bytes, int count);
    static QString fromUnknownText(const QByteArray& bytes);
    // Latin-1.
    static QByteArray toLocalText(const QString& text);
    // Plain UTF-8.
    static QByteArray toUnknownFilepath(const QString& text);
    static QByteArray toUnknownText(const QString& text);

    // ---- File names and paths ----
    //
    // Characters a file system refuses become "_": control characters
    // (U+0000 to U+001F, U+007F) and the replacement characters U+FFFD and
    // U+FFFC always; for "Any", also * " < > | and "?" (but for the "?" of
    // a leading \\?\ prefix); for file names also ":" and "/", and for
    // "Any" file names the backslash. The text then goes to canonical
    // decomposition (normalisation form D).

    // A path for the local file system.
    static QString normalizeFilepathForLocal(const QString& path);
    // A path of an existing file to open, as plain UTF-8: the replacements
    // of normalizeFilepathForLocal without the decomposition.
    static QByteArray normalizeFilepathForLocalToUtf8(const QString& path);
    // A single file name for the local file system.
    static QString normalizeFilenameForLocal(const QString& name);
    // A path valid on any supported file system.
    static QString normalizeFilepathForAny(const QString& path);
    // A single file name valid on any supported file system.
    static QString normalizeFilenameForAny(const QString& name);
    // No "/"-separated component begins with a dot: such a first character
    // becomes "_". Empty components stay.
    static QString normalizeDotAtBegin(const QString& path);
    // The text as it is: this platform's relative paths may hold colons.
    static QString normalizeColonInRelativePath(const QString& path);

    // ---- Encoded words ----

    // Base64 ("B") encoded words of at most 40 bytes of text each, joined by
    // CR LF space; one character's bytes are never split between words. Each
    // word is encoded whole and ends in the charset's initial state (a
    // stateful charset such as ISO-2022-JP switches back to ASCII); UTF-16
    // and UTF-32 without a stated byte order carry a byte-order mark at the
    // start of the first word, and no other word holds one. The
    // charset is a codec name, "utf-8" spelt exactly so being taken as UTF-8
    // directly. Empty for an empty text, and empty for a charset no codec
    // has (so that text is never lost under a word that looks right).
    static QByteArray encodedWordEncode(const QString& text, const QByteArray& charset);
    // The text of bytes holding B or Q encoded words; white space between
    // two words goes. Bytes without any "=?" are decoded whole: UTF-8, or
    // the local 8-bit encoding when `local8Bit` is set, up to the first zero
    // byte. A word that cannot be decoded (or has no charset), and an "=?"
    // never closed, stay as they were written; the words after them are
    // decoded. Each word is decoded whole; in UTF-16 and UTF-32 a byte-order
    // mark is read only at the start of the first of a run of words, and in
    // UTF-8 or a stated byte order never, so a U+FEFF or U+FFFE that begins a
    // word is a character.
    static QString encodedWordDecode(const QByteArray& bytes, bool local8Bit);
    // The text with every encoded word in it decoded; text between words
    // that is only spaces goes.
    static QString encodedWordDecodeMany(const QString& text);
    // The bytes of Q text: "_" gives a space, "=" and two hex digits (either
    // case) the byte of that value, every other byte itself. An "=" without
    // two hex digits after it sets *error (when given) and ends the text
    // there.
    static QByteArray quotedPrintableDecode(const QByteArray& text, bool* error);

private:
    static void handleAsciiControlChars(QString& text);
    static void handleAsciiSeparators(QString& text);
};
