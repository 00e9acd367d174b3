// Tags in files: presence, reading, writing in place or appended, removal, the read-only
// guard, and playing. Every change is checked on the bytes that reached the disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <functional>
#include <future>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "TestUtil.h"
#include "analysis/MP3Tools.h"
#include "analysis/TagBlock.h"

using namespace MP3Tools;
using TestUtil::Bytes;
using TestUtil::ReadFile;
using TestUtil::TempDir;
using TestUtil::WriteFile;

namespace {

// A tag block built byte by byte: "TAG", the title, zeros, the genre.
Bytes Block(const std::string& marker, const std::string& title, std::uint8_t genre = 255) {
    // The block is built by hand rather than with EncodeTagBlock, so a fault in the encoder cannot
    // hide in the expected bytes. The marker needs at least 3 characters, and the title at most 30
    // or it runs into the artist.
    Bytes block(kTagSize, 0);
    std::memcpy(block.data(), marker.data(), 3);
    std::memcpy(block.data() + kTitleOffset, title.data(), title.size());
    block[kGenreOffset] = genre;
    return block;
}

// A repeatable pattern in which each byte is 7 above the one before, modulo 256, so shifted or
// overwritten audio shows up. No two neighbours can be 'T' and 'A' in either case, since those
// never differ by 7, so the pattern never looks like a marker.
Bytes Audio(std::size_t size) {
    Bytes audio(size);
    for (std::size_t i = 0; i < size; ++i) {
        audio[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return audio;
}

// The first argument is taken by value and extended, so the caller's bytes stay as they were.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The default track "-" writes no track slot, so a title-only tag leaves the comment bytes alone.
TTagData Tag(const std::string& title, const std::string& track = "-") {
    TTagData tag;
    tag.Title = title;
    tag.Track = track;
    return tag;
}

// A missing file does not raise here: ReadTag then gives the empty record, so a test sees Present
// as false.
TTagData Read(const std::string& path) {
    TTagData tag;
    ReadTag(tag, path);
    return tag;
}

using TestUtil::MakeReadOnly;

// The codes the file layer carries: errno on Linux, the Win32 error code on Windows.
#ifdef _WIN32
constexpr int kNotFound = 2;  // ERROR_FILE_NOT_FOUND
constexpr int kFolder = 336;  // ERROR_DIRECTORY_NOT_SUPPORTED: the open met a folder
#else
constexpr int kNotFound = ENOENT;
constexpr int kFolder = EISDIR;
#endif
// The answer is dereferenced unchecked, so use this only on a file that exists.
bool IsReadOnly(const std::string& path) { return *Platform::ReadOnlyAttribute(path); }

// Returns 0 when the call raised nothing. Only file errors are caught; another exception, such as
// EConvertError, passes through and fails the test.
int ErrorCode(const std::function<void()>& call) {
    try {
        call();
    } catch (const Platform::EFileError& error) {
        return error.Code();
    }
    return 0;
}

}  // namespace

// A tag needs at least one byte in front of it: 128 bytes alone are no tag, 129 are. The marker
// matches in any mix of cases, but all three letters must be right.
TEST(TagPresent, BySizeAndMarker) {
    TempDir dir;
    struct Case {
        const char* name;
        Bytes bytes;
        bool present;
    } cases[] = {
        {"empty", {}, false},
        {"one byte", {'T'}, false},
        {"a block alone", Block("TAG", "x"), false},
        {"129 bytes", Concat({0}, Block("TAG", "x")), true},
        {"small letters", Concat({0}, Block("tag", "x")), true},
        {"mixed letters", Concat(Audio(500), Block("tAg", "x")), true},
        {"other marker", Concat(Audio(500), Block("TAH", "x")), false},
        {"no block", Audio(500), false},
    };
    for (const auto& c : cases) {
        std::string path = dir.File(c.name);
        WriteFile(path, c.bytes);
        EXPECT_EQ(TagPresent(path), c.present) << c.name;
        // ReadTag must come to the same answer as TagPresent, or a tag could be shown that the
        // writing routines do not see.
        EXPECT_EQ(Read(path).Present, c.present) << c.name;
    }
}

// Unlike ReadTag, which answers a missing file with the empty record, TagPresent raises.
TEST(TagPresent, MissingFileRaisesNotFound) {
    TempDir dir;
    EXPECT_EQ(ErrorCode([&] { TagPresent(dir.File("missing.mp3")); }), kNotFound);
}

TEST(ReadTag, MissingFileOrFolderGivesTheEmptyRecord) {
    TempDir dir;
    for (const std::string& path : {dir.File("missing.mp3"), dir.Path().string(), std::string()}) {
        // The record starts with old contents, so the test fails if ReadTag returns early without
        // clearing it.
        TTagData tag = Tag("stale");
        tag.Present = true;
        ReadTag(tag, path);
        EXPECT_FALSE(tag.Present) << path;
        EXPECT_EQ(std::string(tag.Title), "") << path;
    }
}

TEST(ReadTag, KeepsTheMarkerAsRead) {
    TempDir dir;
    std::string path = dir.File("a.mp3");
    // The byte in front is needed, because a block alone would not count as a tag.
    WriteFile(path, Concat({1}, Block("tag", "small")));
    TTagData tag = Read(path);
    EXPECT_EQ(std::string(tag.Id), "tag");
    EXPECT_EQ(std::string(tag.Title), "small");
}

#ifndef _WIN32
// Linux rule: the owner's permission bits decide who reads (Windows: tests/core/*_win_test.cpp).
TEST(ReadTag, UnreadableFileRaisesAndLeavesTheRecordEmpty) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);  // the way to the file is open to others
    std::string path = dir.File("a.mp3");
    WriteFile(path, Concat(Audio(300), Block("TAG", "x")));
    ::chmod(path.c_str(), 0200);
    // Root may read the file whatever its bits say, so the check runs as another user. The verdict
    // comes back as a number: 0 for success, 1 for a wrong outcome, kNoSwitch when the user could
    // not be changed.
    int result = TestUtil::WithoutRoot([&] {
        TTagData tag = Tag("stale");
        // Here ReadTag raises, yet the title must be gone: the record has to be cleared before the
        // file is opened, or a caller that catches the error would keep the previous song's tag.
        int code = ErrorCode([&] { ReadTag(tag, path); });
        return code == EACCES && std::string(tag.Title).empty() ? 0 : 1;
    });
    if (result == TestUtil::kNoSwitch) {
        GTEST_SKIP() << "cannot switch to the user nobody";
    }
    EXPECT_EQ(result, 0) << "expected EACCES and the empty record";
}
#endif

