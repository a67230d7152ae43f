// GPPPrinterProcessorLayer: the messaging layer of a process that sends to
// or listens for the Ostrelets: the framework, the Ostrelet core layer, the
// message manager and the layer's texts.
//
// Counted like every layer: only the first Initialize starts, only the last
// Finalize stops. A start-up that fails stops again what it had started,
// leaves the count as it was and answers false (GetLastError names the
// failure); nothing is thrown. Finalize never throws.
#pragma once

#include <cstdint>

class GPPPrinterProcessorLayer {
public:
    GPPPrinterProcessorLayer() = delete;

    // False, with nothing left started, when a layer below did not start.
    static bool Initialize();
    static void Finalize();

    static int32_t GetInitializeCount();
    // The exception id that made the last start-up fail; 0 when it
    // succeeded or failed without one.
    static int32_t GetLastError();

private:
    static int32_t sLastError;
};
