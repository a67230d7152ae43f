// GRange: a set of integers kept as sorted, disjoint runs (sequences), with a
// page-range text form such as "1-5,8,11-".
//
// A bound is a value and a from-the-back flag: (3, true) is the third element
// from the end, written "R3", which stays symbolic until Resolve is given the
// total. Open ends are the markers cOpenStart and cOpenEnd (never flagged).
// A select-all range contains everything and holds no sequences.
//
// Order and merging: among sequences whose two bounds both carry the same
// flag, sequences ascend, never overlap and are never adjacent. A plain value
// and a from-the-back value cannot be compared before Resolve, so a sequence
// is merged, absorbed or found only by values on its own scale: a sequence
// from a plain start to a from-the-back end (or the other way round) is kept
// as it is until Resolve, and so are from-the-back sequences when plain ones
// are added, and the other way round. Queries compare the values as plain
// numbers and ignore the flags.
//
// Numbers never overflow: digit runs beyond 2147483647 read as 2147483647,
// counts stop at 2147483647, and shifted, offset or stepped values stop at
// the ends of the int range.
#pragma once

#include "GBuffer.h"
#include "GPair.h"
#include "GString.h"
#include "GTable.h"

// Results of parsing.
enum : int {
    cRangeParseOK = 0,
    cRangeInvalidCharacter = 1,
    cRangeSyntaxError = 2,
};

class GRange {
public:
    using GRelocatableTag = void;
    using Bound = GPair<int, bool>;

    // One above the lowest int and one below the highest, not the extremes.
    static constexpr int cOpenStart = -2147483647;
    static constexpr int cOpenEnd = 2147483646;

    static const GRange cEmptyRange;

    GRange();
    // Parsed; a text that does not parse leaves what Set leaves.
    explicit GRange(const char* text);
    explicit GRange(const GString& text);
    GRange(const GRange& other);
    GRange& operator=(const GRange& other);
    ~GRange();

    // ---- Parsing ----

    // Blanks and tabs are ignored. An invalid character leaves the sequences
    // as they were (select-all is turned off all the same); a syntax error
    // keeps the items read before it.
    int Set(const GBuffer& text);
    // Set of the text's ASCII form.
    int Set(const GString& text);
    void SetSelectAll();
    void Clear();
    // The number of decimal digits from `position` on; when there are any,
    // `value` receives their value (at most 2147483647).
    static int ReadNumber(const GBuffer& text, int position, int& value);

    // ---- Adding (nothing happens, and 0 is returned, while select-all is on) ----

    // 0: already contained; 1: inserted without absorbing another sequence;
    // 3: existing sequences were extended or absorbed. Bounds in the wrong
    // order are swapped.
    int AddRange(int start, bool startFromBack, int end, bool endFromBack);
    int AddRange(int start, int end) { return AddRange(start, false, end, false); }
    int Add(int value) { return AddRange(value, false, value, false); }
    int AddReverse(int value) { return AddRange(value, true, value, true); }
    // `length` values from start on; a negative length counts down to start.
    int AddSequence(int start, int length);
    // The results OR-ed together.
    int Add(const GTable<int>& values);
    // The other's sequences with their flags (its select-all flag is ignored).
    int Add(const GRange& other);

    // ---- Queries ----

    bool IsSelectAll() const { return fSelectAll; }
    int GetNumOfSequences() const { return fStarts.GetCount(); }
    // An index out of range leaves the outputs untouched.
    void GetSequence(int index, Bound& start, Bound& end) const;
    // The length stops at 2147483647.
    void GetSequence(int index, int& start, int& length) const;
    // Looks only at sequences whose two bounds carry `fromBack`: true and the
    // index of the sequence holding v; else false and the index of the first
    // sequence above v (the count when there is none).
    bool FindSequence(int value, bool fromBack, int& index) const;
    // Select-all: 2147483647; otherwise the number of values, at most that.
    int GetCount() const;
    bool IsInRange(int value) const;
    // 1: a sequence is exactly first .. last; 0: a sequence contains it
    // (whichever a sequence meets first); 2: neither. Select-all: 0.
    int IsInRange(int first, int last) const;
    // The next or previous value in the range, or v itself when there is none.
    int GetNext(int value) const;
    int GetPrevious(int value) const;
    // The smallest start and the largest end; -1 and -1 without sequences.
    void GetUnion(int& first, int& last) const;
    bool HasReverseItems() const;
    bool operator==(const GRange& other) const;
    bool operator!=(const GRange& other) const { return !(*this == other); }
    bool CheckConsistency() const;
    // 0: a proper subset of other; 1: equal; 2: not a subset, or undecidable
    // because of from-the-back values.
    int PartialOrderLessThan(const GRange& other) const;
    // The plain intersection, without flags.
    GRange GetIntersection(const GRange& other) const;

    // ---- Changing ----

    // Turns every from-the-back value v into total + 1 - v and rebuilds.
    void Resolve(int total);
    // Adds delta to every plain bound that is not an open-end marker; the
    // order is not checked again.
    void Shift(int delta);

    // ---- Formatting (the output is replaced) ----

    void ToString(GString& out, int offset, const GString& separator, const GString& rangeMark) const;
    // More than maxSequences sequences: only the first start and the last end,
    // joined by compactMark; otherwise ToString.
    void ToCompactString(GString& out, int maxSequences, const GString& compactMark, int offset,
                         const GString& separator, const GString& rangeMark) const;

private:
    static bool IsHomogeneous(const Bound& start, const Bound& end, bool fromBack);
    bool IsHomogeneous(int index, bool fromBack) const;
    // Removes the sequences in first .. last - 1 whose bounds both carry
    // `fromBack`; returns how many went.
    int RemoveCovered(int first, int last, bool fromBack);
    void InsertSequence(int index, const Bound& start, const Bound& end);
    void RemoveSequence(int index);
    // Joins sequence `index` with the nearest sequence on its scale after it
    // (before it) when the two are adjacent; returns the joined index.
    void JoinWithNext(int index);
    int JoinWithPrevious(int index);
    int AddMixed(const Bound& start, const Bound& end);
    void AppendBound(GString& out, const Bound& bound, int offset, bool isStart) const;

    bool fSelectAll;
    GTable<Bound> fStarts;
    GTable<Bound> fEnds;
};
