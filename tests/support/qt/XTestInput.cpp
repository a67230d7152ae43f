/*
 * Drives the X server's XTEST extension from a connection of its own. The Connection loads the
 * three fake-event functions from libXtst at run time, opens the display and checks for the
 * extension, and records any failure in fError. Each public input call asserts availability, then
 * forwards one request and syncs with the server, so a refused request fails the test at once.
 * Pressed keycodes and buttons are kept in sets so that LetGoOfAll() and the destructor can
 * release them. Settle() runs two ping rounds against Qt's window.
 */
#include "XTestInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <map>
#include <set>

#include <dlfcn.h>

// The X headers come last: their macros (None, Bool, KeyPress, ...) clash
// with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace qttest {

namespace {

// The extension's functions, from libXtst at run time (only its run-time
// package is needed).
using FakeKeyEvent = int (*)(Display*, unsigned int keycode, int isPress, unsigned long delay);
using FakeButtonEvent = int (*)(Display*, unsigned int button, int isPress, unsigned long delay);
using FakeMotionEvent = int (*)(Display*, int screen, int x, int y, unsigned long delay);

const char cLibrary[] = "libXtst.so.6";

// X core button numbers: 1 left, 2 middle, 3 right; 0 means no mapping and makes Button() fail its
// assertion without sending anything.
unsigned int ButtonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 0;
    }
}

// Letters map to lowercase keysyms because one keycode carries both cases. For example, Qt::Key_C
// is Key_A + 2, so the result is XK_a + 2, which is XK_c. Digits work the same way: Key_7 gives
// XK_7. Any other key gives NoSymbol, which Key() turns into keycode 0 and a failed assertion.
KeySym KeySymOf(Qt::Key key)
{
    static const std::map<int, KeySym> symbols = {
        {Qt::Key_Alt, XK_Alt_L},
        {Qt::Key_Shift, XK_Shift_L},
        {Qt::Key_Control, XK_Control_L},
        {Qt::Key_Meta, XK_Super_L},
        {Qt::Key_Escape, XK_Escape},
        {Qt::Key_Return, XK_Return},
        {Qt::Key_Tab, XK_Tab},
        {Qt::Key_Space, XK_space},
        {Qt::Key_Left, XK_Left},
        {Qt::Key_Right, XK_Right},
        {Qt::Key_Up, XK_Up},
        {Qt::Key_Down, XK_Down},
    };
    const auto found = symbols.find(key);
    if (found != symbols.end())
        return found->second;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    return NoSymbol;
}

// Errors of our own requests are test failures, not the end of the program
// (Xlib's default).
int sErrors = 0;
// Returning 0 lets Xlib carry on, and the callers compare the count before and after an XSync to
// tell whether a request failed.
int CountError(Display*, XErrorEvent*)
{
    ++sErrors;
    return 0;
}

// A client message that asks a window whether its program still answers
// (the window manager's ping); Qt answers at once by sending it back to the
// root window, where this connection hears it.
bool IsPong(const XEvent& event, Atom ping, unsigned long serial)
{
    // Only this round's answer counts: the pong of an earlier round that timed out carries a lower
    // serial and is passed over.
    return event.type == ClientMessage && event.xclient.format == 32
        && static_cast<Atom>(event.xclient.data.l[0]) == ping
        && static_cast<unsigned long>(event.xclient.data.l[1]) == serial;
}

} // namespace

// fAvailable becomes true only when every step of the constructor succeeded, and every member
// function except the destructor assumes it.
class XTestInput::Connection {
public:
    Connection()
    {
        // RTLD_NOW resolves the library's symbols at load time, so a broken library fails here
        // rather than at the first fake event.
        fLibrary = ::dlopen(cLibrary, RTLD_NOW | RTLD_LOCAL);
        if (fLibrary == nullptr) {
            fError = std::string("the XTEST library is missing (Debian's libxtst6): ") + ::dlerror();
            return;
        }
        fKey = reinterpret_cast<FakeKeyEvent>(::dlsym(fLibrary, "XTestFakeKeyEvent"));
        fButton = reinterpret_cast<FakeButtonEvent>(::dlsym(fLibrary, "XTestFakeButtonEvent"));
        fMotion = reinterpret_cast<FakeMotionEvent>(::dlsym(fLibrary, "XTestFakeMotionEvent"));
        if (fKey == nullptr || fButton == nullptr || fMotion == nullptr) {
            fError = "the XTEST library lacks its functions";
            return;
        }
        // nullptr opens the display named by DISPLAY, the one Qt's xcb platform also uses.
        fDisplay = ::XOpenDisplay(nullptr);
        if (fDisplay == nullptr) {
            fError = "no X display to send input to (DISPLAY unset or refused)";
            return;
        }
        int opcode = 0, event = 0, error = 0;
        if (!::XQueryExtension(fDisplay, "XTEST", &opcode, &event, &error)) {
            fError = "the X server has no XTEST extension";
            return;
        }
        // False creates the atoms if the server does not know them yet.
        fProtocols = ::XInternAtom(fDisplay, "WM_PROTOCOLS", False);
        fPing = ::XInternAtom(fDisplay, "_NET_WM_PING", False);
        fRoot = DefaultRootWindow(fDisplay);
        // Qt sends its answers to pings to the root window's structure
        // listeners.
        ::XSelectInput(fDisplay, fRoot, StructureNotifyMask);
        fAvailable = true;
    }

