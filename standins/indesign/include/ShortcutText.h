// Shortcut texts as the host writes them: modifier names and the key joined
// by '+' ("Opt+Shift+E", "Cmd+F5", "Ctrl++").
//
// Modifiers (any case): "Shift"; "Opt", "Option" or "Alt"; "Cmd" or
// "Command"; "Ctrl" or "Control". The key is one character (a letter is
// taken in upper case), "F1" to "F15", "Space", "Tab", "Return", "Esc" or
// "Delete".
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "PMString.h"

class ShortcutText {
public:
    // False, with key kVirtualNullKey and no modifiers, when the text is not
    // of that form.
    static bool Parse(const PMString& text, VirtualKey& key, int16& modifiers);
};

#pragma GCC visibility pop
