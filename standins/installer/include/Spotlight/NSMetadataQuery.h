// Spotlight queries of the stand-in: the bundles whose information matches a
// predicate, found in the folders the stand-in indexes.
//
// The index: every bundle (a folder with "Contents/Info.plist", or a folder
// with a package extension) below the folders named by the setting
// OSTREL_SPOTLIGHT_ROOTS (absolute paths separated by colons), else below
// every volume's "Applications" folder: the start-up volume's, which is the
// local root's (OSTREL_LOCAL_ROOT, "/" when unset), and that of each folder
// under the local root's "Volumes" (hidden names and links left out). The walk does not follow links, skips hidden names, goes at most
// eight folders deep and does not look inside bundles, whose contents
// Spotlight keeps out of searches. An item's attributes are its path
// (kMDItemPath), its name (kMDItemFSName) and its bundle identifier
// (kMDItemCFBundleIdentifier), read from its information the way NSBundle
// reads it (a damaged information file gives no identifier).
//
// A query gathers when it starts, in one walk, and announces the end of the
// gathering as the platform does: NSMetadataQueryDidFinishGatheringNotification
// from the query, posted on the main run loop (Foundation/NSRunLoop.h), so
// observers hear of it only when the host runs the loop. A query stopped or
// destroyed before then posts nothing. Results do not change after the
// gathering (there are no live updates).
#pragma once

#include <Spotlight/NSPredicate.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern const char* const NSMetadataQueryDidFinishGatheringNotification;
extern const char* const kMDItemPath;
extern const char* const kMDItemFSName;
extern const char* const kMDItemCFBundleIdentifier;

class NSMetadataItem {
public:
    NSMetadataItem() = default;
    explicit NSMetadataItem(std::vector<std::pair<std::string, std::string>> attributes)
        : fAttributes(std::move(attributes))
    {
    }

    // None when the item has no such attribute.
    std::optional<std::string> valueForAttribute(const std::string& key) const;

private:
    std::vector<std::pair<std::string, std::string>> fAttributes;
};

class NSMetadataQuery {
public:
    NSMetadataQuery();
    ~NSMetadataQuery();
    NSMetadataQuery(const NSMetadataQuery&) = delete;
    NSMetadataQuery& operator=(const NSMetadataQuery&) = delete;

    const std::optional<NSPredicate>& predicate() const;
    void setPredicate(std::optional<NSPredicate> predicate);
    // Folders to limit the search to; none: the whole index.
    void setSearchScopes(std::vector<std::string> folders);

    // False when the query runs already or has no predicate.
    bool startQuery();
    void stopQuery();
    bool isStarted() const;
    bool isGathering() const;
    bool isStopped() const;

    // Accepted for the platform's protocol: the results change only by a new
    // gathering anyway.
    void disableUpdates();
    void enableUpdates();

    // In path order.
    std::vector<NSMetadataItem> results() const;
    long resultCount() const;

private:
    struct State;
    std::shared_ptr<State> fState;
};
