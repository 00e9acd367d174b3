#include "platform/File.h"
#include "platform/FolderSearch.h"
#include "platform/LockWait.h"
#include "platform/WriteFault.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace Platform {

namespace {

std::string ErrorText(int code) {
    switch (code) {
    case kEndOfFileCode:
        return "read past the end of the file";
    case kNotRegularFileCode:
        return "Not a regular file";
    case kLockBusyCode:
        return "another writer kept it locked";
    default:
        return std::strerror(code);
    }
}

// The code for a failed open. A FIFO without a reader, a socket or a device without its
// driver (ENXIO, ENODEV) is something other than a regular file; so may be a path refused
// for another reason (a read-only FIFO), which the name then tells. The name is asked
// only after a failure, when nothing was opened, and never for a missing file.
int OpenErrorCode(const std::string& path, int code) {
    if (code == ENXIO || code == ENODEV) {
        return kNotRegularFileCode;
    }
    struct stat st {};
    bool special = code != ENOENT && code != ENOTDIR && ::stat(path.c_str(), &st) == 0 &&
                   !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    return special ? kNotRegularFileCode : code;
}

// The size the process may not write past (ulimit -f); the largest offset when unlimited.
std::int64_t FileSizeLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return INT64_MAX;
    }
    return static_cast<std::int64_t>(limit.rlim_cur);
}

}  // namespace

// Many threads appending to one file each take the file's lock in the kernel for every
// write; through a shared mapping they copy their bytes without any. The window is address
// space reserved once, filled from the file's start with mapped space that fallocate has
// taken first (so a full disk fails the fallocate, never a write to the mapping). Beyond
// it, or where anything is refused, AppendWhole writes with pwrite.
struct TFile::TWindow {
    static constexpr std::size_t kReserved = std::size_t{64} << 20;
    static constexpr std::int64_t kFirstStep = std::int64_t{64} << 10;
    static constexpr std::int64_t kLastStep = std::int64_t{1} << 20;

    char* base = nullptr;
    std::atomic<std::int64_t> mapped{0};  // the bytes from the start mapped and allocated
    std::atomic<std::int64_t> end{0};     // where the last range written ends
    std::mutex growing;
    bool open = true;  // false once a step failed: the rest goes by pwrite

    TWindow() {
        // Only where the address space is not limited: a limit is usually tight (ulimit -v),
        // and the reservation would count against it.
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY) {
            return;
        }
        void* at = ::mmap(nullptr, kReserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        base = at == MAP_FAILED ? nullptr : static_cast<char*>(at);
    }
    ~TWindow() {
        if (base != nullptr) {
            ::munmap(base, kReserved);
        }
    }

    // The step that follows mapped bytes: it doubles from 64 KiB to 1 MiB.
    static std::int64_t Step(std::int64_t mapped) { return std::clamp(mapped, kFirstStep, kLastStep); }

    // Maps more of the file, by steps, to reach want (at most the limit). Without wait it
    // gives up at once while another thread is at it. False when the window does not
    // reach want.
    bool Grow(int fd, std::int64_t want, std::int64_t limit, bool wait) {
        std::unique_lock lock(growing, std::defer_lock);
        if (wait) {
            lock.lock();
        } else if (!lock.try_lock()) {
            return false;
        }
        const std::int64_t now = mapped.load(std::memory_order_relaxed);
        if (want <= now) {
            return true;
        }
        const std::int64_t step = Step(now);
        std::int64_t to = now + step;
        while (to < want) {
            to += step;
        }
        to = std::min({to, static_cast<std::int64_t>(kReserved), limit / kFirstStep * kFirstStep});
        if (!open || base == nullptr || want > to) {
            return false;
        }
        int rc;
        do {
            rc = ::fallocate(fd, 0, static_cast<off_t>(now), static_cast<off_t>(to - now));
        } while (rc != 0 && errno == EINTR);
        if (rc != 0 || ::mmap(base + now, static_cast<std::size_t>(to - now), PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_FIXED, fd, static_cast<off_t>(now)) == MAP_FAILED) {
            open = false;
            return false;
        }
        // The pages are faulted in here, once, rather than by writers meeting on each; an
        // older kernel without it leaves that to the writers.
        ::madvise(base + now, static_cast<std::size_t>(to - now), MADV_POPULATE_WRITE);
        mapped.store(to, std::memory_order_release);
        return true;
    }

