/*
 * Builds the host's documents and books from INI files, storing each under an ID from one counter
 * that numbers documents, pages, book contents and books alike. AddDocument is the only reader of
 * document files. When the same absolute path was read before, it returns the existing ID, so a
 * document named by several books, or in both a book's documents and open lists, is one entry.
 * Each page gets its own ID, which fPages maps back to its document and number for FindPage.
 * LoadDocument and LoadBook call AddDocument, then set the open flags and the front, current and
 * panel IDs.
 */
#include "HostModel.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

// A list value: QSettings reads "a, b" as a list and "a" as a text.
QStringList ListValue(const QSettings& settings, const QString& key)
{
    // Items are trimmed and blank ones dropped: "A, , B" gives A and B, and an absent key gives an
    // empty list.
    QStringList items;
    for (const QString& item : settings.value(key).toStringList()) {
        if (!item.trimmed().isEmpty())
            items << item.trimmed();
    }
    return items;
}

// A value as one text: QSettings reads a value with a comma in it as a list
// ("8,5x11in" as "8" and "5x11in"), which would make it an empty text.
QString TextValue(const QSettings& settings, const QString& key, const QString& fallback)
{
    const QVariant value = settings.value(key, fallback);
    // A value without a comma comes back unchanged through toString; the fallback is used only
    // when the key is absent.
    return value.type() == QVariant::StringList ? value.toStringList().join(',') : value.toString();
}

bool BoolValue(const QSettings& settings, const QString& key, bool fallback)
{
    // Case-insensitive: true, 1 and yes are true; anything else, such as "on" or a typo, is false,
    // and an absent key uses the fallback.
    const QString text = settings.value(key, fallback ? "true" : "false").toString().trimmed().toLower();
    return text == "true" || text == "1" || text == "yes";
}

// On success the caller owns the returned QSettings, already inside the group, and must delete it;
// on failure it is deleted here and set to null.
bool OpenIni(const QString& iniPath, const QString& group, QString& error, QSettings*& settings)
{
    if (!QFileInfo(iniPath).isFile()) {
        error = "no such file: " + iniPath;
        return false;
    }
    settings = new QSettings(iniPath, QSettings::IniFormat);
    // Names of documents and books are any Unicode text; Qt would read the
    // file as Latin-1.
    settings->setIniCodec("UTF-8");
    // A file without the group, such as a book file given as a document, is refused here rather
    // than read as all default values.
    if (settings->status() != QSettings::NoError || !settings->childGroups().contains(group)) {
        error = iniPath + " has no [" + group + "] group";
        delete settings;
        settings = nullptr;
        return false;
    }
    settings->beginGroup(group);
    return true;
}

// A bleed or slug: one length for all sides, or four.
bool SidesValue(const QSettings& settings, const QString& key, PageSides& sides)
{
    const QStringList items = ListValue(settings, key);
    double lengths[4] = {0.0, 0.0, 0.0, 0.0};
    // Two or three lengths are refused; no items (the key absent) leaves all four sides at 0.
    if (items.size() != 0 && items.size() != 1 && items.size() != 4)
        return false;
    for (int index = 0; index < items.size(); ++index) {
        if (!PageGeometry::ReadLength(items[index], lengths[index]))
            return false;
    }
    // Example: bleed=3mm fills all four sides with that one length; four items fill top, bottom,
    // inside and outside in the order written.
    if (items.size() == 1)
        lengths[1] = lengths[2] = lengths[3] = lengths[0];
    sides = {lengths[0], lengths[1], lengths[2], lengths[3]};
    return true;
}

} // namespace

