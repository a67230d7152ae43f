// GQStringSupport: every crossing of text between the framework and Qt.
//
// Qt text is UTF-16 with LF line ends; framework strings may hold CR, the
// platform's line end, so text handed to Qt has every CR LF and every lone CR
// turned into LF. Strings made from Qt text are UTF-16 (GUnicodeEncoding),
// composed when asked; byte buffers exchanged with Qt strings are UTF-8.
//
// Static operations only; none keeps state, so they run on any thread.
#pragma once

#include "GBuffer.h"
#include "GName.h"
#include "GPathName.h"
#include "GString.h"
#include "GTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class GQStringSupport {
public:
    GQStringSupport() = delete;

    // ---- Qt to the framework ----

    // All code units of the text, zero units included. `compose` set: in
    // composed form (the UTF-16 encoding's normalisation); clear: the units
    // as they are. Empty while the framework's UTF-16 encoding is not
    // installed.
    static GString ToGString(const QString& text, bool compose);
    // The text as by ToGString, taken as a portable "/"-separated path. Text
    // the path refuses (a NUL, broken surrogates) throws as GPathName does.
    static GPathName ToGPathName(const QString& path, bool compose);
    // One element per entry, in order, each composed.
    static GTable<GString> ToGStringTable(const QStringList& texts);
    static GTable<GPathName> ToGPathNameTable(const QStringList& paths);
    // The UTF-8 bytes of the text up to, not including, its first U+0000. A
    // lone surrogate is written in the three-byte form of its code point, so
    // different texts give different bytes.
    static GBuffer ToGBuffer(const QString& text);
    // Every byte, zero bytes included.
    static GBuffer ToGBuffer(const QByteArray& bytes);
    // Null text: the nil name; empty text: the name of the empty bytes;
    // otherwise the name of ToGBuffer(text).
    static GName ToGName(const QString& text);

    // ---- The framework to Qt ----

    // The UTF-16 text up to its first zero unit, line ends made LF.
    static QString ToQString(const GString& text);
    // The bytes as UTF-8 up to the first zero byte, line ends made LF.
    static QString ToQString(const GBuffer& utf8);
    // Nil name: the null QString; otherwise its bytes as UTF-8, as above.
    static QString ToQString(const GName& name);
    // The path's portable ("/"-separated) string.
    static QString ToQString(const GPathName& path);
    // Every byte, zero bytes included; line ends untouched.
    static QByteArray ToQByteArray(const GBuffer& bytes);
    static QStringList ToQStringList(const GTable<GString>& texts);
    static QStringList ToQStringList(const GTable<GPathName>& paths);

    // ---- Texts of the string pool ----

    // The text of the id in the current language (with the pool's
    // fall-backs); empty when the id has none.
    static QString StringIDToQString(int id);
    // The texts of id, id + 1, ... up to the first id without text.
    static QStringList StringIDToQStringList(int id);
    // The text of the id wrapped as a tool tip.
    static QString StringIDToToolTipQString(int id);
};
