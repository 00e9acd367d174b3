/*
 * Reads folders through opendir and readdir, creates and removes them, and finds standard ones
 * from the environment. A search holds one entry in kind_ and name_: the constructor fills it,
 * Next hands it out and later refills it, and IsFolder and Attributes describe it, so they belong
 * after a Next that returned true. MakeFolders climbs through ParentFolder to a folder that
 * exists, then creates downwards, asking PathWritable before each mkdir.
 */
#include "platform/FolderSearch.h"
#include "platform/File.h"
#include "platform/Home.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

DIR* AsDir(void* handle) { return static_cast<DIR*>(handle); }

}  // namespace

TFolderSearch::TFolderSearch(const std::string& folder) noexcept {
    if (folder.empty()) {
        return;
    }
    handle_ = ::opendir(folder.c_str());
    // The first entry is read here, as FindFirstFileW does on Windows; Next gives it.
    pending_ = handle_ != nullptr && Read();
}

bool TFolderSearch::Read() noexcept {
    // readdir returns null both at the end and on failure, and sets errno only on failure.
    errno = 0;
    const dirent* entry = ::readdir(AsDir(handle_));
    if (entry == nullptr) {
        return false;  // the end, or a read error (errno set): either way no more entries
    }
    kind_ = entry->d_type;
    // Copied, since the next readdir may overwrite the entry.
    name_ = entry->d_name;
    return true;
}

bool TFolderSearch::Valid() const noexcept { return handle_ != nullptr; }

TFolderSearch::~TFolderSearch() {
    if (handle_ != nullptr) {
        ::closedir(AsDir(handle_));
    }
}

bool TFolderSearch::Next(std::string& name) noexcept {
    // While the first entry is pending, Read is not called, or that entry would be lost.
    if (handle_ == nullptr || (!pending_ && !Read())) {
        return false;
    }
    pending_ = false;
    name = name_;
    return true;
}

bool TFolderSearch::IsFolder() const noexcept {
    if (kind_ == DT_DIR) {
        return true;
    }
    if (kind_ != DT_LNK && kind_ != DT_UNKNOWN) {
        return false;
    }
    // Links, and file systems that do not fill d_type, need a look at the target.
    struct stat st {};
    // Flag 0 follows links; the name is resolved against the open folder, so the working directory
    // does not matter.
    if (::fstatat(::dirfd(AsDir(handle_)), name_.c_str(), &st, 0) != 0) {
        return false;
    }
    return S_ISDIR(st.st_mode);
}

unsigned TFolderSearch::Attributes() const noexcept {
    unsigned hidden = !name_.empty() && name_.front() == '.' ? kAttrHidden : 0;
    return hidden | (IsFolder() ? kAttrFolder : 0);
}

std::string ParentFolder(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "/etc" has its slash at 0 and gives "/"; "/a/b" gives "/a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool PathWritable(const std::string& path) noexcept {
    if (::access(path.c_str(), W_OK) != 0) {
        return false;
    }
    if (::geteuid() != 0) {
        return true;
    }
    struct stat st {};
    // For root, mode 0444 fails this test and 0644 passes.
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) != 0;
}

bool MakeFolders(const std::string& folder) noexcept {
    std::vector<std::string> made;
    return MakeFolders(folder, made);
}

bool MakeFolders(const std::string& folder, std::vector<std::string>& made) noexcept {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    std::string parent = ParentFolder(folder);
    // The root is its own parent and a relative path ends at ".", which stops the recursion. With
    // only "/" there, "/a/b" makes "/a" first, then itself.
    if (parent != folder && parent != "." && !MakeFolders(parent, made)) {
        return false;
    }
    if (!PathWritable(parent)) {
        // When PathWritable refuses root by the mode bits, no system call has failed, so the
        // reason is set here.
        errno = EACCES;
        return false;
    }
    if (::mkdir(folder.c_str(), 0700) == 0) {
        made.push_back(folder);
        return true;
    }
    return errno == EEXIST;  // made meanwhile by another program
}

bool RemoveEmptyFolder(const std::string& folder) {
    if (::rmdir(folder.c_str()) == 0 || errno == ENOENT) {
        return true;
    }
    // Linux gives either code for a folder that holds something.
    if (errno == ENOTEMPTY || errno == EEXIST) {
        return false;
    }
    throw EFileError(errno, folder, "Cannot remove the folder");
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* user = ::getpwuid(::geteuid());
        home = user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
    }
    return home;
}

std::string DefaultFolder() {
    std::string home = HomeFolder();
    // "/" stays as it is; "/home/x" becomes "/home/x/".
    if (home.empty() || home.back() != '/') {
        home += '/';
    }
    return home;
}

std::string StateFolder() {
    const char* xdg = std::getenv("XDG_STATE_HOME");
    // A relative value is ignored, as the XDG base directory rules ask.
    return xdg != nullptr && xdg[0] == '/' ? std::string(xdg) : HomeFolder() + "/.local/state";
}

}  // namespace Platform
