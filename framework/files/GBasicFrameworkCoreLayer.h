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
    // A scope holder: initialises on construction, finalises on destruction
    // only what its own Initialize raised. A failed start-up left the count
    // as it was, so a Finalize then would take down a framework that another
    // caller started.
    GBasicFrameworkCoreLayer()
        : fInitialized(Initialize())
    {
    }
    ~GBasicFrameworkCoreLayer()
    {
        if (fInitialized)
            Finalize();
    }
    GBasicFrameworkCoreLayer(const GBasicFrameworkCoreLayer&) = delete;
    GBasicFrameworkCoreLayer& operator=(const GBasicFrameworkCoreLayer&) = delete;

    // Whether this holder's Initialize succeeded.
    bool IsInitialized() const { return fInitialized; }

    static bool Initialize();
    static void Finalize();

    static int32_t GetInitializeCount();

    // The steps of the start-up, in their order.
    enum Step : int {
        cSystemStep = 2,
        cPlatformLayerStep = 3,
        cUnicodeStep = 4,
        cSignalStep = 5,
        cStringPoolSupportStep = 6,
        cSingletonsStep = 7,
        cStringsStep = 8,
        cPreferencesStep = 9,
        cFileTypeStep = 10,
        cIdleTimeStep = 11,
        cUserMessageStep = 12,
    };
    // For tests: called before (`done` false) and after (`done` true) each
    // step of a start-up; what it throws counts as that step's failure.
    using StepProbe = void (*)(int step, bool done);
    static void SetStepProbeForTest(StepProbe probe);

    // The steps of Initialize and Finalize.
    static void InitializeSingletons();
    static void InitializeStrings();
    static void FinalizeSingletons();
    // The language cache, then the string pool.
    static void FinalizeStrings();

private:
    static void Teardown(int reached);

    bool fInitialized;
};
