// GSizeBase<T>: a width and a height.
#pragma once

template <class T>
class GSizeBase {
public:
    // The T() members value-initialise both fields, so an arithmetic T starts at zero width and
    // zero height.
    constexpr GSizeBase()
        : fWidth()
        , fHeight()
    {
    }
    constexpr GSizeBase(T width, T height)
        : fWidth(width)
        , fHeight(height)
    {
    }

    constexpr T GetWidth() const { return fWidth; }
    constexpr T GetHeight() const { return fHeight; }
    void SetWidth(T width) { fWidth = width; }
    void SetHeight(T height) { fHeight = height; }

    // Two sizes are equal only when both width and height are equal; there is no ordering.
    friend constexpr bool operator==(const GSizeBase& a, const GSizeBase& b)
    {
        return a.fWidth == b.fWidth && a.fHeight == b.fHeight;
    }
    friend constexpr bool operator!=(const GSizeBase& a, const GSizeBase& b) { return !(a == b); }

private:
    T fWidth;
    T fHeight;
};