HostID HostModel::AddDocument(const QString& iniPath, QString& error)
{
    const QString source = QFileInfo(iniPath).absoluteFilePath();
    // A file already read returns its existing ID without being read again, so its flags stay as
    // they were first read.
    for (const auto& entry : fDocuments) {
        if (entry.second.fSource == source)
            return entry.first;
    }
    QSettings* settings = nullptr;
    if (!OpenIni(source, "document", error, settings))
        return kNoHostID;
    const QDir folder = QFileInfo(source).absoluteDir();
    HostDocument document;
    document.fSource = source;
    const QString file = settings->value("file").toString();
    document.fName = settings->value("name", QFileInfo(file).fileName()).toString();
    // Relative paths resolve against the INI file's folder; with no file key, the name serves as
    // the file name.
    document.fFile = QDir::cleanPath(folder.absoluteFilePath(file.isEmpty() ? document.fName : file));
    // Empty only when neither name nor file is given.
    if (document.fName.isEmpty()) {
        error = source + " names no document";
        delete settings;
        return kNoHostID;
    }
    document.fSaved = BoolValue(*settings, "saved", true);
    document.fSaveFails = BoolValue(*settings, "save_fails", false);
    document.fOpenFails = BoolValue(*settings, "open_fails", false);
    document.fMissingFonts = ListValue(*settings, "missing_fonts");
    const QString pagesText = TextValue(*settings, "pages", "1").trimmed();
    bool pagesRead = false;
    const int pages = pagesText.toInt(&pagesRead);
    const QString size = TextValue(*settings, "size", "210x297mm");
    document.fFacing = BoolValue(*settings, "facing", true);
    const bool sidesRead
        = SidesValue(*settings, "bleed", document.fBleed) && SidesValue(*settings, "slug", document.fSlug);
    // Every value is read before the QSettings is deleted; the checks below use only copies.
    delete settings;
    // Example: pages=abc, -1 or 100001 is refused; pages=0 is accepted and gives a document with
    // no pages.
    if (!pagesRead || pages < 0 || pages > cMostPages) {
        error = source + ": the pages \"" + pagesText + "\" are not a number from 0 to "
            + QString::number(cMostPages);
        return kNoHostID;
    }
    if (!PageGeometry::ReadPageSize(size, document.fPageSize)) {
        error = source + ": the size \"" + size + "\" is not <width>x<height> in mm, cm, in or points";
        return kNoHostID;
    }
    if (!sidesRead) {
        error = source + ": a bleed or slug is not one length or four (top, bottom, inside, outside)";
        return kNoHostID;
    }

    // All checks come before the first NextID, so a refused file uses no IDs; the document's ID is
    // lower than those of its pages.
    const HostID id = NextID();
    for (int number = 1; number <= pages; ++number) {
        const UID page = NextID();
        document.fPages.push_back(page);
        // Page numbers start from 1 and follow the order of the page IDs.
        fPages[page] = {id, number};
    }
    fDocuments[id] = document;
    return id;
}

bool HostModel::LoadDocument(const QString& iniPath, QString& error)
{
    const HostID id = AddDocument(iniPath, error);
    if (id == kNoHostID)
        return false;
    // The loaded document becomes the front one even if another already was.
    fDocuments[id].fOpen = true;
    fFrontDocument = id;
    return true;
}

bool HostModel::LoadBook(const QString& iniPath, QString& error)
{
    const QString source = QFileInfo(iniPath).absoluteFilePath();
    QSettings* settings = nullptr;
    if (!OpenIni(source, "book", error, settings))
        return false;
    const QDir folder = QFileInfo(source).absoluteDir();
    HostBook book;
    const QString file = settings->value("file").toString();
    book.fName = settings->value("name", QFileInfo(file).fileName()).toString();
    book.fFile = QDir::cleanPath(folder.absoluteFilePath(file.isEmpty() ? book.fName : file));
    book.fModified = BoolValue(*settings, "modified", false);
    const QStringList documents = ListValue(*settings, "documents");
    const QStringList selection = ListValue(*settings, "selection");
    const QStringList open = ListValue(*settings, "open");
    delete settings;

    // Keyed by the name as written in the list, not by the resolved path; a name listed twice gets
    // two contents, and the map keeps the later one.
    std::map<QString, UID> contentOf;
    for (const QString& name : documents) {
        const HostID document = AddDocument(folder.absoluteFilePath(name), error);
        // On a failure, documents already added stay in the model and no book is added.
        if (document == kNoHostID)
            return false;
        // Each listed entry gets its own content UID, even when two entries lead to the same
        // document.
        const UID uid = NextID();
        book.fContents.push_back({uid, document});
        contentOf[name] = uid;
    }
    // Selection names must match entries of the documents list exactly as written.
    for (const QString& name : selection) {
        if (!contentOf.count(name)) {
            error = "the selection names " + name + ", which is not in the book";
            return false;
        }
        book.fSelection.push_back(contentOf[name]);
    }
    // Open documents need not be in the book's list; only the first becomes front, and only when
    // no front document exists yet.
    for (const QString& name : open) {
        const HostID document = AddDocument(folder.absoluteFilePath(name), error);
        if (document == kNoHostID)
            return false;
        fDocuments[document].fOpen = true;
        if (fFrontDocument == kNoHostID)
            fFrontDocument = document;
    }
    const HostID id = NextID();
    fBooks[id] = book;
    fCurrentBook = id;
    fPanelBook = id;
    return true;
}

HostDocument* HostModel::FindDocument(HostID document)
{
    const auto found = fDocuments.find(document);
    // The pointer stays valid while the entry stays in the map, since std::map does not move its
    // elements on insert.
    return found == fDocuments.end() ? nullptr : &found->second;
}

HostBook* HostModel::FindBook(HostID book)
{
    const auto found = fBooks.find(book);
    return found == fBooks.end() ? nullptr : &found->second;
}

bool HostModel::FindPage(UID page, HostID& document, int& number) const
{
    const auto found = fPages.find(page);
    if (found == fPages.end())
        return false;
    document = found->second.first;
    number = found->second.second;
    return true;
}
