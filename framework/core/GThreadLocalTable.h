// GThreadLocalTable<T>: one stack (a GTable<T>) per thread, such as the
// exception-context and progress stacks.
//
// A thread's table is entered on its first push and leaves again when it is
// emptied; up to cMaxSpareTables emptied tables are kept for the next thread,
// so that a thread that pushes and pops repeatedly does not allocate a table
// each time. The mutex guards the thread map and the spare list; a thread's
// own table is changed by that thread alone, outside the lock.
#pragma once

#include "GDict.h"
#include "GMutex.h"
#include "GTable.h"
#include "PUNIXThreadImp.h"

#include <cstdint>

template <class T>
class GThreadLocalTable {
public:
    static constexpr int cMaxSpareTables = 5;

    GThreadLocalTable() = default;
    GThreadLocalTable(const GThreadLocalTable&) = delete;
    GThreadLocalTable& operator=(const GThreadLocalTable&) = delete;

    ~GThreadLocalTable()
    {
        while (!fSpareTables.IsEmpty()) {
            GTable<T>* table = fSpareTables.GetLastItem();
            fSpareTables.RemoveLastItem();
            delete table;
        }
        fTables.DeleteAll();
    }

    // The calling thread's table, entered (a spare one, or a new one) when
    // the thread has none.
    GTable<T>& Instance()
    {
        const int32_t thread = PUNIXThreadImp::GetCurrentThreadId();
        GMutexLocker lock(fMutex);
        if (GTable<T>** entry = fTables.GetPtr(thread))
            return **entry;
        GTable<T>* table;
        if (fSpareTables.IsEmpty()) {
            table = new GTable<T>;
        } else {
            table = fSpareTables.GetLastItem();
            fSpareTables.RemoveLastItem();
        }
        try {
            fTables.Put(thread, table);
        } catch (...) {
            Retire(table);
            throw;
        }
        return *table;
    }

    // The calling thread's table, or null when it has none; creates nothing.
    const GTable<T>* Instance() const
    {
        const int32_t thread = PUNIXThreadImp::GetCurrentThreadId();
        GMutexLocker lock(fMutex);
        GTable<T>* const* entry = fTables.GetPtr(thread);
        return entry == nullptr ? nullptr : *entry;
    }

    void AddItem(const T& item) { Instance().AddItem(item); }

    // Pops the calling thread's last item; an emptied table leaves the thread.
    void RemoveLastItem()
    {
        GTable<T>& table = Instance();
        if (!table.IsEmpty())
            table.RemoveLastItem();
        if (!table.IsEmpty())
            return;
        GMutexLocker lock(fMutex);
        fTables.Remove(PUNIXThreadImp::GetCurrentThreadId());
        Retire(&table);
    }

    // Inspection, for diagnostics and tests.
    int GetSpareCount() const
    {
        GMutexLocker lock(fMutex);
        return fSpareTables.GetCount();
    }

private:
    // Keeps an empty table for reuse, or deletes it when enough are kept.
    // Called under the mutex.
    void Retire(GTable<T>* table)
    {
        if (fSpareTables.GetCount() < cMaxSpareTables) {
            try {
                fSpareTables.AddItem(table);
                return;
            } catch (...) {
                // No memory to keep it: deleting it loses nothing.
            }
        }
        delete table;
    }

    mutable GMutex fMutex;
    GDict<int32_t, GTable<T>*> fTables;
    GTable<GTable<T>*> fSpareTables;
};
