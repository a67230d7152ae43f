/*
 * Reads a PostScript-style job options text and reports which settings it honours. Reader
 * tokenizes the text onto a stack of Values. An opening bracket pushes a mark, and Close folds
 * everything above the matching mark into one array or dictionary. The operators
 * setdistillerparams and setpagedevice each pop a dictionary into a list of its own.
 * JobOptions::Read then takes CompatibilityLevel from the first list as the PDF version and
 * records every other key, every page device key and every leftover value as ignored.
 */
#include "JobOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

// One parsed object or a stack mark; only the fields that belong to its kind are meaningful.
struct Value {
    enum Kind { kNull, kBool, kNumber, kString, kName, kArray, kDict, kMark };
    Kind fKind = kNull;
    double fNumber = 0.0;
    QByteArray fText; // a name or string; for a number as written
    // For a dictionary the items alternate key then value, so item 2k is the k-th key and item
    // 2k+1 its value.
    std::vector<Value> fItems; // an array's items; a dictionary's keys and values in turn
    char fMark = 0; // '[', '{' or '<' (for "<<")
};

bool IsSpace(char c)
{
    // A zero byte separates tokens just as a space does.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c)
{
    // Ends a regular token, so "/a/b" is read as two names.
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}'
        || c == '/' || c == '%';
}

// Digits 0-9, then letters a-z or A-Z as 10 to 35; anything else gives 99, which exceeds every
// base ReadNumber accepts and every hex digit.
int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

// The decimal order of a number in from_chars' syntax whose digits are not
// all zero: the power of ten of its first significant digit ("0.05" is -2,
// "120e3" is 5). The exponent saturates far beyond any double's range.
long long DecimalOrder(const char* first, const char* last)
{
    // Example: for "0.05" there is no exponent, the point is at index 1 and the first nonzero
    // digit at 3, so the order is -(3-1) = -2. For "120e3" there is no point, so the point is
    // taken at the exponent, index 3; the order is 3-0-1 = 2, plus 3 gives 5.
    const char* exponent = std::find_if(first, last, [](char c) { return c == 'e' || c == 'E'; });
    const char* point = std::find(first, exponent, '.');
    const char* significant = std::find_if(first, exponent, [](char c) { return c >= '1' && c <= '9'; });
    long long order = significant < point ? point - significant - 1 : -(significant - point);
    if (exponent != last) {
        const char* at = exponent + 1;
        const bool negative = at != last && *at == '-';
        if (at != last && (*at == '-' || *at == '+'))
            ++at;
        long long power = 0;
        const long long cap = 1000000000000LL;
        // Once power reaches the cap, further digits are skipped, so a huge exponent cannot
        // overflow long long.
        for (; at != last && power < cap; ++at)
            power = power * 10 + (*at - '0');
        order += negative ? -power : power;
    }
    return order;
}

} // namespace

JobOptions::NumberStatus JobOptions::ReadNumber(const QByteArray& token, double& number)
{
    // Radix form base#digits, as "16#FF" gives 255 and "2#101" gives 5; a '#' at position 0 falls
    // through and is refused by the character check below.
    const int hash = token.indexOf('#');
    if (hash > 0) {
        bool ok = false;
        const int base = token.left(hash).toInt(&ok);
        const QByteArray digits = token.mid(hash + 1);
        if (!ok || base < 2 || base > 36 || digits.isEmpty())
            return NumberStatus::NotANumber;
        double value = 0.0;
        for (char c : digits) {
            const int digit = DigitValue(c);
            // Example: "8#9" is refused because 9 is not below 8, and a letter beyond the base
            // likewise.
            if (digit >= base)
                return NumberStatus::NotANumber;
            value = value * base + digit;
        }
        number = value;
        return NumberStatus::Number;
    }
    // Only digits, signs, points and exponent letters may appear, with at least one digit, so "."
    // and "e" are not numbers; the exact syntax is left to from_chars.
    bool digit = false;
    for (char c : token) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E')
            return NumberStatus::NotANumber;
    }
    if (!digit)
        return NumberStatus::NotANumber;
    // Read without the process's locale: under a decimal-comma locale the C
    // library's strtod stops at the point. from_chars takes no plus sign.
    const char* first = token.constData();
    const char* last = first + token.size();
    // One leading plus is dropped: "+5" reads as 5, while "+-5" keeps its plus and from_chars
    // refuses it.
    if (last - first > 1 && first[0] == '+' && first[1] != '+' && first[1] != '-')
        ++first;
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(first, last, value);
    // A partial read is refused: "1.5.2" stops at the second point.
    if (read.ec == std::errc::invalid_argument || read.ptr != last)
        return NumberStatus::NotANumber;
    if (read.ec == std::errc::result_out_of_range) {
        // Beyond a double's range (from_chars has taken every digit, in
        // one pass): a value too small reads as zero, keeping its sign;
        // one too large is refused.
        if (DecimalOrder(first, last) >= 0)
            return NumberStatus::TooLarge;
        // Example: "1e999" has order 999 and is TooLarge; "-1e-999" has order -999 and reads as
        // -0.0.
        number = *first == '-' ? -0.0 : 0.0;
        return NumberStatus::Number;
    }
    number = value;
    return NumberStatus::Number;
}

