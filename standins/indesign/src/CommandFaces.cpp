// The faces of a command: the command itself and its data.
#include "HostBoss.h"

#include "IBookExportData.h"
#include "ICommand.h"
#include "IOutputPages.h"
#include "IPDFExportPrefs.h"
#include "ISysFileData.h"
#include "UIDList.h"

namespace {

// Returns the class the transient boss was made with, which is the command class given to
// CreateCommand.
class CommandFace : public Face<ICommand> {
public:
    using Face::Face;
    ClassID GetClass() const override { return fBoss.GetClass(); }
};

// Every preference travels to the host as a PMReal keyed by PDFExportPref. On/off settings are
// stored as 1.0 or 0.0 and read back truncated to int32, so a host value of 0.7 reads as 0.
class PDFExportPrefsFace : public Face<IPDFExportPrefs> {
public:
    using Face::Face;
    // Loads a job-options file into this command's preferences on the host. The ErrorCode comes
    // straight from the host, and is kFailure when no host is installed.
    ErrorCode LoadFromFile(const IDFile& jobOptions) override
    {
        return Host().LoadPDFExportPrefs(ID(), jobOptions);
    }

    void SetUseDocumentBleed(bool use) override { SetSwitch(PDFExportPref::kUseDocumentBleed, use); }
    int32 GetUseDocumentBleed() const override { return GetSwitch(PDFExportPref::kUseDocumentBleed); }
    void SetBleedTop(PMReal value) override { Set(PDFExportPref::kBleedTop, value); }
    void SetBleedBottom(PMReal value) override { Set(PDFExportPref::kBleedBottom, value); }
    void SetBleedInside(PMReal value) override { Set(PDFExportPref::kBleedInside, value); }
    void SetBleedOutside(PMReal value) override { Set(PDFExportPref::kBleedOutside, value); }
    PMReal GetBleedTop() const override { return Get(PDFExportPref::kBleedTop); }
    PMReal GetBleedBottom() const override { return Get(PDFExportPref::kBleedBottom); }
    PMReal GetBleedInside() const override { return Get(PDFExportPref::kBleedInside); }
    PMReal GetBleedOutside() const override { return Get(PDFExportPref::kBleedOutside); }

    void SetIncludeSlug(bool include) override { SetSwitch(PDFExportPref::kIncludeSlug, include); }
    int32 GetIncludeSlug() const override { return GetSwitch(PDFExportPref::kIncludeSlug); }
    void SetSpreads(bool spreads) override { SetSwitch(PDFExportPref::kSpreads, spreads); }
    int32 GetSpreads() const override { return GetSwitch(PDFExportPref::kSpreads); }

    void SetCropMarks(bool on) override { SetSwitch(PDFExportPref::kCropMarks, on); }
    void SetBleedMarks(bool on) override { SetSwitch(PDFExportPref::kBleedMarks, on); }
    void SetRegistrationMarks(bool on) override { SetSwitch(PDFExportPref::kRegistrationMarks, on); }
    void SetColorBars(bool on) override { SetSwitch(PDFExportPref::kColorBars, on); }
    void SetPageInformation(bool on) override { SetSwitch(PDFExportPref::kPageInformation, on); }
    int32 GetCropMarks() const override { return GetSwitch(PDFExportPref::kCropMarks); }
    int32 GetBleedMarks() const override { return GetSwitch(PDFExportPref::kBleedMarks); }
    int32 GetRegistrationMarks() const override { return GetSwitch(PDFExportPref::kRegistrationMarks); }
    int32 GetColorBars() const override { return GetSwitch(PDFExportPref::kColorBars); }
    int32 GetPageInformation() const override { return GetSwitch(PDFExportPref::kPageInformation); }
    void SetMarkOffset(PMReal value) override { Set(PDFExportPref::kMarkOffset, value); }
    void SetMarkWeight(PMReal value) override { Set(PDFExportPref::kMarkWeight, value); }
    PMReal GetMarkOffset() const override { return Get(PDFExportPref::kMarkOffset); }
    PMReal GetMarkWeight() const override { return Get(PDFExportPref::kMarkWeight); }

private:
    // All accessors go through Set and Get, so the command's HostID is supplied in one place.
    void Set(PDFExportPref pref, PMReal value) { Host().SetPDFExportPref(ID(), pref, value); }
    void SetSwitch(PDFExportPref pref, bool on) { Set(pref, on ? 1.0 : 0.0); }
    PMReal Get(PDFExportPref pref) const { return Host().GetPDFExportPref(ID(), pref); }
    // static_cast truncates toward zero: 1.0 gives 1, 0.0 gives 0, and any fraction below 1 gives
    // 0.
    int32 GetSwitch(PDFExportPref pref) const { return static_cast<int32>(Get(pref)); }
};

// The host keeps the output file for each command. GetSysFile returns whatever the host reports,
// which is an empty IDFile without a host.
class SysFileDataFace : public Face<ISysFileData> {
public:
    using Face::Face;
    void Set(const IDFile& file) override { Host().SetOutputFile(ID(), file); }
    IDFile GetSysFile() const override { return Host().GetOutputFile(ID()); }
};

// Maps a page list's database back to its document. Only a HostDataBase owned by a document yields
// an id; a null database or any other database gives kNoHostID.
HostID OwnerDocument(IDataBase* dataBase)
{
    const HostDataBase* owned = dynamic_cast<const HostDataBase*>(dataBase);
    return owned && owned->GetOwner().fKind == HostObjectKind::kDocument ? owned->GetOwner().fID : kNoHostID;
}

class OutputPagesFace : public Face<IOutputPages> {
public:
    using Face::Face;
    // The pages go over as bare UIDs together with their owning document. A list from a database
    // that is not a document's sends kNoHostID as the document.
    void InitializeFrom(const UIDList& pages, bool spreads) override
    {
        Host().SetOutputPages(ID(), OwnerDocument(pages.GetDataBase()), UIDsOf(pages), spreads);
    }
    void SetName(const PMString& name) override { Host().SetOutputName(ID(), name); }
};

class BookExportDataFace : public Face<IBookExportData> {
public:
    using Face::Face;
    // Gathers every argument into one BookExportData, so the host receives the whole export setup
    // in a single call. The UIDList is flattened to UIDs, as it is for output pages.
    void Set(const IDFile& bookFile, const UIDList& documents, bool wholeBook, const IDFile& outputFile,
        bool useOutputFile, ClassID exportKind, int32 options) override
    {
        BookExportData data;
        data.fBookFile = bookFile;
        data.fDocuments = UIDsOf(documents);
        data.fWholeBook = wholeBook;
        data.fOutputFile = outputFile;
        data.fUseOutputFile = useOutputFile;
        data.fExportKind = exportKind;
        data.fOptions = options;
        Host().SetBookExportData(ID(), data);
    }
};

} // namespace

// Builds the face for one command interface. FindInterface has already checked the kind's table
// and the host's HasInterface before this runs; any other id gives nil.
std::unique_ptr<BossFace> MakeCommandFace(HostBoss& boss, PMIID interfaceID)
{
    switch (interfaceID) {
    case IID_ICOMMAND:
        return std::make_unique<CommandFace>(boss);
    case IID_IPDFEXPORTPREFS:
        return std::make_unique<PDFExportPrefsFace>(boss);
    case IID_ISYSFILEDATA:
        return std::make_unique<SysFileDataFace>(boss);
    case IID_IOUTPUTPAGES:
        return std::make_unique<OutputPagesFace>(boss);
    case IID_IBOOKEXPORTDATA:
        return std::make_unique<BookExportDataFace>(boss);
    }
    return nullptr;
}
