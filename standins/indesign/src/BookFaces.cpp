// The faces of a book and of a book's document.
#include "HostBoss.h"

#include "IBook.h"
#include "IBookContentMgr.h"
#include "IDataLink.h"

namespace {

// Every member forwards to the host with the book's HostID and keeps nothing itself, so each call
// reflects the host as it is at that moment.
class BookFace : public Face<IBook> {
public:
    using Face::Face;
    PMString GetBookName() const override { return Host().GetBookName(ID()); }
    IDFile GetBookFile() const override { return Host().GetBookFile(ID()); }
    bool IsModified() const override { return Host().IsBookModified(ID()); }
    ErrorCode Save(const IDFile& file) override { return Host().SaveBook(ID(), file); }
};

class BookContentFace : public Face<IBookContentMgr> {
public:
    using Face::Face;
    int32 GetContentCount() const override { return Host().GetBookContentCount(ID()); }
    UID GetNthContent(int32 index) const override { return Host().GetBookContent(ID(), index); }
};

// A book-content object carries its owning book in fOwner and the content's UID in fID, and the
// host needs both to find the file.
class DataLinkFace : public Face<IDataLink> {
public:
    using Face::Face;
    bool GetFile(IDFile& file) const override
    {
        return Host().GetBookContentFile(fBoss.Object().fOwner, fBoss.Object().fID, file);
    }
};

} // namespace

// Builds the face for one interface of a book or book-content boss. Any other id gives nil, which
// FindInterface passes on as a failed query.
std::unique_ptr<BossFace> MakeBookFace(HostBoss& boss, PMIID interfaceID)
{
    switch (interfaceID) {
    case IID_IBOOK:
        return std::make_unique<BookFace>(boss);
    case IID_IBOOKCONTENTMGR:
        return std::make_unique<BookContentFace>(boss);
    case IID_IDATALINK:
        return std::make_unique<DataLinkFace>(boss);
    }
    return nullptr;
}
