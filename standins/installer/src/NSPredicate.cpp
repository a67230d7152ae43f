/*
 * Parses a format that compares one attribute with the "%@" placeholder through "==" or "=", and
 * binds the single argument as the value. predicateFormat writes that pair back as an attribute ==
 * "value" string.
 */
#include <Spotlight/NSPredicate.h>

#include <cctype>

namespace {

// Strips leading and trailing whitespace; a text that is all whitespace gives an empty string.
std::string Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

bool IsAttributeName(const std::string& name)
{
    // An empty name, or one starting with a digit, fails.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    }
    return true;
}

} // namespace

std::optional<NSPredicate> NSPredicate::predicateWithFormat(
    const std::string& format, const std::vector<std::string>& arguments)
{
    // "==" is searched first: finding "=" first in "a==%@" would leave "=%@" as the placeholder,
    // which is rejected.
    size_t operatorAt = format.find("==");
    size_t operatorLength = 2;
    if (operatorAt == std::string::npos) {
        operatorAt = format.find('=');
        operatorLength = 1;
    }
    if (operatorAt == std::string::npos || arguments.size() != 1)
        return std::nullopt;
    const std::string attribute = Trimmed(format.substr(0, operatorAt));
    const std::string placeholder = Trimmed(format.substr(operatorAt + operatorLength));
    if (!IsAttributeName(attribute) || placeholder != "%@")
        return std::nullopt;
    NSPredicate predicate;
    predicate.fAttribute = attribute;
    predicate.fValue = arguments.front();
    return predicate;
}

std::string NSPredicate::predicateFormat() const
{
    std::string quoted;
    for (char c : fValue) {
        // For example, the value a"b is written as a\"b.
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return fAttribute + " == \"" + quoted + "\"";
}
