/*
 * Holds a localizable message: a string-pool id or a literal text, plus typed arguments, each
 * owned through a void pointer paired with its kind. CopyValue, FreeValue, EqualValues and
 * HashValue switch on that kind, so every kind needs a case in each of them. Rendering looks the
 * text up in a language, renders each argument into a piece and substitutes the pieces; nested
 * messages render recursively, and one that fails fails the whole. ToString, and Read through
 * FromString, convert to and from a blank-separated serial form in which each text is preceded by
 * its UTF-16 length, which SerialReader reads back.
 */
#include "GLngString.h"

#include "GPathName.h"
#include "GStringPool.h"
#include "GUnitSupport.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// The serial letters of the argument kinds, by kind.
const char cLetters[] = {0, 's', 'i', 'S', 'p', 'l', 'm'};

// A kind's letter is the table entry at the kind's value; 0 and values outside the table give the
// null character.
char LetterOf(GLngString::StringType kind)
{
    const int k = static_cast<int>(kind);
    return (k > 0 && k < static_cast<int>(sizeof cLetters)) ? cLetters[k] : 0;
}

// Kind 0 for a unit that is no letter of the table.
GLngString::StringType KindOf(unsigned short unit)
{
    // Starts at 1 so the null entry never matches; a unit such as 'p' gives the kind whose value
    // is that letter's index.
    for (int k = 1; k < static_cast<int>(sizeof cLetters); ++k) {
        if (unit == static_cast<unsigned char>(cLetters[k]))
            return static_cast<GLngString::StringType>(k);
    }
    return static_cast<GLngString::StringType>(0);
}

// A measurement, shown in the user's default unit with its symbol.
void FormatMeasurement(GString& out, double points)
{
    GUnitSupport::FormatValueWithUnit(out, points, 4);
}

// The number of UTF-16 units of a text, which becomes UTF-16 for it.
int UnitLength(const GString& text)
{
    // Shared empty strings stay as they are.
    if (text.IsEmpty())
        return 0;
    text.EnsureUnicode();
    return text.GetEncodedBuffer().GetLength() / 2;
}

// Every field is written with one leading blank; the reader's skips of digits plus one and count
// plus one rely on exactly one blank between fields.
void AppendField(GString& out, const GString& field)
{
    out += GString(" ");
    out += field;
}

void AppendCounted(GString& out, const GString& text)
{
    // The length counts UTF-16 units, the unit SerialReader indexes by. For an empty text a lone
    // blank stands in for the blank-and-text pair: in "S 0  0" the skip past the empty text
    // consumes that blank, and without it the skip would eat the next field's first digit.
    AppendField(out, GString(UnitLength(text)));
    if (!text.IsEmpty())
        AppendField(out, text);
    else
        out += GString(" ");
}

// Reads the serial form front to back. Removing characters from the front of
// the text is a move of the position; every step is clamped to the end.
class SerialReader {
public:
    explicit SerialReader(const GString& text)
        : fText(text)
    {
        // Makes the reader's copy UTF-16, so Unit can index it two bytes at a time.
        fLength = UnitLength(fText);
    }

    bool AtEnd() const { return fPosition >= fLength; }

    // The first character's kind; removes it and the blank after it, or all
    // that remains when fewer than three characters do.
    GLngString::StringType TakeLetter()
    {
        if (AtEnd())
            return static_cast<GLngString::StringType>(0);
        const GLngString::StringType kind = KindOf(Unit(fPosition));
        // Normally the letter and its blank; with fewer than three units left everything goes, so
        // a lone trailing letter leaves the reader AtEnd.
        Skip(Remaining() < 3 ? Remaining() : 2);
        return kind;
    }

    // The leading integer of the rest (blanks, a sign, digits; 0 when there
    // is none), then as many characters as its decimal form has, plus one.
    int32_t TakeNumber()
    {
        int p = fPosition;
        while (p < fLength && IsBlank(Unit(p)))
            ++p;
        bool negative = false;
        if (p < fLength && (Unit(p) == '+' || Unit(p) == '-'))
            negative = Unit(p++) == '-';
        // Saturates at the 64-bit limits, then keeps the low 32 bits, as
        // GString::GetInt32 reads a number.
        const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
        uint64_t magnitude = 0;
        for (; p < fLength && IsDigit(Unit(p)); ++p) {
            const unsigned digit = Unit(p) - '0';
            // A step that would pass the limit pins the magnitude there; for a negative number the
            // limit is 2^63, which the cast below turns into 0.
            magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
        }
        // Only the low 32 bits survive: "-1" becomes all ones, which is -1, and "4294967297"
        // becomes 1.
        const int32_t value
            = static_cast<int32_t>(static_cast<uint32_t>(negative ? 0 - magnitude : magnitude));
        // The skip is the length of the value's own decimal form plus one, not the length of what
        // was scanned; the two agree only when the digits start at the position and carry no plus
        // sign or leading zeros. For example, "-12 x" skips four units and lands on x.
        Skip(DecimalLength(value) + 1);
        return value;
    }

