// Predicates of the Spotlight stand-in: the one form a metadata query by
// attribute value needs, "<attribute> == %@" with a text argument.
#pragma once

#include <optional>
#include <string>
#include <vector>

class NSPredicate {
public:
    // The format is an attribute name, "==" (or "="), and "%@" filled from
    // `arguments`, blanks around each; none for any other format, as the
    // platform refuses a format it cannot parse.
    static std::optional<NSPredicate> predicateWithFormat(
        const std::string& format, const std::vector<std::string>& arguments);

    const std::string& attribute() const { return fAttribute; }
    const std::string& value() const { return fValue; }
    // The predicate as the platform writes it: attribute == "value".
    std::string predicateFormat() const;

    // Whether an item with this value of the attribute matches (equal texts;
    // the platform's "==" is case-sensitive).
    bool evaluateWithValue(const std::optional<std::string>& value) const { return value && *value == fValue; }

private:
    NSPredicate() = default;

    std::string fAttribute;
    std::string fValue;
};