namespace {

// Single-pass reader; it holds a reference to the text, so the text must outlive it.
class Reader {
public:
    explicit Reader(const QByteArray& text)
        : fText(text)
    {
    }

    // Reads the whole text; the dictionaries given to setdistillerparams go
    // to `params`, those given to setpagedevice to `device`, and objects no
    // operator took to `left`.
    bool Read(std::vector<Value>& params, std::vector<Value>& device, std::vector<Value>& left);
    const QString& Error() const { return fError; }

private:
    bool Fail(const QString& reason)
    {
        // The line number is the count of line feeds before the current position, plus one.
        fError = QString("line %1: %2").arg(fText.left(fAt).count('\n') + 1).arg(reason);
        return false;
    }
    bool ReadString(QByteArray& out);
    bool ReadHexString(QByteArray& out);
    QByteArray ReadRegular();
    bool Close(char mark, Value::Kind kind);
    bool Push(Value value);

    const QByteArray& fText;
    int fAt = 0;
    // Marks still open, checked against cDeepestNesting whenever a mark is pushed.
    int fOpen = 0;
    std::vector<Value> fStack;
    QString fError;
};

bool Reader::Push(Value value)
{
    fStack.push_back(std::move(value));
    return true;
}

bool Reader::ReadString(QByteArray& out)
{
    // At the opening parenthesis; strings may hold balanced parentheses.
    int depth = 1;
    ++fAt;
    while (fAt < fText.size()) {
        char c = fText[fAt++];
        // Unescaped nested parentheses change the depth and are kept in the string; escaped ones,
        // handled in the backslash branch, leave the depth alone.
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0)
                return true;
        } else if (c == '\\') {
            // A backslash as the last byte ends the loop, and the string is reported as not
            // closed.
            if (fAt >= fText.size())
                break;
            c = fText[fAt++];
            switch (c) {
            case 'n':
                out += '\n';
                continue;
            case 'r':
                out += '\r';
                continue;
            case 't':
                out += '\t';
                continue;
            case 'b':
                out += '\b';
                continue;
            case 'f':
                out += '\f';
                continue;
            case '\r':
                // A backslash before a line end joins the lines.
                if (fAt < fText.size() && fText[fAt] == '\n')
                    ++fAt;
                continue;
            case '\n':
                continue;
            default:
                break;
            }
            // Up to three octal digits: "\101" gives 'A'; in "\0777" only 077 is taken and the
            // last '7' is plain; "\777" is 511 and keeps its low byte, 255.
            if (c >= '0' && c <= '7') {
                int code = c - '0';
                for (int more = 0; more < 2 && fAt < fText.size() && fText[fAt] >= '0' && fText[fAt] <= '7';
                     ++more)
                    code = code * 8 + (fText[fAt++] - '0');
                out += static_cast<char>(code & 0xFF);
                continue;
            }
            // "\(", "\)", "\\" and an unknown escape stand for the character.
        }
        out += c;
    }
    return Fail("a string \"(\" is not closed");
}

bool Reader::ReadHexString(QByteArray& out)
{
    // After the "<".
    QByteArray digits;
    while (fAt < fText.size()) {
        const char c = fText[fAt++];
        if (c == '>') {
            // An odd count gets a trailing zero: "<ABC>" gives the bytes AB and C0.
            if (digits.size() % 2)
                digits += '0';
            out = QByteArray::fromHex(digits);
            return true;
        }
        if (IsSpace(c))
            continue;
        if (DigitValue(c) >= 16)
            return Fail(QString("'%1' in a hexadecimal string").arg(QChar(c)));
        digits += c;
    }
    return Fail("a hexadecimal string \"<\" is not closed");
}

