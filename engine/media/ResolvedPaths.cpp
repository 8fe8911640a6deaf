/*
 * Answers a name from the map of earlier finds, first emptying that map if the folders it was
 * filled under have changed.
 */
#include "engine/media/ResolvedPaths.h"

#include "engine/storage/FileUtils.h"

namespace qe {

std::string ResolvedPaths::resolve(const std::string& name) {
    FileUtils& files = FileUtils::getInstance();
    if (files.getAssetRoot() != root_ || files.getSearchPaths() != searchPaths_) {
        found_.clear();
        root_ = files.getAssetRoot();
        searchPaths_ = files.getSearchPaths();
    }
    // Absolute and empty names bypass the map for reading and for storing, so each call searches
    // again.
    const bool relative = !name.empty() && name[0] != '/';
    if (relative)
        if (auto it = found_.find(name); it != found_.end()) return it->second;
    ++lookups_;
    std::string full = files.fullPathForFilename(name);
    if (relative && !full.empty()) found_.emplace(name, full);
    return full;
}

}  // namespace qe
