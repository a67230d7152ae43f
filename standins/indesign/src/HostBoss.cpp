/*
 * Maps host objects to bosses and hands out interfaces on them. Lasting bosses live in a map keyed
 * by HostObject and are made on their first Get. Transient bosses stay in a set until their last
 * Release, or a failed QueryTransient, ends them and tells the host. A query must pass the kind's
 * row in the interface table and the host's HasInterface; only then does the per-kind factory
 * build a face, which the boss caches.
 */
#include "HostBoss.h"

#include "IDClassIDs.h"

#include <algorithm>
#include <set>

namespace {

struct KindInterfaces {
    HostObjectKind fKind;
    std::vector<PMIID> fInterfaces;
};

// What the SDK hands out for each kind of host object; the first is the
// object's own interface.
const std::vector<KindInterfaces>& InterfaceTable()
{
    // A function-local static, so the table is built on first use whatever order static
    // initialization takes across files.
    static const std::vector<KindInterfaces> table = {
        {HostObjectKind::kSession, {IID_ISESSION, IID_IBOOKMANAGER}},
        {HostObjectKind::kActiveContext, {IID_IACTIVECONTEXT}},
        {HostObjectKind::kApplication, {IID_IAPPLICATION, IID_IDOCUMENTLIST}},
        {HostObjectKind::kActionManager, {IID_IACTIONMANAGER, IID_IMENUMANAGER, IID_ISHORTCUTMANAGER}},
        {HostObjectKind::kUtilities,
            {IID_ILAYOUTUTILS, IID_ISHORTCUTUTILS, IID_IMODALDIALOGUTILS, IID_IDOCUMENTUTILS,
                IID_IOPENDOCUMENTUTILS, IID_IBOOKUTILS}},
        {HostObjectKind::kPreferences, {IID_IMEASUREMENTUNITPREFS}},
        {HostObjectKind::kDocument, {IID_IDOCUMENT, IID_IPAGELIST, IID_IDOCUMENTFONTUSAGE}},
        {HostObjectKind::kBook, {IID_IBOOK, IID_IBOOKCONTENTMGR}},
        {HostObjectKind::kBookContent, {IID_IDATALINK}},
        {HostObjectKind::kCommand,
            {IID_ICOMMAND, IID_IPDFEXPORTPREFS, IID_ISYSFILEDATA, IID_IOUTPUTPAGES, IID_IBOOKEXPORTDATA}},
        {HostObjectKind::kObject, {IID_IDOCUMENTPACKAGE, IID_IBOOKPACKAGE, IID_IPACKAGEREPORT}},
        {HostObjectKind::kFileHandler, {IID_IDOCFILEHANDLER}},
    };
    return table;
}

// Kinds that stand for many host objects must carry an id. Session, application, utilities and the
// other single objects are named by kind alone.
bool NeedsID(HostObjectKind kind)
{
    switch (kind) {
    case HostObjectKind::kDocument:
    case HostObjectKind::kBook:
    case HostObjectKind::kBookContent:
    case HostObjectKind::kCommand:
    case HostObjectKind::kObject:
    case HostObjectKind::kFileHandler:
        return true;
    default:
        return false;
    }
}

// Heap-allocated and never freed, so the map is not destroyed at exit and calls made late still
// find it.
std::map<HostObject, HostBoss*>& Lasting()
{
    static auto* bosses = new std::map<HostObject, HostBoss*>;
    return *bosses;
}

std::set<const HostBoss*>& Transient()
{
    static auto* bosses = new std::set<const HostBoss*>;
    return *bosses;
}

// Picks the factory by the boss's kind. File handlers share the utility factory, and kNone has no
// factory, so it gives nil.
std::unique_ptr<BossFace> MakeFace(HostBoss& boss, PMIID interfaceID)
{
    switch (boss.Object().fKind) {
    case HostObjectKind::kSession:
    case HostObjectKind::kActiveContext:
    case HostObjectKind::kApplication:
    case HostObjectKind::kActionManager:
    case HostObjectKind::kPreferences:
        return MakeSessionFace(boss, interfaceID);
    case HostObjectKind::kUtilities:
    case HostObjectKind::kFileHandler:
        return MakeUtilityFace(boss, interfaceID);
    case HostObjectKind::kDocument:
        return MakeDocumentFace(boss, interfaceID);
    case HostObjectKind::kBook:
    case HostObjectKind::kBookContent:
        return MakeBookFace(boss, interfaceID);
    case HostObjectKind::kCommand:
        return MakeCommandFace(boss, interfaceID);
    case HostObjectKind::kObject:
        return MakePackageFace(boss, interfaceID);
    case HostObjectKind::kNone:
        break;
    }
    return nullptr;
}

} // namespace

// Finds the kind's row and answers whether the id is listed; a kind with no row gives false. For
// example, kBook with IID_IDATALINK is false, because that id is listed only for kBookContent.
bool IsInterfaceOfKind(HostObjectKind kind, PMIID interfaceID)
{
    for (const KindInterfaces& entry : InterfaceTable()) {
        if (entry.fKind == kind)
            return std::find(entry.fInterfaces.begin(), entry.fInterfaces.end(), interfaceID)
                != entry.fInterfaces.end();
    }
    return false;
}

