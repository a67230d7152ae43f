// GString: construction, conversion, comparison, numbers and hash. The
// character operations are in GStringEdit.cpp.
#include "GString.h"

#include "GASCIIEncoding.h"
#include "GEncoding.h"
#include "GException.h"
#include "GStringASCIIRun.h"
#include "GUTF8Encoding.h"
#include "GUnicodeEncoding.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

// Constant-initialised (the default constructor is constexpr), so other
// translation units may use it while they are being initialised.
const GString GString::cEmptyString;

namespace {

// The match is exact, length included, so a longer description with the same prefix does not
// match.
bool IsNamed(const GBuffer& description, const char* name)
{
    const size_t length = std::strlen(name);
    return description.GetLength() == static_cast<int>(length)
        && std::memcmp(description.GetBytes(), name, length) == 0;
}

// True when `bytes` points into the storage of `buffer`.
bool LiesWithin(const unsigned char* bytes, const GBuffer& buffer)
{
    // The addresses are compared as integers. The accepted range runs two bytes past the allocated
    // length, the extra bytes an owned block has.
    const auto at = reinterpret_cast<uintptr_t>(bytes);
    const auto start = reinterpret_cast<uintptr_t>(buffer.GetBytes());
    return at >= start && at - start < static_cast<uintptr_t>(buffer.GetAllocatedLength()) + 2;
}

const GBuffer& FixedFormat()
{
    // Built on first use, so GString(double) works even when called while another translation unit
    // is being initialised.
    static const GBuffer sFormat("%f");
    return sFormat;
}

} // namespace

// ---- Encoding state ----

const GEncoding* GString::TakeASCIIEncoding() const
{
    // Bytes made before the ASCII encoding existed (static strings built at
    // load) take it as soon as it is there.
    SetEncoding(GASCIIEncoding::GetInstance());
    return fEncoding;
}

const GEncoding* GString::GetEncoding() const
{
    return Encoding();
}

// Returning early when the pointer is unchanged avoids a release that could drop the last
// reference.
void GString::SetEncoding(const GEncoding* encoding) const
{
    if (encoding == fEncoding)
        return;
    // The new reference first, so that swapping to the same object through
    // another path never lets the count reach 0 in between.
    if (encoding != nullptr)
        encoding->Acquire();
    const GEncoding* old = fEncoding;
    fEncoding = encoding;
    if (old != nullptr)
        old->Release();
}

void GString::SetASCII()
{
    SetEncoding(GASCIIEncoding::GetInstance());
}

bool GString::IsUnicode() const
{
    const GEncoding* encoding = Encoding();
    // Any UTF-16 object counts, also one registered before the current one.
    return encoding != nullptr && encoding->IsUnicode();
}

// Order of cases: a null encoding gives empty, exact output; without a registered UTF-16 instance,
// a source that is itself UTF-16 does the conversion; otherwise the output is empty with
// cConversionFailed. The status is that of the conversion alone; composing does not change it.
int GString::ConvertToUnicode(const GBuffer& bytes, const GEncoding* encoding, GBuffer& out, bool compose)
{
    if (encoding == nullptr) {
        out.SetLength(0);
        return GEncoding::cConversionExact;
    }
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    if (unicode == nullptr && encoding->IsUnicode())
        unicode = static_cast<const GUnicodeEncoding*>(encoding);
    if (unicode == nullptr) {
        out.SetLength(0);
        return GEncoding::cConversionFailed;
    }
    // When the input and output are the same buffer, the input is copied first so the conversion
    // does not read what it is writing.
    if (&bytes == &out) {
        const GBuffer copy(bytes);
        return ConvertToUnicode(copy, encoding, out, compose);
    }
    const int status = unicode->ConvertFrom(bytes, encoding, out);
    if (compose)
        unicode->EnsureComposedUnicode(out);
    return status;
}

// Returns the string's own bytes, without copying, when they are already UTF-16. Otherwise it
// returns the composed conversion in scratch, so the result lives only as long as scratch and this
// string.
const GBuffer& GString::UnicodeView(GBuffer& scratch) const
{
    if (IsUnicode())
        return fBytes;
    ConvertToUnicode(fBytes, Encoding(), scratch, true);
    return scratch;
}

void GString::EnsureUnicode() const
{
    const GEncoding* encoding = Encoding();
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    // Nothing is converted while no UTF-16 instance exists, so the string keeps its encoding.
    if (unicode == nullptr || IsUnicode())
        return;
    // A string without an encoding keeps its bytes and is simply relabelled as UTF-16.
    if (encoding != nullptr) {
        GBuffer utf16;
        ConvertToUnicode(fBytes, encoding, utf16, true);
        fBytes.Swap(utf16);
    }
    SetEncoding(unicode);
}

