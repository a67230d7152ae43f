// GShiftJISEncoding: the way to the platform's Shift-JIS encoding.
#pragma once

class GPlatformEncoding;

class GShiftJISEncoding {
public:
    GShiftJISEncoding() = delete;

    // The installed factory's Shift-JIS encoding (kept alive by the factory),
    // or null while no factory is installed.
    static GPlatformEncoding* GetInstance();
};
