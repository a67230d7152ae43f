// sysctlbyname, for the few names the framework asks about. Linux has no
// sysctl interface of this kind; the values come from /proc.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Known names:
// - "machdep.cpu.brand_string": the processor's model name, a NUL-terminated
//   string ("model name" in /proc/cpuinfo; ENOENT where the kernel gives none).
// - "hw.ncpu", "hw.logicalcpu": the processors online, an int.
// With a null `oldp` only the size is stored in `*oldlenp`. A buffer that is
// too small gets nothing and the call fails with ENOMEM. Setting a value
// (`newp`) fails with EPERM, an unknown name with ENOENT. 0 on success, else
// -1 with errno set.
int sysctlbyname(const char* name, void* oldp, size_t* oldlenp, void* newp, size_t newlen);

#ifdef __cplusplus
}
#endif