// Follows one file through its sizes: 1000 bytes, 1128 after the first write, still 1128 after the
// second, and 1000 again after the removal.
TEST(WriteTag, AppendsOverwritesAndKeepsEveryByteBefore) {
    TempDir dir;
    std::string path = dir.File("a.mp3");
    const Bytes audio = Audio(1000);
    WriteFile(path, audio);

    WriteTag(Tag("first", "7"), path, false);
    Bytes once = ReadFile(path);
    ASSERT_EQ(once.size(), audio.size() + kTagSize);
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), once.begin()));
    // Track 7 is stored as a zero at offset 1000 + 125 and a 7 at 1000 + 126.
    EXPECT_EQ(once[audio.size() + kTrackMarkerOffset], 0);
    EXPECT_EQ(once[audio.size() + kTrackOffset], 7);

    WriteTag(Tag("second"), path, false);
    Bytes twice = ReadFile(path);
    // The same size shows that the second write replaced the block instead of adding another.
    ASSERT_EQ(twice.size(), once.size());
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), twice.begin()));
    EXPECT_EQ(std::string(Read(path).Title), "second");

    EXPECT_TRUE(RemoveTag(path, false));
    EXPECT_EQ(ReadFile(path), audio);
}

// Up to 128 bytes a file is too small to hold audio and a tag, so a block is added without looking
// for one: 0 becomes 128, 1 becomes 129 and 128 becomes 256.
TEST(WriteTag, SmallFilesGetABlockAppended) {
    TempDir dir;
    for (std::size_t size : {0u, 1u, 128u}) {
        std::string path = dir.File("f" + std::to_string(size));
        WriteFile(path, Audio(size));
        WriteTag(Tag("x"), path, false);
        EXPECT_EQ(ReadFile(path).size(), size + kTagSize) << size;
    }
    // The empty file became a block alone, which still counts as no tag.
    EXPECT_FALSE(TagPresent(dir.File("f0")));
}

