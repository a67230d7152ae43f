#include "AcquireCurrentBook.h"

#include "GShutdownStep.h"

#include "IBook.h"
#include "IBookManager.h"
#include "IBookUtils.h"
#include "ISession.h"
#include "InterfacePtr.h"
#include "UIDList.h"
#include "UIDRef.h"
#include "UtilsBoss.h"

namespace {

InterfacePtr<IBookManager> QueryBookManager()
{
    return InterfacePtr<IBookManager>(GetExecutionContextSession(), IID_IBOOKMANAGER);
}

} // namespace

AcquireCurrentBook::AcquireCurrentBook(const IPMUnknown* target)
{
    InterfacePtr<IBookUtils> bookUtils(UtilsBoss::Query<IBookUtils>());
    if (!bookUtils)
        return;
    IBook* targetBook = bookUtils->GetTargetBook(target);
    if (!targetBook)
        return;

    InterfacePtr<IBookManager> bookManager(QueryBookManager());
    if (bookManager) {
        IBook* openBook = bookManager->FindBook(targetBook->GetBookFile());
        fPreviousBook = bookManager->GetCurrentBook();
        if (openBook && openBook != fPreviousBook)
            bookManager->SetCurrentBook(openBook);
        fBook = openBook;
    }
    if (!fBook)
        fBook = targetBook;

    // A host failure from here on leaves no destructor to run: the book
    // switched to is given back here.
    try {
        fDocumentList = new UIDList(GetDataBase(fBook));
        fListedDocumentCount = bookUtils->GetSelectedDocuments(fBook, *fDocumentList);
        fBookDocumentCount = bookUtils->GetDocumentCount(fBook);
    } catch (...) {
        Release();
        throw;
    }
}

AcquireCurrentBook::~AcquireCurrentBook()
{
    Release();
}

void AcquireCurrentBook::Release() noexcept
{
    // Nothing may leave a destructor: the export that ends here has its
    // outcome already, and a book left current is traced.
    GRunShutdownStep("PluginHost", GCodeLocation {__FILE__, "AcquireCurrentBook::Release", __LINE__},
        "making the previous book current again", [this] {
            if (fPreviousBook) {
                InterfacePtr<IBookManager> bookManager(QueryBookManager());
                if (bookManager)
                    bookManager->SetCurrentBook(fPreviousBook);
            }
        });
    delete fDocumentList;
    fDocumentList = nullptr;
}