    // A length, then that many characters and one more. The length is
    // clamped to what remains (a negative one takes nothing).
    void TakeCounted(GString& out)
    {
        int count = TakeNumber();
        // For example, with "5 ab" left, the length 5 is clamped and only "ab" is taken.
        count = count < 0 ? 0 : (count > Remaining() ? Remaining() : count);
        fText.GetSubstring(out, fPosition, count);
        Skip(count + 1);
    }

    // The real at the front of the rest, then the number's characters (blanks,
    // sign, digits with at most one point, an exponent) and one more.
    double TakeReal()
    {
        // The reader stops at the first blank; a written real never needs
        // more than a few hundred characters.
        int end = fPosition;
        // The number text runs to the first blank or to cMaxRealLength units, whichever comes
        // first, and GetReal parses it.
        while (end < fLength && end - fPosition < cMaxRealLength && !IsBlank(Unit(end)))
            ++end;
        GString number;
        fText.GetSubstring(number, fPosition, end - fPosition);
        const double value = number.GetReal();

        // The skip is measured separately, by the number's syntax plus one; for "1.5x 2" it is
        // four units and lands on the blank before 2.
        int p = fPosition;
        while (p < fLength && IsBlank(Unit(p)))
            ++p;
        if (p < fLength && (Unit(p) == '+' || Unit(p) == '-'))
            ++p;
        bool point = false;
        while (p < fLength && (IsDigit(Unit(p)) || (Unit(p) == '.' && !point))) {
            point = point || Unit(p) == '.';
            ++p;
        }
        if (p < fLength && (Unit(p) == 'e' || Unit(p) == 'E')) {
            int q = p + 1;
            if (q < fLength && (Unit(q) == '+' || Unit(q) == '-'))
                ++q;
            // An 'e' without digits after it, as in "2e+", is not taken as part of the number, and
            // only the mantissa's length counts.
            if (q < fLength && IsDigit(Unit(q))) {
                while (q < fLength && IsDigit(Unit(q)))
                    ++q;
                p = q;
            }
        }
        Skip(p - fPosition + 1);
        return value;
    }

private:
    static constexpr int cMaxRealLength = 400;

    // Space, and tab through carriage return.
    static bool IsBlank(unsigned short u) { return u == ' ' || (u >= '\t' && u <= '\r'); }
    static bool IsDigit(unsigned short u) { return u >= '0' && u <= '9'; }

    static int DecimalLength(int32_t value)
    {
        // The sign counts as one unit: -5 gives 2 and 123 gives 3; widening to 64 bits keeps
        // -2147483648 from overflowing on negation.
        int length = value < 0 ? 2 : 1;
        for (int64_t rest = value < 0 ? -int64_t(value) : value; rest >= 10; rest /= 10)
            ++length;
        return length;
    }

    int Remaining() const { return fLength - fPosition; }
    // Every move is clamped at the end, so reads of damaged text run out instead of going past it.
    void Skip(int count) { fPosition = count >= Remaining() ? fLength : fPosition + count; }

    unsigned short Unit(int i) const
    {
        unsigned short u;
        // Copied with memcpy so the byte buffer need not be aligned for unsigned short; callers
        // keep i below fLength.
        std::memcpy(&u, fText.GetEncodedBuffer().GetBytes() + 2 * i, sizeof u);
        return u;
    }

    GString fText;
    int fLength = 0;
    int fPosition = 0;
};

} // namespace

GLngString::GLngString()
    : fStringID(0)
{
}

GLngString::GLngString(int id)
    : fStringID(id)
{
}

GLngString::GLngString(const GString& text)
    : fStringID(0)
    , fLiteral(text)
{
}

GLngString::GLngString(const GLngString& other)
    : fStringID(other.fStringID)
    , fLiteral(other.fLiteral)
{
    // A throwing constructor runs no destructor, so the values already copied would leak without
    // this clean-up.
    try {
        for (const Argument& argument : other.fArguments)
            AddArgument(argument.first, CopyValue(argument.first, argument.second));
    } catch (...) {
        CleanUpSubstituteData();
        throw;
    }
}