    // Held inputs are released before the connection closes, so a key or button is not left down
    // on the server for the next test.
    ~Connection()
    {
        if (fAvailable)
            LetGoOfAll();
        if (fDisplay != nullptr)
            ::XCloseDisplay(fDisplay);
        if (fLibrary != nullptr)
            ::dlclose(fLibrary);
    }

    bool fAvailable = false;
    std::string fError;

    // The counting handler is installed only around this XSync, which waits until the server has
    // handled every request sent so far, so their errors arrive inside the window. EXPECT rather
    // than ASSERT lets the test go on.
    void Sync()
    {
        XErrorHandler previous = ::XSetErrorHandler(&CountError);
        const int before = sErrors;
        ::XSync(fDisplay, False);
        ::XSetErrorHandler(previous);
        EXPECT_EQ(sErrors, before) << "the X server refused a request of the test's input";
    }

    // The sets are cleared before Sync, so a refused release is reported once and not retried.
    void LetGoOfAll()
    {
        for (unsigned int keycode : fKeysDown)
            fKey(fDisplay, keycode, False, 0);
        for (unsigned int button : fButtonsDown)
            fButton(fDisplay, button, False, 0);
        fKeysDown.clear();
        fButtonsDown.clear();
        Sync();
    }

    void Motion(const QPoint& global)
    {
        // Screen -1 means the screen the pointer is on; a delay of 0 makes the event happen at
        // once.
        fMotion(fDisplay, -1, global.x(), global.y(), 0);
        Sync();
    }

    void Button(Qt::MouseButton which, bool down)
    {
        const unsigned int button = ButtonNumber(which);
        // ASSERT_NE leaves only this function, and the sets stay unchanged.
        ASSERT_NE(button, 0u) << "no X button for Qt's " << which;
        fButton(fDisplay, button, down ? True : False, 0);
        if (down)
            fButtonsDown.insert(button);
        else
            fButtonsDown.erase(button);
        Sync();
    }

    void Key(Qt::Key key, bool down)
    {
        const KeySym symbol = KeySymOf(key);
        // XKeysymToKeycode gives 0 when the server's keyboard has no key for the symbol.
        const unsigned int keycode = symbol == NoSymbol ? 0 : ::XKeysymToKeycode(fDisplay, symbol);
        ASSERT_NE(keycode, 0u) << "no key of the X server's keyboard for Qt's key " << key;
        fKey(fDisplay, keycode, down ? True : False, 0);
        // Because these are sets, a key pressed twice is recorded once and released once.
        if (down)
            fKeysDown.insert(keycode);
        else
            fKeysDown.erase(keycode);
        Sync();
    }

    // XGetGeometry gives the size, and XTranslateCoordinates maps the window's own origin to root
    // coordinates. For example, a window at 100,50 relative to its parent, which sits at 10,20,
    // gives 110,70. A window id the server no longer knows raises an X error, which is counted
    // here; either failure yields an empty rectangle.
    QRect WindowGeometry(Window window)
    {
        XErrorHandler previous = ::XSetErrorHandler(&CountError);
        const int before = sErrors;
        Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        Window child = 0;
        int screenX = 0, screenY = 0;
        const bool known = ::XGetGeometry(fDisplay, window, &root, &x, &y, &width, &height, &border, &depth) != 0
            && ::XTranslateCoordinates(fDisplay, window, root, 0, 0, &screenX, &screenY, &child) != 0;
        ::XSync(fDisplay, False);
        ::XSetErrorHandler(previous);
        if (!known || sErrors != before)
            return QRect();
        return QRect(screenX, screenY, static_cast<int>(width), static_cast<int>(height));
    }

    void ResizeWindow(Window window, const QSize& size)
    {
        ::XResizeWindow(fDisplay, window, static_cast<unsigned int>(size.width()),
            static_cast<unsigned int>(size.height()));
        Sync();
    }

