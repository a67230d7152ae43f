/*
 * Reads installer script lines into steps and turns transcript lines into tab-separated text and
 * back. Words splits a line into words, honouring double quotes. ParseInstallerStep then checks
 * the verb and how many arguments it takes. TranscriptLine escapes tab, newline and backslash so
 * that TranscriptFields splits only at real tabs and gives the fields back unchanged.
 */
#include "InstallerScript.h"

#include <cctype>
#include <cstdlib>

namespace {

// Splits at blanks; a word in double quotes may hold blanks (and \" and \\).
bool Words(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    words.clear();
    size_t at = 0;
    for (;;) {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])))
            ++at;
        if (at >= line.size())
            return true;
        std::string word;
        if (line[at] == '"') {
            ++at;
            for (;;) {
                if (at >= line.size()) {
                    error = "a quote is not closed";
                    return false;
                }
                const char c = line[at++];
                if (c == '"')
                    break;
                // A backslash takes the next character as it is, so \" stays in the word. A
                // backslash as the last character of the line is kept, and the open quote is then
                // reported.
                if (c == '\\' && at < line.size())
                    word += line[at++];
                else
                    word += c;
            }
        } else {
            while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at])))
                word += line[at++];
        }
        words.push_back(word);
    }
}

bool IsIndex(const std::string& text)
{
    // At most nine digits, so the largest index, 999999999, fits in a 32-bit int.
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

} // namespace

bool ParseInstallerStep(const std::string& line, InstallerStep& step, std::string& error)
{
    // Cleared first so a failed parse leaves nothing from an earlier step; fLine is set even when
    // the line is rejected.
    step = InstallerStep();
    step.fLine = line;
    std::vector<std::string> words;
    if (!Words(line, words, error))
        return false;
    // A blank line or a first word starting with '#' succeeds with an empty fVerb. An empty quoted
    // word reads its terminating '\0' here, not '#'.
    if (words.empty() || words.front()[0] == '#')
        return true;
    const std::string& verb = words.front();
    const size_t arguments = words.size() - 1;
    if (verb == "enter" || verb == "forward" || verb == "back") {
        if (arguments != 0) {
            error = verb + " takes nothing after it";
            return false;
        }
    } else if (verb == "select") {
        if (arguments != 1 || !IsIndex(words[1])) {
            error = "select takes the index of an item";
            return false;
        }
    } else if (verb == "browse" || verb == "volume") {
        // An empty quoted path, as in browse "", is refused here.
        if (arguments != 1 || words[1].empty()) {
            error = verb + " takes one path";
            return false;
        }
    } else if (verb == "alert") {
        if (arguments != 1 || words[1] != "ok") {
            error = "alert takes ok";
            return false;
        }
    } else {
        error = "unknown step " + verb;
        return false;
    }
    step.fVerb = verb;
    if (arguments == 1)
        step.fArgument = words[1];
    return true;
}

std::string TranscriptLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += '\t';
        for (char c : fields[i]) {
            switch (c) {
            case '\t': line += "\\t"; break;
            case '\n': line += "\\n"; break;
            case '\\': line += "\\\\"; break;
            default: line += c;
            }
        }
    }
    return line;
}

std::vector<std::string> TranscriptFields(const std::string& line)
{
    // Starts with one field, so an empty line gives one empty field and n tabs give n+1 fields.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            // An unknown escape such as \x keeps only the x; a lone trailing backslash falls to
            // the else and is kept.
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}