TEST(WriteTag, SmallLetterMarkerIsOverwrittenInCapitals) {
    TempDir dir;
    std::string path = dir.File("a.mp3");
    WriteFile(path, Concat({9}, Block("tag", "old")));
    WriteTag(Tag("new"), path, false);
    Bytes bytes = ReadFile(path);
    // Still 1 + 128 bytes: the small-letter marker was recognised, so the block was replaced and
    // not followed by a second one.
    ASSERT_EQ(bytes.size(), 129u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "TAG");
    EXPECT_EQ(std::string(Read(path).Title), "new");
}

// The conversion has to fail before the first byte is written, so the old tag survives whole.
// Encoding after the write has begun would break this.
TEST(WriteTag, TrackThatIsNoNumberLeavesTheFileUnchanged) {
    TempDir dir;
    std::string path = dir.File("a.mp3");
    const Bytes before = Concat(Audio(400), Block("TAG", "keep"));
    WriteFile(path, before);
    MakeReadOnly(path);
    EXPECT_THROW(WriteTag(Tag("new", "ab"), path, true), EConvertError);
    EXPECT_EQ(ReadFile(path), before);
    // The read-only attribute was already taken off before the conversion failed.
    EXPECT_FALSE(IsReadOnly(path));
}

// Without permission the write is skipped silently: no error is raised and the attribute stays. A
// caller who must know whether anything was written uses UpdateTag, which returns the reason.
TEST(WriteTag, ReadOnlyFileIsWrittenOnlyWhenAllowed) {
    TempDir dir;
    std::string path = dir.File("a.mp3");
    const Bytes audio = Audio(300);
    WriteFile(path, audio);
    MakeReadOnly(path);

    WriteTag(Tag("no"), path, false);
    EXPECT_EQ(ReadFile(path), audio);
    EXPECT_TRUE(IsReadOnly(path));

    WriteTag(Tag("yes"), path, true);
    EXPECT_FALSE(IsReadOnly(path));
    EXPECT_EQ(std::string(Read(path).Title), "yes");
#ifndef _WIN32
    // Linux rule: only the owner's write permission was added.
    struct stat st {};
    ::stat(path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
#endif
}

// Even with permission to change the file, a missing one is passed over without an error.
TEST(WriteTag, MissingFileIsNotCreated) {
    TempDir dir;
    std::string path = dir.File("missing.mp3");
    WriteTag(Tag("x"), path, true);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A folder is an error for writing, while ReadTag answers one with the empty record.
TEST(WriteTag, FolderRaises) {
    TempDir dir;
    EXPECT_EQ(ErrorCode([&] { WriteTag(Tag("x"), dir.Path().string(), true); }), kFolder);
}

TEST(UpdateTag, MergesInOneOpenAndReportsWhyNothingWasWritten) {
    TempDir dir;
    std::string path = dir.File("a.mp3");
    WriteFile(path, Concat(Audio(300), Block("TAG", "title")));
    // The callback gets the tag found in the file and returns the complete record to write.
    // Starting from a copy is what keeps the title; a fresh record would blank every field but the
    // artist.
    auto setArtist = [](const TTagData& existing) {
        TTagData tag = existing;
        tag.Artist = "artist";
        return tag;
    };
    EXPECT_EQ(UpdateTag(path, false, setArtist), TUpdateResult::Written);
    TTagData tag = Read(path);
    EXPECT_EQ(std::string(tag.Title), "title");
    EXPECT_EQ(std::string(tag.Artist), "artist");
    EXPECT_EQ(ReadFile(path).size(), 300u + kTagSize);

    // The reasons come back as results, not as errors, so a missing file must give NoFile here
    // although RemoveTag raises for it.
    EXPECT_EQ(UpdateTag(dir.File("missing"), true, setArtist), TUpdateResult::NoFile);
    MakeReadOnly(path);
    EXPECT_EQ(UpdateTag(path, false, setArtist), TUpdateResult::NotWritable);
    EXPECT_EQ(UpdateTag(path, true, setArtist), TUpdateResult::Written);
}

// False covers two outcomes: there was no tag to remove, or the file is read-only and may not be
// changed. Only a missing file raises.
TEST(RemoveTag, Outcomes) {
    TempDir dir;
    std::string untagged = dir.File("untagged.mp3");
    WriteFile(untagged, Audio(500));
    EXPECT_FALSE(RemoveTag(untagged, true));
    EXPECT_EQ(ReadFile(untagged), Audio(500));

    std::string tagged = dir.File("tagged.mp3");
    WriteFile(tagged, Concat(Audio(500), Block("TAG", "x")));
    MakeReadOnly(tagged);
    EXPECT_FALSE(RemoveTag(tagged, false));
    // 500 + 128 = 628, so the refused removal cut nothing.
    EXPECT_EQ(ReadFile(tagged).size(), 628u);
    EXPECT_TRUE(RemoveTag(tagged, true));
    EXPECT_EQ(ReadFile(tagged), Audio(500));
    EXPECT_FALSE(IsReadOnly(tagged));

    EXPECT_EQ(ErrorCode([&] { RemoveTag(dir.File("missing.mp3"), true); }), kNotFound);
}

// Another Tagvane writer holds the writers' lock of the file and changes it meanwhile; each
// writing routine has opened the file (and seen its size) before that. It must wait for the
// lock, and then work on the file as the other writer left it: with the size seen at the
// open it would read past the end, merge into a tag that is gone, or cut a block too many.
TEST(WriterLock, EveryWriteWaitsAndThenSeesTheFileAsTheHolderLeftIt) {
    using Platform::TFile;
    const Bytes audio = Audio(700);
    // The size is asked for when the change is made, so the cut takes the last block the file has
    // at that moment.
    const auto cutBlock = [](TFile& file) { file.Truncate(file.Size() - kTagSize); };
    // The returned function keeps its own copy of the title, because the parameter is gone by the
    // time the change runs.
    const auto addBlock = [](const std::string& title) {
        return [title](TFile& file) {
            const Bytes block = Block("TAG", title);
            file.AppendAt(file.Size(), block.data(), block.size());
        };
    };
    const auto setArtist = [](const std::string& p) {
        UpdateTag(p, false, [](const TTagData& existing) {
            TTagData tag = existing;
            tag.Artist = "artist";
            return tag;
        });
    };
    // Each size and title is chosen to expose the old view of the file. With the second block
    // added, the file grows from 828 to 956 bytes; the removal must cut 956 back to 828 and leave
    // "one", where the old size would cut to 700. With the block cut off, UpdateTag must find no
    // title to merge, so "old" may not come back.
    struct Case {
        const char* name;
        Bytes before;
        std::function<void(TFile&)> meanwhile;
        std::function<void(const std::string&)> run;
        std::size_t size;   // afterwards
        const char* title;  // afterwards
        const char* artist;
    } cases[] = {
        {"WriteTag, block cut off meanwhile", Concat(audio, Block("TAG", "old")), cutBlock,
         [](const std::string& p) { WriteTag(Tag("new"), p, false); }, 700 + kTagSize, "new", ""},
        {"UpdateTag, block added meanwhile", audio, addBlock("other"), setArtist, 700 + kTagSize, "other", "artist"},
        {"UpdateTag, block cut off meanwhile", Concat(audio, Block("TAG", "old")), cutBlock, setArtist,
         700 + kTagSize, "", "artist"},
        {"RemoveTag, a second block added meanwhile", Concat(audio, Block("TAG", "one")), addBlock("two"),
         [](const std::string& p) { RemoveTag(p, false); }, 700 + kTagSize, "one", ""},
        {"RemoveTag, block cut off meanwhile", Concat(audio, Block("TAG", "old")), cutBlock,
         [](const std::string& p) { EXPECT_FALSE(RemoveTag(p, false)); }, 700, "", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.File("a.mp3");
        WriteFile(path, c.before);
        // The lock is taken before the worker starts, so the routine under test cannot get in
        // first.
        TFile holder(path, TFile::Access::ReadWrite);
        holder.Lock(std::chrono::milliseconds(0));
        // The async policy is required: a deferred call would not start until get(), and wait_for
        // would report deferred instead of timeout. Capturing by reference works because get()
        // below waits for the worker before the path and the case go out of scope.
        std::future<std::string> done = std::async(std::launch::async, [&]() -> std::string {
            try {
                c.run(path);
            } catch (const std::exception& error) {
                // The message travels back through the future, so a failure shows what went wrong
                // and not only that something did.
                return error.what();
            }
            return "";
        });
        // A routine that ignored the lock would be finished within the 300 ms. The pause also
        // gives the worker time to open the file and see its old size before the change is made.
        EXPECT_EQ(done.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
            << c.name << ": did not wait for the lock";
        c.meanwhile(holder);
        // Closing releases the lock. It must come after the change and before get(), which would
        // otherwise wait for a worker that is itself waiting for the lock.
        holder.Close();
        EXPECT_EQ(done.get(), "") << c.name;
        const Bytes after = ReadFile(path);
        EXPECT_EQ(after.size(), c.size) << c.name;
        // A file of the wrong size may be shorter than the audio, and comparing it would read past
        // its end.
        if (after.size() != c.size) {
            continue;
        }
        EXPECT_TRUE(std::equal(audio.begin(), audio.end(), after.begin())) << c.name << ": audio changed";
        const TTagData tag = Read(path);
        // Anything beyond the 700 audio bytes is a tag, so Present follows from the expected size.
        EXPECT_EQ(tag.Present, c.size > 700) << c.name;
        EXPECT_EQ(std::string(tag.Title), c.title) << c.name;
        EXPECT_EQ(std::string(tag.Artist), c.artist) << c.name;
    }
}

// Answers whether EnsureWritable could succeed, for a writable file as well as a read-only one of
// the user's own. The attribute must still be set after the question.
TEST(CanMakeWritable, TellsWithoutChangingAnything) {
    TempDir dir;
    EXPECT_FALSE(CanMakeWritable(dir.File("missing")));
    EXPECT_FALSE(CanMakeWritable(""));
    std::string path = dir.File("a.mp3");
    WriteFile(path, Audio(10));
    EXPECT_TRUE(CanMakeWritable(path));
    MakeReadOnly(path);
    EXPECT_TRUE(CanMakeWritable(path));  // its owner may clear the attribute
    EXPECT_TRUE(IsReadOnly(path));
}

#ifndef _WIN32
// Linux rule: only the owner (and root) may change a file's mode, so another user's
// read-only file cannot be made writable, while another user's writable file is writable.
TEST(CanMakeWritable, AnotherOwnersReadOnlyFileCannot) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);  // the way to the files is open to others
    const std::string readOnly = dir.File("ro.mp3");
    const std::string writable = dir.File("rw.mp3");
    WriteFile(readOnly, Audio(10));
    WriteFile(writable, Audio(10));
    ::chmod(readOnly.c_str(), 0444);
    ::chmod(writable.c_str(), 0666);
    // The files must belong to someone other than the user who asks. Root creates them and then
    // switches to nobody; started as an ordinary user, the test would own them itself.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs files of another owner: run as root";
    }
    int result = TestUtil::WithoutRoot([&] {
        // Both answers are checked together: mode 0444 needs a change that only the owner may
        // make, while 0666 is already writable by others and needs none.
        return !CanMakeWritable(readOnly) && CanMakeWritable(writable) ? 0 : 1;
    });
    if (result == TestUtil::kNoSwitch) {
        GTEST_SKIP() << "cannot switch to the user nobody";
    }
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(IsReadOnly(readOnly));
}
#endif

// True means the file can be written after the call, whether or not anything had to change. The
// second argument only matters for a read-only file: without it the answer is false and the
// attribute stays.
TEST(EnsureWritable, Outcomes) {
    TempDir dir;
    EXPECT_FALSE(EnsureWritable(dir.File("missing"), true));
    EXPECT_FALSE(EnsureWritable("", true));
    std::string path = dir.File("a.mp3");
    WriteFile(path, Audio(10));
    EXPECT_TRUE(EnsureWritable(path, false));
    MakeReadOnly(path);
    EXPECT_FALSE(EnsureWritable(path, false));
    EXPECT_TRUE(IsReadOnly(path));
    EXPECT_TRUE(EnsureWritable(path, true));
    EXPECT_FALSE(IsReadOnly(path));
}

// A 5 GiB sparse file: the block at its end is found, written and cut off at 64-bit offsets.
TEST(LargeFile, TagAtTheEndOfFiveGiB) {
    TempDir dir;
    std::string path = dir.File("big.mp3");
    // 5 * 2^30 is 5368709120, above the 4294967296 that 32 bits can count, so a shortened offset
    // would land inside the file. The LL is needed because the shift would overflow an int.
    const std::int64_t size = 5LL << 30;
    {
        // The inner scope closes the new, empty file before it is resized.
        std::ofstream create(TestUtil::PathOf(path), std::ios::binary);
    }
    std::error_code ec;
    // The overload with an error code does not throw, so a file system that cannot hold such a
    // file skips the test.
    std::filesystem::resize_file(TestUtil::PathOf(path), static_cast<std::uintmax_t>(size), ec);
    if (ec) {
        GTEST_SKIP() << "no sparse files here";
    }
    WriteTag(Tag("big", "9"), path, false);
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(size + kTagSize));
    TTagData tag = Read(path);
    EXPECT_TRUE(tag.Present);
    EXPECT_EQ(std::string(tag.Title), "big");
    EXPECT_EQ(std::string(tag.Track), "9");
    // The size must not change: the tag behind the 5 GiB is found again and overwritten, not
    // followed by a second one.
    WriteTag(Tag("bigger"), path, false);
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(size + kTagSize));
    EXPECT_TRUE(RemoveTag(path, false));
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(size));
}

