// The settings store behind the registry calls (platform/Registry): where it lives, keys and
// values, letter case, access, locking, and the files it refuses to use.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>

#include "RegTestUtil.h"
#include "NonRegularFiles.h"
#include "TestUtil.h"
#include "platform/FolderSearch.h"
#include "platform/Registry.h"

namespace fs = std::filesystem;
using namespace Platform;
using Data = std::vector<std::uint8_t>;

namespace {

// Exercises the settings store, an SQLite file at the fixture's path, through TRegistry accessors.
// The usual route is to open an accessor, take a root key, reach further keys with CreateKey or
// OpenKey, and pass those handles to the value and enumeration calls. Ordinary refusals come back
// as a TRegStatus, while a store that cannot be used at all raises ERegistryStoreError, so the
// tests for the two kinds of failure are written differently. Where a test checks what lasts, or
// alters the file from outside, an inner block ends first so that the accessor is destroyed before
// the next step.
class RegistryStoreTest : public ::testing::Test {
protected:
    RegTestUtil::TIsolatedHome home;
    // Initialised from home, so home has to stay declared above it.
    std::string path = home.StorePath();
};

TEST_F(RegistryStoreTest, StoreLivesUnderTheConfigFolder) {
    EXPECT_EQ(RegistryStorePath(), path);
    const char* oldHome = std::getenv("HOME");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv
    // changes HOME.
    std::string savedHome = oldHome != nullptr ? oldHome : "";
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/someone", 1);
    // A relative XDG_CONFIG_HOME is passed over, so the path falls back to .config under HOME.
    EXPECT_EQ(RegistryStorePath(), "/home/someone/.config/tagvane/registry.sqlite3");
    if (oldHome != nullptr) {
        ::setenv("HOME", savedHome.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

TEST_F(RegistryStoreTest, CreateMakesEveryKeyOnThePathAndItLasts) {
    {
        // This accessor ends with the block, so what the second one finds must have come from the
        // file and not from memory.
        TRegistry registry(path, TRegAccess::All);
        ASSERT_TRUE(registry.Writable());
        TRegKey key;
        // One call makes all three levels; the handle it fills in is for the last one, Product.
        ASSERT_EQ(registry.CreateKey(registry.Root(TRegRoot::LocalMachine), "Software\\Vendor\\Product", key),
                  TRegStatus::Success);
        ASSERT_EQ(registry.SetValue(key, "Name", 1, Data{'h', 'i', 0}), TRegStatus::Success);
    }
    // A new accessor (as the next routine makes) sees what the last one wrote.
    TRegistry registry(path, TRegAccess::All);
    TRegKey root = registry.Root(TRegRoot::LocalMachine);
    TRegKey software, product;
    EXPECT_EQ(registry.OpenKey(root, "Software", TRegAccess::All, software), TRegStatus::Success);
    // Opened relative to the software handle and spelled in other letter case than at creation, so
    // this covers nested opening and case folding together.
    EXPECT_EQ(registry.OpenKey(software, "vendor\\PRODUCT", TRegAccess::Read, product), TRegStatus::Success);
    TRegValueInfo info;
    Data data;
    // The 16 is the room offered for the data; the three stored bytes fit, so the result is
    // Success and not MoreData.
    EXPECT_EQ(registry.QueryValue(product, "NAME", 16, info, data), TRegStatus::Success);
    EXPECT_EQ(info.Type, kRegSz);
    EXPECT_EQ(data, (Data{'h', 'i', 0}));
    // The other root is a tree of its own.
    TRegKey other;
    EXPECT_EQ(registry.OpenKey(registry.Root(TRegRoot::ClassesRoot), "Software", TRegAccess::Read, other),
              TRegStatus::NotFound);
}

TEST_F(RegistryStoreTest, NamesCompareWithoutLetterCase) {
    TRegistry registry(path, TRegAccess::All);
    TRegKey root = registry.Root(TRegRoot::ClassesRoot);
    TRegKey first, second;
    ASSERT_EQ(registry.CreateKey(root, ".MP3", first), TRegStatus::Success);
    // Creating a key that exists under another spelling succeeds and opens the existing one, which
    // is why the root still counts one subkey below.
    ASSERT_EQ(registry.CreateKey(root, ".mp3", second), TRegStatus::Success);
    TRegKeyInfo info;
    ASSERT_EQ(registry.QueryInfoKey(root, info), TRegStatus::Success);
    EXPECT_EQ(info.SubKeys, 1u);
    std::string name;
    ASSERT_EQ(registry.EnumKey(root, 0, name), TRegStatus::Success);
    EXPECT_EQ(name, ".MP3") << "the first spelling is kept";

    ASSERT_EQ(registry.SetValue(first, "AutoTag", kRegDword, Data{1, 0, 0, 0}), TRegStatus::Success);
    // Written through the second handle and read back through the first: both must reach the same
    // key, and the differently spelled name must replace the value and not add one. The data
    // therefore goes from 1 to 0 while the value count stays 1.
    ASSERT_EQ(registry.SetValue(second, "AUTOTAG", kRegDword, Data{0, 0, 0, 0}), TRegStatus::Success);
    TRegValueInfo value;
    Data data;
    ASSERT_EQ(registry.QueryValue(first, "autotag", 4, value, data), TRegStatus::Success);
    EXPECT_EQ(data, (Data{0, 0, 0, 0}));
    ASSERT_EQ(registry.QueryInfoKey(first, info), TRegStatus::Success);
    EXPECT_EQ(info.Values, 1u);
}

TEST_F(RegistryStoreTest, ValuesKeepTypeAndBytes) {
    TRegistry registry(path, TRegAccess::All);
    TRegKey key;
    ASSERT_EQ(registry.CreateKey(registry.Root(TRegRoot::LocalMachine), "K", key), TRegStatus::Success);
    struct Case {
        const char* label;
        std::string name;
        std::uint32_t type;
        Data data;
    };
    // The name with a zero in it is built with an explicit length of 3; without it the string
    // would stop at the zero and hold only "a".
    const Case cases[] = {
        {"default value", "", kRegSz, {'x', 0}},
        {"empty data", "empty", kRegSz, {}},
        {"binary type", "bin", 3, {0, 0xff, 0x80, 0}},
        {"unknown type number", "odd", 0x12345678u, {7}},
        {"name with a zero and a non-UTF-8 byte", std::string("a\0\xe9", 3), kRegExpandSz, {'%', 0}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(registry.SetValue(key, c.name, c.type, c.data), TRegStatus::Success) << c.label;
    }
    // Reading starts only after every case is written, so a value that overwrote another one would
    // show up here.
    for (const Case& c : cases) {
        TRegValueInfo info;
        Data data;
        // 64 bytes is more than any case holds, so a short buffer cannot be the cause of a
        // failure.
        ASSERT_EQ(registry.QueryValue(key, c.name, 64, info, data), TRegStatus::Success) << c.label;
        EXPECT_EQ(info.Type, c.type) << c.label;
        EXPECT_EQ(info.Size, c.data.size()) << c.label;
        EXPECT_EQ(data, c.data) << c.label;
    }
}

TEST_F(RegistryStoreTest, ShortBufferAndMissingValue) {
    TRegistry registry(path, TRegAccess::All);
    TRegKey key;
    ASSERT_EQ(registry.CreateKey(registry.Root(TRegRoot::LocalMachine), "K", key), TRegStatus::Success);
    ASSERT_EQ(registry.SetValue(key, "v", kRegSz, Data{'a', 'b', 'c', 'd', 0}), TRegStatus::Success);
    TRegValueInfo info;
    // Starts with one byte in it so that the check for empty data below proves the call cleared
    // it.
    Data data{9};
    // Five bytes are stored and four are allowed. The call reports MoreData, still fills in the
    // type and the full size, and hands over no partial data, so a caller can try again with 5.
    EXPECT_EQ(registry.QueryValue(key, "v", 4, info, data), TRegStatus::MoreData);
    EXPECT_EQ(info.Type, kRegSz);
    EXPECT_EQ(info.Size, 5u);
    EXPECT_TRUE(data.empty());
    // Asks for type and size without offering a buffer, so there is no size limit to run into.
    EXPECT_EQ(registry.QueryValueInfo(key, "v", info), TRegStatus::Success);
    EXPECT_EQ(info.Size, 5u);
    EXPECT_EQ(registry.QueryValueInfo(key, "w", info), TRegStatus::NotFound);
}

TEST_F(RegistryStoreTest, SubkeysByIndexAndDeletion) {
    TRegistry registry(path, TRegAccess::All);
    TRegKey root = registry.Root(TRegRoot::ClassesRoot);
    TRegKey verb, command;
    // Creates Cls, shell, Verb and command in one go; the next call finds Cls and shell already
    // there and adds only Another.
    ASSERT_EQ(registry.CreateKey(root, "Cls\\shell\\Verb\\command", command), TRegStatus::Success);
    ASSERT_EQ(registry.CreateKey(root, "Cls\\shell\\Another", verb), TRegStatus::Success);
    TRegKey shell;
    ASSERT_EQ(registry.OpenKey(root, "Cls\\shell", TRegAccess::All, shell), TRegStatus::Success);
    TRegKeyInfo info;
    ASSERT_EQ(registry.QueryInfoKey(shell, info), TRegStatus::Success);
    EXPECT_EQ(info.SubKeys, 2u);
    // The longest direct subkey name is "Another" with 7 characters; "Verb" has 4. The deeper
    // "command" also has 7, so it would not change the result.
    EXPECT_EQ(info.MaxSubKeyLength, 7u);
    std::string name;
    EXPECT_EQ(registry.EnumKey(shell, 0, name), TRegStatus::Success);
    // Another was created after Verb but comes first, so the index does not follow the order of
    // creation.
    EXPECT_EQ(name, "Another");
    EXPECT_EQ(registry.EnumKey(shell, 1, name), TRegStatus::Success);
    EXPECT_EQ(name, "Verb");
    // Valid indexes run from 0 to the subkey count less one; with two subkeys, index 2 ends the
    // enumeration.
    EXPECT_EQ(registry.EnumKey(shell, 2, name), TRegStatus::NoMoreItems);

    // A key with a subkey stays; without, it goes, and a handle to it no longer works.
    EXPECT_EQ(registry.DeleteKey(shell, "verb"), TRegStatus::AccessDenied);
    EXPECT_EQ(registry.DeleteKey(shell, "Verb\\command"), TRegStatus::Success);
    // The command handle was opened before the key was deleted by path from shell. Using it gives
    // KeyDeleted, which is distinct from the InvalidHandle of a closed key.
    EXPECT_EQ(registry.SetValue(command, "", kRegSz, Data{0}), TRegStatus::KeyDeleted);
    // The same deletion that was refused above now succeeds, because command was Verb's only
    // subkey.
    EXPECT_EQ(registry.DeleteKey(shell, "Verb"), TRegStatus::Success);
    EXPECT_EQ(registry.DeleteKey(shell, "Verb"), TRegStatus::NotFound);
    // An empty path would name the shell key itself, and DeleteKey does not accept that, although
    // OpenKey does accept an empty path.
    EXPECT_EQ(registry.DeleteKey(shell, ""), TRegStatus::InvalidParameter);
    ASSERT_EQ(registry.QueryInfoKey(shell, info), TRegStatus::Success);
    EXPECT_EQ(info.SubKeys, 1u);
}

TEST_F(RegistryStoreTest, BadPathsAndClosedKeys) {
    TRegistry registry(path, TRegAccess::All);
    TRegKey root = registry.Root(TRegRoot::LocalMachine);
    TRegKey key;
    // After C++ escaping the path is a, two backslashes, b: an empty name in the middle. The next
    // one ends in a backslash, which leaves an empty name at the end. Both are refused as
    // malformed.
    EXPECT_EQ(registry.CreateKey(root, "a\\\\b", key), TRegStatus::InvalidParameter);
    EXPECT_EQ(registry.CreateKey(root, "a\\", key), TRegStatus::InvalidParameter);
    // A failed create must leave the handle closed, so that it cannot be mistaken for a usable
    // key.
    EXPECT_FALSE(key.IsOpen());
    ASSERT_EQ(registry.CreateKey(root, "a", key), TRegStatus::Success);
    registry.CloseKey(key);
    TRegValueInfo info;
    EXPECT_EQ(registry.QueryValueInfo(key, "x", info), TRegStatus::InvalidHandle);
    EXPECT_EQ(registry.SetValue(key, "x", kRegSz, Data{0}), TRegStatus::InvalidHandle);
    // The empty path opens the parent itself again.
    TRegKey same;
    ASSERT_EQ(registry.OpenKey(root, "", TRegAccess::All, same), TRegStatus::Success);
    ASSERT_EQ(registry.SetValue(same, "x", kRegSz, Data{0}), TRegStatus::Success);
    // Written through the reopened handle and found through root, so both stand for one key.
    EXPECT_EQ(registry.QueryValueInfo(root, "x", info), TRegStatus::Success);
}

TEST_F(RegistryStoreTest, ReadOnlyKeyCannotBeWritten) {
    TRegistry registry(path, TRegAccess::All);
    TRegKey root = registry.Root(TRegRoot::LocalMachine);
    TRegKey created, readOnly;
    ASSERT_EQ(registry.CreateKey(root, "k", created), TRegStatus::Success);
    // The accessor itself has full access and the key was just created with it, so the refusals
    // below come from the access this handle was opened with.
    ASSERT_EQ(registry.OpenKey(root, "k", TRegAccess::Read, readOnly), TRegStatus::Success);
    EXPECT_EQ(registry.SetValue(readOnly, "x", kRegSz, Data{0}), TRegStatus::AccessDenied);
    EXPECT_EQ(registry.CreateKey(readOnly, "sub", created), TRegStatus::AccessDenied);
    // No key named "sub" exists, yet the answer is AccessDenied and not NotFound: the handle's
    // access decides before the lookup does.
    EXPECT_EQ(registry.DeleteKey(readOnly, "sub"), TRegStatus::AccessDenied);
}

// A store is not writable when its file or its folder is not: it is opened read-only and
// refuses full access. Root passes access(2), so the mode bits decide there.
TEST_F(RegistryStoreTest, UnwritableStoreRefusesFullAccess) {
    {
        // The store needs content before write permission is taken away, since the reading checks
        // below look for the value x.
        TRegistry registry(path, TRegAccess::All);
        TRegKey key;
        ASSERT_EQ(registry.CreateKey(registry.Root(TRegRoot::LocalMachine), "Software\\v\\p", key),
                  TRegStatus::Success);
        ASSERT_EQ(registry.SetValue(key, "x", kRegSz, Data{'1', 0}), TRegStatus::Success);
    }
    struct Case {
        const char* label;
        std::string target;
        mode_t mode;
    };
    // The folder keeps its read and search bits (0555), so the file in it can still be reached;
    // only creating or removing entries there is barred.
    const Case cases[] = {
        {"file without write bits", path, 0444},
        {"folder without write bits", home.StoreFolder(), 0555},
    };
    for (const Case& c : cases) {
        // The mode is kept so it can be put back at the end of the round; otherwise the folder
        // case would run with a file that is still read-only and would not test the folder alone.
        struct stat before {};
        ::stat(c.target.c_str(), &before);
        ASSERT_EQ(::chmod(c.target.c_str(), c.mode), 0);
        EXPECT_FALSE(PathWritable(c.target)) << c.label;
        {
            // The block closes the accessor before the mode is restored.
            TRegistry registry(path, TRegAccess::All);
            EXPECT_FALSE(registry.Writable()) << c.label;
            TRegKey root = registry.Root(TRegRoot::LocalMachine);
            TRegKey key;
            // The key already exists, so nothing would have to be added, but CreateKey is still
            // refused on a store that is not writable.
            EXPECT_EQ(registry.CreateKey(root, "Software\\v\\p", key), TRegStatus::AccessDenied) << c.label;
            EXPECT_EQ(registry.OpenKey(root, "Software\\v\\p", TRegAccess::All, key), TRegStatus::AccessDenied)
                << c.label;
            EXPECT_EQ(registry.DeleteKey(root, "Software"), TRegStatus::AccessDenied) << c.label;
            // Reading is still possible for a key opened for reading only.
            ASSERT_EQ(registry.OpenKey(root, "Software\\v\\p", TRegAccess::Read, key), TRegStatus::Success)
                << c.label;
            TRegValueInfo info;
            EXPECT_EQ(registry.QueryValueInfo(key, "x", info), TRegStatus::Success) << c.label;
        }
        ::chmod(c.target.c_str(), before.st_mode & 07777);
    }
}

TEST_F(RegistryStoreTest, UnwritableFolderWithoutStore) {
    // create_directories returns true only if it made something, so this also confirms that the
    // folder was not there before.
    ASSERT_TRUE(fs::create_directories(home.Config()));
    ASSERT_EQ(::chmod(home.Config().c_str(), 0555), 0);
    // Constructing the accessor does not raise an error here; the refusal shows in Writable and in
    // the status of CreateKey.
    TRegistry registry(path, TRegAccess::All);
    EXPECT_FALSE(registry.Writable());
    TRegKey key;
    EXPECT_EQ(registry.CreateKey(registry.Root(TRegRoot::LocalMachine), "Software", key),
              TRegStatus::AccessDenied);
    EXPECT_FALSE(fs::exists(path));
    // For reading, a missing store is an empty one.
    TRegistry reader(path, TRegAccess::Read);
    EXPECT_EQ(reader.OpenKey(reader.Root(TRegRoot::LocalMachine), "Software", TRegAccess::Read, key),
              TRegStatus::NotFound);
}

// Store files that are not ours: the error says so and the file keeps every byte.
TEST_F(RegistryStoreTest, ForeignFilesAreRefusedAndLeftAsTheyAre) {
    ASSERT_TRUE(fs::create_directories(home.StoreFolder()));
    struct Case {
        const char* label;
        TestUtil::Bytes bytes;
        const char* message;
    };
    // A real database of another kind: made by SQLite with one table of its own.
    std::string other = home.StoreFolder() + "/other.db";
    {
        // SQLite itself writes this file, so it is a sound database whose only difference is its
        // content.
        sqlite3* db = nullptr;
        sqlite3_open(other.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE notes(text)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // The 15 characters and a zero form the 16-byte signature of an SQLite file, and 100 bytes is
    // the length of its header. The file thus looks like a database at first sight and fails only
    // on closer reading.
    TestUtil::Bytes header = TestUtil::TextBytes("SQLite format 3");
    header.push_back(0);
    header.resize(100, 0);
    header[16] = 0x10;  // page size 4096, then nothing sensible: a damaged header
    const Case cases[] = {
        {"garbage bytes", TestUtil::TextBytes(std::string(3000, 'g')), "not a settings database"},
        {"another program's database", TestUtil::ReadFile(other), "database of another kind"},
        {"damaged header", header, "settings store"},
    };
    for (const Case& c : cases) {
        TestUtil::WriteFile(path, c.bytes);
        // Both kinds of access must be refused alike; asking only to read does not let a foreign
        // file through.
        for (TRegAccess access : {TRegAccess::All, TRegAccess::Read}) {
            try {
                TRegistry registry(path, access);
                TRegKey key;
                // The error may come from the constructor or from this call, as both are inside
                // the try. A returned status is not enough: even with read access, where creating
                // is not allowed, the exception has to come first.
                registry.CreateKey(registry.Root(TRegRoot::LocalMachine), "Software", key);
                FAIL() << c.label << ": no error";
            } catch (const ERegistryStoreError& error) {
                EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                    << c.label << ": " << error.what();
                EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << c.label;
            }
        }
        EXPECT_EQ(TestUtil::ReadFile(path), c.bytes) << c.label;
    }
}

TEST_F(RegistryStoreTest, StoreLockedTooLongGivesAnErrorAndKeepsItsData) {
    {
        TRegistry registry(path, TRegAccess::All);
        TRegKey key;
        ASSERT_EQ(registry.CreateKey(registry.Root(TRegRoot::LocalMachine), "k", key), TRegStatus::Success);
        ASSERT_EQ(registry.SetValue(key, "kept", kRegSz, Data{'y', 0}), TRegStatus::Success);
    }
    {
        // Declared inside the block so that it lasts through the failing attempt and the byte
        // comparison, and is gone before the store is opened again.
        RegTestUtil::TStoreLocker locker(path);
        ASSERT_TRUE(locker.Locked());
        TestUtil::Bytes before = TestUtil::ReadFile(path);
        // Every operation waits for the lock as long as the busy timeout, then gives up.
        try {
            // The third argument is the busy timeout in milliseconds; it is short to keep the test
            // quick and appears again in the expected message.
            TRegistry registry(path, TRegAccess::All, 200);
            TRegKey key;
            registry.CreateKey(registry.Root(TRegRoot::LocalMachine), "k", key);
            // Any of the three steps may be the one that raises the error; the test does not fix
            // which.
            registry.SetValue(key, "new", kRegSz, Data{0});
            FAIL() << "no error";
        } catch (const ERegistryStoreError& error) {
            EXPECT_NE(std::string(error.what()).find("locked for more than 200 ms"), std::string::npos)
                << error.what();
            EXPECT_NE(std::string(error.what()).find("another program holds the store"), std::string::npos)
                << error.what();
        }
        EXPECT_EQ(TestUtil::ReadFile(path), before);
    }
    // With the locker gone, the earlier value is still there and a new write goes through, so the
    // failed attempt left nothing that blocks the store.
    TRegistry registry(path, TRegAccess::All);
    TRegKey key;
    ASSERT_EQ(registry.OpenKey(registry.Root(TRegRoot::LocalMachine), "k", TRegAccess::All, key),
              TRegStatus::Success);
    TRegValueInfo info;
    EXPECT_EQ(registry.QueryValueInfo(key, "kept", info), TRegStatus::Success);
    EXPECT_EQ(registry.SetValue(key, "new", kRegSz, Data{0}), TRegStatus::Success);
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no particular order, so lists are comparable only after
    // sorting.
    std::sort(names.begin(), names.end());
    return names;
}

// The first message a new accessor raises; empty when it raises none.
std::string OpenError(const std::string& path, TRegAccess access) {
    try {
        TRegistry registry(path, access);
        TRegKey key;
        // The status is dropped on purpose: NotFound from an empty store counts as no error.
        // Reading is requested so the same call suits both kinds of accessor.
        registry.OpenKey(registry.Root(TRegRoot::LocalMachine), "Software", TRegAccess::Read, key);
    } catch (const ERegistryStoreError& error) {
        return error.what();
    }
    return std::string();
}

// Only a regular file (also behind links) or nothing is a store: anything else is refused,
// naming the file, for reading and for writing, and nothing appears beside it.
TEST_F(RegistryStoreTest, WhatIsNoRegularFileIsRefusedAndNothingIsCreatedBesideIt) {
    ASSERT_TRUE(fs::create_directories(home.StoreFolder()));
    std::string elsewhere = home.Config() + "/elsewhere";
    ASSERT_TRUE(fs::create_directories(elsewhere));
    struct Case {
        const char* label;
        // A function and not a ready-made object, because every case occupies the same path and
        // may be created only when its turn comes.
        std::function<void()> make;
        const char* message;   // in the error for writing
        bool readIsEmpty;      // reading finds an empty store instead of an error
    };
    // These live outside the lambdas so that the FIFO or socket stays in place while the checks of
    // its round run.
    std::optional<SpecialFiles::TFifo> fifo;
    std::optional<SpecialFiles::TSocket> socket;
    // The inner lambda takes target by value, since the parameter is gone by the time the lambda
    // runs.
    auto link = [&](const std::string& target) { return [&, target] { fs::create_symlink(target, path); }; };
    const Case cases[] = {
        {"a folder", [&] { fs::create_directory(path); }, "it is not a regular file", false},
        {"a FIFO", [&] { fifo.emplace(path); }, "it is not a regular file", false},
        {"a socket", [&] { socket.emplace(path); }, "it is not a regular file", false},
        {"a link to /dev/null", link("/dev/null"), "leads to \"/dev/null\", which is not a regular file", false},
        {"a link to a folder", link(elsewhere), "which is not a regular file", false},
        {"a link that leads nowhere", link(elsewhere + "/missing"), "a link that leads to no file", true},
    };
    // SQLite names its journal by adding "-journal" to the database name, so following the link
    // could leave a file in /dev. The earlier state is noted and compared, because such a file
    // might already exist.
    const bool nullJournalBefore = fs::exists("/dev/null-journal");
    for (const Case& c : cases) {
        c.make();
        // Taken after make, so the special file itself belongs to the expected listing and only
        // additions stand out.
        const std::vector<std::string> before = Names(home.StoreFolder());
        std::string written = OpenError(path, TRegAccess::All);
        EXPECT_NE(written.find(c.message), std::string::npos) << c.label << ": " << written;
        EXPECT_NE(written.find(path), std::string::npos) << c.label << ": " << written;
        std::string read = OpenError(path, TRegAccess::Read);
        // A link that leads nowhere reads like a missing store, which is empty and gives no
        // message; the other cases must give one.
        EXPECT_EQ(read.empty(), c.readIsEmpty) << c.label << ": " << read;
        EXPECT_EQ(Names(home.StoreFolder()), before) << c.label;
        // For the link that leads nowhere, opening with permission to create would put the file
        // "missing" in this folder.
        EXPECT_TRUE(fs::is_empty(elsewhere)) << c.label;
        if (fifo) {
            EXPECT_EQ(fifo->Drain(), "") << c.label;
        }
        fifo.reset();
        socket.reset();
        // For a link this removes the link and not what it leads to, so elsewhere survives for the
        // next case. If the path is already gone, remove just returns false.
        fs::remove(path);
    }
    EXPECT_EQ(fs::exists("/dev/null-journal"), nullJournalBefore);
}

// Settings kept in a folder of their own, linked to from the usual place: the store is
// the file the links lead to, and they stay links.
TEST_F(RegistryStoreTest, StoreBehindLinksIsTheFileTheyLeadTo) {
    std::string dotfiles = home.Config() + "/dotfiles";
    ASSERT_TRUE(fs::create_directories(dotfiles));
    ASSERT_TRUE(fs::create_directories(home.StoreFolder()));
    std::string target = dotfiles + "/registry.sqlite3";
    TestUtil::WriteFile(target, {});  // an empty file becomes the database
    // The chain is path, then dotfiles/link, then target. A link may be created before the thing
    // it names exists, so this order works.
    fs::create_symlink(dotfiles + "/link", path);
    fs::create_symlink(target, dotfiles + "/link");
    {
        TRegistry registry(path, TRegAccess::All);
        ASSERT_TRUE(registry.Writable());
        TRegKey key;
        ASSERT_EQ(registry.CreateKey(registry.Root(TRegRoot::LocalMachine), "k", key), TRegStatus::Success);
        ASSERT_EQ(registry.SetValue(key, "v", kRegSz, Data{'x', 0}), TRegStatus::Success);
    }
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_TRUE(fs::is_symlink(dotfiles + "/link"));
    // Read from the target, not through the links, to show that the data landed in the file at the
    // end of the chain. The text compared is 15 characters long, hence the cut.
    Data header = TestUtil::ReadFile(target);
    header.resize(15);
    EXPECT_EQ(header, TestUtil::TextBytes("SQLite format 3"));
    EXPECT_EQ(Names(home.StoreFolder()), std::vector<std::string>{"registry.sqlite3"});
    TRegistry reader(path, TRegAccess::Read);
    TRegKey key;
    ASSERT_EQ(reader.OpenKey(reader.Root(TRegRoot::LocalMachine), "k", TRegAccess::Read, key), TRegStatus::Success);
    TRegValueInfo info;
    EXPECT_EQ(reader.QueryValueInfo(key, "v", info), TRegStatus::Success);
}

namespace {

// The byte offset of the root page of a table in a database file.
std::int64_t RootPageOffset(const std::string& path, const std::string& table) {
    sqlite3* db = nullptr;
    // Opened read-only, so looking up the offset cannot change the bytes the test compares later.
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                       "WHERE name = ?1",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    std::int64_t offset = -1;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        // SQLite numbers pages from 1, so page n starts at (n - 1) times the page size: with
        // 4096-byte pages, root page 3 starts at 8192. If no row matches, the offset stays -1.
        offset = (sqlite3_column_int64(stmt, 0) - 1) * sqlite3_column_int64(stmt, 1);
    }
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return offset;
}

}  // namespace

// One bad page that opening the store does not read: the store is refused as damaged,
// naming the file, for reading and writing, and keeps every byte.
TEST_F(RegistryStoreTest, DamagedStoreIsRefusedAndLeftAsItIs) {
    {
        TRegistry registry(path, TRegAccess::All);
        TRegKey key;
        ASSERT_EQ(registry.CreateKey(registry.Root(TRegRoot::LocalMachine), "Software\\v\\p", key),
                  TRegStatus::Success);
        ASSERT_EQ(registry.SetValue(key, "x", kRegSz, Data{'1', 0}), TRegStatus::Success);
    }
    // Read after the accessor has closed; it serves both as the base for each damaged copy and as
    // the content to restore.
    const TestUtil::Bytes sound = TestUtil::ReadFile(path);
    struct Case {
        const char* label;
        std::string table;
        // Counted from the start of the page's b-tree header. Byte 0 is the page type; bytes 3 and
        // 4 hold the cell count, high byte first, so 0xff at 4 turns a small count into 255.
        std::int64_t at;     // offset in the table's root page
        std::uint8_t byte;
    } cases[] = {
        {"values page: no page type", "vals", 0, 0x00},
        {"keys page: a cell count past the page", "keys", 4, 0xff},
    };
    for (const Case& c : cases) {
        TestUtil::Bytes damaged = sound;
        // Relies on path holding the sound file at this point, which the restore at the end of
        // each round ensures; the lookup would not be dependable on a damaged one.
        std::int64_t page = RootPageOffset(path, c.table);
        // Rejects both -1 for a table that was not found and 0, the start of page 1, where the
        // file header and the schema table lie.
        ASSERT_GT(page, 0) << c.label;
        damaged[static_cast<std::size_t>(page + c.at)] = c.byte;
        TestUtil::WriteFile(path, damaged);
        for (TRegAccess access : {TRegAccess::All, TRegAccess::Read}) {
            std::string message = OpenError(path, access);
            EXPECT_NE(message.find("damaged"), std::string::npos) << c.label << ": " << message;
            EXPECT_NE(message.find(path), std::string::npos) << c.label << ": " << message;
        }
        // Compared inside EXPECT_TRUE, so a mismatch does not print the whole database.
        EXPECT_TRUE(TestUtil::ReadFile(path) == damaged) << c.label;
        EXPECT_EQ(Names(home.StoreFolder()), std::vector<std::string>{"registry.sqlite3"}) << c.label;
        TestUtil::WriteFile(path, sound);
    }
    // The restored file opens without an error, so the refusals above were due to the single
    // changed byte.
    EXPECT_EQ(OpenError(path, TRegAccess::All), "");
}

}  // namespace
