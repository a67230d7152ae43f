#include "GQStringSupport.h"

#include "GBQCStringSupport.h"
#include "GException.h"
#include "GQComposedText.h"
#include "GStringPool.h"
#include "GUnicodeEncoding.h"

#include <QStringView>

#include <climits>
#include <cstring>

namespace {

// Qt takes LF alone.
void MakeLineEndsLF(QString& text)
{
    if (text.contains(QLatin1Char('\r')))
        text.truncate(GBQCStringSupport::FoldLineEndsToLF(text.data(), text.size()));
}

// A surrogate that is not half of a pair.
bool IsLoneSurrogateAt(QStringView text, qsizetype i)
{
    const QChar unit = text.at(i);
    if (unit.isHighSurrogate())
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (unit.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return false;
}

bool HasLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSurrogate() && IsLoneSurrogateAt(text, i))
            return true;
    }
    return false;
}

// The bytes may lie at any address, so they are copied into the string's
// own storage before any unit is read.
QString FromUTF16Bytes(const GBuffer& utf16)
{
    const int count = utf16.GetLength() / 2;
    QString text(count, Qt::Uninitialized);
    std::memcpy(text.data(), utf16.GetBytes(), static_cast<size_t>(count) * 2);
    const int zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    MakeLineEndsLF(text);
    return text;
}

}  // namespace

// ---- Qt to the framework ----

GString GQStringSupport::ToGString(const QString& text, bool compose)
{
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    // Without the UTF-16 encoding the units would be taken for ASCII bytes.
    if (unicode == nullptr)
        return GString();
    // A framework buffer holds at most INT_MAX - 2 bytes.
    if (text.size() > INT_MAX / 2 - 2)
        throw GMemoryException();
    // Text already composed skips the composition step, which gives it back
    // unchanged.
    const bool composeNow = compose && !GQComposedText::IsComposed(text.constData(), text.size());
    return GString(reinterpret_cast<const unsigned char*>(text.constData()), text.size() * 2, unicode, composeNow);
}

GPathName GQStringSupport::ToGPathName(const QString& path, bool compose)
{
    return GPathName(ToGString(path, compose));
}

GTable<GString> GQStringSupport::ToGStringTable(const QStringList& texts)
{
    GTable<GString> table;
    for (const QString& text : texts)
        table.AddItem(ToGString(text, true));
    return table;
}

GTable<GPathName> GQStringSupport::ToGPathNameTable(const QStringList& paths)
{
    GTable<GPathName> table;
    for (const QString& path : paths)
        table.AddItem(ToGPathName(path, true));
    return table;
}

GBuffer GQStringSupport::ToGBuffer(const QString& text)
{
    QStringView view(text);
    const qsizetype zero = view.indexOf(QChar(0));
    if (zero >= 0)
        view = view.left(zero);
    if (!HasLoneSurrogate(view)) {
        const QByteArray utf8 = view.toUtf8();
        return GBuffer(reinterpret_cast<const unsigned char*>(utf8.constData()), utf8.size());
    }
    // QString::toUtf8 writes "?" for a lone surrogate, so that texts that
    // differ there would give the same bytes (and intern as one name): each
    // is written in the three-byte form of its code point instead.
    QByteArray bytes;
    bytes.reserve(static_cast<int>(view.size()) * 3);
    for (qsizetype i = 0; i < view.size();) {
        qsizetype end = i;
        while (end < view.size() && !IsLoneSurrogateAt(view, end))
            ++end;
        bytes += view.mid(i, end - i).toUtf8();
        if (end < view.size()) {
            const ushort unit = view.at(end).unicode();
            bytes += static_cast<char>(0xE0 | (unit >> 12));
            bytes += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (unit & 0x3F));
            ++end;
        }
        i = end;
    }
    return GBuffer(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
}

GBuffer GQStringSupport::ToGBuffer(const QByteArray& bytes)
{
    return GBuffer(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
}

GName GQStringSupport::ToGName(const QString& text)
{
    if (text.isNull())
        return GName();
    return GName(ToGBuffer(text));
}

// ---- The framework to Qt ----

QString GQStringSupport::ToQString(const GString& text)
{
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    // Text kept in UTF-16 is read where it lies; any other is converted.
    if (unicode != nullptr && text.GetEncoding() == unicode)
        return FromUTF16Bytes(text.GetEncodedBuffer());
    GBuffer utf16;
    text.GetBuffer(utf16, unicode);
    return FromUTF16Bytes(utf16);
}

QString GQStringSupport::ToQString(const GBuffer& utf8)
{
    const char* bytes = reinterpret_cast<const char*>(utf8.GetBytes());
    int count = utf8.GetLength();
    if (const void* zero = std::memchr(bytes, 0, static_cast<size_t>(count)))
        count = static_cast<int>(static_cast<const char*>(zero) - bytes);
    if (std::memchr(bytes, '\r', static_cast<size_t>(count)) == nullptr)
        return QString::fromUtf8(bytes, count);

    // Line ends made LF on a copy; the caller's bytes stay.
    QByteArray copy(bytes, count);
    return QString::fromUtf8(copy.constData(), GBQCStringSupport::FoldLineEndsToLF(copy.data(), count));
}

QString GQStringSupport::ToQString(const GName& name)
{
    if (name.IsNil())
        return QString();
    return ToQString(name.GetBuffer());
}

QString GQStringSupport::ToQString(const GPathName& path)
{
    return ToQString(path.GetCrossPlatformString());
}

QByteArray GQStringSupport::ToQByteArray(const GBuffer& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.GetBytes()), bytes.GetLength());
}

QStringList GQStringSupport::ToQStringList(const GTable<GString>& texts)
{
    QStringList list;
    list.reserve(texts.GetCount());
    for (const GString& text : texts)
        list.append(ToQString(text));
    return list;
}

QStringList GQStringSupport::ToQStringList(const GTable<GPathName>& paths)
{
    QStringList list;
    list.reserve(paths.GetCount());
    for (const GPathName& path : paths)
        list.append(ToQString(path.GetCrossPlatformString()));
    return list;
}

// ---- Texts of the string pool ----

QString GQStringSupport::StringIDToQString(int id)
{
    return ToQString(GStringPool::GetString(id));
}

QStringList GQStringSupport::StringIDToQStringList(int id)
{
    return ToQStringList(GStringPool::GetStringList(id));
}

QString GQStringSupport::StringIDToToolTipQString(int id)
{
    return GBQCStringSupport::FormatToolTip(StringIDToQString(id));
}
