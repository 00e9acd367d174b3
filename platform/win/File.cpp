// The file layer on Win32: CreateFileW with shared reading and writing, 64-bit positions.
#include "platform/File.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/FolderSearch.h"
#include "platform/LockWait.h"
#include "platform/WriteFault.h"
#include "platform/win/Wide.h"

namespace Platform {

namespace {

// Chosen for an open that meets a folder, or a device that is no file on a disk.
constexpr int kFolderCode = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED
constexpr int kNoDiskFileCode = kNotRegularFileCode;

std::string ErrorText(int code) {
    switch (code) {
    case kEndOfFileCode: return "read past the end of the file";
    case kFolderCode: return "Is a directory";
    case kNoDiskFileCode: return "Not a regular file";
    case kLockBusyCode: return "another writer kept it locked";
    default: return Win::SystemMessage(static_cast<unsigned long>(code));
    }
}

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The writers' lock is the byte at 2^62. Windows' locks are mandatory for the bytes they
// cover, so it lies far past the end of any file: reads and writes of other handles, other
// programs' included, never meet it; only other takers of the lock do.
OVERLAPPED LockPlace() {
    OVERLAPPED place{};
    place.Offset = 0;
    place.OffsetHigh = 0x40000000u;
    return place;
}

void Unlock(HANDLE handle) {
    OVERLAPPED place = LockPlace();
    ::UnlockFileEx(handle, 0, 1, 0, &place);
}

// The permission bits that stand for the attributes: everyone reads, the owner writes unless
// the file is read-only.
unsigned ModeOf(DWORD attributes) {
    return 0100000u | 0444u | ((attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0u : 0200u);
}

// Writes the attributes back without the read-only one; every other attribute is kept.
bool ClearReadOnly(const std::wstring& path, DWORD attributes) {
    DWORD wanted = attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
    // No attribute at all is written as "normal"; 0 would mean "leave them as they are".
    return ::SetFileAttributesW(path.c_str(), wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted) != 0;
}

}  // namespace

EFileError::EFileError(int code, const std::string& path, const std::string& what)
    : std::runtime_error(what + " \"" + path + "\": " + ErrorText(code)),
      code_(code),
      path_(path),
      reason_(what + ": " + ErrorText(code)) {}

bool EFileError::NoFile() const noexcept {
    return code_ == ERROR_FILE_NOT_FOUND || code_ == ERROR_PATH_NOT_FOUND || code_ == ERROR_INVALID_NAME ||
           code_ == kFolderCode;
}

bool EFileError::Missing() const noexcept { return code_ == ERROR_FILE_NOT_FOUND || code_ == ERROR_PATH_NOT_FOUND; }

TFile::TFile(const std::string& path, Access access) : path_(path) {
    const std::wstring wide = Win::WidePath(path);
    DWORD rights = access == Access::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    HANDLE handle = ::CreateFileW(wide.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  access == Access::Create ? CREATE_NEW : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD code = ::GetLastError();
        DWORD attributes = ::GetFileAttributesW(wide.c_str());
        bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        throw EFileError(folder ? kFolderCode : static_cast<int>(code), path_, "Cannot open");
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    // Reserved names such as "nul" or "com1" open devices; only files on a disk count.
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        handle_ = kNoHandle;
        throw EFileError(kNoDiskFileCode, path_, "Cannot open");
    }
    if (!::GetFileInformationByHandle(handle, &info)) {
        DWORD code = ::GetLastError();
        ::CloseHandle(handle);
        handle_ = kNoHandle;
        throw EFileError(static_cast<int>(code), path_, "Cannot open");
    }
    sizeAtOpen_ = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    modeAtOpen_ = ModeOf(info.dwFileAttributes);
}

struct TFile::TWindow {};  // Linux only

TFile::TFile(TFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_), sizeAtOpen_(other.sizeAtOpen_),
      modeAtOpen_(other.modeAtOpen_), locked_(other.locked_) {
    other.handle_ = kNoHandle;
}

TFile::~TFile() {
    if (handle_ != kNoHandle) {
        // Windows lets go of a closed handle's locks only some time later.
        if (locked_) {
            Unlock(AsHandle(handle_));
        }
        ::CloseHandle(AsHandle(handle_));
    }
}

void TFile::Fail(const char* what) const {
    throw EFileError(static_cast<int>(::GetLastError()), path_, what);
}

std::int64_t TFile::Size() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(AsHandle(handle_), &size)) {
        Fail("Cannot read the size of");
    }
    return size.QuadPart;
}

bool TFile::AddOwnerWrite() noexcept {
    const std::wstring wide = Win::WidePath(path_);
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !ClearReadOnly(wide, attributes)) {
        return false;
    }
    modeAtOpen_ |= 0200u;
    return true;
}

namespace {

bool Seek(HANDLE handle, std::int64_t offset) {
    LARGE_INTEGER position{};
    position.QuadPart = offset;
    return ::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) != 0;
}

// The largest piece handed to one ReadFile or WriteFile call.
constexpr std::size_t kPiece = 1u << 30;

}  // namespace