// IID_ICOMMAND belongs to every command class, while the other command interfaces belong only to
// the listed classes. For example, kPDFExportPrefsCmdBoss with IID_ISYSFILEDATA gives false.
bool IsInterfaceOfCommand(ClassID commandClass, PMIID interfaceID)
{
    if (interfaceID == IID_ICOMMAND)
        return true;
    switch (commandClass) {
    case kPDFExportCmdBoss:
        return interfaceID == IID_IPDFEXPORTPREFS || interfaceID == IID_ISYSFILEDATA
            || interfaceID == IID_IOUTPUTPAGES;
    case kPDFExportPrefsCmdBoss:
        return interfaceID == IID_IPDFEXPORTPREFS;
    case kBookExportCmdBoss:
        return interfaceID == IID_IBOOKEXPORTDATA;
    }
    return false;
}

HostBoss::HostBoss(const HostObject& object, ClassID objectClass, bool transient)
    : fObject(object)
    , fClass(objectClass)
    , fTransient(transient)
{
    // Only documents and books get a database, whose root UID is their id; other kinds get nil
    // from GetDataBase.
    if (object.fKind == HostObjectKind::kDocument || object.fKind == HostObjectKind::kBook)
        fDataBase.reset(new HostDataBase(object));
}

HostBoss::~HostBoss() = default;

HostBoss* HostBoss::Get(const HostObject& object)
{
    // A kNone object, or a many-object kind without an id, has no boss, so no map entry is made
    // for it.
    if (object.IsNone() || (NeedsID(object.fKind) && object.fID == kNoHostID))
        return nullptr;
    // operator[] inserts a null pointer on first use, and the next line replaces it. Later Gets
    // return the same boss, and so the same face pointers.
    HostBoss*& boss = Lasting()[object];
    if (!boss)
        boss = new HostBoss(object, 0, false);
    return boss;
}

HostBoss* HostBoss::MakeTransient(const HostObject& object, ClassID objectClass)
{
    // Starts with zero references. It ends only when a query has added one and a Release brings
    // the count back to zero, or when QueryTransient fails.
    HostBoss* boss = new HostBoss(object, objectClass, true);
    Transient().insert(boss);
    return boss;
}

HostBoss* HostBoss::Of(const IPMUnknown* object)
{
    const BossFace* face = dynamic_cast<const BossFace*>(object);
    return face ? &face->Boss() : nullptr;
}

void HostBoss::ClearLasting()
{
    // Swapping first means the shared map is already empty while the old bosses are deleted.
    std::map<HostObject, HostBoss*> bosses;
    bosses.swap(Lasting());
    for (auto& entry : bosses)
        delete entry.second;
}

// Sums the counts of lasting and transient bosses; a nonzero total shows interfaces the plug-in
// still holds.
int32 HostBoss::CountReferences()
{
    int32 count = 0;
    for (const auto& entry : Lasting())
        count += entry.second->fReferences;
    for (const HostBoss* boss : Transient())
        count += boss->fReferences;
    return count;
}

IPMUnknown* HostBoss::QueryTransient(HostBoss* boss, PMIID interfaceID)
{
    // On failure, the boss has no reference and nothing else holds it, so it is ended here, which
    // also releases the host object.
    IPMUnknown* face = boss->QueryInterface(interfaceID);
    if (!face)
        boss->End();
    return face;
}

IPMUnknown* HostBoss::FindInterface(PMIID interfaceID) const
{
    // IID_IUNKNOWN answers with the first face already built, in PMIID order; a boss that has
    // built none gives nil.
    if (interfaceID == IID_IUNKNOWN)
        return fFaces.empty() ? nullptr : fFaces.begin()->second->Unknown();
    if (!IsInterfaceOfKind(fObject.fKind, interfaceID) || !GetHostServices().HasInterface(fObject, interfaceID))
        return nullptr;
    // A nil result from the factory is not kept as a face, so the next query for that id asks the
    // factory again.
    std::unique_ptr<BossFace>& face = fFaces[interfaceID];
    if (!face)
        face = MakeFace(*const_cast<HostBoss*>(this), interfaceID);
    return face ? face->Unknown() : nullptr;
}

IPMUnknown* HostBoss::QueryInterface(PMIID interfaceID) const
{
    IPMUnknown* face = FindInterface(interfaceID);
    // Only a found face adds a reference, so a failed query leaves the count unchanged.
    if (face)
        AddRef();
    return face;
}

void HostBoss::Release() const
{
    // A lasting object stays with its boss; its count only shows what the
    // plug-in holds.
    if (--fReferences == 0 && fTransient)
        End();
}

// Leaves the transient set and tells the host before deleting itself, so CountReferences never
// reads a freed boss. Nothing may touch the boss after this call.
void HostBoss::End() const
{
    Transient().erase(this);
    GetHostServices().ReleaseObject(fObject);
    delete this;
}

// Only the root UID of a document's database names the document itself. Any other UID, a book's
// database or any other database gives kNoHostID.
HostID DocumentOf(const UIDRef& ref)
{
    const HostDataBase* dataBase = dynamic_cast<const HostDataBase*>(ref.GetDataBase());
    if (!dataBase || dataBase->GetOwner().fKind != HostObjectKind::kDocument)
        return kNoHostID;
    return ref.GetUID() == dataBase->GetRootUID() ? dataBase->GetOwner().fID : kNoHostID;
}

// Gives the id only when the interface came from a boss of the expected kind; for example, a
// command passed where a document is expected yields kNoHostID.
HostID HostIDOf(const IPMUnknown* object, HostObjectKind kind)
{
    const HostBoss* boss = HostBoss::Of(object);
    return boss && boss->Object().fKind == kind ? boss->Object().fID : kNoHostID;
}

// Copies the list's UIDs into a plain vector for the host.
std::vector<UID> UIDsOf(const UIDList& list)
{
    return list.GetUIDs().Items();
}
