// GAutoTable<T>: a table of pointers to T that owns the objects.
//
// It is a GTable<T*> whose destructor (and DeleteAll) deletes the objects
// from the last to the first, taking each out of the table before deleting
// it, so the table never shows a deleted object. The other removals (those
// of GTable) only take pointers out, without deleting. Owning tables cannot
// be copied.
#pragma once

#include "GTable.h"

template <class T>
class GAutoTable : public GTable<T*> {
public:
    using GRelocatableTag = void;

    GAutoTable() = default;
    GAutoTable(const GAutoTable&) = delete;
    GAutoTable& operator=(const GAutoTable&) = delete;

    ~GAutoTable()
    {
        static_assert(sizeof(T) > 0, "GAutoTable needs the complete element type");
        DeleteAll();
    }

    // Deletes every object, last first; the storage stays.
    void DeleteAll()
    {
        while (!this->IsEmpty()) {
            T* object = this->GetLastItem();
            this->RemoveLastItem();
            delete object;
        }
    }

    // Deletes the object at the index and takes it out of the table.
    void DeleteItemAt(int index)
    {
        assert(index >= 0 && index < this->GetCount());
        if (index < 0 || index >= this->GetCount())
            return;
        T* object = (*this)[index];
        this->RemoveItemAt(index);
        delete object;
    }
};
