/*
 * Parses shortcut text such as "Ctrl+Shift+F5" into a virtual key and a set of modifier bits.
 * Parse splits the UTF-16 text at its last '+', gives the tail to KeyNamed and each '+'-separated
 * name before it to ModifierNamed, and ORs the modifier bits together. Any unknown name fails the
 * whole parse, and the outputs then stay at kVirtualNullKey and kModifierNone. Names match without
 * regard to case, through Lower.
 */
#include "ShortcutText.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

// Casting through unsigned char keeps std::tolower defined for bytes above 0x7F, which a plain
// char may hold as negative values.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// An unknown name gives kModifierNone, which Parse takes as failure.
int16 ModifierNamed(const std::string& name)
{
    const std::string lower = Lower(name);
    if (lower == "shift")
        return kModifierShift;
    if (lower == "opt" || lower == "option" || lower == "alt")
        return kModifierOption;
    if (lower == "cmd" || lower == "command")
        return kModifierCommand;
    if (lower == "ctrl" || lower == "control")
        return kModifierControl;
    return kModifierNone;
}

VirtualKey KeyNamed(const std::u16string& name)
{
    // A single unit is taken as the key itself, except that control characters and lone surrogate
    // halves are rejected, and ASCII lowercase letters become uppercase ('k' becomes 'K').
    if (name.size() == 1) {
        const char16_t c = name[0];
        if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF))
            return kVirtualNullKey;
        if (c >= u'a' && c <= u'z')
            return c - u'a' + u'A';
        return c;
    }
    std::string ascii;
    // Names longer than one unit must be ASCII to match any key name.
    for (char16_t c : name) {
        if (c >= 0x80)
            return kVirtualNullKey;
        ascii.push_back(static_cast<char>(c));
    }
    const std::string lower = Lower(ascii);
    if (lower == "space")
        return kVirtualSpaceKey;
    if (lower == "tab")
        return kVirtualTabKey;
    if (lower == "return")
        return kVirtualReturnKey;
    if (lower == "esc")
        return kVirtualEscapeKey;
    if (lower == "delete")
        return kVirtualDeleteKey;
    // Function keys run from "f1" to "f15". The check lower[1] != '0' rejects "f0" and "f05", and
    // the range check rejects "f16". For example "F12" gives number 12 and returns kVirtualF1Key +
    // 11.
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
        int number = 0;
        for (size_t i = 1; i < lower.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(lower[i])))
                return kVirtualNullKey;
            number = number * 10 + (lower[i] - '0');
        }
        if (lower[1] != '0' && number >= 1 && number <= 15)
            return kVirtualF1Key + static_cast<VirtualKey>(number - 1);
    }
    return kVirtualNullKey;
}

} // namespace

bool ShortcutText::Parse(const PMString& text, VirtualKey& key, int16& modifiers)
{
    key = kVirtualNullKey;
    modifiers = kModifierNone;
    const std::u16string& units = text.GetUTF16();
    if (units.empty())
        return false;
    // The key is what follows the last '+', or a '+' itself at the end
    // ("Ctrl++").
    size_t split;
    // For "Ctrl++", size 6 and the last two units are '+', so split is 4, the key name is "+" and
    // the prefix is "Ctrl". A lone "+" has no split and names the '+' key. For "Ctrl+", rfind
    // starts at index 3 and finds no '+', so the whole text is looked up as a key name and fails.
    if (units.size() >= 2 && units.back() == u'+' && units[units.size() - 2] == u'+')
        split = units.size() - 2;
    else if (units.size() == 1)
        split = std::u16string::npos;
    else
        split = units.rfind(u'+', units.size() - 2);
    const std::u16string keyName = split == std::u16string::npos ? units : units.substr(split + 1);
    const VirtualKey found = KeyNamed(keyName);
    if (found == kVirtualNullKey)
        return false;
    int16 set = kModifierNone;
    if (split != std::u16string::npos) {
        const std::u16string prefix = units.substr(0, split);
        size_t start = 0;
        while (true) {
            const size_t plus = prefix.find(u'+', start);
            // With plus at npos, substr takes the rest of the prefix.
            const std::u16string name = prefix.substr(start, plus == std::u16string::npos ? plus : plus - start);
            std::string ascii;
            for (char16_t c : name)
                ascii.push_back(c < 0x80 ? static_cast<char>(c) : '\x7f');
            const int16 modifier = ModifierNamed(ascii);
            // Empty names fail too: in "Ctrl++A" the split is at index 5, the prefix is "Ctrl+",
            // and its second name is "".
            if (modifier == kModifierNone)
                return false;
            set = static_cast<int16>(set | modifier);
            if (plus == std::u16string::npos)
                break;
            start = plus + 1;
        }
    }
    // The outputs are written only here, after every name has matched.
    key = found;
    modifiers = set;
    return true;
}
