// The faces of created objects: document and book packages, package
// reports.
#include "HostBoss.h"

#include "IBook.h"
#include "IBookPackage.h"
#include "IDocument.h"
#include "IDocumentPackage.h"
#include "IPackageReport.h"

namespace {

// Shared by the document and book package faces. Every setter and Run forwards to the host with
// this face's ID. SetOption1 to SetOption8 pass the option numbers 1 to 8 in the order they are
// called.
template <class I>
class PackageFace : public Face<I> {
public:
    using Face<I>::Face;
    void SetFolder(const IDFile& folder) override { this->Host().SetPackageFolder(this->ID(), folder); }
    void SetOption1(bool on) override { SetOption(1, on); }
    void SetOption2(bool on) override { SetOption(2, on); }
    void SetOption3(bool on) override { SetOption(3, on); }
    void SetOption4(bool on) override { SetOption(4, on); }
    void SetOption5(bool on) override { SetOption(5, on); }
    void SetOption6(bool on) override { SetOption(6, on); }
    void SetOption7(bool on) override { SetOption(7, on); }
    void SetOption8(bool on) override { SetOption(8, on); }
    ErrorCode Run() override { return this->Host().RunPackage(this->ID()); }

private:
    void SetOption(int32 option, bool on) { this->Host().SetPackageOption(this->ID(), option, on); }
};

class DocumentPackageFace : public PackageFace<IDocumentPackage> {
public:
    using PackageFace::PackageFace;
    void SetDocument(IDocument* document) override
    {
        // The host gets the ID that HostIDOf yields for the document as a document-kind object,
        // not the interface pointer itself.
        Host().SetPackageDocument(ID(), HostIDOf(document, HostObjectKind::kDocument));
    }
};

class BookPackageFace : public PackageFace<IBookPackage> {
public:
    using PackageFace::PackageFace;
    void SetBook(IBook* book) override { Host().SetPackageBook(ID(), HostIDOf(book, HostObjectKind::kBook)); }
};

class PackageReportFace : public Face<IPackageReport> {
public:
    using Face::Face;
    int32 Run(IPMUnknown* package, int32 value1, int32 value2, int32 value3) override
    {
        // The package argument is sent as its host object; the three values are passed through
        // unchanged, and the host's count is returned.
        return Host().RunPackageReport(ID(), GetHostObject(package), value1, value2, value3);
    }
};

} // namespace

// Interface IDs other than these three give null, which tells the caller this module makes no face
// for them.
std::unique_ptr<BossFace> MakePackageFace(HostBoss& boss, PMIID interfaceID)
{
    switch (interfaceID) {
    case IID_IDOCUMENTPACKAGE:
        return std::make_unique<DocumentPackageFace>(boss);
    case IID_IBOOKPACKAGE:
        return std::make_unique<BookPackageFace>(boss);
    case IID_IPACKAGEREPORT:
        return std::make_unique<PackageReportFace>(boss);
    }
    return nullptr;
}
