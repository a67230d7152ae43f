// GFileTypeImp: the platform's hook that names kinds of files the registry
// does not know. GFileType asks an installed hook for the descriptor of
// every type it makes on the fly; nothing is installed by default, and such
// types then have an empty descriptor.
#pragma once

#include <cstdint>

class GString;

class GFileTypeImp {
public:
    GFileTypeImp() = default;
    virtual ~GFileTypeImp() = default;
    GFileTypeImp(const GFileTypeImp&) = delete;
    GFileTypeImp& operator=(const GFileTypeImp&) = delete;

    // Fills `descriptor` for an extension given without its dot.
    virtual void GetDescriptorForExtension(const GString& extension, GString& descriptor) = 0;
    // Fills `descriptor` for Mac codes given as numbers, the first character
    // most significant.
    virtual void GetDescriptorForCreatorAndType(uint32_t creator, uint32_t type, GString& descriptor) = 0;
};
