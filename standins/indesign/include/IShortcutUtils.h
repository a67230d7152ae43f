// Shortcut-text utilities.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IPMUnknown.h"
#include "PMString.h"

class IShortcutUtils : public IPMUnknown {
public:
    enum { kDefaultIID = IID_ISHORTCUTUTILS };

    // Reads a shortcut text ("Opt+Shift+E") into its key and modifier set;
    // false when the text names no shortcut.
    virtual bool ParseShortcutString(const PMString& text, VirtualKey& key, int16& modifiers) const = 0;
};

#pragma GCC visibility pop
