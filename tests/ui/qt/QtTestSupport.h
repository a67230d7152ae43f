// Readable failure messages for Qt's text types, and short ways to write
// them in test tables.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

// gtest finds these by the types' namespace (the global one).
inline void PrintTo(const QString& text, std::ostream* out)
{
    if (text.isNull()) {
        *out << "(null QString)";
        return;
    }
    *out << '"';
    for (QChar c : text) {
        const ushort unit = c.unicode();
        if (unit >= 0x20 && unit < 0x7F && unit != '"' && unit != '\\') {
            *out << static_cast<char>(unit);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", unit);
            *out << escaped;
        }
    }
    *out << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"';
    for (char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 0x20 && value < 0x7F && value != '"' && value != '\\') {
            *out << byte;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", value);
            *out << escaped;
        }
    }
    *out << "\" (" << bytes.size() << " bytes)";
}

inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '{';
    for (int i = 0; i < list.size(); ++i) {
        if (i > 0)
            *out << ", ";
        PrintTo(list.at(i), out);
    }
    *out << '}';
}

namespace qttest {

// Text from UTF-8, every byte of the literal counted (zero bytes too).
template <size_t N>
QString Q(const char (&utf8)[N])
{
    return QString::fromUtf8(utf8, static_cast<int>(N - 1));
}

inline QString Q(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
}

// Bytes of a literal, zero bytes included.
template <size_t N>
QByteArray B(const char (&bytes)[N])
{
    return QByteArray(bytes, static_cast<int>(N - 1));
}

inline QByteArray B(const std::string& bytes)
{
    return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace qttest
