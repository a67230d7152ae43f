// GQUIScreenLocator: where the screens lie and which one holds the mouse
// cursor, for centring windows and keeping them on a screen. Every centring
// and placing asks here, so that a test can put in a set of screens of its
// own (Qt's offscreen platform has one). Main thread only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QVector>

class QWidget;

class GQUIScreenLocator {
public:
    GQUIScreenLocator() = delete;

    // The screens and the cursor. By default Qt's.
    class Source {
    public:
        virtual ~Source() = default;
        // The screens' geometries, the primary screen first.
        virtual QVector<QRect> GetScreenGeometries() const = 0;
        virtual QPoint GetCursorPosition() const = 0;
        // The part of each screen that windows may take (without docks and
        // panels), in the order of GetScreenGeometries(). By default the
        // whole screens.
        virtual QVector<QRect> GetAvailableGeometries() const { return GetScreenGeometries(); }
    };

    // Not owned; null goes back to Qt's screens and cursor.
    static void SetSource(const Source* source);

    // The geometry of the screen that holds the cursor, else the primary
    // screen's; an empty rectangle when there is no screen at all.
    static QRect GetCursorScreenGeometry();

    // Moves the window so that its frame (window frame included) stands in
    // the middle of the cursor's screen; halves truncate toward zero.
    static void MoveToMiddleOfCursorScreen(QWidget& window);

    // The available geometry of the screen a window with that frame is on:
    // the screen that holds the frame's centre, else the one that shares the
    // most of the frame, else the primary screen; an empty rectangle when
    // there is no screen at all.
    static QRect GetAvailableGeometry(const QRect& frame);

    // Moves the window so that its frame lies within the available geometry
    // of its screen. A frame larger than that keeps its top-left corner on
    // the screen, where the title and the start of every row are.
    static void KeepOnScreen(QWidget& window);
};