GLngString& GLngString::operator=(const GLngString& other)
{
    if (this == &other)
        return *this;
    // Everything that can fail happens before this message changes.
    GLngString copy(other);
    fArguments.ExpandTo(copy.fArguments.GetCount());
    CleanUpSubstituteData();
    // The copy's values change hands; with the room made above, adding them
    // allocates nothing.
    for (const Argument& argument : copy.fArguments)
        fArguments.AddItem(argument);
    // Emptying the copy's table hands the values over, so the copy's destructor does not free the
    // values this message now holds.
    copy.fArguments.RemoveAll();
    fStringID = copy.fStringID;
    fLiteral = std::move(copy.fLiteral);
    return *this;
}

GLngString::~GLngString()
{
    CleanUpSubstituteData();
}

// Takes ownership of value: on success the table holds it until CleanUpSubstituteData, and on
// failure it is freed here before the exception passes on.
void GLngString::AddArgument(StringType kind, void* value)
{
    try {
        fArguments.AddItem(Argument(kind, value));
    } catch (...) {
        FreeValue(kind, value);
        throw;
    }
}

void GLngString::AddStringID(int id)
{
    AddArgument(cLngStringID, new int32_t(id));
}

void GLngString::AddInt32(int value)
{
    AddArgument(cLngInt32, new int32_t(value));
}

void GLngString::AddString(const GString& text)
{
    AddArgument(cLngString, new GString(text));
}

void GLngString::AddPathName(const GPathName& path)
{
    AddArgument(cLngPathName, new GPathName(path));
}

void GLngString::AddMeasurement(double points)
{
    AddArgument(cLngMeasurement, new double(points));
}

void GLngString::AddLngString(const GLngString& message)
{
    AddArgument(cLngLngString, new GLngString(message));
}

// A kind without a case gives null, and FreeValue then frees nothing for it.
void* GLngString::CopyValue(StringType kind, const void* value)
{
    switch (kind) {
    case cLngStringID:
    case cLngInt32:
        return new int32_t(*static_cast<const int32_t*>(value));
    case cLngString:
        return new GString(*static_cast<const GString*>(value));
    case cLngPathName:
        return new GPathName(*static_cast<const GPathName*>(value));
    case cLngLngString:
        return new GLngString(*static_cast<const GLngString*>(value));
    case cLngMeasurement:
        return new double(*static_cast<const double*>(value));
    }
    return nullptr;
}

void GLngString::FreeValue(StringType kind, void* value)
{
    switch (kind) {
    case cLngStringID:
    case cLngInt32:
        delete static_cast<int32_t*>(value);
        break;
    case cLngString:
        delete static_cast<GString*>(value);
        break;
    case cLngPathName:
        delete static_cast<GPathName*>(value);
        break;
    case cLngLngString:
        delete static_cast<GLngString*>(value);
        break;
    case cLngMeasurement:
        delete static_cast<double*>(value);
        break;
    }
}

// Values are freed before the table is emptied; afterwards the message holds no arguments.
void GLngString::CleanUpSubstituteData()
{
    for (const Argument& argument : fArguments)
        FreeValue(argument.first, argument.second);
    fArguments.RemoveAll();
}

GLngString& GLngString::operator+=(const GLngString& other)
{
    // An empty side gives the other side unchanged, so joining does not nest needlessly.
    if (IsEmpty()) {
        *this = other;
        return *this;
    }
    if (other.IsEmpty())
        return *this;
    // Otherwise both sides become nested arguments of the literal "%1%2": "A" += "B" gives that
    // literal with A and B as its two message arguments.
    GLngString joined(GString("%1%2"));
    joined.AddLngString(*this);
    joined.AddLngString(other);
    *this = joined;
    return *this;
}

// ---- Rendering ----