void GString::Normalize(bool keepEncoding)
{
    const GEncoding* encoding = Encoding();
    if (encoding == nullptr)
        return;
    // keepEncoding applies the encoding's own normalisation in place. Otherwise the text becomes
    // uncomposed UTF-16, unless it is already UTF-16 or no instance exists.
    if (keepEncoding) {
        encoding->Normalize(fBytes);
        return;
    }
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    if (unicode == nullptr || IsUnicode())
        return;
    GBuffer utf16;
    ConvertToUnicode(fBytes, encoding, utf16, false);
    fBytes.Swap(utf16);
    SetEncoding(unicode);
}

// ---- Construction ----

GString::GString(const GBuffer& bytes, const GEncoding* encoding, bool keepEncoding)
    : GString()
{
    Set(bytes, encoding, keepEncoding);
}

GString::GString(const unsigned char* bytes, int length, const GEncoding* encoding, bool keepEncoding)
    : GString()
{
    Set(bytes, length, encoding, keepEncoding);
}

GString::GString(const char* text, const GEncoding* encoding, bool keepEncoding)
    : GString()
{
    Set(text, encoding, keepEncoding);
}

GString::GString(const char16_t* text, bool keepEncoding)
    : GString()
{
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    // Without the UTF-16 encoding the units would later be read as ASCII.
    if (text != nullptr && unicode != nullptr) {
        const size_t units = std::char_traits<char16_t>::length(text);
        // The limit keeps units * 2, plus the two extra bytes a buffer block needs, within int.
        if (units > size_t(INT_MAX / 2 - 2))
            throw GMemoryException();
        fBytes.Set(reinterpret_cast<const unsigned char*>(text), static_cast<int>(units * 2));
    }
    // With no UTF-16 instance this sets a null encoding on an empty string.
    SetEncoding(unicode);
    Normalize(keepEncoding);
}

GString::GString(const char* text)
    : fBytes(text)
    , fEncoding(nullptr)
{
    // fEncoding is initialised to null before SetASCII, because SetEncoding releases whatever
    // pointer it replaces.
    SetASCII();
}

GString::GString(int value)
    : fBytes(value)
    , fEncoding(nullptr)
{
    SetASCII();
}

GString::GString(unsigned int value)
    : fBytes(value)
    , fEncoding(nullptr)
{
    SetASCII();
}

GString::GString(long long value)
    : fBytes(value)
    , fEncoding(nullptr)
{
    SetASCII();
}

GString::GString(unsigned long long value)
    : fBytes(value)
    , fEncoding(nullptr)
{
    SetASCII();
}

// The default format is "%f".
GString::GString(double value)
    : fBytes(value, FixedFormat())
    , fEncoding(nullptr)
{
    SetASCII();
}

GString::GString(double value, const GBuffer& format)
    : fBytes(value, format)
    , fEncoding(nullptr)
{
    SetASCII();
}

GString::GString(double value, int decimals)
    : GString()
{
    Set(value, decimals);
}

// The copy shares the encoding object and adds one reference to it.
GString::GString(const GString& other)
    : fBytes(other.fBytes)
    , fEncoding(other.fEncoding)
{
    if (fEncoding != nullptr)
        fEncoding->Acquire();
}

GString::GString(GString&& other) noexcept
    : fBytes(std::move(other.fBytes))
    , fEncoding(other.fEncoding)
{
    // The reference moves with the pointer; the moved-from string holds no encoding, so its
    // destructor releases nothing.
    other.fEncoding = nullptr;
}

GString& GString::operator=(const GString& other)
{
    if (this != &other) {
        fBytes = other.fBytes;
        // SetEncoding acquires the new encoding before releasing the old one.
        SetEncoding(other.fEncoding);
    }
    return *this;
}

GString& GString::operator=(GString&& other) noexcept
{
    if (this != &other) {
        fBytes = std::move(other.fBytes);
        const GEncoding* old = fEncoding;
        fEncoding = other.fEncoding;
        other.fEncoding = nullptr;
        // The old reference is released only after the new pointer is in place.
        if (old != nullptr)
            old->Release();
    }
    return *this;
}

GString::~GString()
{
    if (fEncoding != nullptr)
        fEncoding->Release();
}

// ---- Setting ----

