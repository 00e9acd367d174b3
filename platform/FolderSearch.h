// Folders: the entries of one folder in the order the file system gives them; making folders.
#pragma once

#include <string>
#include <vector>

#include "platform/PathStyle.h"

namespace Platform {

// Entry attributes, numbered as the Windows file system numbers them.
inline constexpr unsigned kAttrReadOnly = 1;
inline constexpr unsigned kAttrHidden = 2;
inline constexpr unsigned kAttrSystem = 4;
inline constexpr unsigned kAttrVolumeLabel = 8;
inline constexpr unsigned kAttrFolder = 16;
inline constexpr unsigned kAttrArchive = 32;

// A search over the entries of one folder, "." and ".." included (opendir/readdir on Linux,
// FindFirstFileW on Windows). A folder that is missing, unreadable or not a folder gives a
// search without entries. The destructor closes the search on every path.
class TFolderSearch {
public:
    explicit TFolderSearch(const std::string& folder) noexcept;
    ~TFolderSearch();
    TFolderSearch(const TFolderSearch&) = delete;
    TFolderSearch& operator=(const TFolderSearch&) = delete;

    // The folder could be opened.
    bool Valid() const noexcept;
    // Moves to the next entry and gives its name (the file system's bytes, as they are; UTF-8
    // on Windows); false at the end of the folder or when reading it fails.
    bool Next(std::string& name) noexcept;
    // The entry last given is a folder. A symbolic link counts as what it points to;
    // a dangling link is no folder.
    bool IsFolder() const noexcept;
    // The attributes of the entry last given. On Linux only two are there: hidden for a name
    // that begins with ".", and folder as IsFolder tells.
    unsigned Attributes() const noexcept;

private:
    bool Read() noexcept;  // reads the next entry into kind_ and name_; false at the end
    void* handle_ = nullptr;  // the open search: a DIR* on Linux, a FindFirstFileW handle on Windows
    bool pending_ = false;    // the entry read at the start has not been given yet
    unsigned kind_ = 0;       // of the entry found last: d_type on Linux, the attributes on Windows
    std::string name_;        // the name of the entry found last
};

// The part of path before its last separator (the root itself for a name right below it,
// "." for none).
std::string ParentFolder(const std::string& path);

// The running user may write path, by access(2). For root, whom permission bits do not
// stop, a file or folder without any write bit also counts as not writable. On Windows:
// path exists and is not read-only.
bool PathWritable(const std::string& path) noexcept;

// Creates the folder and every missing parent (new folders get mode 0700) where the
// parent is writable by PathWritable; true when the folder is there afterwards.
bool MakeFolders(const std::string& folder) noexcept;
// The same, adding to made each folder this call created, a parent before its folders.
bool MakeFolders(const std::string& folder, std::vector<std::string>& made) noexcept;

// Removes a folder that holds nothing (rmdir, RemoveDirectoryW). True when it is gone (a
// missing folder counts as removed); false when it holds something, and then it stays.
// Raises EFileError for any other failure.
bool RemoveEmptyFolder(const std::string& folder);

}  // namespace Platform
