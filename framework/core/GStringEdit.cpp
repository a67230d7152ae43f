// GString: the character operations (search, cut, edit, case, parameters).
// They all work on UTF-16 code units; positions and counts outside the
// string are clamped, never trusted.
#include "GString.h"

#include "GASCIIEncoding.h"
#include "GEncodingOutput.h"
#include "GException.h"
#include "GStringASCIIRun.h"
#include "GUnicodeEncoding.h"
#include "PCaseMapping.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace {

// Reads one unit through memcpy, so the byte pointer needs no 2-byte alignment; the two bytes are
// taken in machine order.
uint16_t UnitAt(const unsigned char* bytes, int index)
{
    uint16_t unit;
    std::memcpy(&unit, bytes + 2 * index, 2);
    return unit;
}

void PutUnitAt(unsigned char* bytes, int index, uint16_t unit)
{
    std::memcpy(bytes + 2 * index, &unit, 2);
}

// Appends units [from, to) of `units`.
void AppendUnits(GBuffer& out, const GBuffer& units, int from, int to)
{
    // An empty or reversed range appends nothing.
    if (to > from)
        out.AppendByteArray(units.GetBytes() + 2 * from, 2 * (to - from));
}

// Appends everything from unit `from` on, a trailing odd byte included.
void AppendRest(GBuffer& out, const GBuffer& units, int from)
{
    // The offset is in bytes. When `from` is at or past the end, nothing is appended.
    const int start = 2 * from;
    if (units.GetLength() > start)
        out.AppendByteArray(units.GetBytes() + start, units.GetLength() - start);
}

