// sysctlbyname and sysctl, for the few names the framework asks about. Linux
// has no sysctl interface of this kind; the values come from /proc.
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

#define CTL_KERN 1
#define KERN_ARGMAX 8
#define KERN_PROCARGS2 49

// Known names (the same rules for sizes, setting and unknown names):
// - { CTL_KERN, KERN_ARGMAX }: the largest argument area, an int.
// - { CTL_KERN, KERN_PROCARGS2, pid }: the process's argument count (an
//   int), its executable's path (NUL-terminated), NUL padding to the size of
//   a pointer, then the arguments, each NUL-terminated. ESRCH when there is
//   no such process, EPERM when it cannot be read.
int sysctl(int* name, unsigned int namelen, void* oldp, size_t* oldlenp, void* newp, size_t newlen);

#ifdef __cplusplus
}
#endif
