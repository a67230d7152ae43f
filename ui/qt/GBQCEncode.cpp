#include "GBQCEncode.h"

#include <QStringList>
#include <QTextCodec>

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

const char cUTF8Name[] = "UTF-8";
const char cUTF16Name[] = "UTF-16";
const char cMacRomanName[] = "Apple Roman";
const char cShiftJISName[] = "Shift-JIS";

const QChar cReplacement = QLatin1Char('_');

// Pointer forms: never a null pointer past this point.
const char* Bytes(const char* bytes)
{
    return bytes != nullptr ? bytes : "";
}

// A negative count means up to the terminating zero.
int TerminatedCount(const char* bytes, int count)
{
    if (bytes == nullptr)
        return 0;
    if (count >= 0)
        return count;
    const size_t length = std::strlen(bytes);
    return length > size_t(INT_MAX) ? INT_MAX : static_cast<int>(length);
}

// The count as given; a negative one is no bytes.
int ExactCount(const char* bytes, int count)
{
    return bytes != nullptr && count > 0 ? count : 0;
}

// A fresh state for every conversion: its defaults (byte-order marks read
// and written, incomplete sequences at the end held back) are part of what
// the conversions promise.
QString Decode(QTextCodec* codec, const char* bytes, int count)
{
    if (codec == nullptr)
        return QString();
    QTextCodec::ConverterState state;
    return codec->toUnicode(Bytes(bytes), count, &state);
}

QString Decode(const char* codecName, const char* bytes, int count)
{
    return Decode(QTextCodec::codecForName(codecName), bytes, count);
}

QByteArray Encode(QTextCodec* codec, const QString& text)
{
    if (codec == nullptr)
        return QByteArray();
    QTextCodec::ConverterState state;
    return codec->fromUnicode(text.constData(), text.size(), &state);
}

QByteArray Encode(const char* codecName, const QString& text)
{
    return Encode(QTextCodec::codecForName(codecName), text);
}

// UTF-8, UTF-16 and UTF-32 in either byte order: Qt's own codecs, which
// count what they cannot read.
bool IsUnicodeMIB(int mib)
{
    return mib == 106 || (mib >= 1013 && mib <= 1019 && mib != 1016);
}

// The chain for bytes of unstated encoding. Every test reads only the
// `count` bytes given.
QString Recognise(const char* bytes, int count)
{
    const QByteArray view = QByteArray::fromRawData(Bytes(bytes), count);
    if (GBQCEncode::hasUtf16Bom(view))
        return Decode(cUTF16Name, bytes, count);
    if (GBQCEncode::hasUtf8Bom(view) || GBQCEncode::isValidUtf8(view))
        return Decode(cUTF8Name, bytes, count);
    if (GBQCEncode::seemsMacRoman(view))
        return Decode(cMacRomanName, bytes, count);
    return QString::fromLatin1(Bytes(bytes), count);
}

QString LocalFilepath(const char* bytes, int count)
{
    const QByteArray view = QByteArray::fromRawData(Bytes(bytes), count);
    if (GBQCEncode::hasUtf16Bom(view))
        return Decode(cUTF16Name, bytes, count);
    return Decode(cUTF8Name, bytes, count);
}

// How typical each byte from 0x80 to 0xFF is, 0 to 4, in Latin-1 text and
// in Mac Roman text; index = byte - 0x80.
constexpr uint8_t cProbLatin1[128] = {
    2, 0, 1, 1, 1, 1, 1, 1, 1, 2, 3, 1, 3, 0, 3, 0,  // 0x80
    0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 1, 4, 0, 3, 3,  // 0x90
    0, 1, 2, 2, 1, 2, 1, 1, 1, 2, 1, 1, 1, 0, 2, 1,  // 0xA0
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2,  // 0xB0
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // 0xC0
    3, 3, 3, 3, 3, 3, 3, 1, 3, 3, 3, 3, 3, 3, 1, 4,  // 0xD0
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,  // 0xE0
    4, 4, 4, 4, 4, 4, 4, 1, 4, 4, 4, 4, 4, 4, 1, 4,  // 0xF0
};
constexpr uint8_t cProbMacRoman[128] = {
    3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4,  // 0x80
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,  // 0x90
    1, 1, 2, 2, 1, 1, 1, 4, 2, 2, 2, 1, 1, 1, 3, 3,  // 0xA0
    1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 4,  // 0xB0
    2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 3, 3, 3, 3, 4,  // 0xC0
    1, 1, 1, 1, 1, 1, 1, 1, 4, 3, 1, 2, 1, 1, 1, 1,  // 0xD0
    1, 1, 1, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // 0xE0
    0, 3, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0xF0
};

bool IsControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

void ReplaceAll(QString& text, const char* characters)
{
    for (const char* c = characters; *c != 0; ++c)
        text.replace(QLatin1Char(*c), cReplacement);
}

void ReplaceObjectAndReplacementCharacters(QString& text)
{
    text.replace(QChar(0xFFFD), cReplacement);
    text.replace(QChar(0xFFFC), cReplacement);
}

}  // namespace

