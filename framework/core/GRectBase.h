// GRectBase<T>: a rectangle kept as its four edges, in the stored order
// left, top, right, bottom.
#pragma once

template <class T>
class GRectBase {
public:
    // Each edge is value-initialised, so an arithmetic T gives an all-zero rectangle.
    constexpr GRectBase()
        : fLeft()
        , fTop()
        , fRight()
        , fBottom()
    {
    }
    // The edges are stored as given, with no reordering or check. A right edge left of the left
    // edge gives a negative width for a signed T.
    constexpr GRectBase(T left, T top, T right, T bottom)
        : fLeft(left)
        , fTop(top)
        , fRight(right)
        , fBottom(bottom)
    {
    }

    constexpr T GetLeft() const { return fLeft; }
    constexpr T GetTop() const { return fTop; }
    constexpr T GetRight() const { return fRight; }
    constexpr T GetBottom() const { return fBottom; }
    // Width and height are plain differences, so for an unsigned T an inverted rectangle wraps to
    // a large value.
    constexpr T GetWidth() const { return fRight - fLeft; }
    constexpr T GetHeight() const { return fBottom - fTop; }

    void SetLeft(T value) { fLeft = value; }
    void SetTop(T value) { fTop = value; }
    void SetRight(T value) { fRight = value; }
    void SetBottom(T value) { fBottom = value; }

    friend constexpr bool operator==(const GRectBase& a, const GRectBase& b)
    {
        // All four edges must be equal, so two empty rectangles at different places compare
        // unequal.
        return a.fLeft == b.fLeft && a.fTop == b.fTop && a.fRight == b.fRight && a.fBottom == b.fBottom;
    }
    friend constexpr bool operator!=(const GRectBase& a, const GRectBase& b) { return !(a == b); }

private:
    T fLeft;
    T fTop;
    T fRight;
    T fBottom;
};
