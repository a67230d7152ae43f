/*
 * Keeps a list of observer registrations guarded by fMutex and delivers each notification to the
 * registrations whose name and object filters match it. Each registration gets a fresh id from
 * fNextID, so delivery can tell whether that exact registration still exists. postNotification
 * copies the matches while holding the lock, then calls them outside it. A handler removed by an
 * earlier handler in the same post is skipped. A registration added during a post is first seen by
 * the next post.
 */
#include <Foundation/NSNotificationCenter.h>

#include <algorithm>

NSNotificationCenter& NSNotificationCenter::defaultCenter()
{
    static NSNotificationCenter sCenter;
    return sCenter;
}

void NSNotificationCenter::addObserver(
    const void* observer, Handler handler, const std::string& name, const void* object)
{
    // A null observer or an empty handler is ignored. Adding the same observer twice creates two
    // registrations and two calls per post.
    if (!observer || !handler)
        return;
    std::lock_guard<std::mutex> lock(fMutex);
    Registration registration;
    registration.fID = fNextID++;
    registration.fObserver = observer;
    registration.fHandler = std::move(handler);
    registration.fName = name;
    registration.fObject = object;
    fRegistrations.push_back(std::move(registration));
}

void NSNotificationCenter::removeObserver(const void* observer)
{
    std::lock_guard<std::mutex> lock(fMutex);
    // Drops every registration of this observer, whatever its name or object filter.
    fRegistrations.erase(std::remove_if(fRegistrations.begin(), fRegistrations.end(),
                             [observer](const Registration& r) { return r.fObserver == observer; }),
        fRegistrations.end());
}

bool NSNotificationCenter::IsRegistered(uint64_t id) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return std::any_of(fRegistrations.begin(), fRegistrations.end(),
        [id](const Registration& r) { return r.fID == id; });
}

void NSNotificationCenter::postNotification(const NSNotification& notification)
{
    // Handlers run without the lock: they may register, remove or post.
    std::vector<Registration> matching;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        for (const Registration& r : fRegistrations) {
            // An empty name or a null object acts as a wildcard. For example, a registration with
            // name "" and object X receives every name posted with X.
            if ((r.fName.empty() || r.fName == notification.name)
                && (!r.fObject || r.fObject == notification.object))
                matching.push_back(r);
        }
    }
    for (const Registration& r : matching) {
        // The registration is checked again because an earlier handler in this loop may have
        // removed its observer.
        if (IsRegistered(r.fID))
            r.fHandler(notification);
    }
}

void NSNotificationCenter::postNotificationName(const std::string& name, const void* object)
{
    NSNotification notification;
    notification.name = name;
    notification.object = object;
    postNotification(notification);
}
