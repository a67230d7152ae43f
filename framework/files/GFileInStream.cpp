/*
 * Reads a file through a per-stream position over a shared file object. Each Read takes the file's
 * mutex, hands the position to the file object as a lazy seek, reads, and advances the position by
 * what came back. Skip and Reset only move this position and never touch the file.
 */
#include "GFileInStream.h"

#include "GBuffer.h"
#include "GPathName.h"

GFileInStream::GFileInStream(const GPathName& path)
    : fFile(new FileType(path, false))
{
    if (!fFile->GetIsOpen())
        fFile->OpenFile(PUNIXFileImp::cOpenRead);
}

GFileInStream::GFileInStream(const GSmartPtr<FileType>& file)
    : fFile(file)
{
}

GFileInStream::~GFileInStream() = default;

GInStream* GFileInStream::CreateClone() const
{
    return new GFileInStream(*this);
}

int GFileInStream::Read(GBuffer& out, int n)
{
    GMutexLocker locker(fFile->GetMutex());
    fFile->MoveTo(fPosition);
    const int count = fFile->Read(out, n);
    // The file object's 0 (end of file, or n below 1) becomes this stream's -1, and the position
    // is left where it was.
    if (count == 0)
        return -1;
    fPosition += count;
    return count;
}

long long GFileInStream::Skip(long long n)
{
    if (n <= 0)
        return 0;
    const long long left = GetLength() - fPosition;
    const long long step = n < left ? n : left;
    if (step <= 0)
        return 0;
    fPosition += step;
    return step;
}

void GFileInStream::Reset()
{
    fPosition = 0;
}

long long GFileInStream::GetLength() const
{
    GMutexLocker locker(fFile->GetMutex());
    return fFile->GetFileLength();
}