    // One round: a ping behind everything sent so far, waited for until Qt
    // answers it; then what Qt read before it is delivered, and what Qt
    // asked of the server meanwhile is done.
    bool Round(int timeoutMs)
    {
        // The ping needs an X window that Qt owns, so the first QWindow with a native handle is
        // used.
        QWindow* target = nullptr;
        for (QWindow* window : QGuiApplication::allWindows()) {
            if (window->handle() != nullptr) {
                target = window;
                break;
            }
        }
        // Without such a window Qt cannot answer, so one pass of Qt's events is all that can be
        // waited for.
        if (target == nullptr) {
            QCoreApplication::processEvents();
            return true;
        }
        // Events reach a client in the order the server made them: Qt reads
        // the ping after every event the input made.
        const unsigned long serial = ++fPings;
        XEvent ping {};
        ping.xclient.type = ClientMessage;
        // Laid out as a window manager's _NET_WM_PING: the ping atom in l[0], the serial in the
        // timestamp slot l[1], and the window in l[2].
        ping.xclient.window = static_cast<Window>(target->winId());
        ping.xclient.message_type = fProtocols;
        ping.xclient.format = 32;
        ping.xclient.data.l[0] = static_cast<long>(fPing);
        ping.xclient.data.l[1] = static_cast<long>(serial);
        ping.xclient.data.l[2] = static_cast<long>(ping.xclient.window);
        ::XSendEvent(fDisplay, ping.xclient.window, False, NoEventMask, &ping);
        Sync();
        bool answered = false;
        // qWaitFor keeps Qt's event loop running while it polls, so Qt can read the ping and
        // answer. The lambda drains this connection's queue, dropping every event that is not the
        // pong.
        const bool inTime = QTest::qWaitFor(
            [&] {
                XEvent event;
                while (!answered && ::XPending(fDisplay) > 0) {
                    ::XNextEvent(fDisplay, &event);
                    answered = IsPong(event, fPing, serial);
                }
                return answered;
            },
            timeoutMs);
        if (!inTime)
            return false;
        // Qt reads window-system events in one pass and hands them on in
        // the next.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Makes Qt's own connection catch up with the server, so the requests Qt made while
        // handling the input are done.
        QGuiApplication::sync();
        return true;
    }

private:
    void* fLibrary = nullptr;
    FakeKeyEvent fKey = nullptr;
    FakeButtonEvent fButton = nullptr;
    FakeMotionEvent fMotion = nullptr;
    Display* fDisplay = nullptr;
    Window fRoot = 0;
    Atom fProtocols = 0;
    Atom fPing = 0;
    unsigned long fPings = 0;
    std::set<unsigned int> fKeysDown;
    std::set<unsigned int> fButtonsDown;
};

// Construction never throws on a missing library or display; the reason is kept for Error().
XTestInput::XTestInput()
    : fConnection(new Connection)
{
}

XTestInput::~XTestInput() = default;

bool XTestInput::IsAvailable() const
{
    return fConnection->fAvailable;
}

const std::string& XTestInput::Error() const
{
    return fConnection->fError;
}

void XTestInput::MoveTo(const QPoint& global)
{
    // On failure ASSERT_TRUE returns from this function, so nothing is sent on a connection that
    // is not available.
    ASSERT_TRUE(IsAvailable()) << Error();
    fConnection->Motion(global);
}

void XTestInput::Press(Qt::MouseButton button)
{
    ASSERT_TRUE(IsAvailable()) << Error();
    fConnection->Button(button, true);
}

void XTestInput::Release(Qt::MouseButton button)
{
    ASSERT_TRUE(IsAvailable()) << Error();
    fConnection->Button(button, false);
}

// If Press's assertion fails, only Press returns; Release still runs and fails its own assertion.
void XTestInput::Click(Qt::MouseButton button)
{
    Press(button);
    Release(button);
}

void XTestInput::KeyDown(Qt::Key key)
{
    ASSERT_TRUE(IsAvailable()) << Error();
    fConnection->Key(key, true);
}

void XTestInput::KeyUp(Qt::Key key)
{
    ASSERT_TRUE(IsAvailable()) << Error();
    fConnection->Key(key, false);
}

// Has no assertion, so cleanup code can call it whether or not a connection exists.
void XTestInput::LetGoOfAll()
{
    if (IsAvailable())
        fConnection->LetGoOfAll();
}

// Returns an empty rectangle rather than failing, matching the Connection's answer for an unknown
// window.
QRect XTestInput::WindowGeometry(WId window)
{
    if (!IsAvailable())
        return QRect();
    return fConnection->WindowGeometry(static_cast<Window>(window));
}

void XTestInput::ResizeWindow(WId window, const QSize& size)
{
    ASSERT_TRUE(IsAvailable()) << Error();
    fConnection->ResizeWindow(static_cast<Window>(window), size);
}

// Both rounds share one deadline. For example, with timeoutMs 30000 and a first round of 1200 ms,
// the second round gets 28800 ms; at 0 ms left it stops with false.
bool XTestInput::Settle(int timeoutMs)
{
    if (!IsAvailable())
        return false;
    QElapsedTimer timer;
    timer.start();
    // The second round delivers what the server made of Qt's own requests
    // in the first (a window unmapped, the focus moved).
    for (int round = 0; round < 2; ++round) {
        const int left = timeoutMs - static_cast<int>(timer.elapsed());
        if (left <= 0 || !fConnection->Round(left))
            return false;
    }
    // One more pass hands on what was posted while the last round delivered its events.
    QCoreApplication::processEvents();
    return true;
}

} // namespace qttest
