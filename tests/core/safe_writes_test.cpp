// Writes that cannot hurt: tags and streams are read and written in regular files only,
// and an append that fails (a full disk, the file size limit) leaves the file exactly as it
// was. Every case checks the bytes afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "TestUtil.h"
#include "analysis/MP3Tools.h"

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "NonRegularFiles.h"
#endif

using namespace MP3Tools;

namespace {

TTagData Tag(const std::string& title) {
    TTagData tag;
    tag.Title = title;
    return tag;
}

// Every routine that opens a file for its tag or its stream.
struct TOperation {
    const char* name;
    std::function<void(const std::string&)> run;
};
const TOperation kOperations[] = {
    {"TagPresent", [](const std::string& p) { TagPresent(p); }},
    {"ReadTag", [](const std::string& p) { TTagData tag; ReadTag(tag, p); }},
    {"WriteTag", [](const std::string& p) { WriteTag(Tag("X"), p, true); }},
    {"RemoveTag", [](const std::string& p) { RemoveTag(p, true); }},
    {"UpdateTag", [](const std::string& p) { UpdateTag(p, true, [](const TTagData& t) { return t; }); }},
    {"GetMpegInfo", [](const std::string& p) { TMpegInfo info; GetMpegInfo(info, p); }},
    {"FindAudioStart", [](const std::string& p) { FindAudioStart(p); }},
};

// The error an operation raised: its code and message; code 0 when it raised none.
struct TOutcome {
    int code = 0;
    std::string message;
};
TOutcome Outcome(const std::function<void()>& call) {
    try {
        call();
    } catch (const Platform::EFileError& error) {
        return {error.Code(), error.what()};
    }
    return {};
}

// Every operation refuses path with "Not a regular file", naming it.
void ExpectRefusedByEveryOperation(const std::string& path, const std::string& label) {
    for (const TOperation& op : kOperations) {
        TOutcome outcome = Outcome([&] { op.run(path); });
        EXPECT_EQ(outcome.code, Platform::kNotRegularFileCode) << label << ", " << op.name << ": " << outcome.message;
        EXPECT_NE(outcome.message.find("Not a regular file"), std::string::npos) << label << ", " << op.name;
        EXPECT_NE(outcome.message.find(path), std::string::npos) << label << ", " << op.name;
    }
}

}  // namespace

#ifdef _WIN32
// The reserved name opens a device, in every folder: no tag goes there.
TEST(RegularFilesOnly, DevicesAreRefused) {
    for (const std::string path : {"nul", "NUL"}) {
        ExpectRefusedByEveryOperation(path, path);
    }
}
#else
// Linux rule: FIFOs, sockets, devices, mounts and the file size limit are this system's.

using TestUtil::Bytes;
using TestUtil::ReadFile;
using TestUtil::TempDir;
using TestUtil::WriteFile;

namespace {

Bytes Audio(std::size_t size) {
    Bytes audio(size);
    for (std::size_t i = 0; i < size; ++i) {
        audio[i] = static_cast<std::uint8_t>(i * 13 + 5);
    }
    return audio;
}

Bytes Tagged(std::size_t audio, const std::string& title) {
    TempDir dir;
    WriteFile(dir.File("f"), Audio(audio));
    WriteTag(Tag(title), dir.File("f"), false);
    return ReadFile(dir.File("f"));
}

// After WriteTag with the title "new" on a file that held before: when it failed, the file
// has every byte as it was; when not, the title reads back and every byte before the block
// is kept (the block was overwritten in place or appended).
void ExpectWrittenOrUntouched(const std::string& path, const Bytes& before, bool failed, const std::string& label) {
    Bytes after = ReadFile(path);
    if (failed) {
        EXPECT_TRUE(after == before) << label << ": " << after.size() << " bytes, were " << before.size();
        return;
    }
    TTagData tag;
    ReadTag(tag, path);
    EXPECT_EQ(std::string(tag.Title), "new") << label;
    ASSERT_TRUE(after.size() == before.size() || after.size() == before.size() + kTagSize) << label;
    std::size_t kept = after.size() == before.size() ? before.size() - kTagSize : before.size();
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + kept, after.begin())) << label;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

}  // namespace

// A FIFO, a socket and character devices, by name and behind links named like songs: every
// operation raises at once (a FIFO never blocks), writes nothing and changes no permission.
TEST(RegularFilesOnly, FifosSocketsAndCharacterDevicesAreRefused) {
    TempDir dir;
    SpecialFiles::TFifo fifo(dir.File("fifo"));
    SpecialFiles::TSocket socket(dir.File("socket"));
    ASSERT_TRUE(fifo.Made());
    ASSERT_TRUE(socket.Made());
    struct Case {
        const char* label;
        std::string path;
        std::string target;  // what the path leads to
    } cases[] = {
        {"FIFO", dir.File("fifo"), dir.File("fifo")},
        {"link to a FIFO", dir.File("fifo.mp3"), dir.File("fifo")},
        {"socket", dir.File("socket"), dir.File("socket")},
        {"/dev/null", "/dev/null", "/dev/null"},
        {"link to /dev/null", dir.File("null.mp3"), "/dev/null"},
        {"link to /dev/zero", dir.File("zero.mp3"), "/dev/zero"},
    };
    ::alarm(60);  // an operation that blocked on the FIFO would hang the test for good
    for (const Case& c : cases) {
        if (c.path != c.target) {
            ASSERT_EQ(::symlink(c.target.c_str(), c.path.c_str()), 0) << c.label;
        }
        struct stat before = StatOf(c.target);
        ExpectRefusedByEveryOperation(c.path, c.label);
        EnsureWritable(c.path, true);
        struct stat after = StatOf(c.target);
        EXPECT_EQ(after.st_mode, before.st_mode) << c.label;
        EXPECT_EQ(fifo.Drain(), "") << c.label << ": bytes reached the FIFO";
    }
    ::alarm(0);
}