bool GLngString::GetReadableString(const GString& language, GString& out) const
{
    GString text;
    if (fStringID != 0) {
        // A pool id the language lacks fails the whole rendering, unlike a missing id among the
        // arguments.
        if (!GStringPool::GetString(language, fStringID, text)) {
            out.Clear();
            return false;
        }
    } else {
        text = fLiteral;
    }
    // Without arguments the text is returned as it is, so any placeholders in it stay
    // unsubstituted.
    if (fArguments.IsEmpty()) {
        out = text;
        return true;
    }

    GTable<GString> pieces;
    for (const Argument& argument : fArguments) {
        GString piece;
        switch (argument.first) {
        case cLngStringID:
            // A text the language lacks is taken in English, so that the
            // message stays whole; one missing everywhere is an empty piece,
            // not a failure.
            GStringPool::GetStringOrEnglish(language, *static_cast<const int32_t*>(argument.second), piece);
            break;
        case cLngInt32:
            piece = GString(static_cast<int>(*static_cast<const int32_t*>(argument.second)));
            break;
        case cLngString:
            piece = *static_cast<const GString*>(argument.second);
            break;
        case cLngPathName:
            piece = static_cast<const GPathName*>(argument.second)->GetCrossPlatformString();
            break;
        case cLngLngString:
            // A nested message that cannot be rendered in this language fails the outer one too,
            // so the caller can retry the whole message in English.
            if (!static_cast<const GLngString*>(argument.second)->GetReadableString(language, piece)) {
                out.Clear();
                return false;
            }
            break;
        case cLngMeasurement:
            FormatMeasurement(piece, *static_cast<const double*>(argument.second));
            break;
        }
        pieces.AddItem(piece);
    }
    // Pointers are taken only after the last piece is added, so no later addition to pieces can
    // move a piece whose address is held.
    GTable<const GString*> params;
    for (const GString& piece : pieces)
        params.AddItem(&piece);
    text.SubstituteParams(params);
    out = text;
    return true;
}

void GLngString::GetReadableString(GString& out) const
{
    // Tried in the current language, then in English; if both fail the text is empty.
    if (GetReadableString(GStringPool::GetLanguage(), out))
        return;
    if (!GetReadableString(GStringPool::cEnglish, out))
        out.Clear();
}

GString GLngString::GetReadableString() const
{
    GString out;
    GetReadableString(out);
    return out;
}

// ---- Comparison ----

bool GLngString::EqualValues(StringType kind, const void* a, const void* b)
{
    switch (kind) {
    case cLngStringID:
    case cLngInt32:
        return *static_cast<const int32_t*>(a) == *static_cast<const int32_t*>(b);
    case cLngString:
        return *static_cast<const GString*>(a) == *static_cast<const GString*>(b);
    case cLngPathName:
        return *static_cast<const GPathName*>(a) == *static_cast<const GPathName*>(b);
    case cLngLngString:
        return *static_cast<const GLngString*>(a) == *static_cast<const GLngString*>(b);
    case cLngMeasurement:
        // Plain == on doubles: 0.0 equals -0.0, and a NaN equals nothing, not even itself.
        return *static_cast<const double*>(a) == *static_cast<const double*>(b);
    }
    return false;
}

bool GLngString::operator==(const GLngString& other) const
{
    // Arguments must match in order as well as in kind and value.
    if (fStringID != other.fStringID || !(fLiteral == other.fLiteral)
        || fArguments.GetCount() != other.fArguments.GetCount())
        return false;
    for (int i = 0; i < fArguments.GetCount(); ++i) {
        const Argument& a = fArguments[i];
        const Argument& b = other.fArguments[i];
        if (a.first != b.first || !EqualValues(a.first, a.second, b.second))
            return false;
    }
    return true;
}

uint32_t GLngString::HashValue(StringType kind, const void* value)
{
    switch (kind) {
    case cLngStringID:
    case cLngInt32:
        return static_cast<uint32_t>(*static_cast<const int32_t*>(value));
    case cLngString:
        return static_cast<const GString*>(value)->GetHash();
    case cLngPathName:
        return static_cast<uint32_t>(static_cast<const GPathName*>(value)->GetHash());
    case cLngLngString:
        return static_cast<uint32_t>(static_cast<const GLngString*>(value)->GetHash());
    case cLngMeasurement: {
        const double number = *static_cast<const double*>(value);
        // 0.0 and -0.0 are equal, so they hash alike.
        if (number == 0.0)
            return 0;
        unsigned char bytes[sizeof number];
        std::memcpy(bytes, &number, sizeof number);
        uint64_t hash = 0xcbf29ce484222325ULL;
        for (int i = 0; i < static_cast<int>(sizeof bytes); ++i) {
            // Little-endian order; each byte is taken as signed.
            const int byte = static_cast<signed char>(bytes[i]);
            hash ^= static_cast<uint64_t>(static_cast<int64_t>(byte));
            hash *= 0x100000001b3ULL;
        }
        // The 64-bit result is folded to 32 bits by xoring its halves.
        return static_cast<uint32_t>(hash >> 32) ^ static_cast<uint32_t>(hash);
    }
    }
    return 0;
}

int32_t GLngString::GetHash() const
{
    // Unsigned addition wraps, and summing makes the hash independent of argument order; equal
    // messages still hash alike, as equality is the stricter test.
    uint32_t hash = static_cast<uint32_t>(fStringID) + fLiteral.GetHash();
    for (const Argument& argument : fArguments)
        hash += HashValue(argument.first, argument.second);
    return static_cast<int32_t>(hash);
}

