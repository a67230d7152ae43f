/*
 * Provides a small part of IOKit over one process-wide handle table. IOServiceGetMatchingServices
 * builds an iterator that holds the Ethernet interfaces macfacts finds, and holds none for any
 * other provider class. IOIteratorNext turns each pending interface into an interface entry.
 * IORegistryEntryGetParentEntry then walks from interface to controller to device, and each step
 * is a new handle that carries its own copy of the same interface. Properties are computed per
 * kind from that copy. Each handle starts with a count of one that IOObjectRelease drops, and one
 * mutex guards the whole table.
 */
#include "CFStringPrivate.h"
#include "MacFacts.h"

#include <CoreFoundation/CFData.h>
#include <IOKit/IOKitLib.h>
#include <IOKit/network/IOEthernetController.h>
#include <IOKit/network/IOEthernetInterface.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

// Both default ports are MACH_PORT_NULL, which IOServiceGetMatchingServices accepts as well as
// cMainPort.
const mach_port_t kIOMasterPortDefault = MACH_PORT_NULL;
const mach_port_t kIOMainPortDefault = MACH_PORT_NULL;

namespace {

// The port IOMasterPort hands out; any value will do, as long as it is the
// same every time.
const mach_port_t cMainPort = 0x0b03;

enum class Kind { kIterator, kInterface, kController, kDevice };

// One table entry per handle; which fields matter depends on fKind.
struct RegistryObject {
    Kind fKind = Kind::kIterator;
    // Reference count; Release erases the entry when it reaches zero.
    int fCount = 1;
    // Interface, controller and device: the interface they belong to.
    macfacts::EthernetInterface fInterface;
    // Iterator: what is left to hand out.
    std::vector<macfacts::EthernetInterface> fPending;
    // Iterator: index of the next entry in fPending to hand out; it only moves forward, so an
    // iterator cannot be rewound.
    size_t fNext = 0;
};

class Registry {
public:
    static Registry& Get()
    {
        // Never destroyed, so that handles may be released while the process ends.
        static Registry* sRegistry = new Registry;
        return *sRegistry;
    }

    io_object_t Add(RegistryObject&& object)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        // Handles wrap from UINT32_MAX back to 1, so 0 (IO_OBJECT_NULL) is never issued, and
        // handles still in use are skipped: with last handle 5 and 6 live, the next one is 7.
        do {
            fLastHandle = fLastHandle == UINT32_MAX ? 1 : fLastHandle + 1;
        } while (fObjects.count(fLastHandle) != 0);
        fObjects.emplace(fLastHandle, std::move(object));
        return fLastHandle;
    }

    // Runs `action` on the object under the lock; false when there is none.
    template <class Action> bool With(io_object_t handle, Action action)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto found = fObjects.find(handle);
        if (found == fObjects.end())
            return false;
        // The action runs under the non-recursive mutex, so it must not call Add, With or Release
        // itself.
        action(found->second);
        return true;
    }

    bool Release(io_object_t handle)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto found = fObjects.find(handle);
        if (found == fObjects.end())
            return false;
        if (--found->second.fCount == 0)
            fObjects.erase(found);
        return true;
    }

private:
    std::mutex fMutex;
    std::map<io_object_t, RegistryObject> fObjects;
    io_object_t fLastHandle = 0;
};

io_object_t AddEntry(Kind kind, const macfacts::EthernetInterface& interface)
{
    RegistryObject object;
    object.fKind = kind;
    object.fInterface = interface;
    // Copies the interface into a new entry of the given kind; the caller owns the returned
    // handle.
    return Registry::Get().Add(std::move(object));
}

CFDataRef CopyBytes(const unsigned char* bytes, size_t length)
{
    return CFDataCreate(nullptr, bytes, static_cast<CFIndex>(length));
}

// Each entry kind answers exactly one key, and any other key or kind gives nullptr; a returned
// object is newly created and belongs to the caller.
CFTypeRef CopyProperty(const RegistryObject& object, const std::string& key)
{
    const macfacts::EthernetInterface& interface = object.fInterface;
    switch (object.fKind) {
    case Kind::kInterface:
        if (key == kIOBSDNameKey)
            return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(interface.fName.data()),
                static_cast<CFIndex>(interface.fName.size()), kCFStringEncodingUTF8, false);
        break;
    case Kind::kController:
        if (key == kIOMACAddress)
            return CopyBytes(interface.fAddress.data(), interface.fAddress.size());
        break;
    case Kind::kDevice:
        // Present only on built-in devices, with a single zero byte as its value; for a USB
        // adapter the key is absent.
        if (key == "built-in" && interface.fBuiltIn) {
            const unsigned char present = 0;
            return CopyBytes(&present, 1);
        }
        break;
    case Kind::kIterator:
        break;
    }
    return nullptr;
}

} // namespace

