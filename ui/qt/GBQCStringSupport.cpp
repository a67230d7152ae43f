/*
 * Wraps tool-tip text. After trimming and folding CR line ends to LF, it copies each character;
 * once a line has reached 80 characters, it turns the next white space into a line break or breaks
 * right after the next punctuation, backslash or slash.
 */
#include "GBQCStringSupport.h"

bool GBQCStringSupport::CanInsertBreakAfter(QChar c)
{
    return c.isPunct() || c == QLatin1Char('\\') || c == QLatin1Char('/');
}

QString GBQCStringSupport::FormatToolTip(const QString& text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return trimmed;
    if (trimmed.contains(QLatin1Char('\r')))
        trimmed.truncate(FoldLineEndsToLF(trimmed.data(), trimmed.size()));

    QString wrapped;
    // Room for one added break per 80 characters, the most a line can gain.
    wrapped.reserve(trimmed.size() + trimmed.size() / cMinimumLineLength + 1);
    int column = 0;
    const int count = trimmed.size();
    for (int i = 0; i < count; ++i) {
        const QChar c = trimmed.at(i);
        if (c == QLatin1Char('\n')) {
            wrapped.append(c);
            column = 0;
        } else if (column < cMinimumLineLength) {
            wrapped.append(c);
            ++column;
        } else if (c.isSpace()) {
            wrapped.append(QLatin1Char('\n'));
            column = 0;
        } else if (CanInsertBreakAfter(c)) {
            wrapped.append(c);
            wrapped.append(QLatin1Char('\n'));
            column = 0;
        } else {
            wrapped.append(c);
            ++column;
        }
    }
    return wrapped;
}
