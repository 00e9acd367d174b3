// File access for the core: existing files only, 64-bit offsets, errors with the system's
// error code (errno on Linux, the Win32 error code on Windows). Paths are UTF-8 on Windows.
#pragma once

#include <cerrno>
#include <chrono>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace Platform {

// A failed file operation: what was attempted, the file, and the system's error code.
class EFileError : public std::runtime_error {
public:
    EFileError(int code, const std::string& path, const std::string& what);
    int Code() const noexcept { return code_; }
    const std::string& Path() const noexcept { return path_; }
    // What failed without the file's name, e.g. "Cannot open: Permission denied".
    const std::string& Reason() const noexcept { return reason_; }
    // The open found no file there: nothing at the path, a missing folder on the way, or a folder.
    bool NoFile() const noexcept;
    // Nothing is at the path: ENOENT on Linux; ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND
    // (a missing folder on the way) on Windows.
    bool Missing() const noexcept;

private:
    int code_;
    std::string path_;
    std::string reason_;
};

// The code carried by a read that reaches past the end of the file, and the code carried by
// an open of something that is neither a regular file nor a folder (a device, a FIFO, a
// socket), whose message says "Not a regular file". Tags and streams live in regular files
// only: a block device took a "tag" at its offset 0, /dev/zero stored nothing.
#ifdef _WIN32
inline constexpr int kEndOfFileCode = 38;        // ERROR_HANDLE_EOF
inline constexpr int kNotRegularFileCode = 50;   // ERROR_NOT_SUPPORTED
#else
inline constexpr int kEndOfFileCode = ENODATA;
inline constexpr int kNotRegularFileCode = 124;  // EMEDIUMTYPE on Linux
#endif

// The code carried by a writers' lock that another writer kept past the wait (TFile::Lock);
// its message says "another writer kept it locked".
#ifdef _WIN32
inline constexpr int kLockBusyCode = 33;  // ERROR_LOCK_VIOLATION
#else
inline constexpr int kLockBusyCode = EWOULDBLOCK;
#endif

// An open existing regular file. Opening never creates a file and never blocks; other
// programs may read and write the file meanwhile (Lock holds back only other takers of the
// writers' lock). The destructor closes it on every path.
class TFile {
public:
    // Create: a new, empty file, opened to read and write (AppendWhole); an existing one fails
    // the open.
    enum class Access { Read, ReadWrite, Create };

    // Opens an existing regular file; a folder fails as no file (NoFile()), anything else with
    // kNotRegularFileCode. The kind is that of the file opened, not of its name, so a link
    // swapped in meanwhile cannot lead a write elsewhere. Raises EFileError.
    TFile(const std::string& path, Access access);
    ~TFile();
    TFile(TFile&& other) noexcept;
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;
    TFile& operator=(TFile&&) = delete;

    const std::string& Path() const noexcept { return path_; }
    // Size and read-only attribute as they were when the file was opened (one fstat serves
    // both). Read-only: the owner had no write permission (Linux), or the file had the
    // read-only attribute (Windows); AddOwnerWrite clears it.
    std::int64_t SizeAtOpen() const noexcept { return sizeAtOpen_; }
    bool ReadOnlyAtOpen() const noexcept { return (modeAtOpen_ & kOwnerWriteBit) == 0; }
    // The size now.
    std::int64_t Size() const;
    // The size and the modification time (in the units of TFileTimes) now, from one look.
    struct TState {
        std::int64_t size = 0;
        std::int64_t modification = 0;
    };
    TState State() const;
    // Adds the owner's write permission (clears the read-only attribute); false if refused.
    bool AddOwnerWrite() noexcept;

    // Reads up to n bytes at offset; gives the number read (less at the end of the file).
    std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t n) const;
    // Reads exactly n bytes at offset; a short read raises the end-of-file error.
    void ReadExact(std::int64_t offset, void* buffer, std::size_t n) const;
    // Writes exactly n bytes at offset.
    void WriteExact(std::int64_t offset, const void* buffer, std::size_t n);
    // Writes n bytes at end, the size of the file, so that it grows by n. The space is
    // reserved first where the file system can; when anything fails (a full disk, a quota,
    // the size limit) the file is cut back to end, so it keeps exactly its old bytes, and
    // the error is raised.
    void AppendAt(std::int64_t end, const void* buffer, std::size_t n);
    // Writes n bytes of a file opened with Create so that they end at end. Each writer
    // takes a range of its own (end grows by n with each), so any number of threads write
    // at once without waiting for each other; a range never written reads as zeros, and so
    // may the file's end when the program stops before Close (Linux writes through a mapped
    // window of space taken ahead). The size limit is the one at the open. Raises EFileError.
    void AppendWhole(const void* buffer, std::size_t n, std::int64_t end);
    // Sets the end of the file at size.
    void Truncate(std::int64_t size);
    // Closes now and reports a failing close; the destructor closes silently otherwise. A
    // file written with AppendWhole then ends where its last range ends.
    void Close();

    // Takes the writers' lock of the file for this handle, until it is closed: an advisory
    // lock (flock on Linux; LockFileEx on Windows, on one byte far past any file's end, so
    // readers are never refused) that only other takers of it wait for. Waits up to wait
    // while another handle holds it, then raises kLockBusyCode naming the file. On a file
    // system without locks the write goes on unlocked.
    void Lock(std::chrono::milliseconds wait);

