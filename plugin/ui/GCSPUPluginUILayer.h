// GCSPUPluginUILayer: the plug-in's interface layer, the one call with which
// the plug-in shell brings up (and later takes down) everything the export
// dialog needs: Qt's library path for the platform plug-ins in the bundle
// ("QtLibs" beside the folder of the plug-in's executable), the Qt toolkit
// layer, the plug-in tools layer (which chooses the interface language),
// Qt's own texts in that language, and the plug-in's user-message service
// (GCSPUUserMessage), which replaces the toolkit's. It registers no texts of
// its own.
//
// Counted like every layer: only the first Initialize starts, only the last
// Finalize stops, and a surplus Finalize changes nothing. A start that fails
// stops again what it had started and leaves the count at 0, so that the
// next Initialize tries again: an exception passes on, a tools layer that
// reports failure makes Initialize answer false. Finalize never throws: a
// step that fails is traced and the others still run. Main thread only.
#pragma once

#include <cstdint>

class GCSPUPluginUILayer {
public:
    GCSPUPluginUILayer() = delete;

    static bool Initialize();
    static void Finalize();

    static int32_t GetInitializeCount();
};
