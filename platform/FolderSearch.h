// Folders: the entries of one folder in the order the file system gives them; making folders.
#pragma once

#include <dirent.h>
#include <string>

namespace Platform {

// A search over the entries of one folder (opendir/readdir), "." and ".." included.
// A folder that is missing, unreadable or not a folder gives a search without entries.
// The destructor closes the search on every path.
class TFolderSearch {
public:
    explicit TFolderSearch(const std::string& folder) noexcept;
    ~TFolderSearch();
    TFolderSearch(const TFolderSearch&) = delete;
    TFolderSearch& operator=(const TFolderSearch&) = delete;

    // The folder could be opened.
    bool Valid() const noexcept { return dir_ != nullptr; }
    // Moves to the next entry and gives its name (the file system's bytes, as they are);
    // false at the end of the folder or when reading it fails.
    bool Next(std::string& name) noexcept;
    // The entry last given is a folder. A symbolic link counts as what it points to;
    // a dangling link is no folder.
    bool IsFolder() const noexcept;

private:
    DIR* dir_ = nullptr;
    unsigned char type_ = 0;  // d_type of the current entry
    std::string name_;
};

// The part of path before its last "/" ("/" for a name right below the root, "." for none).
std::string ParentFolder(const std::string& path);

// The running user may write path, by access(2). For root, whom permission bits do not
// stop, a file or folder without any write bit also counts as not writable.
bool PathWritable(const std::string& path) noexcept;

// Creates the folder and every missing parent (new folders get mode 0700) where the
// parent is writable by PathWritable; true when the folder is there afterwards.
bool MakeFolders(const std::string& folder) noexcept;

}  // namespace Platform
