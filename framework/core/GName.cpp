#include "GName.h"

#include <memory>

GName::NamesDictWithMutex& GName::GetNamesDictAndMutex()
{
    // Never destroyed: names in other statics, and threads still running at
    // exit, may read their records after this function's statics are gone.
    static NamesDictWithMutex* sHolder = new NamesDictWithMutex;
    return *sHolder;
}

GDict<GBuffer, GName::NameData*>& GName::GetNameValues()
{
    return GetNamesDictAndMutex().fNames;
}

void GName::SetBuffer(const GBuffer& bytes)
{
    // Records never change, so the one held can be read without the lock.
    if (fData != nullptr && fData->fBuffer == bytes)
        return;
    NamesDictWithMutex& holder = GetNamesDictAndMutex();
    GMutexLocker lock(holder.fMutex);
    NameData* const* found = holder.fNames.GetPtr(bytes);
    if (found != nullptr) {
        fData = *found;
        return;
    }
    // A copy of the bytes of our own, also when the caller's buffer borrows
    // them: the caller's storage may not outlive the record.
    std::unique_ptr<NameData> record(new NameData {GBuffer(), bytes.GetHash()});
    record->fBuffer.Set(bytes.GetBytes(), bytes.GetLength());
    holder.fNames.Put(record->fBuffer, record.get());
    fData = record.release();
}
