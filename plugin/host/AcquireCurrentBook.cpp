#include "AcquireCurrentBook.h"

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

    fDocumentList = new UIDList(GetDataBase(fBook));
    fListedDocumentCount = bookUtils->GetSelectedDocuments(fBook, *fDocumentList);
    fBookDocumentCount = bookUtils->GetDocumentCount(fBook);
}

AcquireCurrentBook::~AcquireCurrentBook()
{
    // Nothing may leave a destructor: the export that ends here has its
    // outcome already.
    try {
        if (fPreviousBook) {
            InterfacePtr<IBookManager> bookManager(QueryBookManager());
            if (bookManager)
                bookManager->SetCurrentBook(fPreviousBook);
        }
    } catch (...) {
    }
    delete fDocumentList;
}