// The bootstrap port is ignored; the same constant comes back on every call.
kern_return_t IOMasterPort(mach_port_t, mach_port_t* masterPort)
{
    if (!masterPort)
        return kIOReturnBadArgument;
    *masterPort = cMainPort;
    return KERN_SUCCESS;
}

kern_return_t IOMainPort(mach_port_t bootstrapPort, mach_port_t* mainPort)
{
    return IOMasterPort(bootstrapPort, mainPort);
}

CFMutableDictionaryRef IOServiceMatching(const char* name)
{
    if (!name)
        return nullptr;
    CFStringRef value = CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8);
    if (!value)
        return nullptr;
    CFMutableDictionaryRef matching = CFDictionaryCreateMutable(
        nullptr, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(matching, CFSTR(kIOProviderClassKey), value);
    CFRelease(value);
    return matching;
}

kern_return_t IOServiceGetMatchingServices(
    mach_port_t masterPort, CFDictionaryRef matching, io_iterator_t* existing)
{
    std::string providerClass;
    if (matching) {
        const void* value = CFDictionaryGetValue(matching, CFSTR(kIOProviderClassKey));
        if (value && CFGetTypeID(value) == CFStringGetTypeID())
            providerClass = CFStringToUTF8(static_cast<CFStringRef>(value));
        // A non-null matching dictionary is released on every path, the bad-argument returns
        // included, so it is read before the arguments are checked.
        CFRelease(matching);
    }
    if (!existing || !matching || (masterPort != cMainPort && masterPort != kIOMasterPortDefault))
        return kIOReturnBadArgument;
    RegistryObject iterator;
    iterator.fKind = Kind::kIterator;
    // Another class, or a dictionary without a string class, still gives a valid iterator, one
    // that yields nothing.
    if (providerClass == kIOEthernetInterfaceClass)
        iterator.fPending = macfacts::GetEthernetInterfaces();
    *existing = Registry::Get().Add(std::move(iterator));
    return KERN_SUCCESS;
}

io_object_t IOIteratorNext(io_iterator_t iterator)
{
    macfacts::EthernetInterface next;
    bool found = false;
    Registry::Get().With(iterator, [&](RegistryObject& object) {
        if (object.fKind == Kind::kIterator && object.fNext < object.fPending.size()) {
            next = object.fPending[object.fNext++];
            found = true;
        }
    });
    // The interface is copied out under the lock, and the entry is added after With returns,
    // because Add takes the same mutex. An exhausted or unknown iterator gives IO_OBJECT_NULL.
    return found ? AddEntry(Kind::kInterface, next) : IO_OBJECT_NULL;
}

kern_return_t IORegistryEntryGetParentEntry(
    io_registry_entry_t entry, const char* plane, io_registry_entry_t* parent)
{
    // Only the service plane is supported.
    if (!parent || !plane || std::strcmp(plane, kIOServicePlane) != 0)
        return kIOReturnBadArgument;
    Kind kind = Kind::kIterator;
    macfacts::EthernetInterface interface;
    if (!Registry::Get().With(entry, [&](RegistryObject& object) {
            kind = object.fKind;
            interface = object.fInterface;
        }))
        return kIOReturnBadArgument;
    // Every call creates a fresh parent handle, even for the same entry, and each one must be
    // released. A device is the top of the chain, and an iterator has no parent.
    switch (kind) {
    case Kind::kInterface:
        *parent = AddEntry(Kind::kController, interface);
        return KERN_SUCCESS;
    case Kind::kController:
        *parent = AddEntry(Kind::kDevice, interface);
        return KERN_SUCCESS;
    case Kind::kDevice:
        return kIOReturnNoDevice;
    case Kind::kIterator:
        break;
    }
    return kIOReturnBadArgument;
}

CFTypeRef IORegistryEntryCreateCFProperty(
    io_registry_entry_t entry, CFStringRef key, CFAllocatorRef, IOOptionBits)
{
    if (!key)
        return nullptr;
    const std::string name = CFStringToUTF8(key);
    CFTypeRef value = nullptr;
    // An unknown handle leaves value null.
    Registry::Get().With(entry, [&](RegistryObject& object) { value = CopyProperty(object, name); });
    return value;
}

kern_return_t IOObjectRelease(io_object_t object)
{
    // An unknown or already released handle gives kIOReturnBadArgument.
    return Registry::Get().Release(object) ? KERN_SUCCESS : kIOReturnBadArgument;
}