// ---- Tests ----

bool GBQCEncode::hasUtf16Bom(const QByteArray& bytes)
{
    if (bytes.size() < 2)
        return false;
    const auto first = static_cast<unsigned char>(bytes.at(0));
    const auto second = static_cast<unsigned char>(bytes.at(1));
    return (first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF);
}

bool GBQCEncode::hasUtf8Bom(const QByteArray& bytes)
{
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes.at(0)) == 0xEF
        && static_cast<unsigned char>(bytes.at(1)) == 0xBB && static_cast<unsigned char>(bytes.at(2)) == 0xBF;
}

bool GBQCEncode::isValidEncoding(const QByteArray& name, const QByteArray& bytes)
{
    QTextCodec* codec = QTextCodec::codecForName(name);
    if (codec == nullptr)
        return false;
    QTextCodec::ConverterState state;
    const QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    // Qt's own codecs count what they could not read or hold back.
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return false;
    // The codecs over ICU count nothing: bytes they hold back at the end show
    // when a line end follows, which then reads otherwise than it does alone.
    const char lineEnd = '\n';
    QTextCodec::ConverterState fresh;
    if (codec->toUnicode(&lineEnd, 1, &state) != codec->toUnicode(&lineEnd, 1, &fresh))
        return false;
    // Bytes they cannot read become replacement characters, which count only
    // where the bytes encode them (a Unicode encoding, GB 18030).
    if (!IsUnicodeMIB(codec->mibEnum()) && text.contains(QChar(QChar::ReplacementCharacter)))
        return Encode(codec, text) == bytes;
    return true;
}

bool GBQCEncode::isValidUtf8(const QByteArray& bytes)
{
    static const QByteArray sName(cUTF8Name);
    return isValidEncoding(sName, bytes);
}

bool GBQCEncode::seemsMacRoman(const QByteArray& bytes)
{
    static const uint8_t* const sProbLatin1 = cProbLatin1;
    static const uint8_t* const sProbMacRoman = cProbMacRoman;
    if (bytes.isEmpty())
        return false;
    int64_t sum = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (int i = 0, count = bytes.size(); i < count; ++i) {
        if (data[i] < 0x80)
            continue;
        sum += int64_t(sProbMacRoman[data[i] - 0x80]) - int64_t(sProbLatin1[data[i] - 0x80]);
    }
    return sum > 1;
}

// ---- Conversions ----

QString GBQCEncode::fromUtf16(const unsigned short* units, int count)
{
    if (units == nullptr)
        return QString();
    if (count < 0) {
        count = 0;
        while (units[count] != 0)
            ++count;
    }
    return QString::fromUtf16(units, count);
}

QByteArray GBQCEncode::toUtf16(const QString& text)
{
    return Encode(cUTF16Name, text);
}

QString GBQCEncode::fromUtf8(const char* bytes, int count)
{
    return QString::fromUtf8(Bytes(bytes), TerminatedCount(bytes, count));
}

QString GBQCEncode::fromUtf8(const QByteArray& bytes)
{
    // The (data, size) form: the array form would stop at a zero byte.
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

QByteArray GBQCEncode::toUtf8(const QString& text, bool withBom)
{
    return withBom ? Encode(cUTF8Name, text) : text.toUtf8();
}

QString GBQCEncode::fromLatin1(const char* bytes, int count)
{
    return QString::fromLatin1(Bytes(bytes), TerminatedCount(bytes, count));
}

QString GBQCEncode::fromLatin1(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.constData(), bytes.size());
}

QByteArray GBQCEncode::toLatin1(const QString& text)
{
    // QString::toLatin1 writes one "?" for each unit of a surrogate pair.
    QByteArray bytes;
    bytes.reserve(text.size());
    const int count = text.size();
    for (int i = 0; i < count; ++i) {
        const QChar unit = text.at(i);
        if (unit.unicode() <= 0xFF) {
            bytes += static_cast<char>(unit.unicode());
            continue;
        }
        if (unit.isHighSurrogate() && i + 1 < count && text.at(i + 1).isLowSurrogate())
            ++i;
        bytes += '?';
    }
    return bytes;
}

QString GBQCEncode::fromMacRoman(const char* bytes, int count)
{
    return Decode(cMacRomanName, bytes, ExactCount(bytes, count));
}

QString GBQCEncode::fromMacRoman(const QByteArray& bytes)
{
    return Decode(cMacRomanName, bytes.constData(), bytes.size());
}

QByteArray GBQCEncode::toMacRoman(const QString& text)
{
    return Encode(cMacRomanName, text);
}

QString GBQCEncode::fromShiftJis(const char* bytes, int count)
{
    return Decode(cShiftJISName, bytes, ExactCount(bytes, count));
}

QString GBQCEncode::fromShiftJis(const QByteArray& bytes)
{
    return Decode(cShiftJISName, bytes.constData(), bytes.size());
}

QByteArray GBQCEncode::toShiftJis(const QString& text)
{
    return Encode(cShiftJISName, text);
}

