/*
 * Runs the open panel without a window: a process-wide responder, set by NSOpenPanelSetResponder,
 * answers with paths. runModal keeps them only when every path passes the panel's settings. No
 * responder, no paths, several paths without multiple selection, or any path refused gives Cancel
 * with no URLs.
 */
#include <AppKit/NSOpenPanel.h>

#include <mutex>

#include <sys/stat.h>

namespace {

std::mutex& ResponderMutex()
{
    static std::mutex sMutex;
    return sMutex;
}

NSOpenPanelResponder& Responder()
{
    static NSOpenPanelResponder sResponder;
    return sResponder;
}

// Whether the panel's settings let the user choose the item at `url`.
bool IsChoosable(const NSOpenPanel& panel, const NSURL& url)
{
    struct stat info;
    // stat follows links, so a link is judged by its target; a path that does not exist is never
    // choosable.
    if (::stat(url.path().c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return panel.canChooseFiles();
    std::optional<bool> package;
    // A package folder falls under the file setting, not the folder one.
    if (url.getResourceValue(package, NSURLIsPackageKey, nullptr) && package.value_or(false))
        return panel.canChooseFiles();
    return panel.canChooseDirectories();
}

} // namespace

NSModalResponse NSOpenPanel::runModal()
{
    // Cleared first, so a cancelled run leaves no URLs.
    fURLs.clear();
    NSOpenPanelResponder responder;
    {
        std::lock_guard<std::mutex> lock(ResponderMutex());
        // Copied under the lock and called outside it, so a responder may itself call
        // NSOpenPanelSetResponder without deadlocking.
        responder = Responder();
    }
    if (!responder)
        return NSModalResponseCancel;
    const std::vector<std::string> paths = responder(*this);
    if (paths.empty() || (paths.size() > 1 && !fAllowsMultipleSelection))
        return NSModalResponseCancel;
    std::vector<NSURL> urls;
    for (const std::string& path : paths) {
        const std::optional<NSURL> url = NSURL::fileURLWithPath(path);
        if (!url || !IsChoosable(*this, *url))
            return NSModalResponseCancel;
        urls.push_back(*url);
    }
    fURLs = std::move(urls);
    return NSModalResponseOK;
}

NSOpenPanelResponder NSOpenPanelSetResponder(NSOpenPanelResponder responder)
{
    std::lock_guard<std::mutex> lock(ResponderMutex());
    // The previous responder is returned so the caller can put it back.
    NSOpenPanelResponder previous = std::move(Responder());
    Responder() = std::move(responder);
    return previous;
}