int GLngString::GetBaseStringID() const
{
    if (fStringID != 0)
        return fStringID;
    // Falls back to the first non-zero id among the arguments, searched depth-first in order; a
    // literal "%1%2" joining a literal and id 7 gives 7.
    for (const Argument& argument : fArguments) {
        int id = 0;
        if (argument.first == cLngStringID)
            id = *static_cast<const int32_t*>(argument.second);
        else if (argument.first == cLngLngString)
            id = static_cast<const GLngString*>(argument.second)->GetBaseStringID();
        if (id != 0)
            return id;
    }
    return 0;
}

// ---- Serial form ----

void GLngString::ToString(const GLngString& message, GString& out)
{
    // Layout: 's' and the id, or 'S' and the counted literal, then the argument count, then each
    // argument's letter and value, each field after one blank; literal "Hi" with Int32 5 gives "S
    // 2 Hi 1 i 5".
    GString text;
    if (message.fStringID != 0) {
        text = GString("s");
        AppendField(text, GString(static_cast<int>(message.fStringID)));
    } else {
        text = GString("S");
        AppendCounted(text, message.fLiteral);
    }
    AppendField(text, GString(message.fArguments.GetCount()));
    for (const Argument& argument : message.fArguments) {
        const char letter[2] = {LetterOf(argument.first), 0};
        AppendField(text, GString(letter));
        switch (argument.first) {
        case cLngStringID:
        case cLngInt32:
            AppendField(text, GString(static_cast<int>(*static_cast<const int32_t*>(argument.second))));
            break;
        case cLngString:
            AppendCounted(text, *static_cast<const GString*>(argument.second));
            break;
        case cLngPathName:
            AppendCounted(text, static_cast<const GPathName*>(argument.second)->GetCrossPlatformString());
            break;
        case cLngLngString: {
            GString nested;
            // Nested messages are serialized first and embedded as a counted text, so their blanks
            // do not end the field.
            ToString(*static_cast<const GLngString*>(argument.second), nested);
            AppendCounted(text, nested);
            break;
        }
        case cLngMeasurement:
            AppendField(text, GString(*static_cast<const double*>(argument.second), 9));
            break;
        }
    }
    out = text;
}

GLngString* GLngString::FromString(const GString& text)
{
    // Never null; the caller owns the result, which is an empty message for empty or unreadable
    // text.
    return Read(text, 0);
}

GLngString* GLngString::Read(const GString& text, int depth)
{
    // Held by unique_ptr so that an exception from an Add frees the partial message.
    std::unique_ptr<GLngString> message(new GLngString);
    // Nesting past cMaxSerialDepth reads as an empty message, which bounds the recursion on deeply
    // nested text.
    if (text.IsEmpty() || depth > cMaxSerialDepth)
        return message.release();

    SerialReader reader(text);
    // Only 's' and 'S' may head a message; any other letter gives an empty one.
    switch (reader.TakeLetter()) {
    case cLngStringID:
        message->fStringID = reader.TakeNumber();
        break;
    case cLngString:
        reader.TakeCounted(message->fLiteral);
        break;
    default:
        return message.release();
    }

    // A count of 0 or below adds no argument.
    const int32_t count = reader.TakeNumber();
    // Past the end of the text every further argument would read as nothing.
    for (int32_t i = 0; i < count && !reader.AtEnd(); ++i) {
        switch (reader.TakeLetter()) {
        case cLngStringID:
            message->AddStringID(reader.TakeNumber());
            break;
        case cLngInt32:
            message->AddInt32(reader.TakeNumber());
            break;
        case cLngString: {
            GString value;
            reader.TakeCounted(value);
            message->AddString(value);
            break;
        }
        case cLngPathName: {
            GString value;
            reader.TakeCounted(value);
            GPathName path;
            path.SetCrossPlatformString(value);
            message->AddPathName(path);
            break;
        }
        case cLngLngString: {
            GString value;
            reader.TakeCounted(value);
            // AddLngString stores its own copy, so the nested message read here is freed at the
            // end of the case.
            std::unique_ptr<GLngString> nested(Read(value, depth + 1));
            message->AddLngString(*nested);
            break;
        }
        case cLngMeasurement:
            message->AddMeasurement(reader.TakeReal());
            break;
        // An unknown letter consumes only itself and its blank, yet still counts toward the
        // argument count.
        default:
            break;
        }
    }
    return message.release();
}
