/*
 * Parses page-range text with a state machine and builds the set through AddRange, which keeps the
 * parallel tables fStarts and fEnds at one count, with one index per sequence. AddRange uses
 * FindSequence to place both bounds on their scale, RemoveCovered to drop the sequences the new
 * one swallows, and JoinWithNext and JoinWithPrevious to merge neighbours that then touch;
 * sequences with mixed flags go to AddMixed instead. Resolve maps from-the-back bounds with a
 * total and adds everything again, after which every bound is plain. Queries, Shift and the
 * formatters read or change the tables in place.
 */
#include "GRange.h"

#include "GASCIIEncoding.h"

#include <algorithm>
#include <climits>
#include <cstdint>

const GRange GRange::cEmptyRange;

namespace {

// Sums are made in int64_t and brought back here, so they stop at the int limits instead of
// wrapping.
int ClampToInt(int64_t value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The end of one sequence and the start of the next touch (on one scale).
bool AreAdjacent(const GRange::Bound& end, const GRange::Bound& start)
{
    // Widened before adding 1, so an end of 2147483647 compares without overflow; (5, false) and
    // (6, false) touch, (5, false) and (6, true) do not.
    return end.second == start.second && int64_t(end.first) + 1 == int64_t(start.first);
}

}  // namespace

GRange::GRange()
    : fSelectAll(false)
{
}

GRange::GRange(const char* text)
    : fSelectAll(false)
{
    Set(GBuffer(text));
}

GRange::GRange(const GString& text)
    : fSelectAll(false)
{
    Set(text);
}

GRange::GRange(const GRange& other) = default;
GRange& GRange::operator=(const GRange& other) = default;
GRange::~GRange() = default;

// ---- Parsing ----

int GRange::ReadNumber(const GBuffer& text, int position, int& value)
{
    if (position < 0)
        return 0;
    const unsigned char* bytes = text.GetBytes();
    const int length = text.GetLength();
    int64_t number = 0;
    int count = 0;
    // Example: "12-3" at 0 takes 2 digits for 12. The int64_t holds at most 2147483647 * 10 + 9,
    // so the last multiplication cannot overflow; further digits are counted but not added.
    for (int i = position; i < length && IsDigit(bytes[i]); ++i, ++count) {
        // Once above the int range the value stays there; no digit can bring
        // it back.
        if (number <= INT_MAX)
            number = number * 10 + (bytes[i] - '0');
    }
    if (count > 0)
        value = ClampToInt(number);
    return count;
}

int GRange::Set(const GString& text)
{
    GBuffer ascii;
    text.GetBuffer(ascii, GASCIIEncoding::GetInstance());
    return Set(ascii);
}

int GRange::Set(const GBuffer& text)
{
    fSelectAll = false;

    GBuffer items;
    const unsigned char* bytes = text.GetBytes();
    // Returning from this pass comes before Clear, which is why an invalid character keeps the old
    // sequences; "1 - 5" is parsed as "1-5".
    for (int i = 0; i < text.GetLength(); ++i) {
        const unsigned char c = bytes[i];
        if (c == ' ' || c == '\t')
            continue;
        if (!IsDigit(c) && c != ',' && c != '-' && c != 'r' && c != 'R')
            return cRangeInvalidCharacter;
        items += c;
    }
    Clear();

    // cItemStart: nothing of the item read; cAfterLoneDash: the item began with '-'; cAfterStart:
    // a start read; cAfterDash: a start and '-' read; cNegativeEndExpected: a second '-' read, so
    // digits must follow as a negative end; cItemDone: both bounds read, only ',' may follow.
    enum State { cItemStart, cAfterLoneDash, cAfterStart, cAfterDash, cNegativeEndExpected, cItemDone };
    State state = cItemStart;
    int start = 0;
    bool startFromBack = false;
    const unsigned char* p = items.GetBytes();
    const int length = items.GetLength();
    int position = 0;

    // An 'r' or 'R' and the number of at least 1 after it: the characters
    // taken, or 0 when it is not such a number.
    auto readFromBack = [&](int at, int& value) {
        // Returns the digits plus 1 for the letter: "R12" takes 3. "R0" and a lone "R" take
        // nothing, and the caller then reports a syntax error.
        if (at >= length || (p[at] != 'r' && p[at] != 'R'))
            return 0;
        int number = 0;
        const int digits = ReadNumber(items, at + 1, number);
        if (digits == 0 || number < 1)
            return 0;
        value = number;
        return digits + 1;
    };
    // Adds a finished item; the next item starts plain.
    auto add = [&](int endValue, bool endFromBack) {
        AddRange(start, startFromBack, endValue, endFromBack);
        // Needed because the plain branches set only `start`: in "R3,5" the 5 would otherwise keep
        // the flag.
        startFromBack = false;
    };

    while (position < length) {
        const unsigned char c = p[position];
        int number = 0;
        const int digits = ReadNumber(items, position, number);
        switch (state) {
        case cItemStart: {
            int taken = 0;
            if (digits > 0) {
                start = number;
                position += digits;
                state = cAfterStart;
            } else if ((taken = readFromBack(position, number)) > 0) {
                start = number;
                startFromBack = true;
                position += taken;
                state = cAfterStart;
            } else if (c == '-') {
                ++position;
                state = cAfterLoneDash;
            } else {
                return cRangeSyntaxError;
            }
            break;
        }
        // "-5" becomes the single value -5 and "-5-7" the range -5 .. 7; a dash followed by ',' or
        // the end of the text covers cOpenStart .. cOpenEnd.
        case cAfterLoneDash:
            if (digits > 0) {
                // At most 2147483647, so the negation stays in range.
                start = -number;
                position += digits;
                state = cAfterStart;
            } else if (c == ',') {
                start = cOpenStart;
                add(cOpenEnd, false);
                ++position;
                state = cItemStart;
            } else if (c == '-') {
                // "--3" gives cOpenStart .. -3.
                start = cOpenStart;
                ++position;
                state = cNegativeEndExpected;
            } else {
                return cRangeSyntaxError;
            }
            break;
        case cAfterStart:
            if (c == '-') {
                ++position;
                state = cAfterDash;
            } else if (c == ',') {
                // A single value: the end is the start, with its flag.
                add(start, startFromBack);
                ++position;
                state = cItemStart;
            } else {
                return cRangeSyntaxError;
            }
            break;
        case cAfterDash: {
            int taken = 0;
            if (digits > 0) {
                // A plain end after a from-the-back start makes a mixed sequence, which AddRange
                // hands to AddMixed.
                add(number, false);
                position += digits;
                state = cItemDone;
            } else if ((taken = readFromBack(position, number)) > 0) {
                add(number, true);
                position += taken;
                state = cItemDone;
            } else if (c == ',') {
                add(cOpenEnd, false);
                ++position;
                state = cItemStart;
            } else if (c == '-') {
                // "3--2" reads 3 .. -2, which AddRange swaps to -2 .. 3.
                ++position;
                state = cNegativeEndExpected;
            } else {
                return cRangeSyntaxError;
            }
            break;
        }
        case cNegativeEndExpected:
            if (digits == 0)
                return cRangeSyntaxError;
            add(-number, false);
            position += digits;
            state = cItemDone;
            break;
        case cItemDone:
            if (c != ',')
                return cRangeSyntaxError;
            ++position;
            state = cItemStart;
            break;
        }
    }

    // A text that ends mid-item: "3-" ends in cAfterDash and gets an open end; "1," ends in
    // cItemStart and fails, keeping the 1.
    switch (state) {
    case cAfterLoneDash:
        start = cOpenStart;
        add(cOpenEnd, false);
        break;
    case cAfterStart:
        add(start, startFromBack);
        break;
    case cAfterDash:
        add(cOpenEnd, false);
        break;
    case cItemDone:
        break;
    case cItemStart:
    case cNegativeEndExpected:
        // Also an empty text.
        return cRangeSyntaxError;
    }
    return cRangeParseOK;
}

void GRange::SetSelectAll()
{
    fStarts.RemoveAll();
    fEnds.RemoveAll();
    fSelectAll = true;
}

void GRange::Clear()
{
    fStarts.RemoveAll();
    fEnds.RemoveAll();
    fSelectAll = false;
}

// ---- Adding ----

bool GRange::IsHomogeneous(const Bound& start, const Bound& end, bool fromBack)
{
    return start.second == fromBack && end.second == fromBack;
}

bool GRange::IsHomogeneous(int index, bool fromBack) const
{
    return IsHomogeneous(fStarts[index], fEnds[index], fromBack);
}

void GRange::InsertSequence(int index, const Bound& start, const Bound& end)
{
    fStarts.InsertItemAt(index, start);
    try {
        fEnds.InsertItemAt(index, end);
    } catch (...) {
        // The two tables keep the same count.
        fStarts.RemoveItemAt(index);
        throw;
    }
}

void GRange::RemoveSequence(int index)
{
    fStarts.RemoveItemAt(index);
    fEnds.RemoveItemAt(index);
}

int GRange::RemoveCovered(int first, int last, bool fromBack)
{
    int removed = 0;
    // Walks down from last - 1 so that a removal never shifts an index still to be visited;
    // sequences of another scale inside the span stay.
    for (int i = last - 1; i >= first; --i) {
        if (IsHomogeneous(i, fromBack)) {
            RemoveSequence(i);
            ++removed;
        }
    }
    return removed;
}

void GRange::JoinWithNext(int index)
{
    // The scale is that of the sequence's start; sequences of other scales in between are skipped.
    const bool fromBack = fStarts[index].second;
    for (int j = index + 1; j < fStarts.GetCount(); ++j) {
        if (!IsHomogeneous(j, fromBack))
            continue;
        if (AreAdjacent(fEnds[index], fStarts[j])) {
            fEnds[index] = fEnds[j];
            RemoveSequence(j);
        }
        // Only the nearest sequence on the same scale is tried, touching or not; [1-3] [4-6]
        // becomes [1-6].
        return;
    }
}

int GRange::JoinWithPrevious(int index)
{
    const bool fromBack = fStarts[index].second;
    for (int j = index - 1; j >= 0; --j) {
        if (!IsHomogeneous(j, fromBack))
            continue;
        if (AreAdjacent(fEnds[j], fStarts[index])) {
            fEnds[j] = fEnds[index];
            RemoveSequence(index);
            return j;
        }
        return index;
    }
    return index;
}

int GRange::AddMixed(const Bound& start, const Bound& end)
{
    // Plain and from-the-back values cannot be compared yet: the sequence is
    // only kept, in the place of its start, until Resolve merges it.
    for (int i = 0; i < fStarts.GetCount(); ++i) {
        if (fStarts[i] == start && fEnds[i] == end)
            return 0;
    }
    int index = 0;
    // The place of the first sequence on the start's scale that holds or follows the start's
    // value.
    FindSequence(start.first, start.second, index);
    InsertSequence(index, start, end);
    return 1;
}

int GRange::AddRange(int start, bool startFromBack, int end, bool endFromBack)
{
    if (fSelectAll)
        return 0;
    Bound first(start, startFromBack);
    Bound last(end, endFromBack);
    // The swap compares plain values even across flags: (5, plain) .. (3, from the back) becomes
    // (3, from the back) .. (5, plain).
    if (end < start) {
        const Bound swapped = first;
        first = last;
        last = swapped;
    }
    if (first.second != last.second)
        return AddMixed(first, last);

    const bool fromBack = first.second;
    int p = 0;
    int q = 0;
    // p and q are table indices, so sequences of other scales may lie between them; they are left
    // in place.
    const bool startInside = FindSequence(first.first, fromBack, p);
    const bool endInside = FindSequence(last.first, fromBack, q);
    // On one scale the walk is monotone: p <= q.

    if (startInside && endInside) {
        // Example: [1-3] [6-8] [10-12] plus 2-11 gives p = 0 and q = 2; sequences 1 and 2 go and
        // sequence 0 becomes [1-12]. p == q means one sequence already holds both bounds.
        if (p == q)
            return 0;
        // Read before RemoveCovered deletes sequence q.
        const Bound newEnd = fEnds[q];
        RemoveCovered(p + 1, q + 1, fromBack);
        fEnds[p] = newEnd;
        return 3;
    }
    if (!startInside && endInside) {
        // Example: [1-3] [6-8] plus 4-7 gives p = q = 1 and removes nothing; [6-8] becomes [4-8],
        // and JoinWithPrevious makes [1-8]. The subtraction keeps q on the same sequence after
        // removals before it.
        q -= RemoveCovered(p, q, fromBack);
        fStarts[q] = first;
        JoinWithPrevious(q);
        return 3;
    }
    if (startInside && !endInside) {
        // Example: [1-3] [5-6] [10-12] plus 2-9 gives p = 0 and q = 2; [5-6] goes, [1-3] becomes
        // [1-9], and JoinWithNext makes [1-12].
        RemoveCovered(p + 1, q, fromBack);
        fEnds[p] = last;
        JoinWithNext(p);
        return 3;
    }
    const int removed = RemoveCovered(p, q, fromBack);
    InsertSequence(p, first, last);
    // Next before previous: JoinWithPrevious may delete index p, while JoinWithNext keeps it.
    // Example: [1-3] [7-9] plus 4-6 is inserted at 1, then the joins make [1-9].
    JoinWithNext(p);
    JoinWithPrevious(p);
    // Only removals count here: a join after a plain insertion still returns 1.
    return removed == 0 ? 1 : 3;
}

int GRange::AddSequence(int start, int length)
{
    // Example: start 5 with length 3 gives 5 .. 7, and with length -3 gives 3 .. 5; the int64_t
    // sum stops at the int limits.
    if (length > 0)
        return AddRange(start, ClampToInt(int64_t(start) + length - 1));
    if (length < 0)
        return AddRange(ClampToInt(int64_t(start) + length + 1), start);
    return 0;
}

int GRange::Add(const GTable<int>& values)
{
    int result = 0;
    // Each call returns 0, 1 or 3, so the OR is 3 as soon as one call merged.
    for (int i = 0; i < values.GetCount(); ++i)
        result |= Add(values[i]);
    return result;
}

int GRange::Add(const GRange& other)
{
    // This also keeps AddRange from changing the tables this loop reads.
    if (&other == this)
        return 0;
    int result = 0;
    for (int i = 0; i < other.fStarts.GetCount(); ++i)
        result |= AddRange(other.fStarts[i].first, other.fStarts[i].second, other.fEnds[i].first,
                           other.fEnds[i].second);
    return result;
}

// ---- Queries ----

void GRange::GetSequence(int index, Bound& start, Bound& end) const
{
    if (index < 0 || index >= fStarts.GetCount())
        return;
    start = fStarts[index];
    end = fEnds[index];
}

void GRange::GetSequence(int index, int& start, int& length) const
{
    if (index < 0 || index >= fStarts.GetCount())
        return;
    start = fStarts[index].first;
    // Computed in int64_t: cOpenStart .. cOpenEnd holds 4294967294 values and comes back as
    // 2147483647.
    length = ClampToInt(int64_t(fEnds[index].first) - fStarts[index].first + 1);
}

bool GRange::FindSequence(int value, bool fromBack, int& index) const
{
    const int count = fStarts.GetCount();
    // A linear scan that relies on the ascending order within one scale; the index counts every
    // sequence in the table. With [1-3] [6-8], 5 gives false and 1, 7 gives true and 1, and 9
    // gives false and 2.
    for (int i = 0; i < count; ++i) {
        if (!IsHomogeneous(i, fromBack))
            continue;
        if (fStarts[i].first > value) {
            index = i;
            return false;
        }
        if (fEnds[i].first >= value) {
            index = i;
            return true;
        }
    }
    index = count;
    return false;
}

int GRange::GetCount() const
{
    if (fSelectAll)
        return INT_MAX;
    // The open ranges alone hold more values than an int counts.
    int64_t count = 0;
    for (int i = 0; i < fStarts.GetCount(); ++i)
        count += int64_t(fEnds[i].first) - fStarts[i].first + 1;
    // A mixed sequence read as plain numbers can add a negative amount.
    if (count < 0)
        return 0;
    return count > INT_MAX ? INT_MAX : static_cast<int>(count);
}

bool GRange::IsInRange(int value) const
{
    if (fSelectAll)
        return true;
    for (int i = 0; i < fStarts.GetCount(); ++i) {
        if (fStarts[i].first <= value && value <= fEnds[i].first)
            return true;
    }
    return false;
}

int GRange::IsInRange(int first, int last) const
{
    if (fSelectAll)
        return 0;
    if (fStarts.IsEmpty())
        return 2;
    // The first sequence in table order that matches either way decides.
    for (int i = 0; i < fStarts.GetCount(); ++i) {
        const int start = fStarts[i].first;
        const int end = fEnds[i].first;
        if (start == first && end == last)
            return 1;
        if (start <= first && last <= end)
            return 0;
    }
    return 2;
}

int GRange::GetNext(int value) const
{
    if (fSelectAll)
        return value == INT_MAX ? value : value + 1;
    const int count = fStarts.GetCount();
    if (count == 0)
        return value;
    int found = -1;
    for (int i = 0; i < count; ++i) {
        if (fStarts[i].first <= value)
            found = i;
    }
    // With [1-3] [7-9]: 0 gives 1, 2 gives 3, 3 and 5 give 7, and 9 and 20 give themselves.
    if (found < 0)
        return fStarts[0].first;
    if (value < fEnds[found].first)
        return value + 1;
    if (found == count - 1)
        return value;
    return fStarts[found + 1].first;
}

int GRange::GetPrevious(int value) const
{
    if (fSelectAll)
        return value == INT_MIN ? value : value - 1;
    const int count = fStarts.GetCount();
    if (count == 0)
        return value;
    // Finds the first sequence that ends at or above the value. With [1-3] [7-9]: 8 gives 7, 7 and
    // 5 give 3, 1 and 0 give themselves, and 20 gives 9.
    for (int i = 0; i < count; ++i) {
        if (fEnds[i].first < value)
            continue;
        if (fStarts[i].first < value)
            return value - 1;
        if (i == 0)
            return value;
        return fEnds[i - 1].first;
    }
    return fEnds[count - 1].first;
}

void GRange::GetUnion(int& first, int& last) const
{
    // A select-all range holds no sequences and gives -1 and -1 too.
    if (fStarts.IsEmpty()) {
        first = -1;
        last = -1;
        return;
    }
    first = fStarts[0].first;
    last = fEnds[0].first;
    for (int i = 1; i < fStarts.GetCount(); ++i) {
        if (fStarts[i].first < first)
            first = fStarts[i].first;
        if (fEnds[i].first > last)
            last = fEnds[i].first;
    }
}

bool GRange::HasReverseItems() const
{
    for (int i = 0; i < fStarts.GetCount(); ++i) {
        if (fStarts[i].second || fEnds[i].second)
            return true;
    }
    return false;
}

bool GRange::operator==(const GRange& other) const
{
    if (fSelectAll != other.fSelectAll || fStarts.GetCount() != other.fStarts.GetCount()
        || fEnds.GetCount() != other.fEnds.GetCount())
        return false;
    for (int i = 0; i < fStarts.GetCount(); ++i) {
        if (fStarts[i] != other.fStarts[i] || fEnds[i] != other.fEnds[i])
            return false;
    }
    return true;
}

bool GRange::CheckConsistency() const
{
    if (fSelectAll)
        return true;
    if (fStarts.GetCount() != fEnds.GetCount())
        return false;
    for (int i = 0; i < fStarts.GetCount(); ++i) {
        // Bound order is checked only when both bounds carry one flag.
        if (fStarts[i].second == fEnds[i].second && fStarts[i].first > fEnds[i].first)
            return false;
        // Order holds among the sequences of one scale.
        const bool fromBack = fStarts[i].second;
        if (!IsHomogeneous(i, fromBack))
            continue;
        // Only the nearest earlier sequence on the same scale is compared; it must end below this
        // start.
        for (int j = i - 1; j >= 0; --j) {
            if (!IsHomogeneous(j, fromBack))
                continue;
            if (fStarts[i].first <= fEnds[j].first)
                return false;
            break;
        }
    }
    return true;
}

int GRange::PartialOrderLessThan(const GRange& other) const
{
    // Checked first, so even an empty range gives 2 against one with from-the-back values.
    // Emptiness goes by the tables, so a select-all `other` counts as empty in the test below.
    if (other.HasReverseItems())
        return 2;
    if (fStarts.IsEmpty())
        return other.fStarts.IsEmpty() ? 1 : 0;
    if (HasReverseItems())
        return 2;
    if (other.fSelectAll)
        return 0;
    if (other.fStarts.IsEmpty())
        return 2;
    bool onlyContained = false;
    for (int i = 0; i < fStarts.GetCount(); ++i) {
        const int start = fStarts[i].first;
        const int end = fEnds[i].first;
        bool equal = false;
        bool contained = false;
        for (int j = 0; j < other.fStarts.GetCount() && !equal && !contained; ++j) {
            const int otherStart = other.fStarts[j].first;
            const int otherEnd = other.fEnds[j].first;
            if (start == otherStart && end == otherEnd)
                equal = true;
            else if (otherStart <= start && end <= otherEnd)
                contained = true;
        }
        if (!equal && !contained)
            return 2;
        if (contained)
            onlyContained = true;
    }
    // Every sequence matched. A proper subset shows as fewer sequences or one contained in a
    // larger: [1-3] against [1-3] [5-6] gives 0, [2-3] against [1-5] gives 0, and [1-3] against
    // [1-3] gives 1.
    if (fStarts.GetCount() < other.fStarts.GetCount() || onlyContained)
        return 0;
    return 1;
}

GRange GRange::GetIntersection(const GRange& other) const
{
    // Every pair is compared, so that sequences of different scales, which
    // need not be in order as plain numbers, are not missed.
    GRange result;
    for (int i = 0; i < fStarts.GetCount(); ++i) {
        for (int j = 0; j < other.fStarts.GetCount(); ++j) {
            const int start = std::max(fStarts[i].first, other.fStarts[j].first);
            const int end = std::min(fEnds[i].first, other.fEnds[j].first);
            // AddRange merges the pieces: [1-5] and [3-8] give 3 .. 5. A select-all range holds no
            // sequences and contributes nothing here.
            if (start <= end)
                result.AddRange(start, end);
        }
    }
    return result;
}

// ---- Changing ----

void GRange::Resolve(int total)
{
    // A range of plain bounds stays exactly as it is.
    if (!HasReverseItems())
        return;
    auto resolved = [total](const Bound& bound) {
        // R1 becomes total and R3 total - 2: with a total of 10, R3 .. R1 becomes 8 .. 10. Plain
        // bounds and open markers pass unchanged.
        return bound.second ? ClampToInt(int64_t(total) + 1 - bound.first) : bound.first;
    };
    // Built apart because adding to this range while reading its tables would shift the indices;
    // the plain AddRange also swaps bounds that come out reversed.
    GRange scratch;
    for (int i = 0; i < fStarts.GetCount(); ++i)
        scratch.AddRange(resolved(fStarts[i]), resolved(fEnds[i]));
    Clear();
    Add(scratch);
}

void GRange::Shift(int delta)
{
    auto shift = [delta](Bound& bound) {
        // Flagged bounds and open markers keep their value, so "3-" shifted by 5 becomes "8-".
        if (bound.second || bound.first == cOpenStart || bound.first == cOpenEnd)
            return;
        bound.first = ClampToInt(int64_t(bound.first) + delta);
    };
    for (int i = 0; i < fStarts.GetCount(); ++i) {
        shift(fStarts[i]);
        shift(fEnds[i]);
    }
}

// ---- Formatting ----

void GRange::AppendBound(GString& out, const Bound& bound, int offset, bool isStart) const
{
    // An open marker on its own side prints nothing, so 3 .. cOpenEnd comes out as "3-" when the
    // mark is "-".
    if (!bound.second && bound.first == (isStart ? cOpenStart : cOpenEnd))
        return;
    if (bound.second)
        out += GString("R");
    // The offset applies to from-the-back values as well; the sum is made in long long.
    out += GString(static_cast<long long>(bound.first) + offset);
}

void GRange::ToString(GString& out, int offset, const GString& separator, const GString& rangeMark) const
{
    // Built in a local string so that `out` may be the same object as `separator` or `rangeMark`.
    GString text;
    for (int i = 0; i < fStarts.GetCount(); ++i) {
        if (i > 0)
            text += separator;
        AppendBound(text, fStarts[i], offset, true);
        // Single values print once: [1-5] [8] [11-open] with "," and "-" gives "1-5,8,11-".
        if (fStarts[i] != fEnds[i]) {
            text += rangeMark;
            AppendBound(text, fEnds[i], offset, false);
        }
    }
    out = text;
}

void GRange::ToCompactString(GString& out, int maxSequences, const GString& compactMark, int offset,
                             const GString& separator, const GString& rangeMark) const
{
    const int count = fStarts.GetCount();
    if (count == 0 || count <= maxSequences) {
        ToString(out, offset, separator, rangeMark);
        return;
    }
    GString text;
    // First and last go by table position: [1-2] [4] [6-9] with at most 2 sequences and "..."
    // gives "1...9".
    AppendBound(text, fStarts[0], offset, true);
    if (fStarts[0] != fEnds[count - 1]) {
        text += compactMark;
        AppendBound(text, fEnds[count - 1], offset, false);
    }
    out = text;
}