QByteArray Reader::ReadRegular()
{
    const int start = fAt;
    while (fAt < fText.size() && !IsSpace(fText[fAt]) && !IsDelimiter(fText[fAt]))
        ++fAt;
    // May be empty when it starts at whitespace or a delimiter, as after a lone '/'.
    return fText.mid(start, fAt - start);
}

bool Reader::Close(char mark, Value::Kind kind)
{
    Value made;
    made.fKind = kind;
    size_t start = fStack.size();
    // Finds the nearest mark, whatever its kind; a mismatch such as "[ 1 }" fails just below.
    while (start > 0 && fStack[start - 1].fKind != Value::kMark)
        --start;
    // A '}' closes only a '{' mark and a ']' only a '[' mark; both kinds become arrays.
    if (start == 0 || fStack[start - 1].fMark != mark) {
        return Fail(kind == Value::kDict
                ? "\">>\" without its \"<<\""
                : QString("'%1' without its opening").arg(QChar(mark == '[' ? ']' : '}')));
    }
    for (size_t index = start; index < fStack.size(); ++index)
        made.fItems.push_back(std::move(fStack[index]));
    // Drops the moved-from places and the mark itself.
    fStack.resize(start - 1);
    --fOpen;
    if (kind == Value::kDict) {
        // Checked after folding, so "<< /a >>" and "<< 1 2 >>" fail here.
        if (made.fItems.size() % 2)
            return Fail("a dictionary with a key and no value");
        for (size_t index = 0; index < made.fItems.size(); index += 2) {
            if (made.fItems[index].fKind != Value::kName)
                return Fail("a dictionary key that is not a name");
        }
    }
    return Push(std::move(made));
}

bool Reader::Read(std::vector<Value>& params, std::vector<Value>& device, std::vector<Value>& left)
{
    while (fAt < fText.size()) {
        const char c = fText[fAt];
        if (IsSpace(c)) {
            ++fAt;
            continue;
        }
        // A comment runs to the end of the line, at CR or LF.
        if (c == '%') {
            while (fAt < fText.size() && fText[fAt] != '\n' && fText[fAt] != '\r')
                ++fAt;
            continue;
        }
        Value value;
        if (c == '(') {
            value.fKind = Value::kString;
            if (!ReadString(value.fText))
                return false;
            Push(std::move(value));
            continue;
        }
        if (c == ')')
            return Fail("')' without its '('");
        if (c == '<' || c == '[' || c == '{') {
            // "<<" opens a dictionary, while a lone '<' starts a hex string.
            const bool dict = c == '<' && fAt + 1 < fText.size() && fText[fAt + 1] == '<';
            if (c == '<' && !dict) {
                ++fAt;
                value.fKind = Value::kString;
                if (!ReadHexString(value.fText))
                    return false;
                Push(std::move(value));
                continue;
            }
            // The depth is checked before the mark is pushed, so cDeepestNesting open marks are
            // allowed and one more fails.
            if (++fOpen > JobOptions::cDeepestNesting)
                return Fail("nested too deeply");
            fAt += dict ? 2 : 1;
            value.fKind = Value::kMark;
            value.fMark = c;
            Push(std::move(value));
            continue;
        }
        if (c == '>') {
            // A lone '>' outside a hex string is an error.
            if (fAt + 1 >= fText.size() || fText[fAt + 1] != '>')
                return Fail("'>' without its '<'");
            fAt += 2;
            if (!Close('<', Value::kDict))
                return false;
            continue;
        }
        if (c == ']' || c == '}') {
            ++fAt;
            if (!Close(c == ']' ? '[' : '{', Value::kArray))
                return false;
            continue;
        }
        if (c == '/') {
            ++fAt;
            value.fKind = Value::kName;
            value.fText = ReadRegular();
            // A lone '/' followed by a space pushes an empty name; only "//" is refused.
            if (value.fText.isEmpty() && fAt < fText.size() && fText[fAt] == '/')
                return Fail("immediately evaluated names \"//\" are not read");
            Push(std::move(value));
            continue;
        }
        // Never empty here: every delimiter and whitespace was handled above, so the token starts
        // at a regular character.
        const QByteArray token = ReadRegular();
        if (token == "true" || token == "false") {
            value.fKind = Value::kBool;
            value.fNumber = token == "true" ? 1.0 : 0.0;
            value.fText = token;
        } else if (token == "null") {
            value.fKind = Value::kNull;
        } else if (const JobOptions::NumberStatus number = JobOptions::ReadNumber(token, value.fNumber);
                   number != JobOptions::NumberStatus::NotANumber) {
            // A number is never taken for an operator.
            if (number == JobOptions::NumberStatus::TooLarge)
                return Fail("the number '" + QString::fromLatin1(token.left(40)) + "' is too large");
            // fText keeps the token as written, which later appears in the CompatibilityLevel
            // entries.
            value.fKind = Value::kNumber;
            value.fText = token;
        } else if (token == "setdistillerparams" || token == "setpagedevice") {
            // The operator takes the value on top of the stack, which must be a finished
            // dictionary; anything else, including an open mark, fails.
            if (fStack.empty() || fStack.back().fKind != Value::kDict)
                return Fail(QString::fromLatin1(token) + " without a dictionary before it");
            (token == "setdistillerparams" ? params : device).push_back(std::move(fStack.back()));
            fStack.pop_back();
            continue;
        } else {
            // Any other word fails the read, so a text using more than these operators is refused
            // rather than partly read.
            return Fail("unknown operator '" + QString::fromLatin1(token.left(40)) + "'");
        }
        Push(std::move(value));
    }
    if (fOpen > 0)
        return Fail("a \"<<\", '[' or '{' is not closed");
    // Whatever no operator took is reported by JobOptions::Read as unused.
    left = std::move(fStack);
    return true;
}

