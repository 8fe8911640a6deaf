#pragma once
// Files: the asset root with its search paths, the writable folder, whole-file reads and
// atomic writes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/Value.h"

namespace qe {

class FileUtils {
  public:
    static FileUtils& getInstance();

    void setAssetRoot(const std::string& dir);
    const std::string& getAssetRoot() const { return assetRoot_; }
    // Relative to the asset root; the root itself is always tried last.
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }
    void addSearchPath(const std::string& path);

    // Ends with '/'.
    const std::string& getWritablePath() const { return writablePath_; }
    void setWritablePath(const std::string& dir);

    // Empty when the file is found nowhere.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }
    // Empty when missing or unreadable.
    std::string getStringFromFile(const std::string& name) const;
    std::vector<uint8_t> getDataFromFile(const std::string& name) const;
    // Logs one line and returns an empty map when missing or malformed.
    ValueMap getValueMapFromFile(const std::string& name) const;

    // Writes through a temporary file, fsync and rename, so a crash leaves the old or the new
    // file whole. Returns false (and logs) on failure.
    static bool writeFileAtomically(const std::string& path, const std::string& contents);
    static bool createDirectories(const std::string& dir);

  private:
    std::string assetRoot_ = ".";
    std::vector<std::string> searchPaths_;
    std::string writablePath_ = "./";
};

}  // namespace qe
