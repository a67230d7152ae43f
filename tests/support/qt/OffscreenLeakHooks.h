// The leak check's hooks for programs that run Qt on its offscreen platform:
// that platform leaves its screen objects behind at the end of every
// application, and the leak check must not take them for the program's. The
// same goes for what D-Bus keeps of the session link that Qt's xcb platform
// opens (the widget tests on a real X server).
// The sanitizer's run-time finds these hooks only when they are exported;
// builds without it never call them.
//
// They are definitions: include this file in exactly one source of a
// program, the one that holds main(). It needs nothing but the compiler, so
// programs outside the test harness (the stand-in host) use it too.
#pragma once

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QObject::QObject\n"
           "leak:ExternalRefCountData::getAndRef\n"
           "leak:libdbus-1.so\n";
}

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
