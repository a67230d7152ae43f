#include "GQUIScreenLocator.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

class QtScreens : public GQUIScreenLocator::Source {
public:
    QVector<QRect> GetScreenGeometries() const override
    {
        QVector<QRect> geometries;
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary != nullptr)
            geometries.append(primary->geometry());
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen != primary)
                geometries.append(screen->geometry());
        }
        return geometries;
    }

    QPoint GetCursorPosition() const override { return QCursor::pos(); }
};

const QtScreens sQtScreens;
const GQUIScreenLocator::Source* sSource = nullptr;

const GQUIScreenLocator::Source& CurrentSource()
{
    return sSource != nullptr ? *sSource : sQtScreens;
}

} // namespace

void GQUIScreenLocator::SetSource(const Source* source)
{
    sSource = source;
}

QRect GQUIScreenLocator::GetCursorScreenGeometry()
{
    const Source& source = CurrentSource();
    const QVector<QRect> screens = source.GetScreenGeometries();
    if (screens.isEmpty())
        return QRect();
    const QPoint cursor = source.GetCursorPosition();
    for (const QRect& screen : screens) {
        if (screen.contains(cursor))
            return screen;
    }
    return screens.first();
}

void GQUIScreenLocator::MoveToMiddleOfCursorScreen(QWidget& window)
{
    const QRect screen = GetCursorScreenGeometry();
    if (screen.isEmpty())
        return;
    const QRect frame = window.frameGeometry();
    window.move(screen.left() + screen.width() / 2 - frame.width() / 2,
        screen.top() + screen.height() / 2 - frame.height() / 2);
}
