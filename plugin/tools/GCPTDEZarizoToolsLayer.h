// GCPTDEZarizoToolsLayer: the plug-in's tools layer: the framework, the
// messaging layer, the clean-up of the plug-in's list of items to delete,
// the interface language with the plug-in's translations and the texts of
// the export messages.
//
// Counted like every layer: only the first Initialize starts, only the last
// Finalize stops, a surplus Finalize changes nothing. A start-up that fails
// stops again what it had started and leaves the count as it was (a failure
// below passes on as false, an exception is passed on); Finalize never throws.
// The plug-in's preference module (-3) is installed before the first
// Initialize.
#pragma once

#include <cstdint>

class GCPTApplicationLocale;

class GCPTDEZarizoToolsLayer {
public:
    GCPTDEZarizoToolsLayer() = delete;

    static bool Initialize();
    static void Finalize();

    static int32_t GetInitializeCount();
    // The interface language while the layer is up; null otherwise.
    static const GCPTApplicationLocale* GetLocale();

private:
    static GCPTApplicationLocale* sLocale;
};
