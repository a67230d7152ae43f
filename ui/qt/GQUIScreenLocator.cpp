/*
 * Finds the screen under the cursor or under a window frame, and moves windows to its middle or
 * back within it. Every lookup goes through CurrentSource: the Source a caller set, else Qt's
 * screens. The whole geometries and the available ones come as two lists paired by index.
 */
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
        // The primary screen goes first, as Source promises; both lists are built in this same
        // order, so index i names one screen in each.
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

    QVector<QRect> GetAvailableGeometries() const override
    {
        QVector<QRect> geometries;
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary != nullptr)
            geometries.append(primary->availableGeometry());
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen != primary)
                geometries.append(screen->availableGeometry());
        }
        return geometries;
    }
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
    // Edges count as inside and on overlapping screens the earlier one wins; a cursor off every
    // screen gets the first, the primary.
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
    // E.g. screen 0,0 1920×1080 and a frame 801×600: x = 960 − 400 = 560, y = 540 − 300 = 240.
    window.move(screen.left() + screen.width() / 2 - frame.width() / 2,
        screen.top() + screen.height() / 2 - frame.height() / 2);
}

QRect GQUIScreenLocator::GetAvailableGeometry(const QRect& frame)
{
    const Source& source = CurrentSource();
    const QVector<QRect> screens = source.GetScreenGeometries();
    const QVector<QRect> available = source.GetAvailableGeometries();
    // Lists of different lengths cannot be paired by index, so no geometry is given.
    if (screens.isEmpty() || available.size() != screens.size())
        return QRect();
    const QPoint centre = frame.center();
    for (int i = 0; i < screens.size(); ++i) {
        if (screens[i].contains(centre))
            return available[i];
    }
    // bestArea starts at −1 so the first screen, the primary, is taken when the frame touches
    // none; a tie keeps the earlier screen; the area is taken in 64 bits so a large product cannot
    // overflow int.
    int best = 0;
    qint64 bestArea = -1;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect shared = screens[i].intersected(frame);
        const qint64 area = shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return available[best];
}

void GQUIScreenLocator::KeepOnScreen(QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect available = GetAvailableGeometry(frame);
    if (available.isEmpty())
        return;
    QPoint corner = frame.topLeft();
    // right() and bottom() are the last pixels inside: e.g. available 0,0 1920×1040 and a 300×200
    // frame at 1800,900 (right 2099, bottom 1099) moves to 1620,840.
    if (frame.right() > available.right())
        corner.rx() -= frame.right() - available.right();
    if (frame.bottom() > available.bottom())
        corner.ry() -= frame.bottom() - available.bottom();
    // Clamping to left and top last means an oversized frame ends with its top-left corner on the
    // screen while its right or bottom still stick out.
    corner.setX(qMax(corner.x(), available.left()));
    corner.setY(qMax(corner.y(), available.top()));
    if (corner != frame.topLeft())
        window.move(corner);
}
