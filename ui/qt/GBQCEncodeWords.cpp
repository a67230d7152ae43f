// The encoded words of GBQCEncode: "=?" charset "?" B or Q "?" text "?=".
#include "GBQCEncode.h"

#include <QRegularExpression>
#include <QStringView>
#include <QTextCodec>

#include <cstring>
#include <memory>

namespace {

// A word carries at most this many bytes of text.
constexpr int cMaxWordBytes = 40;

// Hex digit values of Q text; every other byte maps to cNotHex.
class GPrivateQuotedPrintableHexmap {
public:
    static constexpr unsigned char cNotHex = 0x82;

    GPrivateQuotedPrintableHexmap()
    {
        std::memset(fValues, cNotHex, sizeof fValues);
        for (int digit = 0; digit < 10; ++digit)
            fValues['0' + digit] = static_cast<unsigned char>(digit);
        for (int digit = 0; digit < 6; ++digit) {
            fValues['A' + digit] = static_cast<unsigned char>(10 + digit);
            fValues['a' + digit] = static_cast<unsigned char>(10 + digit);
        }
    }

    unsigned char operator[](unsigned char byte) const { return fValues[byte]; }

private:
    unsigned char fValues[256];
};

int UpToZero(const char* bytes, int count)
{
    const void* zero = std::memchr(bytes, 0, static_cast<size_t>(count));
    return zero != nullptr ? static_cast<int>(static_cast<const char*>(zero) - bytes) : count;
}

QString UTF8UpToZero(const char* bytes, int count)
{
    return QString::fromUtf8(bytes, UpToZero(bytes, count));
}

QString Latin1UpToZero(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.constData(), UpToZero(bytes.constData(), bytes.size()));
}

// Text between words counts only when it holds more than spaces.
bool HoldsNonSpace(QStringView text)
{
    for (QChar c : text) {
        if (c != QLatin1Char(' '))
            return true;
    }
    return false;
}

// Qt's own Unicode codecs: UTF-8 (106), UTF-16 and UTF-32 with a byte-order
// mark (1015, 1017) and in a stated byte order (1013, 1014, 1018, 1019).
bool IsUnicode(const QTextCodec* codec)
{
    const int mib = codec->mibEnum();
    return mib == 106 || (mib >= 1013 && mib <= 1019 && mib != 1016);
}

// UTF-16 and UTF-32 without a stated byte order open with a byte-order mark.
bool HasByteOrderMark(const QTextCodec* codec)
{
    const int mib = codec->mibEnum();
    return mib == 1015 || mib == 1017;
}

// The bytes of one word's text, encoded as a whole and ending in the
// charset's initial state (a stateful charset such as ISO-2022-JP switches
// back to ASCII), so that every word decodes on its own. Only the first word
// of a charset with a byte-order mark carries one.
QByteArray WordBytes(QStringView text, bool utf8, QTextCodec* codec, bool first)
{
    if (utf8)
        return text.toUtf8();
    const QTextCodec::ConversionFlags flags
        = first && HasByteOrderMark(codec) ? QTextCodec::DefaultConversion : QTextCodec::IgnoreHeader;
    // The codec does not end the text in the initial state by itself: an
    // ASCII letter after it makes it switch back, and the letter's own bytes
    // are taken off again.
    QString closed = text.toString();
    closed += QLatin1Char('A');
    QTextCodec::ConverterState state(flags);
    const QByteArray bytes = codec->fromUnicode(closed.constData(), closed.size(), &state);
    QTextCodec::ConverterState letterState(QTextCodec::IgnoreHeader);
    const QChar letter(QLatin1Char('A'));
    const QByteArray letterBytes = codec->fromUnicode(&letter, 1, &letterState);
    if (!letterBytes.isEmpty() && bytes.endsWith(letterBytes))
        return bytes.left(bytes.size() - letterBytes.size());
    QTextCodec::ConverterState plainState(flags);
    return codec->fromUnicode(text.data(), static_cast<int>(text.size()), &plainState);
}

