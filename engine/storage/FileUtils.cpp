/*
 * Finds files under an asset root, reads them whole and replaces files in one step. Lookups go
 * through fullPathForFilename(), which returns an empty string for anything that is not a regular
 * file, and the readers turn that into empty results. Writing is separate from this: it takes its
 * path as given and ignores the asset root and the search paths.
 */
#include "engine/storage/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/storage/Plist.h"

namespace qe {
namespace fs = std::filesystem;

FileUtils& FileUtils::getInstance() {
    // Allocated once and not deleted, so code that runs during static destruction can still use
    // it.
    static FileUtils* f = new FileUtils();
    return *f;
}

void FileUtils::setAssetRoot(const std::string& dir) {
    assetRoot_ = dir.empty() ? "." : dir;
}
void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_ = paths;
}
void FileUtils::addSearchPath(const std::string& path) {
    searchPaths_.push_back(path);
}

void FileUtils::setWritablePath(const std::string& dir) {
    writablePath_ = dir;
    // The closing slash lets callers append a file name directly.
    if (writablePath_.empty() || writablePath_.back() != '/') writablePath_ += '/';
    createDirectories(writablePath_);
}

static bool isRegular(const std::string& p) {
    struct stat st {};
    // stat() follows symlinks, so a link to a regular file counts, while folders and devices do
    // not.
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    if (name[0] == '/') return isRegular(name) ? name : std::string();
    // The first match wins. With root "assets", search path "hd" and name "a.png", assets/hd/a.png
    // is tried before assets/a.png.
    for (const auto& sp : searchPaths_) {
        std::string p = assetRoot_ + "/" + sp + "/" + name;
        if (isRegular(p)) return p;
    }
    std::string p = assetRoot_ + "/" + name;
    return isRegular(p) ? p : std::string();
}

std::string FileUtils::getStringFromFile(const std::string& name) const {
    std::string full = fullPathForFilename(name);
    // An empty file gives the same result, so a caller that must tell the two apart needs
    // isFileExist().
    if (full.empty()) return {};
    std::ifstream in(full, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& name) const {
    std::string s = getStringFromFile(name);
    return {s.begin(), s.end()};
}

ValueMap FileUtils::getValueMapFromFile(const std::string& name) const {
    std::string full = fullPathForFilename(name);
    if (full.empty()) {
        log("Property list \"%s\" not found; using empty content", name.c_str());
        return {};
    }
    PlistResult r = parsePlistDict(getStringFromFile(name));
    if (!r.error.empty())
        log("Property list \"%s\" is malformed (%s); using empty content", name.c_str(),
            r.error.c_str());
    // A member of a local object is not moved implicitly on return, so without std::move the map
    // would be copied.
    return std::move(r.map);
}

bool FileUtils::createDirectories(const std::string& dir) {
    // The error_code overload reports failure without throwing, and a folder that already exists
    // is no error.
    std::error_code ec;
    fs::create_directories(dir, ec);
    return !ec;
}

bool FileUtils::writeFileAtomically(const std::string& path, const std::string& contents) {
    // The temporary sits in the target's folder because rename() cannot cross file systems. The
    // process id keeps two processes apart: process 1234 writes "save" through "save.tmp.1234".
    // KeyValueStore::removeStaleTemporaries() depends on this naming.
    std::string tmp = path + ".tmp." + std::to_string(::getpid());
    // O_TRUNC reuses a leftover of the same name, and O_NOFOLLOW makes the open fail if that name
    // is a symlink.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        log("Cannot write %s: %s", tmp.c_str(), std::strerror(errno));
        return false;
    }
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            log("Cannot write %s: %s", tmp.c_str(), std::strerror(errno));
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        // write() may accept fewer bytes than asked, so the loop continues from where it stopped.
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on incomplete contents.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        log("Cannot flush %s: %s", tmp.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        log("Cannot replace %s: %s", path.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    std::string dir = fs::path(path).parent_path().string();
    // Syncing the folder makes the rename itself durable. The new contents are already in place,
    // so a failure here does not change the result.
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace qe
