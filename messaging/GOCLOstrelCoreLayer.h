// GOCLOstrelCoreLayer: the lowest messaging layer: the framework, the table
// of shared-memory identifiers and the layer's texts.
//
// Counted like every layer: only the first Initialize starts, only the last
// Finalize stops. A start-up that fails stops again what it had started and
// leaves the count as it was, so the next Initialize tries again; Finalize
// never throws.
#pragma once

#include <cstdint>

class GOCLOstrelCoreLayer {
public:
    GOCLOstrelCoreLayer() = delete;

    // False, with nothing left started, when the framework did not start.
    static bool Initialize();
    static void Finalize();

    static int32_t GetInitializeCount();
};
