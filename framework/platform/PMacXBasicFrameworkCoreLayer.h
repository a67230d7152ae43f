// PMacXBasicFrameworkCoreLayer: the platform half of the framework's counted
// start and stop. The first Initialize installs the platform encoding
// factory, the process and system information, sets the CR line ending and
// raises the open-file limit; the Finalize that brings the count back to 0
// removes the three singletons. The start-up layer calls both under its own
// mutex.
#pragma once

#include <cstdint>

class PMacXBasicFrameworkCoreLayer {
public:
    // True when the layer is up. A first Initialize that fails undoes what it
    // did and its count, so that the next call tries again.
    static bool Initialize();
    // A count that would fall below 0 stays at 0 and nothing else happens.
    static void Finalize();

    static void InitializeSingletons();
    static void FinalizeSingletons();
    // Raises the soft open-file limit to the most this process may have.
    static void SetMaxOpenFilesForOurProcess();

    static int32_t GetInitializeCount();
    // 0 until the open-file limit has been raised, then that limit.
    static int32_t GetMaxFilesOpenForThisProcess() { return sMaxFilesOpenForThisProcess; }

    // For tests: makes the next first Initialize fail after installing the
    // singletons.
    static void SetFailNextInitializeForTest(bool fail) { sFailNextInitialize = fail; }

private:
    static int32_t sMaxFilesOpenForThisProcess;
    static bool sFailNextInitialize;
};