// A read-only FIFO: the write is refused as no regular file rather than as read-only, and
// its permissions stay (run as the user nobody when root, whom the bits would not stop).
TEST(RegularFilesOnly, ReadOnlyFifoKeepsItsPermissions) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);  // the way to the FIFO is open to others
    std::string path = dir.File("ro.mp3");
    SpecialFiles::TFifo fifo(path);
    ASSERT_TRUE(fifo.Made());
    ::chmod(path.c_str(), 0444);
    int result = TestUtil::WithoutRoot([&] {
        ::alarm(60);
        bool refused = Outcome([&] { WriteTag(Tag("X"), path, true); }).code == Platform::kNotRegularFileCode;
        bool updated = Outcome([&] { UpdateTag(path, true, [](const TTagData& t) { return t; }); }).code ==
                       Platform::kNotRegularFileCode;
        bool writable = EnsureWritable(path, true);
        return refused && updated && !writable ? 0 : 1;
    });
    if (result == TestUtil::kNoSwitch) {
        GTEST_SKIP() << "cannot switch to the user nobody";
    }
    EXPECT_EQ(result, 0) << "expected both writes refused as no regular file and EnsureWritable false";
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0444u);
    EXPECT_EQ(fifo.Drain(), "");
}

// The link in the issue that started this: a song name leading to a block device. Before,
// its size 0 made the tag land at offset 0 of the device.
TEST(RegularFilesOnly, BlockDeviceIsRefusedAndKeepsItsBytes) {
    TempDir dir;
    std::string backing = dir.File("disk.img");
    const Bytes disk = Audio(64 * 1024);
    WriteFile(backing, disk);
    SpecialFiles::TLoopDevice loop(backing);
    if (loop.Device().empty()) {
        GTEST_SKIP() << loop.Problem();
    }
    std::string link = dir.File("d.mp3");
    ASSERT_EQ(::symlink(loop.Device().c_str(), link.c_str()), 0);
    struct stat before = StatOf(loop.Device());
    ExpectRefusedByEveryOperation(link, "link to " + loop.Device());
    ExpectRefusedByEveryOperation(loop.Device(), loop.Device());
    EXPECT_EQ(SpecialFiles::Head(loop.Device(), disk.size()), disk);
    EXPECT_EQ(StatOf(loop.Device()).st_mode, before.st_mode);
}

