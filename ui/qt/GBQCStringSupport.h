// GBQCStringSupport: tool-tip texts wrapped into lines.
//
// Lines are kept at least 80 characters long and broken only where the text
// allows it: at white space, or right after punctuation, "\" or "/". Short
// lines are not re-flowed and a run without any break stays whole.
#pragma once

#include <QChar>
#include <QString>

class GBQCStringSupport {
public:
    GBQCStringSupport() = delete;

    // Punctuation by Qt's Unicode classification, "\" and "/".
    static bool CanInsertBreakAfter(QChar c);
    // The trimmed text with CR LF and lone CR made LF and lines of 80
    // characters or more broken at their next break opportunity.
    static QString FormatToolTip(const QString& text);

    // Every CR LF and every lone CR made LF, in place, for Qt, which takes
    // LF alone as a line end; the count of units kept. Units are QChar
    // (UTF-16) or char (UTF-8).
    template <class Unit>
    static int FoldLineEndsToLF(Unit* units, int count);

    static constexpr int cMinimumLineLength = 80;
};

template <class Unit>
int GBQCStringSupport::FoldLineEndsToLF(Unit* units, int count)
{
    const Unit cr(static_cast<ushort>('\r'));
    const Unit lf(static_cast<ushort>('\n'));
    int written = 0;
    for (int read = 0; read < count; ++read) {
        if (units[read] == cr) {
            // CR LF is one line end, carried by its LF.
            if (read + 1 < count && units[read + 1] == lf)
                continue;
            units[written++] = lf;
        } else {
            units[written++] = units[read];
        }
    }
    return written;
}
