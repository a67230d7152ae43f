// The faces of a document.
#include "HostBoss.h"

#include "IDocument.h"
#include "IDocumentFontUsage.h"
#include "IPageList.h"
#include "UIDList.h"

namespace {

class DocumentFace : public Face<IDocument> {
public:
    using Face::Face;
    PMString GetName() const override { return Host().GetDocumentName(ID()); }
    IDFile GetFile() const override { return Host().GetDocumentFile(ID()); }
    bool IsSaved() const override { return Host().IsDocumentSaved(ID()); }
};

class PageListFace : public Face<IPageList> {
public:
    using Face::Face;
    int32 GetPageCount() const override { return Host().GetPageCount(ID()); }
    UID GetNthPageUID(int32 index) const override { return Host().GetPageUID(ID(), index); }
    // The host's matches go into a local vector and are appended only on success, so a failed
    // parse leaves `pages` untouched. On success, the UIDs follow whatever the list already held.
    bool ParsePageRange(const PMString& range, UIDList& pages, int32 option) const override
    {
        std::vector<UID> found;
        if (!Host().ParsePageRange(ID(), range, option, found))
            return false;
        for (UID uid : found)
            pages.Append(uid);
        return true;
    }
};

// Update asks the host to refresh. The count and names read afterward come from the host's current
// state, and the host interprets the index.
class FontUsageFace : public Face<IDocumentFontUsage> {
public:
    using Face::Face;
    void Update() override { Host().UpdateFontUsage(ID()); }
    int32 GetMissingFontCount() const override { return Host().GetMissingFontCount(ID()); }
    PMString GetNthMissingFontName(int32 index) const override { return Host().GetMissingFontName(ID(), index); }
};

} // namespace

// Builds the face for one document interface; any other id gives nil.
std::unique_ptr<BossFace> MakeDocumentFace(HostBoss& boss, PMIID interfaceID)
{
    switch (interfaceID) {
    case IID_IDOCUMENT:
        return std::make_unique<DocumentFace>(boss);
    case IID_IPAGELIST:
        return std::make_unique<PageListFace>(boss);
    case IID_IDOCUMENTFONTUSAGE:
        return std::make_unique<FontUsageFace>(boss);
    }
    return nullptr;
}