void GString::Set(const char* text, const GEncoding* encoding, bool keepEncoding)
{
    // A null encoding means ASCII. The encoding's GetLength decides where the text ends; strlen is
    // used only when no ASCII instance exists yet. Null text gives length 0.
    if (encoding == nullptr)
        encoding = GASCIIEncoding::GetInstance();
    int length = 0;
    if (text != nullptr) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        length = encoding != nullptr ? encoding->GetLength(bytes) : static_cast<int>(std::strlen(text));
    }
    Set(reinterpret_cast<const unsigned char*>(text), length, encoding, keepEncoding);
}

void GString::Set(const GBuffer& bytes, const GEncoding* encoding, bool keepEncoding)
{
    // SetConvertedToUnicode clears fBytes before reading its input, so it is skipped when bytes is
    // fBytes; that case copies, then normalises.
    if (!keepEncoding && &bytes != &fBytes && SetConvertedToUnicode(bytes, encoding))
        return;
    if (&bytes != &fBytes)
        fBytes = bytes;
    // Bytes without an encoding are read as ASCII.
    SetEncoding(encoding != nullptr ? encoding : GASCIIEncoding::GetInstance());
    Normalize(keepEncoding);
}

void GString::Set(const unsigned char* bytes, int length, const GEncoding* encoding, bool keepEncoding)
{
    // Bytes from elsewhere are converted where they lie, not copied first.
    if (!keepEncoding && bytes != nullptr && length > 0 && !LiesWithin(bytes, fBytes)) {
        // UTF-8, the common case, is decoded here, as the UTF-16 encoding
        // would have the UTF-8 encoding do it.
        const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
        // The encoding != nullptr test stops a null encoding from matching a missing UTF-8
        // instance.
        if (encoding == GUTF8Encoding::GetInstance() && encoding != nullptr && unicode != nullptr) {
            GUTF8Encoding::Decode(bytes, length, fBytes);
            SetEncoding(unicode);
            return;
        }
        GBuffer borrowed;
        // The buffer wraps the caller's bytes without copying them, so the conversion reads them
        // in place.
        borrowed.SetFromStatic(reinterpret_cast<const char*>(bytes), length, -1);
        if (SetConvertedToUnicode(borrowed, encoding))
            return;
    }
    // Reached for keepEncoding, empty or null input, bytes lying in fBytes, or a source the
    // conversion declined, such as UTF-16.
    fBytes.Set(bytes, length);
    SetEncoding(encoding != nullptr ? encoding : GASCIIEncoding::GetInstance());
    Normalize(keepEncoding);
}

bool GString::SetConvertedToUnicode(const GBuffer& bytes, const GEncoding* encoding)
{
    if (encoding == nullptr)
        encoding = GASCIIEncoding::GetInstance();
    const GUnicodeEncoding* unicode = GUnicodeEncoding::GetInstance();
    // Returns false without touching the string when there is no encoding or UTF-16 instance, or
    // when the source is already UTF-16; the caller then copies the bytes.
    if (encoding == nullptr || unicode == nullptr || encoding->IsUnicode())
        return false;
    // As Normalize without keeping the encoding: converted, status ignored,
    // not composed.
    if (!fBytes.IsEmpty())
        fBytes.SetLength(0);
    unicode->ConvertFrom(bytes, encoding, fBytes);
    SetEncoding(unicode);
    return true;
}

void GString::Set(int value)
{
    fBytes.Set(value);
    SetASCII();
}

void GString::Set(unsigned int value)
{
    fBytes.Set(value);
    SetASCII();
}

void GString::SetInt(int value, int digits)
{
    fBytes.Set(value, digits);
    SetASCII();
}

void GString::Set(double value, const GBuffer& format)
{
    fBytes.Set(value, format);
    SetASCII();
}

void GString::Set(double value, int decimals)
{
    fBytes.SetWithPrecision(value, decimals);
    SetASCII();
}

void GString::SetWithHighPrecision(double value)
{
    fBytes.SetWithHighPrecision(value);
    SetASCII();
}

void GString::Clear()
{
    // Afterwards the string has no encoding: GetBuffer gives empty output and GetEncodingName
    // gives "NULL".
    fBytes.SetLength(0);
    SetEncoding(nullptr);
}

// ---- The text in an encoding ----

