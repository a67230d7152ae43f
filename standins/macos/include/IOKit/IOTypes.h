// Types of the I/O Kit stand-in, and the few Mach types they rest on.
#pragma once

#include <MacTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int mach_port_t;
typedef int kern_return_t;

#define MACH_PORT_NULL ((mach_port_t)0)
#define KERN_SUCCESS 0

typedef kern_return_t IOReturn;
typedef UInt32 IOOptionBits;

// Iterators, registry entries and services are all the same integer type as a Mach port, so the
// compiler cannot tell them apart; IO_OBJECT_NULL, zero, marks no object and ends an iteration.
typedef mach_port_t io_object_t;
typedef io_object_t io_iterator_t;
typedef io_object_t io_registry_entry_t;
typedef io_object_t io_service_t;

typedef char io_name_t[128];

#define IO_OBJECT_NULL ((io_object_t)0)

// Success shares the Mach value zero, so a kern_return_t from IOMasterPort and an IOReturn compare
// alike.
#define kIOReturnSuccess KERN_SUCCESS
#define kIOReturnError ((IOReturn)0xe00002bc)
#define kIOReturnNoDevice ((IOReturn)0xe00002c0)
#define kIOReturnBadArgument ((IOReturn)0xe00002c2)
#define kIOReturnNotFound ((IOReturn)0xe00002f0)

#ifdef __cplusplus
}
#endif
