// GPPPrinterProcessorLayer: the messaging layer of a process that sends to
// or listens for the Ostrelets: the framework, the Ostrelet core layer, the
// message manager and the layer's texts.
//
// Counted like every layer: only the first Initialize starts, only the last
// Finalize stops. A start-up that fails stops again what it had started and
// leaves the count as it was (a failure of the message manager passes on);
// Finalize never throws.
#pragma once

#include <cstdint>

class GPPPrinterProcessorLayer {
public:
    GPPPrinterProcessorLayer() = delete;

    // False, with nothing left started, when a layer below did not start.
    static bool Initialize();
    static void Finalize();

    static int32_t GetInitializeCount();

private:
    static int32_t sInitialized;
};