int GString::GetBuffer(GBuffer& out, const GEncoding* target) const
{
    const GEncoding* encoding = Encoding();
    if (encoding == nullptr) {
        out.SetLength(0);
        return GEncoding::cConversionExact;
    }
    // Comparing pointers means only the very same encoding object is copied unconverted.
    if (target == encoding) {
        out = fBytes;
        return GEncoding::cConversionExact;
    }
    if (target == nullptr) {
        out.SetLength(0);
        return GEncoding::cConversionFailed;
    }
    // Any UTF-16 object counts as a UTF-16 target. Non-UTF-16 text is converted in composed form.
    if (target->IsUnicode()) {
        if (IsUnicode()) {
            out = fBytes;
            return GEncoding::cConversionExact;
        }
        return ConvertToUnicode(fBytes, encoding, out, true);
    }
    // Converting into a temporary and swapping keeps the conversion from overwriting the bytes it
    // reads when out is fBytes.
    if (&out == &fBytes) {
        GBuffer converted;
        const int status = target->ConvertFrom(fBytes, encoding, converted);
        out.Swap(converted);
        return status;
    }
    return target->ConvertFrom(fBytes, encoding, out);
}

GBuffer GString::GetBuffer(const GEncoding* target) const
{
    GBuffer out;
    GetBuffer(out, target);
    return out;
}

const GBuffer& GString::GetEncodingName() const
{
    if (const GEncoding* encoding = Encoding())
        return encoding->GetASCIIDescription();
    static const GBuffer sNoEncodingName("NULL");
    return sNoEncodingName;
}

// For the single-byte encodings and UTF-8, compatible means an exact conversion to UTF-16. For
// UTF-16, it means an exact conversion to UTF-8, or no UTF-8 instance at all. Any other encoding
// is always compatible. With no encoding at all, only empty bytes are compatible.
bool GString::AreCompatible(const GBuffer& bytes, const GEncoding* encoding)
{
    if (encoding == nullptr)
        encoding = GASCIIEncoding::GetInstance();
    if (encoding == nullptr)
        return bytes.IsEmpty();
    const GBuffer& name = encoding->GetASCIIDescription();
    if (IsNamed(name, "ASCIIEncoding") || IsNamed(name, "MacRomanEncoding") || IsNamed(name, "PDFDocEncoding")
        || IsNamed(name, "WinAnsiEncoding") || IsNamed(name, "UTF-8Encoding")) {
        GBuffer utf16;
        return ConvertToUnicode(bytes, encoding, utf16, false) == GEncoding::cConversionExact;
    }
    if (IsNamed(name, "UnicodeEncoding")) {
        const GUTF8Encoding* utf8 = GUTF8Encoding::GetInstance();
        GBuffer out;
        return utf8 == nullptr || utf8->ConvertFrom(bytes, encoding, out) == GEncoding::cConversionExact;
    }
    return true;
}

// ---- Comparison ----

bool GString::CompareASCIIWithUnicode(const GString& narrow, const GString& wide, int& order)
{
    // Text whose bytes its encoding reads as ASCII is its own UTF-16 view,
    // unit for byte: nothing is converted.
    const GEncoding* unicode = GUnicodeEncoding::GetInstance();
    // False means undecided, not unequal. The fast path needs the wide text in the current UTF-16
    // instance with whole units, and an encoding whose plain ASCII range is not empty.
    if (wide.fEncoding != unicode || unicode == nullptr || wide.fBytes.GetLength() % 2 != 0)
        return false;
    const GStringASCIIRun::Range range = GStringASCIIRun::PlainRange(narrow.fEncoding);
    return !range.IsEmpty()
        && GStringASCIIRun::CompareWithUnits(narrow.fBytes.GetBytes(), narrow.fBytes.GetLength(),
            wide.fBytes.GetBytes(), wide.fBytes.GetLength() / 2, range, order);
}

// Widens the narrow text 128 bytes at a time into a 256-byte stack buffer and compares bytes
// against the wide text; order takes the sign of memcmp. For example, narrow "ab" against a wide
// text of one unit "a": take is 2 and rest is 2, so common is 2; those bytes match, rest is less
// than 4, and order becomes 1.
bool GString::CompareWidened(const GString& narrow, const GString& wide, int& order)
{
    const GEncoding* encoding = narrow.Encoding();
    if (encoding == nullptr || GUnicodeEncoding::GetInstance() == nullptr || !wide.IsUnicode())
        return false;
    constexpr int cChunk = 128;
    unsigned char units[2 * cChunk];
    const unsigned char* bytes = narrow.fBytes.GetBytes();
    const int count = narrow.fBytes.GetLength();
    const unsigned char* other = wide.fBytes.GetBytes();
    const int otherLength = wide.fBytes.GetLength();
    // ASCII output is taken as already composed. Every chunk from another encoding must pass
    // IsCertainlyComposed.
    const bool composed = encoding == GASCIIEncoding::GetInstance();
    order = 0;
    // Every chunk is widened and checked, also after a difference: a unit
    // that needs composing anywhere makes the whole view the converter's.
    for (int done = 0; done < count; done += cChunk) {
        const int take = std::min(cChunk, count - done);
        if (!encoding->WidenToUnicode(bytes + done, take, units)
            || (!composed && !GUnicodeEncoding::IsCertainlyComposed(units, take)))
            return false;
        if (order != 0)
            continue;
        const int at = 2 * done;
        const int rest = otherLength > at ? otherLength - at : 0;
        const int common = std::min(2 * take, rest);
        const int difference = common > 0 ? std::memcmp(units, other + at, static_cast<size_t>(common)) : 0;
        if (difference != 0)
            order = difference;
        else if (rest < 2 * take)
            order = 1;
    }
    // When all the narrow text matched but the wide text is longer, narrow sorts first.
    if (order == 0 && 2 * count < otherLength)
        order = -1;
    return true;
}

