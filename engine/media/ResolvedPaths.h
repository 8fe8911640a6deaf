#pragma once
// Where asset names were found through the search paths, so that a picture or a sound used
// again is not looked up on disk again. Only names relative to the asset folder are kept (the
// installed assets do not change while the game runs; files in the writable folder may), and
// the answers are dropped when the asset folder or the search paths change. A name that was
// not found is looked up again next time.
#include <string>
#include <unordered_map>
#include <vector>

namespace qe {

class ResolvedPaths {
  public:
    // FileUtils::fullPathForFilename(name), from the cache when it was found before.
    std::string resolve(const std::string& name);
    size_t lookups() const { return lookups_; }  // searches on disk, for tests

  private:
    std::unordered_map<std::string, std::string> found_;
    std::string root_;
    std::vector<std::string> searchPaths_;
    size_t lookups_ = 0;
};

}  // namespace qe