// The PDF version of a compatibility level; empty when it is none.
QString PdfVersionOf(const Value& value)
{
    if (value.fKind != Value::kNumber)
        return QString();
    // Example: 1.4 gives 14 tenths and "1.4", and 2 gives "2.0"; 1.45 is half a tenth off and 1.8
    // lies outside 1.3-1.7 and 2.0, so both give an empty text.
    const double tenths = std::round(value.fNumber * 10.0);
    if (std::fabs(value.fNumber * 10.0 - tenths) > 1e-6)
        return QString();
    if ((tenths >= 13 && tenths <= 17) || tenths == 20)
        return QString::number(tenths / 10.0, 'f', 1);
    return QString();
}

void AddOnce(QStringList& list, const QString& text)
{
    // Keeps the first-seen order without repeats.
    if (!list.contains(text))
        list << text;
}

} // namespace

bool JobOptions::Read(const QByteArray& text, QString& error)
{
    // Cleared first, so a failed read leaves no results from an earlier one.
    fPdfVersion.clear();
    fHonoured.clear();
    fIgnored.clear();
    // The size is checked before any parsing.
    if (text.size() > cLargestFile) {
        error = QString("larger than %1 bytes").arg(cLargestFile);
        return false;
    }
    std::vector<Value> params;
    std::vector<Value> device;
    std::vector<Value> left;
    Reader reader(text);
    if (!reader.Read(params, device, left)) {
        error = reader.Error();
        return false;
    }

    QString level;
    for (const Value& dict : params) {
        for (size_t index = 0; index < dict.fItems.size(); index += 2) {
            const QString key = QString::fromLatin1(dict.fItems[index].fText);
            const Value& value = dict.fItems[index + 1];
            // When several dictionaries give a valid level, the last one wins and fHonoured gets
            // only that entry; an invalid level is listed as ignored and does not clear an earlier
            // valid version.
            if (key == "CompatibilityLevel") {
                const QString version = PdfVersionOf(value);
                const QString written = value.fKind == Value::kNumber ? QString::fromLatin1(value.fText)
                                                                      : QString("(not a number)");
                if (version.isEmpty()) {
                    AddOnce(fIgnored, "CompatibilityLevel " + written + " (no PDF version)");
                } else {
                    fPdfVersion = version;
                    level = "CompatibilityLevel " + written;
                }
            } else {
                AddOnce(fIgnored, key);
            }
        }
    }
    if (!level.isEmpty())
        fHonoured << level;
    for (const Value& dict : device) {
        for (size_t index = 0; index < dict.fItems.size(); index += 2)
            AddOnce(fIgnored, "setpagedevice " + QString::fromLatin1(dict.fItems[index].fText));
    }
    for (const Value& value : left) {
        if (value.fKind == Value::kDict) {
            for (size_t index = 0; index < value.fItems.size(); index += 2)
                AddOnce(fIgnored, "unused " + QString::fromLatin1(value.fItems[index].fText));
        } else {
            // Leftovers that are not dictionaries share one entry, however many there are.
            AddOnce(fIgnored, "an unused value");
        }
    }
    return true;
}
