/*
 * Writes a file through one GFileBase object, which the stream either creates and opens itself or
 * is handed. The stream keeps no position of its own: Skip and Reset only record a target in the
 * file object, which seeks lazily before the next write.
 */
#include "GFileOutStream.h"

#include "GBuffer.h"
#include "GFileSystem.h"
#include "GPathName.h"

GFileOutStream::GFileOutStream(const GPathName& path, bool truncate)
    : fFile(new FileType(path, false))
{
    if (!GFileSystem::FileExists(path))
        GFileSystem::CreateFile(path);
    if (!fFile->GetIsOpen()) {
        int mode = PUNIXFileImp::cOpenWrite | PUNIXFileImp::cOpenCreate;
        if (truncate)
            mode |= PUNIXFileImp::cOpenTruncate;
        fFile->OpenFile(mode);
    }
}

GFileOutStream::GFileOutStream(FileType* file)
    : fFile(file, false)
{
    fFile->MoveTo(0);
}

GFileOutStream::GFileOutStream(GAutoPtr<FileType, GDeletePtr> file)
    : fFile(file)
{
    fFile->MoveTo(0);
}

GFileOutStream::~GFileOutStream()
{
    // Only a borrowed file object is flushed here, since it outlives the stream.
    if (!fFile.IsOwner() && !fFile.IsNull())
        fFile->Flush();
}

int GFileOutStream::Write(const GBuffer& data)
{
    return fFile->Write(data);
}

long long GFileOutStream::Skip(long long n)
{
    fFile->MoveTo(fFile->GetPos() + n);
    return n;
}

void GFileOutStream::Reset()
{
    fFile->MoveTo(0);
}

void GFileOutStream::Flush()
{
    fFile->Flush();
}

long long GFileOutStream::GetLength() const
{
    return fFile->GetFileLength();
}
