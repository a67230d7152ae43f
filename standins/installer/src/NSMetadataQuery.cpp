/*
 * Builds the index roots from the settings, walks them inside startQuery and keeps the matching
 * bundles in a State the query shares with a run-loop block that posts the end of gathering. The
 * query owns State through a shared_ptr, while the block holds only a weak_ptr and the generation
 * of its start. So a query that is destroyed, stopped or restarted before the loop runs leaves
 * that block with nothing to post. Every write to State happens under its mutex.
 */
#include <Spotlight/NSMetadataQuery.h>

#include <Foundation/NSBundle.h>
#include <Foundation/NSNotificationCenter.h>
#include <Foundation/NSRunLoop.h>
#include <Foundation/NSURL.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include <dirent.h>
#include <sys/stat.h>

// Each key's value is its own name, so attributes compare as plain texts.
const char* const NSMetadataQueryDidFinishGatheringNotification = "NSMetadataQueryDidFinishGatheringNotification";
const char* const kMDItemPath = "kMDItemPath";
const char* const kMDItemFSName = "kMDItemFSName";
const char* const kMDItemCFBundleIdentifier = "kMDItemCFBundleIdentifier";

namespace {

const char cRootsSetting[] = "OSTREL_SPOTLIGHT_ROOTS";
const char cLocalRootSetting[] = "OSTREL_LOCAL_ROOT";
const char cIdentifierKey[] = "CFBundleIdentifier";
// Folders below an index root that the walk enters at most.
const int cMaxDepth = 8;

// Adds "/" only when needed: Join("/", "Applications") is "/Applications", Join("/x", "y") is
// "/x/y"; an empty folder gives the bare name.
std::string Join(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::vector<std::string> IndexRoots()
{
    std::vector<std::string> roots;
    const char* setting = std::getenv(cRootsSetting);
    // A set roots setting, even an empty one, alone names the roots; entries not starting with "/"
    // are dropped, so "/a::b:/c" gives "/a" and "/c".
    if (setting) {
        const std::string text = setting;
        size_t start = 0;
        for (;;) {
            const size_t end = text.find(':', start);
            const std::string root = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!root.empty() && root.front() == '/')
                roots.push_back(root);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return roots;
    }
    // As the system's index: the Applications of every mounted volume, the
    // start-up volume (the local root) first, then the folders under its
    // "Volumes" by name. Hidden names and links are no volumes of their own.
    const char* local = std::getenv(cLocalRootSetting);
    // An empty local root counts as unset.
    const std::string root = local && *local ? local : "/";
    roots.push_back(Join(root, "Applications"));
    const std::string volumes = Join(root, "Volumes");
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(volumes.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            struct stat info;
            // lstat leaves a link under "Volumes" out, even one to a folder.
            if (entry->d_name[0] != '.' && ::lstat(Join(volumes, entry->d_name).c_str(), &info) == 0
                && S_ISDIR(info.st_mode))
                names.push_back(entry->d_name);
        }
        ::closedir(listing);
    }
    // Volumes come in name order, whatever order readdir gives.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        roots.push_back(Join(Join(volumes, name), "Applications"));
    return roots;
}

// A regular "Contents/Info.plist" marks a bundle; otherwise the package resource value decides,
// and a failed lookup or missing value means no package.
bool IsBundleFolder(const std::string& path)
{
    struct stat info;
    if (::stat(Join(path, "Contents/Info.plist").c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return true;
    const std::optional<NSURL> url = NSURL::fileURLWithPath(path);
    std::optional<bool> package;
    return url && url->getResourceValue(package, NSURLIsPackageKey, nullptr) && package.value_or(false);
}

// Matches whole names only: for folder "/Apps/", "/Apps/X.app" is within and "/AppsOld/X.app" is
// not; an all-slash folder takes in every path.
bool IsWithin(const std::string& path, const std::string& folder)
{
    std::string prefix = folder;
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    if (prefix == "/")
        return true;
    return path == prefix || (path.compare(0, prefix.size(), prefix) == 0 && path[prefix.size()] == '/');
}

} // namespace

std::optional<std::string> NSMetadataItem::valueForAttribute(const std::string& key) const
{
    // The first attribute with the key answers.
    for (const auto& [name, value] : fAttributes) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

// Shared by the query and its pending block; fGeneration counts starts, so a block from an earlier
// start can be told apart.
struct NSMetadataQuery::State {
    mutable std::mutex fMutex;
    std::optional<NSPredicate> fPredicate;
    std::vector<std::string> fScopes;
    bool fStarted = false;
    bool fGathering = false;
    bool fStopped = false;
    unsigned long fGeneration = 0;
    std::vector<NSMetadataItem> fResults;
};

namespace {

// Holds the predicate and scopes by reference, so it must not outlive them; startQuery gives it
// copies and uses it within one expression.
class Gatherer {
public:
    Gatherer(const NSPredicate& predicate, const std::vector<std::string>& scopes)
        : fPredicate(predicate)
        , fScopes(scopes)
    {
    }

    std::vector<NSMetadataItem> Gather(const std::vector<std::string>& roots)
    {
        fFound.clear();
        for (const std::string& root : roots)
            Walk(root, 0);
        // Every item has a path, so the optionals compare by their texts.
        std::sort(fFound.begin(), fFound.end(), [](const NSMetadataItem& a, const NSMetadataItem& b) {
            return a.valueForAttribute(kMDItemPath) < b.valueForAttribute(kMDItemPath);
        });
        return std::move(fFound);
    }

    static NSMetadataItem ItemFor(const std::string& path, const std::string& name)
    {
        std::vector<std::pair<std::string, std::string>> attributes {{kMDItemPath, path}, {kMDItemFSName, name}};
        // A bundle that NSBundle cannot open, or whose information has no identifier, gets only
        // path and name and never matches on the identifier.
        if (const std::optional<NSBundle> bundle = NSBundle::bundleWithPath(path)) {
            if (const std::optional<std::string> identifier = bundle->objectForInfoDictionaryKey(cIdentifierKey))
                attributes.emplace_back(kMDItemCFBundleIdentifier, *identifier);
        }
        return NSMetadataItem(std::move(attributes));
    }

private:
    void Walk(const std::string& folder, int depth)
    {
        // Names are gathered and sorted before any recursion, so only one listing is open at a
        // time and the order is fixed; an unreadable folder gives nothing.
        std::vector<std::string> names;
        if (DIR* listing = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(listing)) {
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            }
            ::closedir(listing);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string path = Join(folder, name);
            struct stat info;
            // lstat: links and anything that is no folder are skipped, so no link is entered.
            if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                continue;
            // A bundle is judged and never entered. Depth runs from 0 at a root to 8, so a bundle
            // can sit up to nine names below a root.
            if (IsBundleFolder(path))
                Consider(path, name);
            else if (depth < cMaxDepth)
                Walk(path, depth + 1);
        }
    }

    void Consider(const std::string& path, const std::string& name)
    {
        // The scope test comes before the item is built, so bundles out of scope are never read;
        // empty scopes take in everything.
        if (!fScopes.empty()
            && std::none_of(fScopes.begin(), fScopes.end(),
                [&path](const std::string& scope) { return IsWithin(path, scope); }))
            return;
        NSMetadataItem item = ItemFor(path, name);
        // An item without the attribute gets none, which never matches.
        if (fPredicate.evaluateWithValue(item.valueForAttribute(fPredicate.attribute())))
            fFound.push_back(std::move(item));
    }

    const NSPredicate& fPredicate;
    const std::vector<std::string>& fScopes;
    std::vector<NSMetadataItem> fFound;
};

} // namespace

NSMetadataQuery::NSMetadataQuery()
    : fState(std::make_shared<State>())
{
}

NSMetadataQuery::~NSMetadataQuery() = default;

// A reference into State: a later setPredicate changes what it refers to.
const std::optional<NSPredicate>& NSMetadataQuery::predicate() const
{
    return fState->fPredicate;
}

void NSMetadataQuery::setPredicate(std::optional<NSPredicate> predicate)
{
    std::lock_guard<std::mutex> lock(fState->fMutex);
    fState->fPredicate = std::move(predicate);
}

void NSMetadataQuery::setSearchScopes(std::vector<std::string> folders)
{
    std::lock_guard<std::mutex> lock(fState->fMutex);
    fState->fScopes = std::move(folders);
}

// Copies predicate and scopes under the lock and gathers without it. A started query refuses until
// stopQuery, after which it may start again.
bool NSMetadataQuery::startQuery()
{
    std::optional<NSPredicate> predicate;
    std::vector<std::string> scopes;
    {
        std::lock_guard<std::mutex> lock(fState->fMutex);
        if (fState->fStarted || !fState->fPredicate)
            return false;
        predicate = fState->fPredicate;
        scopes = fState->fScopes;
    }
    // The walk runs here, so the results are ready when this returns; only the notification waits
    // for the loop.
    std::vector<NSMetadataItem> results = Gatherer(*predicate, scopes).Gather(IndexRoots());
    unsigned long generation = 0;
    {
        std::lock_guard<std::mutex> lock(fState->fMutex);
        fState->fResults = std::move(results);
        fState->fStarted = true;
        fState->fGathering = true;
        fState->fStopped = false;
        // Start, stop, start makes generations 1 and 2; only the block of 2 posts.
        generation = ++fState->fGeneration;
    }
    // The query's address names the sender; the state tells whether the
    // query is still there and still gathering when the loop comes round.
    const std::weak_ptr<State> weakState = fState;
    // The address only names the sender and is never followed by the block.
    const void* sender = this;
    NSRunLoop::mainRunLoop().performBlock([weakState, generation, sender] {
        const std::shared_ptr<State> state = weakState.lock();
        if (!state)
            return;
        {
            std::lock_guard<std::mutex> lock(state->fMutex);
            // A stop clears fGathering and a restart raises fGeneration; either one silences this
            // block.
            if (!state->fGathering || state->fGeneration != generation)
                return;
            state->fGathering = false;
        }
        // Posted after the lock is released, so observers may call the query without deadlocking
        // on its mutex.
        NSNotificationCenter::defaultCenter().postNotificationName(NSMetadataQueryDidFinishGatheringNotification, sender);
    });
    return true;
}

void NSMetadataQuery::stopQuery()
{
    // The results stay; only the flags change.
    std::lock_guard<std::mutex> lock(fState->fMutex);
    fState->fStarted = false;
    fState->fGathering = false;
    fState->fStopped = true;
}

bool NSMetadataQuery::isStarted() const
{
    std::lock_guard<std::mutex> lock(fState->fMutex);
    return fState->fStarted;
}

bool NSMetadataQuery::isGathering() const
{
    std::lock_guard<std::mutex> lock(fState->fMutex);
    return fState->fGathering;
}

bool NSMetadataQuery::isStopped() const
{
    std::lock_guard<std::mutex> lock(fState->fMutex);
    return fState->fStopped;
}

// Nothing to suspend: results change only by a new gathering.
void NSMetadataQuery::disableUpdates() {}

void NSMetadataQuery::enableUpdates() {}

std::vector<NSMetadataItem> NSMetadataQuery::results() const
{
    std::lock_guard<std::mutex> lock(fState->fMutex);
    // A copy taken under the lock, unaffected by a later start.
    return fState->fResults;
}

long NSMetadataQuery::resultCount() const
{
    std::lock_guard<std::mutex> lock(fState->fMutex);
    return static_cast<long>(fState->fResults.size());
}
