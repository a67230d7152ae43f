/*
 * Gathers interface instances made by plug-ins into one reference-counted object.
 * AddImplementation asks a plug-in to build an instance with this object as its boss and records
 * the pair, and QueryInterface hands instances out by interface ID. When the count reaches zero,
 * Destroy returns each instance to the plug-in that made it, newest first, then deletes the
 * object. While that runs, AddRef and Release do nothing.
 */
#include "ImplementationBoss.h"

#include "PlugIn.h"

ImplementationBoss* ImplementationBoss::Create(ClassID bossClass)
{
    return new ImplementationBoss(bossClass);
}

ImplementationBoss::ImplementationBoss(ClassID bossClass)
    : fClass(bossClass)
{
}

ImplementationBoss::~ImplementationBoss() = default;

bool ImplementationBoss::AddImplementation(PMIID interfaceID, const IPlugIn& plugIn, ImplementationID implementation)
{
    // The new instance gets this object as its boss. If the plug-in has no factory for the
    // implementation, nothing is stored and false is returned.
    IPMUnknown* instance = plugIn.CreateInstance(implementation, this);
    if (!instance)
        return false;
    // A pointer to the plug-in is kept because Destroy calls back into it, so the plug-in must
    // outlive this object.
    fParts.push_back(Part {interfaceID, &plugIn, implementation, instance});
    return true;
}

// The search is linear and the first part added for an interface ID wins. Every successful lookup,
// including the object itself, counts one reference on this object, not on the part.
IPMUnknown* ImplementationBoss::QueryInterface(PMIID interfaceID) const
{
    if (interfaceID == IID_IUNKNOWN) {
        AddRef();
        return const_cast<ImplementationBoss*>(this);
    }
    for (const Part& part : fParts) {
        if (part.fInterface == interfaceID) {
            AddRef();
            return part.fInstance;
        }
    }
    return nullptr;
}

void ImplementationBoss::AddRef() const
{
    if (!fDestroying)
        ++fReferences;
}

void ImplementationBoss::Release() const
{
    // Implementations that release what they hold while they end must not
    // end the object a second time.
    if (fDestroying)
        return;
    if (--fReferences == 0)
        Destroy();
}

void ImplementationBoss::Destroy() const
{
    // Setting this first freezes the count, so releases made by instances during their own
    // teardown cannot reach Destroy again.
    fDestroying = true;
    ImplementationBoss* self = const_cast<ImplementationBoss*>(this);
    while (!self->fParts.empty()) {
        // Each part is copied and popped before its instance is destroyed, so the list is never
        // walked while a callback runs. Parts go in reverse order of adding.
        const Part part = self->fParts.back();
        self->fParts.pop_back();
        part.fPlugIn->DestroyInstance(part.fImplementation, part.fInstance);
    }
    delete self;
}