private:
    static constexpr unsigned kOwnerWriteBit = 0200;  // S_IWUSR
    [[noreturn]] void Fail(const char* what) const;
    void Reserve(std::int64_t offset, std::size_t n);
    // Ends AppendWhole's window, cutting the space taken ahead; false when that is refused.
    bool CloseWindow() noexcept;
    std::string path_;
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;  // the descriptor on Linux, the HANDLE on Windows
    std::int64_t allocatedAtOpen_ = 0;  // bytes of storage the file held at the open (Linux)
    std::int64_t sizeLimitAtOpen_ = 0;  // the file size limit at a Create open (Linux)
    struct TWindow;                     // AppendWhole's mapped window (Linux)
    std::unique_ptr<TWindow> window_;
    std::int64_t sizeAtOpen_ = 0;
    unsigned modeAtOpen_ = 0;  // permission bits; on Windows 0444, plus 0200 unless read-only
    bool locked_ = false;
};

// A seam for tests of failing devices: each of the next writes writes through TFile (an
// append's included) stores at most its first stored bytes and then fails with the system's
// error code (EIO, ERROR_CRC, ...), as a device that takes part of a write and then reports
// an error. The program never sets it; 0 writes ends it.
void FailNextWrites(int writes, std::size_t stored, int code) noexcept;

// Writes text as folder/name: into a temporary file of that folder, then renamed over the
// old one, so a reader sees the old or the new file, never half of one. Creates the folder
// when missing. Raises EFileError.
void WriteFileReplacing(const std::string& folder, const std::string& name, const std::string& text);

// What makes two names one file, as text: the device and inode on Linux, the volume serial
// number and file index on Windows. So two spellings of a path (letter case, ".", "..", a
// drive or not) and two links give the same identity. Empty when the path cannot be looked up.
std::optional<std::string> FileIdentity(const std::string& path);

// Renames the file from to the name to, which may be in another folder of the same volume,
// never replacing a file already there: false when to exists (nothing is changed). The check
// and the rename are one step where the system offers one (renameat2 with RENAME_NOREPLACE,
// else a hard link and the old name's removal, on Linux; MoveFileExW without
// MOVEFILE_REPLACE_EXISTING on Windows). A name that differs only in letter case from the
// file's own is a rename of that file. Raises EFileError for any other failure.
bool RenameFileNoReplace(const std::string& from, const std::string& to);

// Deletes a file; false when it could not be deleted (a missing file counts as deleted).
bool RemoveFile(const std::string& path) noexcept;

// True when something other than a folder exists at path (a regular file, but also a
// device or a FIFO, which TFile then refuses); follows symbolic links.
bool FileExists(const std::string& path) noexcept;

// The read-only attribute: set when the owner may not write. Empty when the file's
// attributes cannot be read (no such file).
std::optional<bool> ReadOnlyAttribute(const std::string& path) noexcept;

// A file's last access and modification times, in the system's own units (nanoseconds since
// 1970 on Linux, 100-nanosecond ticks since 1601 on Windows).
struct TFileTimes {
    std::int64_t access = 0;
    std::int64_t modification = 0;
};
// The times of the file at path (following links); empty when they cannot be read.
std::optional<TFileTimes> ReadFileTimes(const std::string& path) noexcept;
// Sets both times of the file at path; false when refused. The change time moves as always.
bool WriteFileTimes(const std::string& path, const TFileTimes& times) noexcept;

// Clears the read-only attribute (chmod u+w), keeping every other permission bit. Regular
// files only: false for a folder, a device, a FIFO, or no file.
bool ClearReadOnlyAttribute(const std::string& path) noexcept;
// Whether ClearReadOnlyAttribute would be allowed, found without changing anything: a regular
// file whose attributes this user may change (its owner, or root, on a file system mounted
// for writing; on Windows one that opens for writing its attributes).
bool CanClearReadOnlyAttribute(const std::string& path) noexcept;
// Sets the read-only attribute again (chmod u-w), keeping every other permission bit.
// Regular files only; false when refused.
bool SetReadOnlyAttribute(const std::string& path) noexcept;

}  // namespace Platform