// Real files of other programs: writing and removing touch nothing but the last block.
TEST(Corpus, WriteOverwriteRemoveKeepEveryByteBefore) {
    auto files = TestUtil::CorpusFiles();
    if (files.empty()) {
        GTEST_SKIP() << "the sample corpus (../shared/corpus) is not present";
    }
    TempDir dir;
    for (const std::string& original : files) {
        std::string path = dir.File("copy");
        const Bytes before = ReadFile(original);
        WriteFile(path, before);
        TTagData existing = Read(path);
        bool tagged = existing.Present;
        // The bytes that must survive: a tag already in the file does not count, since the first
        // write replaces it. A tagged file of 1128 bytes keeps 1000, an untagged one keeps all
        // 1128.
        const std::size_t keep = tagged ? before.size() - kTagSize : before.size();

        WriteTag(Tag("written", "3"), path, false);
        Bytes after = ReadFile(path);
        ASSERT_EQ(after.size(), keep + kTagSize) << original;
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + keep, after.begin())) << original;
        // Writing again would add a second block and give 256 bytes, so the checks below do not
        // apply.
        if (keep == 0) {
            continue;  // the empty file now holds a block alone, which is no tag
        }

        WriteTag(Tag("again"), path, false);
        EXPECT_EQ(ReadFile(path).size(), keep + kTagSize) << original;

        EXPECT_TRUE(RemoveTag(path, false)) << original;
        // For a file that came with a tag the result is shorter than the original, because its own
        // tag was replaced and then removed. Hence the comparison covers only the kept bytes.
        Bytes removed = ReadFile(path);
        ASSERT_EQ(removed.size(), keep) << original;
        EXPECT_TRUE(std::equal(removed.begin(), removed.end(), before.begin())) << original;
    }
}

