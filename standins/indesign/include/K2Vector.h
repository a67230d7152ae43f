// The SDK's growable array: items by int32 index, in insertion order.
#pragma once

// The SDK is a shared library of the host: what it declares is public.
#pragma GCC visibility push(default)

#include "IDTypes.h"

#include <algorithm>
#include <vector>

template <class T>
class K2Vector {
public:
    typedef typename std::vector<T>::const_iterator const_iterator;
    typedef typename std::vector<T>::iterator iterator;

    K2Vector() = default;

    int32 size() const { return static_cast<int32>(fItems.size()); }
    int32 Length() const { return size(); }
    bool empty() const { return fItems.empty(); }
    void clear() { fItems.clear(); }
    void reserve(int32 count) { fItems.reserve(static_cast<size_t>(count > 0 ? count : 0)); }
    void push_back(const T& item) { fItems.push_back(item); }
    void insert(int32 position, const T& item) { fItems.insert(fItems.begin() + position, item); }
    void erase(int32 position) { fItems.erase(fItems.begin() + position); }
    // The position of the first equal item; -1 when there is none.
    int32 Location(const T& item) const
    {
        const auto found = std::find(fItems.begin(), fItems.end(), item);
        return found == fItems.end() ? -1 : static_cast<int32>(found - fItems.begin());
    }

    T& operator[](int32 index) { return fItems[static_cast<size_t>(index)]; }
    const T& operator[](int32 index) const { return fItems[static_cast<size_t>(index)]; }
    iterator begin() { return fItems.begin(); }
    iterator end() { return fItems.end(); }
    const_iterator begin() const { return fItems.begin(); }
    const_iterator end() const { return fItems.end(); }

    const std::vector<T>& Items() const { return fItems; }

    friend bool operator==(const K2Vector& a, const K2Vector& b) { return a.fItems == b.fItems; }
    friend bool operator!=(const K2Vector& a, const K2Vector& b) { return a.fItems != b.fItems; }

private:
    std::vector<T> fItems;
};

#pragma GCC visibility pop
