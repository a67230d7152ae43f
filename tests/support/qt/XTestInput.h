// Real mouse and key events for widget tests on a real X server (see
// XvfbServer): the server's XTEST extension makes them, so they reach Qt as a
// user's do, through the server's own pointer, grabs, keyboard state and
// event times. The test moves the pointer to global positions of its
// widgets, presses and lets go of buttons and keys, and waits with Settle()
// until Qt has handled all it sent.
//
//     qttest::XTestInput input;
//     ASSERT_TRUE(input.IsAvailable()) << input.Error();
//     input.MoveTo(button->mapToGlobal(button->rect().center()));
//     input.KeyDown(Qt::Key_Alt);
//     input.Press();
//     ASSERT_TRUE(input.Settle());
//
// It talks to the server on a connection of its own (the display Qt uses)
// and finds the extension's library at run time. Main thread only, while a
// Qt application runs on that display.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <qwindowdefs.h>

#include <memory>
#include <string>

namespace qttest {

class XTestInput {
public:
    XTestInput();
    // Lets go of every key and button it still holds.
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    bool IsAvailable() const;
    // Why it is not available.
    const std::string& Error() const;

    void MoveTo(const QPoint& global);
    void Press(Qt::MouseButton button = Qt::LeftButton);
    void Release(Qt::MouseButton button = Qt::LeftButton);
    void Click(Qt::MouseButton button = Qt::LeftButton);
    // Keys by their Qt names: the modifiers (the left ones), Escape, Return,
    // Tab, Space, the arrows, digits and letters.
    void KeyDown(Qt::Key key);
    void KeyUp(Qt::Key key);
    // Lets go of every key and button still held.
    void LetGoOfAll();

    // Where the X server has a top-level window (without a window manager,
    // the whole window): its rectangle on the screen; empty when it has no
    // such window.
    QRect WindowGeometry(WId window);
    // Gives a top-level window another size, as a window manager does when
    // the user drags an edge of its frame: the program hears of it from the
    // server.
    void ResizeWindow(WId window, const QSize& size);

    // Waits until Qt has received and delivered every event sent so far, and
    // the server has done what Qt asked of it meanwhile (a popup's grab let
    // go, a window unmapped). False when `timeoutMs` ran out first.
    bool Settle(int timeoutMs = 30000);

private:
    class Connection;
    std::unique_ptr<Connection> fConnection;
};

} // namespace qttest