TEST(Corpus, KnownTags) {
    std::string corpus = TestUtil::CorpusDir();
    if (corpus.empty()) {
        GTEST_SKIP() << "the sample corpus (../shared/corpus) is not present";
    }
    TTagData tag = Read(corpus + "/mutagen/id3v1v2-combined.mp3");
    EXPECT_EQ(std::string(tag.Title), "cosmic american");
    EXPECT_EQ(std::string(tag.Comment), "v1 comment");
    EXPECT_EQ(std::string(tag.Year), "1337");
    EXPECT_EQ(std::string(tag.Track), "3");
    EXPECT_EQ(std::string(tag.Genre), "-");
    EXPECT_EQ(std::string(Read(corpus + "/mutagen/silence-44-s-v1.mp3").Genre), "Darkwave");
    // An empty track means the slot is there without a number; a comment that used all 30
    // characters would give "-".
    EXPECT_EQ(std::string(Read(corpus + "/mp3agic/v1tagwithnotrack.mp3").Track), "");
    EXPECT_FALSE(Read(corpus + "/mutagen/emptyfile.mp3").Present);
}

#ifndef _WIN32
// Linux rule: "open" is xdg-open (Windows: the shell's verb, tests/core/*_win_test.cpp).
// PlayFile hands the path to xdg-open as one argument; a stand-in records what it got.
TEST(PlayFile, PassesThePathAsOneArgumentWithoutAShell) {
    TempDir dir;
    std::string bin = dir.File("bin");
    std::filesystem::create_directory(bin);
    std::string record = dir.File("args");
    {
        std::ofstream script(bin + "/xdg-open");
        // Each argument gets a line of its own and "done" closes the call, so a path split at a
        // blank would show up as extra lines.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << record << "'; done\n"
               << "printf 'done\\n' >> '" << record << "'\n";
    }
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    // The commands a shell would run name the canary relative to the working folder.
    const auto oldFolder = std::filesystem::current_path();
    // The names contain no path for the canary, so a shell would create it in the current folder.
    // Standing in the test folder puts it where the check below looks.
    std::filesystem::current_path(dir.Path());
    std::string canary = dir.File("canary");
    const std::string names[] = {
        "with space.mp3", "quote\"'s.mp3", "semi;touch canary;.mp3", "$(touch canary).mp3", "-dash.mp3",
    };
    const char* oldPath = std::getenv("PATH");
    // The value is copied because the pointer from getenv may no longer hold once setenv has
    // changed the variable.
    std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
    std::string expected;
    for (const std::string& name : names) {
        // The name with a dash stays relative, so that the argument itself could be taken for an
        // option; with the folder in front it would begin with a slash. It resolves because the
        // current folder is the test folder.
        std::string path = name[0] == '-' ? name : dir.File(name);
        WriteFile(path, Audio(10));
        PlayFile(path);
        expected += path + "\ndone\n";
        // Wait for the stand-in to finish before the next one, so the record stays in order.
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(record);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (text.size() >= expected.size()) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    PlayFile(dir.File("missing.mp3"));  // starts nothing
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::setenv("PATH", savedPath.c_str(), 1);
    // The current folder belongs to the whole process, so it is put back for the tests that follow
    // and before the test folder is removed.
    std::filesystem::current_path(oldFolder);
    std::ifstream in(record);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, expected);
    EXPECT_FALSE(std::filesystem::exists(canary));
    // No child is left to reap: the opener was detached.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    // With WNOHANG a child still running would give 0 and a finished one its process id. Only -1
    // with ECHILD says that this process has no child at all.
    EXPECT_EQ(errno, ECHILD);
}
#endif
