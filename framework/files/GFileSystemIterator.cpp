/*
 * Walks a folder through the platform iterator base and keeps the current entry in fCurrent; a
 * null fCurrent marks the end, which is why every finished iterator compares equal to the
 * never-started cEnd.
 */
#include "GFileSystemIterator.h"

const GFileSystemIterator GFileSystemIterator::cEnd;

GFileSystemIterator::GFileSystemIterator() = default;

GFileSystemIterator::GFileSystemIterator(const GPathName& folder, int returnKinds, int descendKinds)
{
    if (!BeginIterate(folder, returnKinds, descendKinds))
        return;
    // The path buffer is made only once BeginIterate succeeds; FetchNext then fills it with the
    // first entry.
    fCurrent.Reset(new GPathName);
    FetchNext();
}

GFileSystemIterator::~GFileSystemIterator()
{
    EndIterate();
}

GFileSystemIterator& GFileSystemIterator::operator++()
{
    if (!fCurrent.IsNull())
        FetchNext();
    return *this;
}

bool GFileSystemIterator::operator==(const GFileSystemIterator& other) const
{
    if (fCurrent.IsNull() || other.fCurrent.IsNull())
        return fCurrent.IsNull() && other.fCurrent.IsNull();
    return *fCurrent == *other.fCurrent && GetSearchState() == other.GetSearchState();
}

void GFileSystemIterator::FetchNext()
{
    if (!GetNextFileOrFolder(*fCurrent)) {
        fCurrent.Reset();
        EndIterate();
    }
}