// The file size limit (ulimit -f) stops an append: refused before a byte is written, and
// the process is not ended by SIGXFSZ. An overwrite in place, which does not grow the file,
// still works. Each case runs in a child process with the limit set.
TEST(FailedAppend, FileSizeLimitLeavesTheFileAsItWas) {
    TempDir dir;
    struct Case {
        const char* label;
        Bytes bytes;
        rlim_t limitPastEnd;  // how far past the file's end the limit lies
        int code;             // what WriteTag raises; 0 for none
    } cases[] = {
        {"limit inside the new block", Audio(1000), 50, EFBIG},
        {"limit at the end", Audio(1000), 0, EFBIG},
        {"limit one byte short", Audio(4000), 127, EFBIG},
        {"limit just far enough", Audio(4000), 128, 0},
        {"tagged file at the limit", Tagged(1000, "old"), 0, 0},
    };
    for (const Case& c : cases) {
        std::string path = dir.File("a.mp3");
        WriteFile(path, c.bytes);
        pid_t pid = ::fork();
        if (pid == 0) {
            rlimit limit{c.bytes.size() + c.limitPastEnd, c.bytes.size() + c.limitPastEnd};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::_exit(Outcome([&] { WriteTag(Tag("new"), path, false); }).code == c.code ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_FALSE(WIFSIGNALED(status)) << c.label << ": ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.label << ": expected error " << c.code;
        ExpectWrittenOrUntouched(path, c.bytes, c.code != 0, c.label);
    }
}

namespace {

// Appends on a full file system of blocks of `block` bytes: one that needs a new block fails
// with ENOSPC and leaves the file as it was (also when the write got part of the block down,
// which happens where the 128 bytes cross a page edge); one with room left in its last block,
// an overwrite in place and a removal still work.
void ExpectFullDiskCases(const SpecialFiles::TSmallFileSystem& fs, std::size_t block) {
    struct Case {
        const char* label;
        Bytes bytes;
        int code;
    } cases[] = {
        {"fewer than 128 bytes left in the last block", Audio(3 * block - 50), ENOSPC},
        {"last block full", Audio(3 * block), ENOSPC},
        {"a page edge 50 bytes on", Audio(2 * 4096 - 50), ENOSPC},
        {"room left in the last block", Audio(3 * block - 200), 0},
        {"tagged, overwritten in place", Tagged(3 * block - 50 - kTagSize, "old"), 0},
    };
    for (const Case& c : cases) {
        WriteFile(fs.File(c.label), c.bytes);
    }
    ASSERT_TRUE(fs.Fill()) << "could not fill " << fs.Path();
    for (const Case& c : cases) {
        std::string path = fs.File(c.label);
        TOutcome outcome = Outcome([&] { WriteTag(Tag("new"), path, false); });
        EXPECT_EQ(outcome.code, c.code) << c.label << ": " << outcome.message;
        ExpectWrittenOrUntouched(path, c.bytes, c.code != 0, c.label);
    }
    std::string tagged = fs.File("tagged, overwritten in place");
    EXPECT_TRUE(RemoveTag(tagged, false));
    EXPECT_EQ(ReadFile(tagged), Audio(3 * block - 50 - kTagSize));
}

}  // namespace

// tmpfs reserves the block first: the append fails before a byte is written.
TEST(FailedAppend, FullTmpfsLeavesTheFileAsItWas) {
    SpecialFiles::TSmallFileSystem fs("tmpfs", 64);
    if (fs.Path().empty()) {
        GTEST_SKIP() << fs.Problem();
    }
    ExpectFullDiskCases(fs, 4096);
}

// ext2 cannot reserve: the write gets part of the block down and is cut back.
TEST(FailedAppend, FullExt2WithoutReservationLeavesTheFileAsItWas) {
    SpecialFiles::TSmallFileSystem fs("ext2", 512);
    if (fs.Path().empty()) {
        GTEST_SKIP() << fs.Problem();
    }
    ExpectFullDiskCases(fs, 1024);
}

#endif  // _WIN32

// A device that stores part of a write and then fails (the file layer's seam): an overwrite
// in place writes the old block back and says so, an append is cut back; either way the
// file keeps its old bytes. When the put-back fails too, the error says the tag may be
// damaged. Both systems run the same code.
namespace {

#ifdef _WIN32
constexpr int kDeviceError = 23;  // ERROR_CRC
#else
constexpr int kDeviceError = EIO;
#endif

TTagData FullTag(const std::string& title, const std::string& artist, const std::string& album) {
    TTagData tag;
    tag.Title = title;
    tag.Artist = artist;
    tag.Album = album;
    return tag;
}

// Turns the seam off again however a case ends.
struct TFaultOff {
    ~TFaultOff() { Platform::FailNextWrites(0, 0, 0); }
};

}  // namespace

TEST(FailedWrite, PartOfTheBlockStoredThenAnErrorLeavesTheOldBytesAndSaysSo) {
    const TTagData newTag = FullTag("New title", "New artist", "New album");
    struct Case {
        const char* label;
        bool tagged;      // overwrite in place, else append
        int failures;     // writes that fail: the new block's, then the put-back's
        const char* says;
        bool untouched;   // the file keeps every old byte
    } cases[] = {
        {"overwrite fails, old block back", true, 1, "Cannot write (the old tag is back)", true},
        {"overwrite and put-back fail", true, 2, "Cannot write (the tag may be damaged)", false},
        {"append fails, cut back", false, 1, "Cannot write \"", true},
    };
    const TOperation routines[] = {
        {"WriteTag", [&](const std::string& p) { WriteTag(newTag, p, false); }},
        {"UpdateTag", [&](const std::string& p) { UpdateTag(p, false, [&](const TTagData&) { return newTag; }); }},
    };
    TestUtil::TempDir dir;
    for (const Case& c : cases) {
        for (const TOperation& routine : routines) {
            const std::string label = std::string(c.label) + ", " + routine.name;
            const std::string path = dir.File("a.mp3");
            TestUtil::WriteFile(path, TestUtil::Bytes(700, 0x55));
            if (c.tagged) {
                WriteTag(FullTag("Old title", "Old artist", "Old album"), path, false);
            }
            const TestUtil::Bytes before = TestUtil::ReadFile(path);
            TOutcome outcome;
            {
                TFaultOff off;
                Platform::FailNextWrites(c.failures, 61, kDeviceError);
                outcome = Outcome([&] { routine.run(path); });
            }
            EXPECT_EQ(outcome.code, kDeviceError) << label << ": " << outcome.message;
            EXPECT_NE(outcome.message.find(c.says), std::string::npos) << label << ": " << outcome.message;
            EXPECT_NE(outcome.message.find(path), std::string::npos) << label << ": " << outcome.message;
            const TestUtil::Bytes after = TestUtil::ReadFile(path);
            ASSERT_EQ(after.size(), before.size()) << label;
            EXPECT_TRUE(std::equal(before.begin(), before.begin() + 700, after.begin())) << label << ": audio changed";
            if (c.untouched) {
                EXPECT_TRUE(after == before) << label;
            }
        }
    }
}
