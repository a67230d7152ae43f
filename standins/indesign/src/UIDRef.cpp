/*
 * Maps between interface pointers of host bosses and UIDRefs, each a database and a UID, in both
 * directions. GetDataBase finds the database of the boss behind a pointer, and GetUIDRef and
 * GetUID build on it. InstantiateFromUIDRef goes the other way, from a database and UID to a host
 * object, then queries that object's boss.
 */
#include "UIDRef.h"

#include "HostBoss.h"

const UIDRef UIDRef::gNull;

IDataBase* GetDataBase(const IPMUnknown* object)
{
    const HostBoss* boss = HostBoss::Of(object);
    if (!boss)
        return nullptr;
    // Book contents hold no database of their own; they use the database of the book that fOwner
    // names.
    if (boss->Object().fKind == HostObjectKind::kBookContent) {
        const HostBoss* book = HostBoss::Get(HostObject(HostObjectKind::kBook, boss->Object().fOwner));
        return book ? book->GetDataBase() : nullptr;
    }
    return boss->GetDataBase();
}

UIDRef GetUIDRef(const IPMUnknown* object)
{
    IDataBase* dataBase = GetDataBase(object);
    // Without a database the result is gNull, whatever the object's ID.
    return dataBase ? UIDRef(dataBase, GetHostObject(object).fID) : UIDRef::gNull;
}

UID GetUID(const IPMUnknown* object)
{
    return GetUIDRef(object).GetUID();
}

IPMUnknown* InstantiateFromUIDRef(const UIDRef& ref, PMIID interfaceID)
{
    const HostDataBase* dataBase = dynamic_cast<const HostDataBase*>(ref.GetDataBase());
    if (!dataBase || ref.GetUID() == kInvalidUID)
        return nullptr;
    const HostObject& owner = dataBase->GetOwner();
    // In a book's database the interfaces of a book's document name the
    // document of that UID, whatever the book's own UID.
    HostObject named;
    // Any other UID leaves named default-constructed before it is handed to HostBoss::Get.
    if (owner.fKind == HostObjectKind::kBook && IsInterfaceOfKind(HostObjectKind::kBookContent, interfaceID))
        named = HostObject(HostObjectKind::kBookContent, ref.GetUID(), owner.fID);
    else if (ref.GetUID() == dataBase->GetRootUID())
        named = owner;
    HostBoss* boss = HostBoss::Get(named);
    return boss ? boss->QueryInterface(interfaceID) : nullptr;
}