// The decoding state of the words of one text. Every word is decoded whole;
// a byte-order mark is read only at the start of the first of a run of
// words in UTF-16 or UTF-32, whose byte order then holds for the run, so a
// U+FEFF or U+FFFE that begins a later word is a character.
class WordDecoder {
public:
    QString Decode(const QByteArray& charset, const QByteArray& bytes)
    {
        if (charset.toLower().contains("ascii"))
            return Latin1UpToZero(bytes);
        QTextCodec* codec = QTextCodec::codecForName(charset);
        if (codec == nullptr)
            return Latin1UpToZero(bytes);
        if (HasByteOrderMark(codec)) {
            if (codec != fRunCodec) {
                fRunCodec = codec;
                fRunState = std::make_unique<QTextCodec::ConverterState>();
            }
            return codec->toUnicode(bytes.constData(), bytes.size(), fRunState.get());
        }
        fRunCodec = nullptr;
        // Encoded words hold no byte-order mark in UTF-8 or a stated byte
        // order: a leading U+FEFF is text.
        QTextCodec::ConverterState state(IsUnicode(codec) ? QTextCodec::IgnoreHeader : QTextCodec::DefaultConversion);
        return codec->toUnicode(bytes.constData(), bytes.size(), &state);
    }

private:
    QTextCodec* fRunCodec = nullptr;
    std::unique_ptr<QTextCodec::ConverterState> fRunState;
};

// The position of the encoding marker in a word, Q before B; -1 when the
// word has none after its first byte.
int FindEncodingMarker(const QByteArray& word, bool& quoted)
{
    quoted = true;
    int marker = word.indexOf("?Q?");
    if (marker < 0)
        marker = word.indexOf("?q?");
    if (marker > 0)
        return marker;
    quoted = false;
    marker = word.indexOf("?B?");
    if (marker < 0)
        marker = word.indexOf("?b?");
    return marker > 0 ? marker : -1;
}

}  // namespace

QByteArray GBQCEncode::encodedWordEncode(const QString& text, const QByteArray& charset)
{
    QByteArray result;
    if (text.isEmpty())
        return result;
    const bool utf8 = charset == "utf-8";
    QTextCodec* codec = utf8 ? nullptr : QTextCodec::codecForName(charset);
    // Words without text would stand for text that is lost.
    if (!utf8 && codec == nullptr)
        return result;

    auto emitWord = [&](const QByteArray& run) {
        if (!result.isEmpty())
            result += "\r\n ";
        result += "=?";
        result += charset;
        result += "?B?";
        result += run.toBase64();
        result += "?=";
    };

    // Each word takes as many whole characters (a surrogate pair is one) as
    // its encoded text holds in 40 bytes, at least one.
    const QStringView units(text);
    const int count = text.size();
    int wordStart = 0;
    QByteArray wordBytes;
    for (int i = 0; i < count;) {
        int length = 1;
        if (units[i].isHighSurrogate() && i + 1 < count && units[i + 1].isLowSurrogate())
            length = 2;
        const bool first = result.isEmpty();
        const QByteArray longer = WordBytes(units.mid(wordStart, i + length - wordStart), utf8, codec, first);
        if (longer.size() > cMaxWordBytes && i > wordStart) {
            emitWord(wordBytes);
            wordStart = i;
            continue;
        }
        wordBytes = longer;
        i += length;
    }
    emitWord(wordBytes);
    return result;
}

QByteArray GBQCEncode::quotedPrintableDecode(const QByteArray& text, bool* error)
{
    static const GPrivateQuotedPrintableHexmap sQuotedPrintableHexmapArray;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
    const int count = text.size();
    QByteArray decoded;
    decoded.reserve(count);
    for (int i = 0; i < count;) {
        const unsigned char byte = bytes[i];
        if (byte == '_') {
            decoded += ' ';
            ++i;
        } else if (byte != '=') {
            decoded += static_cast<char>(byte);
            ++i;
        } else {
            constexpr unsigned char cNotHex = GPrivateQuotedPrintableHexmap::cNotHex;
            const unsigned char high = i + 2 < count ? sQuotedPrintableHexmapArray[bytes[i + 1]] : cNotHex;
            const unsigned char low = i + 2 < count ? sQuotedPrintableHexmapArray[bytes[i + 2]] : cNotHex;
            if (high == cNotHex || low == cNotHex) {
                if (error != nullptr)
                    *error = true;
                return decoded;
            }
            decoded += static_cast<char>(high * 16 + low);
            i += 3;
        }
    }
    return decoded;
}

