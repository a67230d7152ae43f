// The SDK's side of a host object: a boss that names the object by its
// HostObject and hands out its interfaces ("faces"), each of which forwards
// to the installed HostServices.
//
// Lasting objects (session, application, documents, books, ...) have one
// boss each for as long as the host stays installed, so the same object
// always gives the same interface pointers; their reference counts only
// tell whether the plug-in released what it queried. Commands, created
// objects and file handlers end with their last reference, and the host is
// told.
#pragma once

#include "HostServices.h"
#include "IDataBase.h"
#include "IPMUnknown.h"
#include "UIDList.h"

#include <map>
#include <memory>
#include <vector>

class HostBoss;

// The database of a document or a book: its root UID is the owner's id.
class HostDataBase : public IDataBase {
public:
    explicit HostDataBase(const HostObject& owner)
        : fOwner(owner)
    {
    }
    const HostObject& GetOwner() const { return fOwner; }
    UID GetRootUID() const override { return fOwner.fID; }

private:
    HostObject fOwner;
};

// One interface of a boss.
class BossFace {
public:
    explicit BossFace(HostBoss& boss)
        : fBoss(boss)
    {
    }
    virtual ~BossFace() = default;
    BossFace(const BossFace&) = delete;
    BossFace& operator=(const BossFace&) = delete;

    virtual IPMUnknown* Unknown() = 0;
    HostBoss& Boss() const { return fBoss; }

protected:
    HostBoss& fBoss;
};

class HostBoss {
public:
    // The boss of a lasting object, made on first use; nil for no object.
    static HostBoss* Get(const HostObject& object);
    // A new boss of a command, created object or file handler, without
    // references yet; `objectClass` is the class it was made of.
    static HostBoss* MakeTransient(const HostObject& object, ClassID objectClass);
    // The boss behind an interface the SDK handed out; nil for any other.
    static HostBoss* Of(const IPMUnknown* object);
    // Ends the bosses of lasting objects (the host changes).
    static void ClearLasting();
    static int32 CountReferences();

    // An interface of the object without a reference added, or with one;
    // nil when the kind of object or the host object lacks it.
    template <class T>
    static T* Borrow(const HostObject& object)
    {
        HostBoss* boss = Get(object);
        return boss ? static_cast<T*>(boss->FindInterface(T::kDefaultIID)) : nullptr;
    }
    template <class T>
    static T* Query(const HostObject& object)
    {
        HostBoss* boss = Get(object);
        return boss ? static_cast<T*>(boss->QueryInterface(T::kDefaultIID)) : nullptr;
    }
    // The interface of a transient boss, with its first reference; a boss
    // that lacks it ends at once.
    static IPMUnknown* QueryTransient(HostBoss* boss, PMIID interfaceID);

    const HostObject& Object() const { return fObject; }
    ClassID GetClass() const { return fClass; }
    IDataBase* GetDataBase() const { return fDataBase.get(); }

    IPMUnknown* FindInterface(PMIID interfaceID) const;
    IPMUnknown* QueryInterface(PMIID interfaceID) const;
    void AddRef() const { ++fReferences; }
    void Release() const;

private:
    HostBoss(const HostObject& object, ClassID objectClass, bool transient);
    ~HostBoss();
    HostBoss(const HostBoss&) = delete;
    HostBoss& operator=(const HostBoss&) = delete;
    void End() const;

    HostObject fObject;
    ClassID fClass;
    bool fTransient;
    std::unique_ptr<HostDataBase> fDataBase;
    mutable std::map<PMIID, std::unique_ptr<BossFace>> fFaces;
    mutable int32 fReferences = 0;
};

// The face of interface I: reference counting and queries go to the boss.
template <class I>
class Face : public I, public BossFace {
public:
    explicit Face(HostBoss& boss)
        : BossFace(boss)
    {
    }

    IPMUnknown* QueryInterface(PMIID interfaceID) const override { return fBoss.QueryInterface(interfaceID); }
    void AddRef() const override { fBoss.AddRef(); }
    void Release() const override { fBoss.Release(); }
    IPMUnknown* Unknown() override { return this; }

protected:
    HostServices& Host() const { return GetHostServices(); }
    HostID ID() const { return fBoss.Object().fID; }
};

// The faces of each kind of object (one source per group).
std::unique_ptr<BossFace> MakeSessionFace(HostBoss& boss, PMIID interfaceID);
std::unique_ptr<BossFace> MakeUtilityFace(HostBoss& boss, PMIID interfaceID);
std::unique_ptr<BossFace> MakeDocumentFace(HostBoss& boss, PMIID interfaceID);
std::unique_ptr<BossFace> MakeBookFace(HostBoss& boss, PMIID interfaceID);
std::unique_ptr<BossFace> MakeCommandFace(HostBoss& boss, PMIID interfaceID);
std::unique_ptr<BossFace> MakePackageFace(HostBoss& boss, PMIID interfaceID);

// Host objects named by the SDK's own values.
HostID DocumentOf(const UIDRef& ref);
HostID HostIDOf(const IPMUnknown* object, HostObjectKind kind);
std::vector<UID> UIDsOf(const UIDList& list);
