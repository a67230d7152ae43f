// Shortcut texts: modifier names and the key joined by '+'.
#include "ShortcutText.h"

#include <gtest/gtest.h>

namespace {

// Checks ShortcutText::Parse on a table of texts. Modifier names are matched regardless of case
// and accept other names such as alt, Cmd and Command; letters come back upper-case; F-keys run
// from F1 to F15 without leading zeros; and a '+' right after a separator is the key itself. Every
// failing case expects key and modifiers reset to kVirtualNullKey and kModifierNone.
TEST(ShortcutTextTest, ReadsModifiersAndKey)
{
    struct Case {
        const char* text;
        bool read;
        VirtualKey key;
        int16 modifiers;
    };
    const Case cases[] = {
        {"Opt+Shift+E", true, 'E', kModifierOption | kModifierShift},
        {"Opt+Shift+B", true, 'B', kModifierOption | kModifierShift},
        {"alt+shift+b", true, 'B', kModifierOption | kModifierShift},
        {"Cmd+Ctrl+F5", true, kVirtualF1Key + 4, kModifierCommand | kModifierControl},
        {"Command+Option+Space", true, kVirtualSpaceKey, kModifierCommand | kModifierOption},
        {"Ctrl++", true, '+', kModifierControl},
        {"+", true, '+', kModifierNone},
        {"7", true, '7', kModifierNone},
        {"F15", true, kVirtualF1Key + 14, kModifierNone},
        {"", false, kVirtualNullKey, kModifierNone},
        {"Opt+Shift+", false, kVirtualNullKey, kModifierNone},
        {"Hyper+E", false, kVirtualNullKey, kModifierNone},
        {"Opt+EE", false, kVirtualNullKey, kModifierNone},
        {"F16", false, kVirtualNullKey, kModifierNone},
        {"F05", false, kVirtualNullKey, kModifierNone},
        {"Opt++Shift+E", false, kVirtualNullKey, kModifierNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both outputs start at 1, so every case shows Parse writes them, even when it fails.
        VirtualKey key = 1;
        int16 modifiers = 1;
        EXPECT_EQ(ShortcutText::Parse(PMString(c.text), key, modifiers), c.read);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(modifiers, c.modifiers);
    }
}

} // namespace