QString GBQCEncode::fromEncoding(const QByteArray& name, const char* bytes, int count)
{
    return Decode(QTextCodec::codecForName(name), bytes, ExactCount(bytes, count));
}

QByteArray GBQCEncode::toEncoding(const QByteArray& name, const QString& text)
{
    return Encode(QTextCodec::codecForName(name), text);
}

// ---- Local and unknown texts and paths ----

QString GBQCEncode::fromLocalFilepath(const char* bytes, int count)
{
    return LocalFilepath(bytes, TerminatedCount(bytes, count));
}

QString GBQCEncode::fromLocalFilepath(const QByteArray& bytes)
{
    return LocalFilepath(bytes.constData(), bytes.size());
}

QByteArray GBQCEncode::toLocalFilepath(const QString& text)
{
    return text.toUtf8();
}

QString GBQCEncode::fromLocalText(const char* bytes, int count)
{
    return Recognise(bytes, TerminatedCount(bytes, count));
}

QString GBQCEncode::fromLocalText(const QByteArray& bytes)
{
    return Recognise(bytes.constData(), bytes.size());
}

QString GBQCEncode::fromUnknownFilepath(const char* bytes, int count)
{
    return Recognise(bytes, TerminatedCount(bytes, count));
}

QString GBQCEncode::fromUnknownFilepath(const QByteArray& bytes)
{
    return Recognise(bytes.constData(), bytes.size());
}

QString GBQCEncode::fromUnknownText(const char* bytes, int count)
{
    return Recognise(bytes, TerminatedCount(bytes, count));
}

QString GBQCEncode::fromUnknownText(const QByteArray& bytes)
{
    return Recognise(bytes.constData(), bytes.size());
}

QByteArray GBQCEncode::toLocalText(const QString& text)
{
    return toLatin1(text);
}

QByteArray GBQCEncode::toUnknownFilepath(const QString& text)
{
    return text.toUtf8();
}

QByteArray GBQCEncode::toUnknownText(const QString& text)
{
    return text.toUtf8();
}

// ---- File names and paths ----

void GBQCEncode::handleAsciiControlChars(QString& text)
{
    QChar* units = text.data();
    for (int i = 0, count = text.size(); i < count; ++i) {
        if (IsControl(units[i]))
            units[i] = cReplacement;
    }
}

void GBQCEncode::handleAsciiSeparators(QString& text)
{
    ReplaceAll(text, "*\"<>|");
    // The "?" of a leading long-path prefix \\?\ belongs to the prefix.
    static const QString sLongPathPrefix = QStringLiteral("\\\\?\\");
    const int start = text.startsWith(sLongPathPrefix) ? sLongPathPrefix.size() : 0;
    QChar* units = text.data();
    for (int i = start, count = text.size(); i < count; ++i) {
        if (units[i] == QLatin1Char('?'))
            units[i] = cReplacement;
    }
}

QString GBQCEncode::normalizeFilepathForLocal(const QString& path)
{
    QString normal(path);
    handleAsciiControlChars(normal);
    ReplaceObjectAndReplacementCharacters(normal);
    return normal.normalized(QString::NormalizationForm_D);
}

QByteArray GBQCEncode::normalizeFilepathForLocalToUtf8(const QString& path)
{
    // macOS file systems compare names in either normalisation form, so the
    // macOS system hands the decomposed path to the file system. Linux file
    // systems compare names byte for byte: decomposing the path of a file
    // stored with precomposed letters would miss it, so the path keeps its
    // form here.
    QString normal(path);
    handleAsciiControlChars(normal);
    ReplaceObjectAndReplacementCharacters(normal);
    return normal.toUtf8();
}

QString GBQCEncode::normalizeFilenameForLocal(const QString& name)
{
    QString normal(name);
    handleAsciiControlChars(normal);
    ReplaceObjectAndReplacementCharacters(normal);
    ReplaceAll(normal, ":/");
    return normal.normalized(QString::NormalizationForm_D);
}

QString GBQCEncode::normalizeFilepathForAny(const QString& path)
{
    QString normal(path);
    handleAsciiControlChars(normal);
    ReplaceObjectAndReplacementCharacters(normal);
    handleAsciiSeparators(normal);
    return normal.normalized(QString::NormalizationForm_D);
}

QString GBQCEncode::normalizeFilenameForAny(const QString& name)
{
    QString normal(name);
    handleAsciiControlChars(normal);
    ReplaceObjectAndReplacementCharacters(normal);
    // Separators before backslashes, so the "?" of a \\?\ prefix stays.
    handleAsciiSeparators(normal);
    ReplaceAll(normal, ":/\\");
    return normal.normalized(QString::NormalizationForm_D);
}

QString GBQCEncode::normalizeDotAtBegin(const QString& path)
{
    QStringList components = path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    for (QString& component : components) {
        if (component.startsWith(QLatin1Char('.')))
            component[0] = cReplacement;
    }
    return components.join(QLatin1Char('/'));
}

QString GBQCEncode::normalizeColonInRelativePath(const QString& path)
{
    return path;
}
