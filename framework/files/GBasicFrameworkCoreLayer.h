// GBasicFrameworkCoreLayer: brings the framework up and takes it down.
//
// The lowest of the program's layers. Each layer has a static, counted
// Initialize and Finalize: only the first Initialize starts the services and
// only the last Finalize stops them. A higher layer initialises the layers it
// stands on first and finalises them last. This layer's count is guarded by a
// mutex, so a second thread waits until the framework is up or down.
//
// A start-up that fails (a platform step answering false, or an exception)
// stops again what it had started and leaves the count at 0, so that the
// next Initialize tries again. Finalize never throws: a failure of a step is
// traced and the others still run.
#pragma once

#include <cstdint>

class GBasicFrameworkCoreLayer {
public:
    // A scope holder: initialises on construction, finalises on destruction.
    GBasicFrameworkCoreLayer() { Initialize(); }
    ~GBasicFrameworkCoreLayer() { Finalize(); }
    GBasicFrameworkCoreLayer(const GBasicFrameworkCoreLayer&) = delete;
    GBasicFrameworkCoreLayer& operator=(const GBasicFrameworkCoreLayer&) = delete;

    static bool Initialize();
    static void Finalize();

    static int32_t GetInitializeCount();

    // The steps of Initialize and Finalize.
    static void InitializeSingletons();
    static void InitializeStrings();
    static void FinalizeSingletons();
    // The language cache, then the string pool.
    static void FinalizeStrings();

private:
    static void Teardown(int reached);

    static int32_t sInitialized;
};