    // Notes that a range ending at at is written.
    void Wrote(std::int64_t at) {
        std::int64_t seen = end.load(std::memory_order_relaxed);
        while (seen < at && !end.compare_exchange_weak(seen, at, std::memory_order_relaxed)) {
        }
    }
};

EFileError::EFileError(int code, const std::string& path, const std::string& what)
    : std::runtime_error(what + " \"" + path + "\": " + ErrorText(code)),
      code_(code),
      path_(path),
      reason_(what + ": " + ErrorText(code)) {}

bool EFileError::NoFile() const noexcept { return code_ == ENOENT || code_ == ENOTDIR || code_ == EISDIR; }

bool EFileError::Missing() const noexcept { return code_ == ENOENT; }

TFile::TFile(const std::string& path, Access access) : path_(path) {
    // O_NONBLOCK keeps a FIFO or device from stalling the open, O_NOCTTY a terminal from
    // becoming ours; the kind is then checked on the handle, and anything but a regular
    // file closed again unread and unwritten.
    int flags = (access == Access::Read     ? O_RDONLY
                 : access == Access::Create ? O_RDWR | O_CREAT | O_EXCL
                                            : O_RDWR) |
                O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    do {
        handle_ = ::open(path.c_str(), flags, 0600);
    } while (handle_ < 0 && errno == EINTR);
    if (handle_ < 0) {
        int code = errno;
        throw EFileError(OpenErrorCode(path_, code), path_, "Cannot open");
    }
    struct stat st {};
    int code = ::fstat(handle_, &st) != 0 ? errno
               : S_ISDIR(st.st_mode)  ? EISDIR
               : !S_ISREG(st.st_mode) ? kNotRegularFileCode
                                      : 0;
    // Writes to a regular file then block as usual: a write answered EAGAIN half way (as
    // user-space file systems may, and as the flag allows) would leave half a tag. Reads
    // keep the flag, which costs nothing there: a failed read changes no file.
    if (code == 0 && access != Access::Read && ::fcntl(handle_, F_SETFL, 0) != 0) {
        code = errno;
    }
    if (code != 0) {
        ::close(handle_);
        handle_ = kNoHandle;
        throw EFileError(code, path_, "Cannot open");
    }
    sizeAtOpen_ = static_cast<std::int64_t>(st.st_size);
    allocatedAtOpen_ = static_cast<std::int64_t>(st.st_blocks) * 512;
    // Asked once for a file of many appends (AppendWhole), not before each of them.
    if (access == Access::Create) {
        sizeLimitAtOpen_ = FileSizeLimit();
        window_ = std::make_unique<TWindow>();
    }
    modeAtOpen_ = static_cast<unsigned>(st.st_mode);
}

TFile::TFile(TFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_), allocatedAtOpen_(other.allocatedAtOpen_),
      sizeLimitAtOpen_(other.sizeLimitAtOpen_), window_(std::move(other.window_)), sizeAtOpen_(other.sizeAtOpen_),
      modeAtOpen_(other.modeAtOpen_), locked_(other.locked_) {
    other.handle_ = kNoHandle;
}

TFile::~TFile() {
    if (handle_ >= 0) {
        CloseWindow();
        ::close(handle_);
    }
}