bool GString::IsEqual(const GString& a, const GString& b)
{
    // The same encoding pointer, including two null encodings, compares the raw bytes.
    if (a.Encoding() == b.Encoding())
        return a.fBytes == b.fBytes;
    int order = 0;
    // The fast paths are tried with each string as the narrow one; for equality the direction does
    // not matter. The fallback compares composed UTF-16 views.
    if (GString::CompareASCIIWithUnicode(a, b, order) || GString::CompareASCIIWithUnicode(b, a, order)
        || CompareWidened(a, b, order) || CompareWidened(b, a, order))
        return order == 0;
    GBuffer scratchA;
    GBuffer scratchB;
    return a.UnicodeView(scratchA) == b.UnicodeView(scratchB);
}

bool operator!=(const GString& a, const GString& b)
{
    return !(a == b);
}

bool GString::IsLessThan(const GString& a, const GString& b)
{
    int order = 0;
    if (CompareASCIIWithUnicode(a, b, order))
        return order < 0;
    // With b as the narrow one, order describes b against a, so a is less when order is positive.
    if (CompareASCIIWithUnicode(b, a, order))
        return order > 0;
    if (a.IsUnicode() && b.IsUnicode())
        return a.fBytes < b.fBytes;
    if (CompareWidened(a, b, order))
        return order < 0;
    if (CompareWidened(b, a, order))
        return order > 0;
    GBuffer scratchA;
    GBuffer scratchB;
    return a.UnicodeView(scratchA) < b.UnicodeView(scratchB);
}

bool GString::IsLessThanIgnoreCase(const GString& a, const GString& b)
{
    // Lower-cased copies keep both arguments unchanged.
    GString lowerA(a);
    GString lowerB(b);
    lowerA.ToLower();
    lowerB.ToLower();
    return IsLessThan(lowerA, lowerB);
}

bool operator>(const GString& a, const GString& b)
{
    return GString::IsLessThan(b, a);
}

bool operator<=(const GString& a, const GString& b)
{
    return !(a > b);
}

bool operator>=(const GString& a, const GString& b)
{
    return !(a < b);
}

// ---- Numbers and hash ----

const GBuffer& GString::ASCIIView(GBuffer& scratch) const
{
    const GEncoding* encoding = Encoding();
    const GASCIIEncoding* ascii = GASCIIEncoding::GetInstance();
    // ASCII text is returned as is. Without an encoding or an ASCII instance, scratch stays empty,
    // so the number getters parse empty text.
    if (encoding != nullptr && encoding == ascii)
        return fBytes;
    scratch.SetLength(0);
    // Characters beyond ASCII arrive as the default character.
    if (encoding != nullptr && ascii != nullptr)
        ascii->ConvertFrom(fBytes, encoding, scratch);
    return scratch;
}

int32_t GString::GetInt32() const
{
    GBuffer scratch;
    return ASCIIView(scratch).GetInt32();
}

int64_t GString::GetInt64() const
{
    GBuffer scratch;
    return ASCIIView(scratch).GetInt64();
}

uint32_t GString::GetUInt32() const
{
    // The cast keeps the low 32 bits of the 64-bit value, so -1 from GetInt64 becomes 4294967295.
    return static_cast<uint32_t>(GetInt64());
}

double GString::GetReal() const
{
    GBuffer scratch;
    return ASCIIView(scratch).GetReal();
}

uint32_t GString::GetHash() const
{
    // The hash is taken over the UTF-16 view, so ASCII "ab" and UTF-16 "ab" hash over the same
    // units.
    GBuffer scratch;
    return UnicodeView(scratch).GetHash();
}
