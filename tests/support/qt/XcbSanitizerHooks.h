// The address check's hooks for programs that run Qt on a real X server (the
// xcb platform): libxkbcommon-x11 copies the keyboard's names out of the
// server's replies with strndup(), bounded by their length but not ended by
// a NUL, which the strict string checks of the tests take for reading past
// the reply. Reports from inside that library's string calls are dropped;
// everything else is checked as ever.
//
// Definitions: include this file in exactly one source of a program, the one
// that holds main(). Builds without the sanitizer never call them.
#pragma once

extern "C" __attribute__((visibility("default"))) const char* __asan_default_suppressions()
{
    return "interceptor_via_lib:libxkbcommon-x11.so.0\n";
}
