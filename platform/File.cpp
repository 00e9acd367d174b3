#include "platform/File.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Platform {

namespace {

std::string ErrorText(int code) {
    return code == kEndOfFileCode ? "read past the end of the file" : std::strerror(code);
}

}  // namespace

EFileError::EFileError(int code, const std::string& path, const std::string& what)
    : std::runtime_error(what + " \"" + path + "\": " + ErrorText(code)),
      code_(code),
      path_(path),
      reason_(what + ": " + ErrorText(code)) {}

bool EFileError::NoFile() const noexcept { return code_ == ENOENT || code_ == ENOTDIR || code_ == EISDIR; }

TFile::TFile(const std::string& path, Access access) : path_(path) {
    // O_NONBLOCK keeps a FIFO or device from stalling the open; regular files ignore it.
    int flags = (access == Access::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
    do {
        fd_ = ::open(path.c_str(), flags);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        throw EFileError(errno, path_, "Cannot open");
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        int code = errno;
        ::close(fd_);
        throw EFileError(code, path_, "Cannot open");
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd_);
        throw EFileError(EISDIR, path_, "Cannot open");
    }
    sizeAtOpen_ = static_cast<std::int64_t>(st.st_size);
    modeAtOpen_ = static_cast<unsigned>(st.st_mode);
}

TFile::TFile(TFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), sizeAtOpen_(other.sizeAtOpen_),
      modeAtOpen_(other.modeAtOpen_) {
    other.fd_ = -1;
}

TFile::~TFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void TFile::Fail(const char* what) const { throw EFileError(errno, path_, what); }

std::int64_t TFile::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        Fail("Cannot read the size of");
    }
    return static_cast<std::int64_t>(st.st_size);
}

bool TFile::AddOwnerWrite() noexcept {
    if (::fchmod(fd_, (modeAtOpen_ & 07777) | S_IWUSR) != 0) {
        return false;
    }
    modeAtOpen_ |= S_IWUSR;
    return true;
}

std::size_t TFile::ReadAt(std::int64_t offset, void* buffer, std::size_t n) const {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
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
    std::size_t done = 0;
    while (done < n) {
        ssize_t put = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("Cannot write");
        }
        done += static_cast<std::size_t>(put);
    }
}

void TFile::Truncate(std::int64_t size) {
    int rc;
    do {
        rc = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        Fail("Cannot truncate");
    }
}

void TFile::Close() {
    int fd = fd_;
    fd_ = -1;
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

bool ClearReadOnlyAttribute(const std::string& path) noexcept {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

}  // namespace Platform
