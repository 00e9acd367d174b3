// Folder search on Win32: FindFirstFileW over "folder\*", attributes as the system gives them.
#include "platform/FolderSearch.h"
#include "platform/File.h"
#include "platform/Home.h"

#include <windows.h>
#include <shlobj.h>
#include <cwchar>
#include <cstdlib>


#include "platform/win/Wide.h"

namespace Platform {

namespace {

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

HANDLE AsHandle(void* handle) { return static_cast<HANDLE>(handle); }

}  // namespace

// FindFirstFileW opens the search and reads the first entry in one call, so that entry is kept in
// kind_ and name_ until Next() asks for it. An empty folder name or a failed search leaves handle_
// untouched.
TFolderSearch::TFolderSearch(const std::string& folder) noexcept {
    if (folder.empty()) {
        return;
    }
    std::string pattern = EndsWithSeparator(folder) ? folder + "*" : folder + "\\*";
    WIN32_FIND_DATAW data{};
    HANDLE handle = ::FindFirstFileW(Win::WidePath(pattern).c_str(), &data);
    // INVALID_HANDLE_VALUE is not null, so it must not reach handle_: Valid() and the destructor
    // test only for null.
    if (handle == INVALID_HANDLE_VALUE) {
        return;
    }
    handle_ = handle;
    pending_ = true;  // FindFirstFileW read the first entry
    kind_ = data.dwFileAttributes;
    name_ = Win::Utf8(data.cFileName);
}

TFolderSearch::~TFolderSearch() {
    if (handle_ != nullptr) {
        ::FindClose(AsHandle(handle_));
    }
}

bool TFolderSearch::Valid() const noexcept { return handle_ != nullptr; }

bool TFolderSearch::Read() noexcept {
    WIN32_FIND_DATAW data{};
    if (!::FindNextFileW(AsHandle(handle_), &data)) {
        return false;  // the end, or a failure: either way no more entries
    }
    kind_ = data.dwFileAttributes;
    name_ = Win::Utf8(data.cFileName);
    return true;
}

// The first call hands out the entry the constructor read, later ones go through Read(). "." and
// ".." are passed on like other names. IsFolder() and Attributes() describe the entry returned
// last, so ask them before the next call.
bool TFolderSearch::Next(std::string& name) noexcept {
    if (handle_ == nullptr || (!pending_ && !Read())) {
        return false;
    }
    pending_ = false;
    name = name_;
    return true;
}

bool TFolderSearch::IsFolder() const noexcept { return (kind_ & FILE_ATTRIBUTE_DIRECTORY) != 0; }

unsigned TFolderSearch::Attributes() const noexcept { return kind_; }

// "a\b" gives "a", "C:\a\b" gives "C:\a", and a bare "name" gives ".". A root such as "C:\" is its
// own parent, which MakeFolders uses to stop.
std::string ParentFolder(const std::string& path) {
    std::size_t last = path.find_last_of("\\/");
    if (last == std::string::npos) {
        return ".";
    }
    // "C:\name" gives the root "C:\"; "\name" gives "\".
    bool belowRoot = last == 0 || (last == 2 && path[1] == ':');
    return path.substr(0, belowRoot ? last + 1 : last);
}

bool PathWritable(const std::string& path) noexcept {
    DWORD attributes = ::GetFileAttributesW(Win::WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

bool MakeFolders(const std::string& folder) noexcept {
    std::vector<std::string> made;
    return MakeFolders(folder, made);
}

// Climbs to the nearest existing ancestor, then creates folders on the way back. With only "C:\"
// present, "C:\a\b" appends "C:\a" and then "C:\a\b" to made: parents come first, so undoing goes
// from the back. Entries stay in made even when a later folder fails.
bool MakeFolders(const std::string& folder, std::vector<std::string>& made) noexcept {
    std::wstring wide = Win::WidePath(folder);
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    std::string parent = ParentFolder(folder);
    // A root that does not exist, such as "Z:\" without that drive, is its own parent; without the
    // first test the recursion would not end.
    if (parent != folder && parent != "." && !MakeFolders(parent, made)) {
        return false;
    }
    if (::CreateDirectoryW(wide.c_str(), nullptr) != 0) {
        made.push_back(folder);
        return true;
    }
    return ::GetLastError() == ERROR_ALREADY_EXISTS;  // made meanwhile by another program
}

// True means the folder is gone, also when it was never there; false means it still has contents.
// Other errors are thrown.
bool RemoveEmptyFolder(const std::string& folder) {
    if (::RemoveDirectoryW(Win::WidePath(folder).c_str()) != 0) {
        return true;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return true;
    }
    if (error == ERROR_DIR_NOT_EMPTY) {
        return false;
    }
    throw EFileError(static_cast<int>(error), folder, "Cannot remove the folder");
}

std::string DefaultFolder() { return "C:\\"; }

std::string StateFolder() {
    // An empty variable counts as unset and falls through to the shell's folder.
    if (const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA"); local != nullptr && local[0] != L'\0') {
        return Win::Utf8(std::wstring(local));
    }
    wchar_t folder[MAX_PATH] = {};
    if (::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, folder) == S_OK) {
        return Win::Utf8(std::wstring(folder));
    }
    return "C:";
}

}  // namespace Platform
