// GPlatformEncodingFactory: the process-wide source of the platform
// encodings. The platform layer installs its factory at start and removes it
// at stop; the registry owns the factory (it is not reference counted).
#pragma once

class GPlatformEncoding;

class GPlatformEncodingFactory {
public:
    // Each returns an encoding that the factory keeps alive; a caller that
    // keeps it takes a reference of its own.
    virtual GPlatformEncoding* GetPlatformEncoding() = 0;
    virtual GPlatformEncoding* GetShiftJISEncoding() = 0;
    virtual GPlatformEncoding* GetPRCEncoding() = 0;
    virtual ~GPlatformEncodingFactory();

    GPlatformEncodingFactory(const GPlatformEncodingFactory&) = delete;
    GPlatformEncodingFactory& operator=(const GPlatformEncodingFactory&) = delete;

    // The installed factory, or null.
    static GPlatformEncodingFactory* GetInstance();
    // Installs a factory (or none) and deletes the one installed before.
    static void SetInstance(GPlatformEncodingFactory* factory);

protected:
    GPlatformEncodingFactory() = default;
};
