// Notifications of the Foundation stand-in: the default centre, which hands
// a posted notification to every observer registered for its name and for
// its object (or for any object), in the order of registration, on the
// posting thread, before the post returns.
//
// Observers are identified by an address of their own choosing (the
// observing object); removing an observer also stops a delivery that is
// under way from reaching it afterwards. Any thread may register, remove and
// post.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct NSNotification {
    std::string name;
    // The sender, or null; compared by address only.
    const void* object = nullptr;
};

class NSNotificationCenter {
public:
    using Handler = std::function<void(const NSNotification&)>;

    static NSNotificationCenter& defaultCenter();

    // Registers `handler` for notifications named `name` (every name when
    // empty) from `object` (every sender when null).
    void addObserver(const void* observer, Handler handler, const std::string& name, const void* object);
    // Every registration of the observer.
    void removeObserver(const void* observer);

    void postNotification(const NSNotification& notification);
    void postNotificationName(const std::string& name, const void* object);

private:
    NSNotificationCenter() = default;

    struct Registration {
        uint64_t fID = 0;
        const void* fObserver = nullptr;
        Handler fHandler;
        std::string fName;
        const void* fObject = nullptr;
    };

    bool IsRegistered(uint64_t id) const;

    mutable std::mutex fMutex;
    std::vector<Registration> fRegistrations;
    uint64_t fNextID = 1;
};
