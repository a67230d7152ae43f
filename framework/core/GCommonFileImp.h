// The root of the platform file handles: portable code keeps and deletes a
// platform file through this type without knowing the platform.
#pragma once

class GCommonFileImp {
public:
    GCommonFileImp() = default;
    GCommonFileImp(const GCommonFileImp&) = delete;
    GCommonFileImp& operator=(const GCommonFileImp&) = delete;
    virtual ~GCommonFileImp() = default;
};
