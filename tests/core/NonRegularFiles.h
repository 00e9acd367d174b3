// Test helpers for places a tag must never go and for file systems that run out of room:
// FIFOs, sockets, a loop device over a file, and small tmpfs and ext2 file systems filled
// to the last byte. The devices and mounts need root; their Problem() says why a test
// skips where they cannot be made.
#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "TestUtil.h"

namespace SpecialFiles {

// The read end of a new FIFO at path, open without blocking, so a writer never waits and
// whatever was written can be seen.
class TFifo {
public:
    explicit TFifo(const std::string& path) {
        if (::mkfifo(path.c_str(), 0644) == 0) {
            fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
    }
    ~TFifo() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    TFifo(const TFifo&) = delete;
    TFifo& operator=(const TFifo&) = delete;
    bool Made() const { return fd_ >= 0; }
    // The bytes written into the FIFO since the last call.
    std::string Drain() const {
        std::string bytes;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }

private:
    int fd_ = -1;
};

// A listening UNIX socket bound at path.
class TSocket {
public:
    explicit TSocket(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) {
            return;
        }
        path.copy(address.sun_path, path.size());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ >= 0 && (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                         ::listen(fd_, 1) != 0)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~TSocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    bool Made() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Reads the first size bytes of a file or device.
inline TestUtil::Bytes Head(const std::string& path, std::size_t size) {
    TestUtil::Bytes bytes(size);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t got = fd >= 0 ? ::pread(fd, bytes.data(), size, 0) : -1;
    if (fd >= 0) {
        ::close(fd);
    }
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

// A loop device over the file backing (losetup), detached again on destruction.
class TLoopDevice {
public:
    explicit TLoopDevice(const std::string& backing) {
        if (::geteuid() != 0) {
            problem_ = "a loop device needs root";
            return;
        }
        TestUtil::RunResult result = TestUtil::Run({"losetup", "--find", "--show", backing});
        if (result.status != 0 || result.out.empty()) {
            problem_ = "losetup could not attach a loop device: " + result.err;
            return;
        }
        device_ = result.out.substr(0, result.out.find('\n'));
    }
    ~TLoopDevice() {
        if (!device_.empty()) {
            TestUtil::Run({"losetup", "--detach", device_});
        }
    }
    TLoopDevice(const TLoopDevice&) = delete;
    TLoopDevice& operator=(const TLoopDevice&) = delete;
    const std::string& Device() const { return device_; }
    const std::string& Problem() const { return problem_; }

private:
    std::string device_;
    std::string problem_;
};

// A small file system mounted at a fresh folder, in a mount namespace of this process of
// its own: the mount is seen by this process and its children only, and goes away with
// them even when a test crashes. Kind "tmpfs" (pages of 4096 bytes) or "ext2" (an image
// made by mkfs.ext2, blocks of 1024 bytes, no room kept for root).
class TSmallFileSystem {
public:
    TSmallFileSystem(const std::string& kind, std::size_t kib) {
        if (::geteuid() != 0) {
            problem_ = "mounting a " + kind + " needs root";
            return;
        }
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0) {
            problem_ = std::string("no mount namespace of our own: ") + std::strerror(errno);
            return;
        }
        std::string mountPoint = dir_.File("mnt");
        ::mkdir(mountPoint.c_str(), 0755);
        if (kind == "tmpfs") {
            std::string options = "size=" + std::to_string(kib) + "k,mode=0755";
            if (::mount("tagvane-test", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0) {
                problem_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
                return;
            }
        } else {
            std::string image = dir_.File("image");
            TestUtil::WriteFile(image, TestUtil::Bytes(kib * 1024, 0));
            TestUtil::RunResult made = TestUtil::Run({"mkfs.ext2", "-q", "-F", "-b", "1024", "-m", "0", image});
            if (made.status != 0) {
                problem_ = "mkfs.ext2 (e2fsprogs) could not make an image: " + made.err;
                return;
            }
            TestUtil::RunResult mounted = TestUtil::Run({"mount", "-t", "ext2", "-o", "loop", image, mountPoint});
            if (mounted.status != 0) {
                problem_ = "cannot mount the ext2 image: " + mounted.err;
                return;
            }
        }
        path_ = mountPoint;
    }
    ~TSmallFileSystem() {
        if (!path_.empty()) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
    }
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    // Where it is mounted; empty when it could not be made.
    const std::string& Path() const { return path_; }
    const std::string& Problem() const { return problem_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Takes every free byte with a filler file; true when the file system is full then.
    bool Fill() const {
        int fd = ::open(File("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) {
            return false;
        }
        const std::string block(4096, 'f');
        std::size_t chunk = block.size();
        while (chunk > 0) {
            if (::write(fd, block.data(), chunk) < 0) {
                if (errno != ENOSPC) {
                    break;
                }
                chunk /= 2;  // then smaller pieces for the last partly used block
            }
        }
        ::close(fd);
        return chunk == 0;
    }

private:
    TestUtil::TempDir dir_;
    std::string path_;
    std::string problem_;
};

}  // namespace SpecialFiles
