// The I/O registry of the I/O Kit stand-in, as far as the framework reads it:
// the network interfaces and their hardware addresses.
//
// Linux's own view of the network hardware stands in for the registry: the
// folder /sys/class/net (or the folder named by the setting
// OSTREL_NET_CLASS_DIR), read when the services are matched. Only physical
// Ethernet interfaces appear (link type 1, a "device" link to the hardware, an
// address that is not all zero), ordered by interface index. Each has the
// registry's shape in the service plane: the interface (class
// "IOEthernetInterface", property "BSD Name"), its parent the controller
// (property "IOMACAddress", 6 bytes), and the controller's parent the device,
// which carries "built-in" unless the hardware hangs on a USB bus.
//
// Registry objects are handles with a count: every object handed out belongs
// to the caller until IOObjectRelease. They may be used from any thread.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>
#include <IOKit/IOKitKeys.h>
#include <IOKit/IOTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const mach_port_t kIOMasterPortDefault;
extern const mach_port_t kIOMainPortDefault;

// The main port; `bootstrapPort` is ignored.
kern_return_t IOMasterPort(mach_port_t bootstrapPort, mach_port_t* masterPort);
kern_return_t IOMainPort(mach_port_t bootstrapPort, mach_port_t* mainPort);

// {"IOProviderClass": name}; null for a null name. The caller releases it,
// or hands it to IOServiceGetMatchingServices, which takes it over.
CFMutableDictionaryRef IOServiceMatching(const char* name);
// An iterator over the services whose class is the matching dictionary's
// "IOProviderClass" (only "IOEthernetInterface" has any); an unknown class
// gives an empty iterator. Takes over one reference of `matching`, also on
// failure.
kern_return_t IOServiceGetMatchingServices(
    mach_port_t masterPort, CFDictionaryRef matching, io_iterator_t* existing);
// The next object, which the caller releases; IO_OBJECT_NULL at the end.
io_object_t IOIteratorNext(io_iterator_t iterator);
// kIOReturnNoDevice for an entry without a parent in the plane,
// kIOReturnBadArgument for a plane other than the service plane.
kern_return_t IORegistryEntryGetParentEntry(
    io_registry_entry_t entry, const char* plane, io_registry_entry_t* parent);
// The property's value, which the caller releases; null when the entry has no
// such property.
CFTypeRef IORegistryEntryCreateCFProperty(
    io_registry_entry_t entry, CFStringRef key, CFAllocatorRef allocator, IOOptionBits options);
// kIOReturnBadArgument for a handle that is not (or no longer) an object.
kern_return_t IOObjectRelease(io_object_t object);

#ifdef __cplusplus
}
#endif