bool TFile::CloseWindow() noexcept {
    if (!window_ || window_->mapped.load() == 0) {
        return true;
    }
    // The space taken ahead goes: the file ends where its last range does.
    const std::int64_t end = window_->end.load();
    window_.reset();
    int rc;
    do {
        rc = ::ftruncate(static_cast<int>(handle_), static_cast<off_t>(end));
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

void TFile::Fail(const char* what) const { throw EFileError(errno, path_, what); }

std::int64_t TFile::Size() const {
    struct stat st {};
    if (::fstat(handle_, &st) != 0) {
        Fail("Cannot read the size of");
    }
    return static_cast<std::int64_t>(st.st_size);
}

TFile::TState TFile::State() const {
    struct stat st {};
    if (::fstat(handle_, &st) != 0) {
        Fail("Cannot read the size of");
    }
    return {static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool TFile::AddOwnerWrite() noexcept {
    if (::fchmod(handle_, (modeAtOpen_ & 07777) | S_IWUSR) != 0) {
        return false;
    }
    modeAtOpen_ |= S_IWUSR;
    return true;
}

std::size_t TFile::ReadAt(std::int64_t offset, void* buffer, std::size_t n) const {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        ssize_t got = ::pread(handle_, out + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("Cannot read");
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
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
    std::size_t stored = 0;
    int faultCode = 0;
    if (Detail::TakeWriteFault(stored, faultCode)) {
        for (std::size_t done = 0; done < std::min(stored, n);) {
            ssize_t put = ::pwrite(handle_, in + done, std::min(stored, n) - done, static_cast<off_t>(offset + done));
            if (put <= 0) {
                break;
            }
            done += static_cast<std::size_t>(put);
        }
        throw EFileError(faultCode, path_, "Cannot write");
    }
    std::size_t done = 0;
    while (done < n) {
        ssize_t put = ::pwrite(handle_, in + done, n - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("Cannot write");
        }
        done += static_cast<std::size_t>(put);
    }
}

void TFile::AppendAt(std::int64_t end, const void* buffer, std::size_t n) {
    try {
        Reserve(end, n);
        WriteExact(end, buffer, n);
    } catch (const EFileError&) {
        // A write that failed part way (a full last block, a quota) has grown the file by
        // the bytes it managed; cutting back also frees a reservation beyond the end.
        int rc;
        do {
            rc = ::ftruncate(handle_, static_cast<off_t>(end));
        } while (rc != 0 && errno == EINTR);
        throw;
    }
}

void TFile::AppendWhole(const void* buffer, std::size_t n, std::int64_t end) {
    // Past the size limit the write would end the process (SIGXFSZ): refused unwritten.
    if (end > sizeLimitAtOpen_) {
        throw EFileError(EFBIG, path_, "Cannot write");
    }
    const std::int64_t start = end - static_cast<std::int64_t>(n);
    if (window_) {
        window_->Wrote(end);
        const std::int64_t mapped = window_->mapped.load(std::memory_order_acquire);
        if (end <= mapped) {
            std::memcpy(window_->base + start, buffer, n);
            // Within half a step of the window's end, the writer that gets there first maps
            // more while the others go on writing.
            if (end > mapped - TWindow::Step(mapped) / 2) {
                window_->Grow(static_cast<int>(handle_), mapped + 1, sizeLimitAtOpen_, false);
            }
            return;
        }
        if (window_->Grow(static_cast<int>(handle_), end, sizeLimitAtOpen_, true)) {
            std::memcpy(window_->base + start, buffer, n);
            return;
        }
    }
    // pwrite, not an append: writes at their own offsets do not queue for the file position.
    const auto* in = static_cast<const unsigned char*>(buffer);
    for (std::size_t done = 0; done < n;) {
        const ssize_t put = ::pwrite(handle_, in + done, n - done, static_cast<off_t>(start + done));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("Cannot write");
        }
        done += static_cast<std::size_t>(put);
    }
}

void TFile::Reserve(std::int64_t offset, std::size_t n) {
    // A write past the size limit would store the bytes below it and then end the process
    // (SIGXFSZ) before anything could be cut back: refuse it as the kernel would, unwritten.
    if (offset + static_cast<std::int64_t>(n) > FileSizeLimit()) {
        throw EFileError(EFBIG, path_, "Cannot write");
    }
    // Most files have room for the block in their last one already. Otherwise the blocks
    // are reserved beyond the end without changing the size, so a reservation that fails
    // leaves the file as it was. File systems without it (EOPNOTSUPP and the like) go on
    // to the write, whose failure is cut back all the same, as is one where the storage
    // counted at the open was not all data.
    if (offset + static_cast<std::int64_t>(n) <= allocatedAtOpen_) {
        return;
    }
    int rc;
    do {
        rc = ::fallocate(handle_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(n));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && (errno == ENOSPC || errno == EDQUOT)) {
        Fail("Cannot write");
    }
}

void TFile::Truncate(std::int64_t size) {
    int rc;
    do {
        rc = ::ftruncate(handle_, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        Fail("Cannot truncate");
    }
}

void TFile::Lock(std::chrono::milliseconds wait) {
    if (locked_) {
        return;
    }
    const TLockTry result = WaitForLock(
        [this] {
            while (::flock(handle_, LOCK_EX | LOCK_NB) != 0) {
                const int code = errno;
                if (code == EWOULDBLOCK) {
                    return TLockTry::Busy;
                }
                // Some network and user-space file systems have no locks.
                if (code == ENOLCK || code == EOPNOTSUPP || code == ENOSYS || code == EINVAL) {
                    return TLockTry::Unsupported;
                }
                if (code != EINTR) {
                    Fail("Cannot lock");
                }
            }
            return TLockTry::Taken;
        },
        wait);
    if (result == TLockTry::Busy) {
        throw EFileError(kLockBusyCode, path_, "Cannot lock");
    }
    locked_ = result == TLockTry::Taken;
}

void TFile::Close() {
    if (handle_ >= 0 && !CloseWindow()) {
        Fail("Cannot write");
    }
    int fd = static_cast<int>(handle_);
    handle_ = kNoHandle;
    // On Linux the descriptor is released even when close reports an error (EINTR too).
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
        Fail("Cannot close");
    }
}

bool FileExists(const std::string& path) noexcept {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<bool> ReadOnlyAttribute(const std::string& path) noexcept {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return (st.st_mode & S_IWUSR) == 0;
}

std::optional<TFileTimes> ReadFileTimes(const std::string& path) noexcept {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    auto ns = [](const struct timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return TFileTimes{ns(st.st_atim), ns(st.st_mtim)};
}

bool WriteFileTimes(const std::string& path, const TFileTimes& times) noexcept {
    auto asTimespec = [](std::int64_t ns) {
        struct timespec t {};
        t.tv_sec = static_cast<time_t>(ns / 1000000000);
        t.tv_nsec = static_cast<long>(ns % 1000000000);
        if (t.tv_nsec < 0) {  // a time before 1970
            t.tv_nsec += 1000000000;
            t.tv_sec -= 1;
        }
        return t;
    };
    const struct timespec both[2] = {asTimespec(times.access), asTimespec(times.modification)};
    return !path.empty() && ::utimensat(AT_FDCWD, path.c_str(), both, 0) == 0;
}

bool ClearReadOnlyAttribute(const std::string& path) noexcept {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool SetReadOnlyAttribute(const std::string& path) noexcept {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    return ::chmod(path.c_str(), st.st_mode & 07777 & ~mode_t{S_IWUSR}) == 0;
}

bool CanClearReadOnlyAttribute(const std::string& path) noexcept {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    // Changing the mode is the owner's right, and root's.
    const uid_t user = ::geteuid();
    if (user != 0 && user != st.st_uid) {
        return false;
    }
    struct statvfs fs {};
    return ::statvfs(path.c_str(), &fs) != 0 || (fs.f_flag & ST_RDONLY) == 0;
}

namespace {

void WriteAll(int fd, const std::string& text, const std::string& path) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw EFileError(n < 0 ? errno : EIO, path, "Cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

void WriteFileReplacing(const std::string& folder, const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    if (!MakeFolders(folder)) {
        throw EFileError(errno != 0 ? errno : ENOTDIR, folder, "Cannot create the folder");
    }
    // Past the size limit the write would end the process (SIGXFSZ): refused unwritten.
    if (static_cast<std::int64_t>(text.size()) > FileSizeLimit()) {
        throw EFileError(EFBIG, path, "Cannot write");
    }
    // A leading dot and another ending keep readers of the folder from taking the
    // half-written file.
    std::string temp = folder + "/." + name + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        throw EFileError(errno, path, "Cannot write");
    }
    try {
        WriteAll(fd, text, path);
        if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) {
            throw EFileError(errno, path, "Cannot write");
        }
        int rc = ::close(fd);
        fd = -1;
        if (rc != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
            throw EFileError(errno, path, "Cannot write");
        }
    } catch (...) {
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temp.c_str());
        throw;
    }
}

std::optional<std::string> FileIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

bool RenameFileNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    int code = errno;
    if (code == EINVAL || code == ENOSYS) {
        // A file system without the flag: a hard link is made only where no name is, and
        // the old name goes after it.
        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) != 0) {
                code = errno;
                ::unlink(to.c_str());
                throw EFileError(code, from, "Cannot rename");
            }
            return true;
        }
        code = errno;
        if (code == EPERM || code == EOPNOTSUPP) {
            // Nor links (FAT): a look, then the rename.
            struct stat status {};
            if (::lstat(to.c_str(), &status) != 0) {
                if (::rename(from.c_str(), to.c_str()) != 0) {
                    throw EFileError(errno, from, "Cannot rename");
                }
                return true;
            }
            code = EEXIST;
        }
    }
    if (code == EEXIST) {
        // A name that differs only in letter case on a file system that ignores it names the
        // file itself.
        auto own = FileIdentity(from);
        if (own && own == FileIdentity(to) && ::rename(from.c_str(), to.c_str()) == 0) {
            return true;
        }
        return false;
    }
    throw EFileError(code, from, "Cannot rename");
}

bool RemoveFile(const std::string& path) noexcept {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace Platform