bool IsHighSurrogate(uint16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(uint16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Example: high 0xD83D and low 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
uint32_t PairValue(uint16_t high, uint16_t low)
{
    return 0x10000 + ((uint32_t(high) - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
}

uint32_t MappedCase(bool upper, uint32_t codePoint)
{
    return upper ? PCaseMapping::ToUpper(codePoint) : PCaseMapping::ToLower(codePoint);
}

// '0' is left out, so "%0" is never a placeholder.
bool IsDigitOneToNine(uint16_t unit)
{
    return unit >= '1' && unit <= '9';
}

} // namespace

// Halving the byte length leaves a trailing odd byte uncounted. The other methods call this first
// so that fBytes holds UTF-16 units before they index it.
int GString::UnitCount() const
{
    EnsureUnicode();
    return fBytes.GetLength() / 2;
}

// ---- Searching ----

int GString::Find(const GString& what, int start) const
{
    EnsureUnicode();
    GBuffer scratch;
    // A negative start searches from the first unit. `what` is read through its UTF-16 view, with
    // `scratch` kept alive for as long as the view is used.
    return fBytes.FindSubBuffer(what.UnicodeView(scratch), std::max(start, 0), true);
}

int GString::FindFirst(unsigned short unit, int start) const
{
    return FindFirst(&unit, 1, start);
}

int GString::FindFirst(const unsigned short* units, int count, int start) const
{
    const int length = UnitCount();
    start = std::max(start, 0);
    // An empty set of units, or a start at or past the end, finds nothing.
    if (start >= length || units == nullptr || count <= 0)
        return -1;
    return fBytes.FindFirstOccurrence(units, count, start);
}

int GString::FindFirstNot(unsigned short unit, int start) const
{
    return FindFirstNot(&unit, 1, start);
}

int GString::FindFirstNot(const unsigned short* units, int count, int start) const
{
    const int length = UnitCount();
    start = std::max(start, 0);
    if (start >= length)
        return -1;
    // With an empty set, every unit is "not in the set", so the clamped start itself is the
    // answer.
    if (units == nullptr || count <= 0)
        return start;
    return fBytes.FindFirstNonOccurrence(units, count, start);
}

int GString::FindLast(unsigned short unit, int limit) const
{
    // The count is discarded; the call is made only so that fBytes is UTF-16. A limit above the
    // length is passed on unchanged.
    UnitCount();
    if (limit < 0)
        return -1;
    return fBytes.FindLastOccurrence(unit, limit);
}

// ---- Cutting and editing ----

void GString::GetSubstring(GString& out, int start, int count) const
{
    const int length = UnitCount();
    start = std::max(start, 0);
    GBuffer units;
    // A start at or past the end, or a count of 0, gives an empty result; a negative count means
    // "to the end". Example: length 10, start 7, count 5 gives available 3 and taken 3.
    if (start < length && count != 0) {
        const int available = length - start;
        const int taken = (count < 0 || count > available) ? available : count;
        units.Set(fBytes.GetBytes() + 2 * start, 2 * taken);
    }
    out.fBytes.Swap(units);
    out.SetEncoding(fEncoding);
}

GString GString::GetSubstring(int start, int count) const
{
    GString part;
    GetSubstring(part, start, count);
    // Only this by-value form normalizes its result; the out-parameter form leaves it as cut.
    part.Normalize(true);
    return part;
}

void GString::Insert(int position, const GString& text)
{
    const int length = UnitCount();
    // Out-of-range positions are clamped, so a negative position prepends and one past the end
    // appends. The single-unit form below ignores them instead.
    position = std::clamp(position, 0, length);
    GBuffer scratch;
    const GBuffer& units = text.UnicodeView(scratch);
    // The units may be this string's own: the buffer copies them first.
    fBytes.ReplaceByteArray(2 * position, 0, units.GetBytes(), units.GetLength());
}

void GString::Insert(int position, unsigned short unit)
{
    const int length = UnitCount();
    if (position < 0 || position > length)
        return;
    unsigned char bytes[2];
    PutUnitAt(bytes, 0, unit);
    fBytes.ReplaceByteArray(2 * position, 0, bytes, 2);
}

void GString::Remove(int start, int count)
{
    const int length = UnitCount();
    start = std::clamp(start, 0, length);
    // Example: length 5, start 3, count 10 clamps the count to 2 and removes the last two units.
    count = std::clamp(count, 0, length - start);
    if (count > 0)
        fBytes.Remove(2 * start, 2 * count);
}

bool GString::Replace(int start, const GString& what, const GString& with)
{
    if (what.fBytes.IsEmpty())
        return false;
    EnsureUnicode();
    what.EnsureUnicode();
    with.EnsureUnicode();
    // Searching and building read this string's old units throughout, so the
    // arguments may be the string itself.
    GBuffer scratchWhat;
    GBuffer scratchWith;
    const GBuffer& whatUnits = what.UnicodeView(scratchWhat);
    const GBuffer& withUnits = with.UnicodeView(scratchWith);
    const int whatCount = whatUnits.GetLength() / 2;
    // A `what` whose view is shorter than one unit, such as a single byte, matches nothing.
    if (whatCount == 0)
        return false;

    // Units before `start` are copied to the result untouched.
    int found = fBytes.FindSubBuffer(whatUnits, std::max(start, 0), true);
    if (found < 0)
        return false;
    GBuffer result;
    int done = 0;
    // Each pass copies the old units up to the match, then the replacement, and resumes after the
    // match. Matches never overlap and the inserted text is never searched, so "aaa" with "aa"
    // replaced by "b" becomes "ba".
    while (found >= 0) {
        AppendUnits(result, fBytes, done, found);
        result += withUnits;
        done = found + whatCount;
        found = fBytes.FindSubBuffer(whatUnits, done, true);
    }
    AppendRest(result, fBytes, done);
    // Swapping only at the end keeps the old units readable for the whole loop.
    fBytes.Swap(result);
    return true;
}

bool GString::Replace(int start, unsigned short what, unsigned short with)
{
    const int length = UnitCount();
    bool replaced = false;
    unsigned char* bytes = nullptr;
    // The writable pointer is fetched on the first match only, so a string without matches is
    // never asked for write access. Writing in place leaves every later position where it was.
    for (int i = std::max(start, 0); i < length; ++i) {
        if (UnitAt(fBytes.GetBytes(), i) != what)
            continue;
        if (bytes == nullptr)
            bytes = fBytes.GetWritePtr();
        PutUnitAt(bytes, i, with);
        replaced = true;
    }
    return replaced;
}

// ---- Case ----

void GString::MapCase(bool upper)
{
    // An empty string, or one without an encoding, is left unchanged.
    if (IsEmpty() || Encoding() == nullptr)
        return;
    const int length = UnitCount();
    if (length == 0)
        return;
    unsigned char* bytes = fBytes.GetWritePtr();
    for (int i = 0; i < length; ++i) {
        const uint16_t unit = UnitAt(bytes, i);
        // A surrogate pair is one character and maps as one; its mapping is
        // a pair again, so no position moves. A lone half stays as it is.
        if (IsHighSurrogate(unit) && i + 1 < length && IsLowSurrogate(UnitAt(bytes, i + 1))) {
            const uint32_t mapped = MappedCase(upper, PairValue(unit, UnitAt(bytes, i + 1)));
            // This splits the mapped code point back into a pair. Example: 0x1F600 gives high
            // 0xD83D and low 0xDE00.
            PutUnitAt(bytes, i, static_cast<uint16_t>(0xD800 + ((mapped - 0x10000) >> 10)));
            PutUnitAt(bytes, i + 1, static_cast<uint16_t>(0xDC00 + ((mapped - 0x10000) & 0x3FF)));
            ++i;
            continue;
        }
        PutUnitAt(bytes, i, static_cast<uint16_t>(MappedCase(upper, unit)));
    }
}

void GString::ToLower()
{
    MapCase(false);
}

void GString::ToUpper()
{
    MapCase(true);
}

// ---- Appending ----

GString& GString::Append(const GString& other)
{
    // ASCII onto UTF-16 first, without a look at anything but the two
    // strings and the registered encodings.
    // Text in an ASCII-compatible encoding that holds only ASCII characters
    // counts as ASCII here.
    const GEncoding* encoding = fEncoding;
    // The fast path needs a non-empty UTF-16 receiver and other text whose bytes read as ASCII.
    if (encoding != nullptr && encoding == GUnicodeEncoding::GetInstance() && other.fEncoding != nullptr
        && GStringASCIIRun::ReadAs(other.fEncoding, other.fBytes.GetBytes(), other.fBytes.GetLength())
            == GASCIIEncoding::GetInstance()
        && !IsEmpty()) {
        const int count = other.fBytes.GetLength();
        if (count > 0) {
            // For ASCII text the byte count is the character count, and each character becomes two
            // bytes. The doubling is computed in 64 bits, so 1.2 billion bytes raises instead of
            // wrapping.
            if (2 * int64_t(count) > INT_MAX)
                throw GMemoryException();
            // ASCII and the default character lie below U+0300: the units
            // need no composing.
            GEncodingOutput::WidenASCII(other.fBytes.GetBytes(), count, fBytes.AppendRoom(2 * count),
                static_cast<unsigned char>(GEncoding::GetDefaultCharacter()));
        }
        return *this;
    }
    // An empty receiver simply becomes a copy of the other string. Appending an empty string to
    // itself does nothing.
    if (IsEmpty() || Encoding() == nullptr) {
        if (this != &other)
            *this = other;
        return *this;
    }
    if (other.IsEmpty() || other.Encoding() == nullptr)
        return *this;
    // With equal encodings, the raw bytes concatenate directly.
    if (fEncoding == other.fEncoding) {
        fBytes += other.fBytes;
    } else if (other.IsUnicode() && !IsUnicode()) {
        EnsureUnicode();
        fBytes += other.fBytes;
    } else {
        // This side is (or becomes) UTF-16 and the other's text joins it
        // converted and composed; nothing is recomposed across the join.
        EnsureUnicode();
        AppendUnicodeView(other);
    }
    return *this;
}

void GString::AppendUnicodeView(const GString& other)
{
    const GEncoding* encoding = other.Encoding();
    const int count = other.fBytes.GetLength();
    // This is the byte room left below INT_MAX, keeping 2 bytes in reserve, checked before growing
    // by twice the source length.
    const int64_t room = int64_t(INT_MAX) - 2 - fBytes.GetLength();
    // Widening nothing asks the encoding whether it widens at all.
    if (IsUnicode() && encoding != nullptr && GUnicodeEncoding::GetInstance() != nullptr
        && 2 * int64_t(count) <= room && encoding->WidenToUnicode(nullptr, 0, nullptr)) {
        // Single-byte text is widened straight into this string's bytes,
        // which grow as appending bytes makes them grow.
        const int start = fBytes.GetLength();
        // The buffer grows by the full widened size, and the text is written straight into the new
        // room.
        unsigned char* units = fBytes.AppendRoom(2 * count);
        if (encoding->WidenToUnicode(other.fBytes.GetBytes(), count, units)) {
            if (!GUnicodeEncoding::IsCertainlyComposed(units, count)) {
                // The appended text alone is composed, as its view would be.
                GBuffer piece(units, 2 * count);
                GUnicodeEncoding::GetInstance()->EnsureComposedUnicode(piece);
                // The raw widened units are cut off and replaced by their composed form, whose
                // length may differ.
                fBytes.SetLength(start);
                fBytes += piece;
            }
            return;
        }
        // If widening fails, the buffer is cut back to its old length and the general conversion
        // below is used.
        fBytes.SetLength(start);
    }
    GBuffer scratch;
    fBytes += other.UnicodeView(scratch);
}

GString operator+(const GString& a, const GString& b)
{
    // Neither operand is changed; the result starts as a copy of `a`.
    GString result(a);
    result += b;
    return result;
}

// ---- Parameters ----

GString& GString::SubstituteParams(const GTable<const GString*>& params)
{
    // Every view is taken before anything changes: a parameter may be this
    // string itself.
    GTable<GBuffer> values;
    values.ExpandTo(params.GetCount());
    for (const GString* param : params) {
        GBuffer scratch;
        // A null parameter stands for empty text.
        values.AddItem(param != nullptr ? param->UnicodeView(scratch) : GBuffer());
    }
    GBuffer scratch;
    const GBuffer& text = UnicodeView(scratch);
    const unsigned char* units = text.GetBytes();
    const int length = text.GetLength() / 2;
    const int count = values.GetCount();

    GBuffer result;
    int nextInOrder = 0;
    int done = 0;
    int i = 0;
    // A '%' in the last position is never a placeholder.
    while (i < length - 1) {
        int chosen = -1;
        // "%1" to "%9" pick a parameter by number, while "%s" takes the next one in order,
        // independently of the numbered ones. Example: "%s %1 %s" with A and B gives "A A B".
        if (UnitAt(units, i) == '%') {
            const uint16_t next = UnitAt(units, i + 1);
            if (IsDigitOneToNine(next)) {
                // A number beyond the parameter count, or a "%s" after the parameters run out,
                // stays as literal text. "%%" is no escape: "%%1" with A gives "%A".
                if (next - '1' < count)
                    chosen = next - '1';
            } else if (next == 's' && nextInOrder < count) {
                chosen = nextInOrder++;
            }
        }
        if (chosen < 0) {
            ++i;
            continue;
        }
        AppendUnits(result, text, done, i);
        result += values[chosen];
        // Scanning resumes in the original text after the placeholder, so substituted values are
        // never searched for placeholders.
        i += 2;
        done = i;
    }
    AppendRest(result, text, done);

    fBytes.Swap(result);
    // The result is always UTF-16, whatever encoding the string had before, and it is composed
    // afterwards.
    SetEncoding(GUnicodeEncoding::GetInstance());
    if (const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance())
        unicode->EnsureComposedUnicode(fBytes);
    return *this;
}

GString& GString::SubstituteParams(const GString& p1)
{
    GTable<const GString*> params;
    params.AddItem(&p1);
    return SubstituteParams(params);
}

GString& GString::SubstituteParams(const GString& p1, const GString& p2)
{
    GTable<const GString*> params;
    params.AddItem(&p1);
    params.AddItem(&p2);
    return SubstituteParams(params);
}

GString& GString::SubstituteParams(const GString& p1, const GString& p2, const GString& p3)
{
    GTable<const GString*> params;
    params.AddItem(&p1);
    params.AddItem(&p2);
    params.AddItem(&p3);
    return SubstituteParams(params);
}

GString& GString::SubstituteParams(const GString* p1, ...)
{
    GTable<const GString*> params;
    va_list args;
    va_start(args, p1);
    // The list ends at the first null pointer the caller passes; a null first argument gives no
    // parameters.
    for (const GString* param = p1; param != nullptr; param = va_arg(args, const GString*))
        params.AddItem(param);
    va_end(args);
    return SubstituteParams(params);
}

int GString::GetNumSubstitutes() const
{
    GBuffer scratch;
    const GBuffer& text = UnicodeView(scratch);
    const unsigned char* units = text.GetBytes();
    const int length = text.GetLength() / 2;
    int found = 0;
    // Every "%1" to "%9" and "%s" is counted, whatever parameters exist and however often a number
    // repeats. "%%1" counts once, since only the second '%' starts a placeholder.
    for (int i = 0; i < length - 1; ++i) {
        if (UnitAt(units, i) != '%')
            continue;
        const uint16_t next = UnitAt(units, i + 1);
        if (IsDigitOneToNine(next) || next == 's')
            ++found;
    }
    return found;
}
