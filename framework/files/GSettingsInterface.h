// GSettingsInterface: read and write one setting without knowing the store
// behind it. Groups and keys are byte strings (ASCII text), compared byte for
// byte.
#pragma once

class GBuffer;
class GString;

class GSettingsInterface {
public:
    virtual ~GSettingsInterface() = default;

    // The stored value, or the shared empty string when there is none. The
    // reference stays valid until the store changes.
    virtual const GString& Get(const GBuffer& group, const GBuffer& key) const = 0;
    virtual void Set(const GBuffer& group, const GBuffer& key, const GString& value) = 0;
};