std::size_t TFile::ReadAt(std::int64_t offset, void* buffer, std::size_t n) const {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    if (!Seek(AsHandle(handle_), offset)) {
        Fail("Cannot read");
    }
    while (done < n) {
        DWORD got = 0;
        DWORD want = static_cast<DWORD>(std::min(n - done, kPiece));
        if (!::ReadFile(AsHandle(handle_), out + done, want, &got, nullptr)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            Fail("Cannot read");
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

void TFile::ReadExact(std::int64_t offset, void* buffer, std::size_t n) const {
    if (offset < 0 || ReadAt(offset, buffer, n) != n) {
        throw EFileError(kEndOfFileCode, path_, "Cannot read");
    }
}

void TFile::WriteExact(std::int64_t offset, const void* buffer, std::size_t n) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    if (!Seek(AsHandle(handle_), offset)) {
        Fail("Cannot write");
    }
    std::size_t stored = 0;
    int faultCode = 0;
    if (Detail::TakeWriteFault(stored, faultCode)) {
        DWORD put = 0;
        ::WriteFile(AsHandle(handle_), in, static_cast<DWORD>(std::min({stored, n, kPiece})), &put, nullptr);
        throw EFileError(faultCode, path_, "Cannot write");
    }
    std::size_t done = 0;
    while (done < n) {
        DWORD put = 0;
        DWORD want = static_cast<DWORD>(std::min(n - done, kPiece));
        if (!::WriteFile(AsHandle(handle_), in + done, want, &put, nullptr)) {
            Fail("Cannot write");
        }
        done += put;
    }
}

void TFile::AppendAt(std::int64_t end, const void* buffer, std::size_t n) {
    try {
        Reserve(end, n);
        WriteExact(end, buffer, n);
    } catch (const EFileError&) {
        // A write that failed part way has grown the file by the bytes it managed.
        if (Seek(AsHandle(handle_), end)) {
            ::SetEndOfFile(AsHandle(handle_));
        }
        throw;
    }
}

void TFile::Reserve(std::int64_t offset, std::size_t n) {
    // Clusters for the new end, without moving it: a full disk fails here, nothing written.
    // Where the file system does not take it, the write finds out and is cut back.
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = offset + static_cast<std::int64_t>(n);
    if (!::SetFileInformationByHandle(AsHandle(handle_), FileAllocationInfo, &allocation, sizeof allocation)) {
        DWORD code = ::GetLastError();
        if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) {
            Fail("Cannot write");
        }
    }
}

void TFile::Truncate(std::int64_t size) {
    if (!Seek(AsHandle(handle_), size)) {
        Fail("Cannot truncate");
    }
    if (!::SetEndOfFile(AsHandle(handle_))) {
        Fail("Cannot truncate");
    }
}

void TFile::Lock(std::chrono::milliseconds wait) {
    if (locked_) {
        return;
    }
    const TLockTry result = WaitForLock(
        [this] {
            OVERLAPPED place = LockPlace();
            if (::LockFileEx(AsHandle(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) {
                return TLockTry::Taken;
            }
            const DWORD code = ::GetLastError();
            if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
                return TLockTry::Busy;
            }
            // Some network file systems have no locks.
            if (code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION) {
                return TLockTry::Unsupported;
            }
            Fail("Cannot lock");
        },
        wait);
    if (result == TLockTry::Busy) {
        throw EFileError(kLockBusyCode, path_, "Cannot lock");
    }
    locked_ = result == TLockTry::Taken;
}

void TFile::Close() {
    HANDLE handle = AsHandle(handle_);
    handle_ = kNoHandle;
    if (handle != nullptr && locked_) {
        Unlock(handle);
    }
    if (handle != nullptr && !::CloseHandle(handle)) {
        Fail("Cannot close");
    }
}

bool FileExists(const std::string& path) noexcept {
    DWORD attributes = ::GetFileAttributesW(Win::WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<bool> ReadOnlyAttribute(const std::string& path) noexcept {
    if (path.empty()) {
        return std::nullopt;
    }
    DWORD attributes = ::GetFileAttributesW(Win::WidePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return std::nullopt;
    }
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool CanClearReadOnlyAttribute(const std::string& path) noexcept {
    const std::wstring wide = Win::WidePath(path);
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    constexpr DWORD kNoFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
    if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES || (attributes & kNoFile) != 0) {
        return false;
    }
    // The right to write the attributes is what SetFileAttributesW needs; asking for it
    // changes nothing.
    HANDLE handle = ::CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(handle);
    return true;
}

namespace {

// A handle that may read and set the times only; the read-only attribute does not refuse it.
HANDLE OpenForTimes(const std::string& path, DWORD access) {
    if (path.empty()) {
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(Win::WidePath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::int64_t Ticks(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME FileTime(std::int64_t ticks) {
    auto value = static_cast<std::uint64_t>(ticks);
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

}  // namespace

void TFile::AppendWhole(const void* buffer, std::size_t n, std::int64_t end) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    const auto start = static_cast<std::uint64_t>(end - static_cast<std::int64_t>(n));
    for (std::size_t done = 0; done < n;) {
        // The offset rides with the write, so threads writing at once do not share a position.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>((start + done) & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>((start + done) >> 32);
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(std::min(n - done, kPiece));
        if (!::WriteFile(AsHandle(handle_), in + done, want, &put, &at)) {
            Fail("Cannot write");
        }
        done += put;
    }
}

TFile::TState TFile::State() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(AsHandle(handle_), &info)) {
        Fail("Cannot read the size of");
    }
    return {static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow),
            Ticks(info.ftLastWriteTime)};
}

std::optional<TFileTimes> ReadFileTimes(const std::string& path) noexcept {
    HANDLE handle = OpenForTimes(path, FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    FILETIME access{};
    FILETIME modification{};
    bool read = ::GetFileTime(handle, nullptr, &access, &modification) != 0;
    ::CloseHandle(handle);
    if (!read) {
        return std::nullopt;
    }
    return TFileTimes{Ticks(access), Ticks(modification)};
}

bool WriteFileTimes(const std::string& path, const TFileTimes& times) noexcept {
    HANDLE handle = OpenForTimes(path, FILE_WRITE_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const FILETIME access = FileTime(times.access);
    const FILETIME modification = FileTime(times.modification);
    bool written = ::SetFileTime(handle, nullptr, &access, &modification) != 0;
    return ::CloseHandle(handle) != 0 && written;
}

bool ClearReadOnlyAttribute(const std::string& path) noexcept {
    const std::wstring wide = Win::WidePath(path);
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    // Files only: a folder's read-only attribute means something else to Explorer.
    constexpr DWORD kNoFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNoFile) == 0 && ClearReadOnly(wide, attributes);
}

bool SetReadOnlyAttribute(const std::string& path) noexcept {
    const std::wstring wide = Win::WidePath(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    constexpr DWORD kNoFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNoFile) == 0 &&
           ::SetFileAttributesW(wide.c_str(), (attributes & ~DWORD{FILE_ATTRIBUTE_NORMAL}) | FILE_ATTRIBUTE_READONLY) != 0;
}

void WriteFileReplacing(const std::string& folder, const std::string& name, const std::string& text) {
    const std::string path = folder + "\\" + name;
    if (!MakeFolders(folder)) {
        throw EFileError(static_cast<int>(::GetLastError()), folder, "Cannot create the folder");
    }
    // A leading dot keeps readers of the folder from taking the half-written file.
    const std::string temp = folder + "\\." + name + ".new";
    const std::wstring wideTemp = Win::WidePath(temp);
    HANDLE handle = ::CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw EFileError(static_cast<int>(::GetLastError()), path, "Cannot write");
    }
    DWORD written = 0;
    const bool ok = ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
                    written == text.size() && ::FlushFileBuffers(handle) != 0;
    const DWORD writeError = ::GetLastError();
    const bool closed = ::CloseHandle(handle) != 0;
    if (!ok || !closed ||
        ::MoveFileExW(wideTemp.c_str(), Win::WidePath(path).c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        const DWORD error = !ok ? writeError : ::GetLastError();
        ::DeleteFileW(wideTemp.c_str());
        throw EFileError(static_cast<int>(error), path, "Cannot write");
    }
}

std::optional<std::string> FileIdentity(const std::string& path) {
    // Attributes only, shared every way, so a file that others hold open is looked up too;
    // backup semantics lets a folder be opened as well.
    HANDLE handle = ::CreateFileW(Win::WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    if (!known) {
        return std::nullopt;
    }
    const std::uint64_t index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(index);
}

bool RenameFileNoReplace(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING the system refuses a name that is taken, in the same
    // step as the move.
    const std::wstring wideFrom = Win::WidePath(from), wideTo = Win::WidePath(to);
    const std::optional<std::string> own = FileIdentity(from);
    if (own && own == FileIdentity(to) && from != to) {
        // A new letter case of the file's own name: by way of a name of its own, as some file
        // systems take a move onto the same file for nothing to do.
        const std::wstring wideStep = wideTo + L".tagvane-rename";
        if (::MoveFileExW(wideFrom.c_str(), wideStep.c_str(), 0) == 0) {
            throw EFileError(static_cast<int>(::GetLastError()), from, "Cannot rename");
        }
        if (::MoveFileExW(wideStep.c_str(), wideTo.c_str(), 0) == 0) {
            const DWORD error = ::GetLastError();
            ::MoveFileExW(wideStep.c_str(), wideFrom.c_str(), 0);
            if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
                return false;
            }
            throw EFileError(static_cast<int>(error), from, "Cannot rename");
        }
        return true;
    }
    if (::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), 0) != 0) {
        return true;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        return false;
    }
    throw EFileError(static_cast<int>(error), from, "Cannot rename");
}

bool RemoveFile(const std::string& path) noexcept {
    return ::DeleteFileW(Win::WidePath(path).c_str()) != 0 || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace Platform
