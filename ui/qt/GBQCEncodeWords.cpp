// The encoded words of GBQCEncode: "=?" charset "?" B or Q "?" text "?=".
#include "GBQCEncode.h"

#include <QRegularExpression>
#include <QStringView>
#include <QTextCodec>

#include <cstring>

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

// The bytes of one character of the text: one unit, or both units of a
// surrogate pair, so that a pair stays within one word.
QByteArray CharacterBytes(QStringView character, bool utf8, QTextCodec* codec)
{
    if (utf8)
        return character.toUtf8();
    // No byte-order marks inside the text, whatever the codec.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return codec->fromUnicode(character.data(), static_cast<int>(character.size()), &state);
}

QString DecodeCharset(const QByteArray& charset, const QByteArray& bytes)
{
    if (charset.toLower().contains("ascii"))
        return Latin1UpToZero(bytes);
    QTextCodec* codec = QTextCodec::codecForName(charset);
    if (codec == nullptr)
        return Latin1UpToZero(bytes);
    QTextCodec::ConverterState state;
    return codec->toUnicode(bytes.constData(), bytes.size(), &state);
}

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

    const QStringView units(text);
    const int count = text.size();
    QByteArray chunk;
    for (int i = 0; i < count;) {
        int length = 1;
        if (units[i].isHighSurrogate() && i + 1 < count && units[i + 1].isLowSurrogate())
            length = 2;
        const QByteArray bytes = CharacterBytes(units.mid(i, length), utf8, codec);
        i += length;
        const bool last = i >= count;
        if (chunk.size() + bytes.size() <= cMaxWordBytes) {
            chunk += bytes;
            if (last)
                emitWord(chunk);
        } else {
            if (!chunk.isEmpty())
                emitWord(chunk);
            chunk = bytes;
            if (last)
                emitWord(chunk);
        }
    }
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
        // A word that is never closed ends the text.
        if (close < 0)
            return result;

        const QByteArray word = work.mid(start, close + 2 - start);
        start = close + 2;

        bool quoted = false;
        const int marker = FindEncodingMarker(word, quoted);
        if (marker < 0 || word.size() - marker < 4)
            return result;
        const QByteArray charset = marker > 2 ? word.mid(2, marker - 2) : QByteArray();
        const int textStart = marker + 3;
        const int textLength = word.size() - 2 - textStart;
        const QByteArray encoded = textLength > 0 ? word.mid(textStart, textLength) : QByteArray();
        bool error = false;
        const QByteArray decoded = quoted ? quotedPrintableDecode(encoded, &error) : QByteArray::fromBase64(encoded);
        if (error || charset.isEmpty())
            return result;
        result += DecodeCharset(charset, decoded);

        open = work.indexOf("=?", start);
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
