// GPrefMemoryModule: a preference module kept in memory. A flush commits the
// live table to the stored table; a refresh brings the stored table back,
// dropping every change since the last flush.
#pragma once

#include "GPrefModule.h"

class GPrefMemoryModule : public GPrefModule {
public:
    GPrefMemoryModule();
    // The stored table read from preferences text ("#BEGINPREFS" ...
    // "#ENDPREFS"); a damaged text gives what could be read.
    explicit GPrefMemoryModule(const GString& text);
    ~GPrefMemoryModule() override;

    void ReadDict() override;
    void WriteDict() override;

    // The live table as preferences text, beginning with the byte-order mark
    // U+FEFF.
    void GetPrefsData(GString& out) const;

private:
    GAutoPtr<GroupTable> fStored;
};
