#include "GBQCStringSupport.h"

bool GBQCStringSupport::CanInsertBreakAfter(QChar c)
{
    return c.isPunct() || c == QLatin1Char('\\') || c == QLatin1Char('/');
}

QString GBQCStringSupport::FormatToolTip(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return trimmed;

    QString wrapped;
    wrapped.reserve(trimmed.size() + trimmed.size() / cMinimumLineLength + 1);
    int column = 0;
    const int count = trimmed.size();
    for (int i = 0; i < count; ++i) {
        QChar c = trimmed.at(i);
        if (c == QLatin1Char('\r')) {
            // CR LF is one line end, carried by its LF.
            if (i + 1 < count && trimmed.at(i + 1) == QLatin1Char('\n'))
                continue;
            c = QLatin1Char('\n');
        }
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
