// GBQCSharedObject: counts how many plug-ins of one host process share a Qt
// object (the application), in a dynamic property of the object itself, so
// that every copy of the toolkit in the process sees the same count and the
// last one to leave deletes the object.
#pragma once

class QObject;

class GBQCSharedObject {
public:
    GBQCSharedObject() = delete;

    // The integer property that holds the count.
    static const char* const cRefCountProperty;

    // The count is not 0. False for a null object.
    static bool IsShared(const QObject* object);
    // The count; 0 when the property is absent, not an integer, or the
    // object is null.
    static unsigned GetRefCount(const QObject* object);
    // Raises the count by `count`.
    static void Acquire(QObject* object, unsigned count);
    // Lowers the count by `count`; when that leaves nothing (the count was
    // `count` or less, also when absent) deletes the object.
    static void Release(QObject* object, unsigned count);
};
