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

    static constexpr int cMinimumLineLength = 80;
};