QString GBQCEncode::encodedWordDecode(const QByteArray& bytes, bool local8Bit)
{
    if (bytes.isEmpty() || !bytes.contains("=?")) {
        const int count = UpToZero(bytes.constData(), bytes.size());
        return local8Bit ? QString::fromLocal8Bit(bytes.constData(), count)
                         : QString::fromUtf8(bytes.constData(), count);
    }

    // Words may be folded over lines.
    QByteArray work;
    work.reserve(bytes.size());
    for (char byte : bytes) {
        if (byte != '\n' && byte != '\r')
            work += byte;
    }

    QString result;
    WordDecoder decoder;
    // Everything before `start` has been taken.
    int start = 0;
    int open = work.indexOf("=?");
    while (open >= 0) {
        const int charsetEnd = work.indexOf('?', open + 2);
        int close;
        if (charsetEnd >= 0 && charsetEnd + 2 < work.size()
            && (work.at(charsetEnd + 1) == 'Q' || work.at(charsetEnd + 1) == 'q') && work.at(charsetEnd + 2) == '?') {
            // Q text may begin with "=": the search starts at the text, after
            // the "?" that closes the marker, so an empty text ends at once.
            close = work.indexOf("?=", charsetEnd + 3);
        } else {
            close = work.indexOf("?=", open + 2);
        }

        if (open > start) {
            const QString between = UTF8UpToZero(work.constData() + start, open - start);
            if (HoldsNonSpace(between))
                result += between;
            start = open;
        }
        // A word that is never closed is no word: the rest stays as written.
        if (close < 0) {
            result += UTF8UpToZero(work.constData() + start, work.size() - start);
            return result;
        }

        const QByteArray word = work.mid(start, close + 2 - start);
        start = close + 2;

        open = work.indexOf("=?", start);
        // A word that cannot be decoded stays as it was written, and the
        // words after it are still read.
        const QString asWritten = UTF8UpToZero(word.constData(), word.size());
        bool quoted = false;
        const int marker = FindEncodingMarker(word, quoted);
        if (marker < 0 || word.size() - marker < 4) {
            result += asWritten;
            continue;
        }
        const QByteArray charset = marker > 2 ? word.mid(2, marker - 2) : QByteArray();
        const int textStart = marker + 3;
        const int textLength = word.size() - 2 - textStart;
        const QByteArray encoded = textLength > 0 ? word.mid(textStart, textLength) : QByteArray();
        bool error = false;
        const QByteArray decoded = quoted ? quotedPrintableDecode(encoded, &error) : QByteArray::fromBase64(encoded);
        if (error || charset.isEmpty()) {
            result += asWritten;
            continue;
        }
        result += decoder.Decode(charset, decoded);
    }

    if (start < work.size()) {
        const QString rest = UTF8UpToZero(work.constData() + start, work.size() - start);
        if (HoldsNonSpace(rest))
            result += rest;
    }
    return result;
}

QString GBQCEncode::encodedWordDecodeMany(const QString& text)
{
    const QRegularExpression words(
        QStringLiteral("=\\?.+?(\\?|\\*).+?\\?.+?\\?="), QRegularExpression::MultilineOption);
    QRegularExpressionMatchIterator matches = words.globalMatch(text);
    if (!matches.hasNext())
        return text;

    QString result;
    int taken = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QStringView between = QStringView(text).mid(taken, match.capturedStart() - taken);
        if (HoldsNonSpace(between))
            result += between;
        result += encodedWordDecode(match.captured().toUtf8(), false);
        taken = match.capturedEnd();
    }
    const QStringView rest = QStringView(text).mid(taken);
    if (HoldsNonSpace(rest))
        result += rest;
    return result;
}
