#include "GPrefFileModule.h"

#include "GDictBufferReader.h"
#include "GException.h"
#include "GFileInStream.h"
#include "GFileOutStream.h"
#include "GFileSystem.h"
#include "GMemoryOutStream.h"
#include "GStreamSupport.h"
#include "GUnicodeEncoding.h"
#include "PUNIXAtomicFile.h"

#include <climits>

namespace {

const GString& BeginPrefs()
{
    static const GString theBegin("#BEGINPREFS");
    return theBegin;
}

const GString& EndPrefs()
{
    static const GString theEnd("#ENDPREFS");
    return theEnd;
}

GPrefFileModule::ProblemReporter sProblemReporter = nullptr;

// About the size of the table's text in UTF-16, so that the text of a large
// table is not copied over and over as its buffer grows.
long long TextSizeHint(const GPrefModule::GroupTable& table)
{
    // Quotes, the space and the line end of a pair; the lines around a group.
    constexpr long long cPairUnits = 6;
    constexpr long long cGroupUnits = 32;
    long long units = 32;
    for (const auto& group : table) {
        units += cGroupUnits + group.Key().GetLength();
        for (const auto& pair : group.Value()) {
            const GString& value = pair.Value();
            long long valueUnits = value.GetEncodedBuffer().GetLength();
            if (valueUnits > 0 && value.GetEncoding() == GUnicodeEncoding::GetInstance())
                valueUnits /= 2;
            units += cPairUnits + pair.Key().GetLength() + valueUnits;
        }
    }
    return 2 * units;
}

} // namespace

GPrefFileModule::GPrefFileModule(const GPathName& path, const GEncoding* encoding)
    : GPrefFileModule(path, encoding, true)
{
}

GPrefFileModule::GPrefFileModule(const GPathName& path, const GEncoding* encoding, bool readNow)
    : GPrefModule(encoding)
    , fPath(path)
    , fFileKept(false)
{
    if (!readNow)
        return;
    try {
        ReadFile();
    } catch (const GException& e) {
        // A bad or unreachable file must not stop the program: the module
        // stays empty, the file is kept, and the problem is reported.
        Report(fPath, &e);
    }
}

GPrefFileModule::~GPrefFileModule() = default;

void GPrefFileModule::ReadDict()
{
    ReadFile();
}

void GPrefFileModule::WriteDict()
{
    WriteFile();
}

void GPrefFileModule::SaveAs(const GPathName& path)
{
    if (!(path == fPath))
        fFileKept = false; // the kept file is not touched by writing another
    fPath = path;
    SetDirty(true);
    WriteDict();
}

void GPrefFileModule::SetProblemReporter(ProblemReporter reporter)
{
    sProblemReporter = reporter;
}

GPrefFileModule::ProblemReporter GPrefFileModule::GetProblemReporter()
{
    return sProblemReporter;
}

void GPrefFileModule::ReadFile()
{
    SetDirty(false);
    GetTable().RemoveAll();
    // Until the read is known to be whole, the file is not ours to replace.
    fFileKept = true;
    GDictBufferReader<GBuffer, GString> reader(GetTable(), BeginPrefs(), EndPrefs());
    reader.ReadDict(fPath, const_cast<GEncoding*>(GetEncoding()));
    fFileKept = !reader.IsWhole();
    if (fFileKept)
        Report(fPath, nullptr);
}

void GPrefFileModule::WriteFile()
{
    WriteFileChecked(nullptr);
}

bool GPrefFileModule::WriteFileUnlessReplaced(const PUNIXFileIdentity& read)
{
    return WriteFileChecked(&read);
}

bool GPrefFileModule::WriteFileChecked(const PUNIXFileIdentity* read)
{
    if (!IsDirty())
        return true;
    if (fFileKept && GFileSystem::FileExists(fPath)) {
        // Refusing every flush would stop this user's preferences from ever
        // being saved again: what cannot be read goes aside instead.
        try {
            KeepDamagedCopy();
        } catch (const GException& e) {
            Report(fPath, &e);
            GString text("The preferences file \"%1\" could not be read whole; it is kept and not written over.");
            text.SubstituteParams(fPath.GetPortablePath());
            throw GCustomException(cGeneralExceptionID, text);
        }
        GString text("The preferences file \"%1\" could not be read whole; it was copied to \"%2\" and is "
                     "written anew.");
        text.SubstituteParams(fPath.GetPortablePath(), GetDamagedCopyPath().GetPortablePath());
        const GCustomException copied(cGeneralExceptionID, text);
        Report(fPath, &copied);
    }

    GBuffer bytes;
    const long long hint = TextSizeHint(GetTable());
    if (hint < INT_MAX / 2)
        bytes.Allocate(int(hint));
    {
        GMemoryOutStream memory(bytes);
        GetPrefsDataToStream(memory, const_cast<GEncoding*>(GetEncoding()));
    }

    const auto write = [this, &bytes](const GPathName& temp) { WriteTemporaryFile(temp, bytes); };
    if (read == nullptr)
        PUNIXAtomicFile::Replace(fPath, write);
    else if (!PUNIXAtomicFile::ReplaceUnlessReplaced(fPath, write, *read))
        return false;
    fFileKept = false;
    SetDirty(false);
    return true;
}

GPathName GPrefFileModule::GetDamagedCopyPath() const
{
    GPathName copy(fPath);
    copy.ReplaceLeaf(fPath.GetLeaf() + GString(".damaged"));
    return copy;
}

void GPrefFileModule::KeepDamagedCopy() const
{
    const GPathName copy = GetDamagedCopyPath();
    // The file as it stands now, read under its read lock: a file another
    // process is writing is not taken.
    GFileInStream in(fPath);
    // The copy replaces an older one in one step; a link found in its place
    // is replaced, never written through.
    PUNIXAtomicFile::RemoveStaleTemps(copy);
    PUNIXAtomicFile file(copy);
    {
        GFileOutStream::FileType temp(file.GetTemp(), false);
        temp.OpenFile(PUNIXAtomicFile::cTempOpenMode);
        GFileOutStream out(&temp);
        GStreamSupport::CopyStream(in, out);
        out.Flush();
    }
    // As private as the file itself.
    file.Commit(fPath);
}

void GPrefFileModule::SetPathName(const GPathName& path)
{
    fPath = path;
}

void GPrefFileModule::WriteTemporaryFile(const GPathName& temp, const GBuffer& bytes)
{
    GFileOutStream::FileType file(temp, false);
    file.OpenFile(PUNIXAtomicFile::cTempOpenMode);
    GFileOutStream out(&file);
    out.Write(bytes);
    out.Flush();
}

void GPrefFileModule::Report(const GPathName& path, const GException* problem)
{
    if (sProblemReporter == nullptr)
        return;
    try {
        sProblemReporter(path, problem);
    } catch (...) {
        // Reporting must never turn a kept file into a failed program.
    }
}
