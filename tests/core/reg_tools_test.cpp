// The settings and shell-verb routines (RegTools) over the store: reading and writing
// settings, their errors, and registering and removing the verb.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "RegTestUtil.h"
#include "TestUtil.h"
#include "platform/Registry.h"
#include "services/RegTools.h"

using namespace Platform;
using Data = std::vector<std::uint8_t>;

namespace {

// Calls RegTools and checks its effect from the other side, by opening the same store through
// Platform::TRegistry. Small helpers plant raw values without going through RegTools, or read back
// the type and bytes it left. The fixture gives a test its own home, so it starts without settings
// or classes from the test before. Outside Windows, further tests act on the store file itself:
// its permissions, foreign content, a held lock and several processes writing at once.
const std::string kVendor = "quillfen";
const std::string kProduct = "Tagvane";

// A value as stored, undecoded, so a test can check the type number and the closing zero byte that
// the decoded text would hide.
struct TStored {
    std::uint32_t Type;
    Data Bytes;
};

// Looks into the store behind RegTools: the value of a key, when both are there.
std::optional<TStored> Stored(TRegRoot root, const std::string& path, const std::string& name) {
    // The key is opened, not created, so looking does not bring about the very key whose absence a
    // test wants to see.
    TRegistry registry(RegistryStorePath(), TRegAccess::Read);
    TRegKey key;
    if (registry.OpenKey(registry.Root(root), path, TRegAccess::Read, key) != TRegStatus::Success) {
        return std::nullopt;
    }
    TRegValueInfo info;
    Data data;
    if (registry.QueryValue(key, name, 4096, info, data) != TRegStatus::Success) {
        return std::nullopt;
    }
    return TStored{info.Type, data};
}

// Opening is the whole test, so a key without values counts as there. Stored is stricter: it also
// needs the named value.
bool KeyThere(TRegRoot root, const std::string& path) {
    TRegistry registry(RegistryStorePath(), TRegAccess::Read);
    TRegKey key;
    return registry.OpenKey(registry.Root(root), path, TRegAccess::Read, key) == TRegStatus::Success;
}

// Counts the keys directly below the path. The statuses are not looked at, so the tests that use
// it first check with KeyThere that the key exists; the number alone does not prove that.
std::size_t SubKeys(TRegRoot root, const std::string& path) {
    TRegistry registry(RegistryStorePath(), TRegAccess::Read);
    TRegKey key;
    TRegKeyInfo info;
    registry.OpenKey(registry.Root(root), path, TRegAccess::Read, key);
    registry.QueryInfoKey(key, info);
    return info.SubKeys;
}

// Plants a value without RegTools, creating the keys on the path as needed, so tests can set up
// types and sizes that the RegTools writers do not produce. A failed ASSERT_EQ ends only this
// helper; the calling test runs on.
void Put(TRegRoot root, const std::string& path, const std::string& name, std::uint32_t type, const Data& data) {
    TRegistry registry(RegistryStorePath(), TRegAccess::All);
    TRegKey key;
    ASSERT_EQ(registry.CreateKey(registry.Root(root), path, key), TRegStatus::Success);
    ASSERT_EQ(registry.SetValue(key, name, type, data), TRegStatus::Success);
}

// Text with its closing zero byte, which counts in the size: Sz("1") is 2 bytes, Sz("true") 5 and
// Sz("") 1.
Data Sz(const std::string& text) {
    Data data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

constexpr auto HKCR = TRegRoot::ClassesRoot;
constexpr auto HKLM = TRegRoot::LocalMachine;
// Has to agree with kVendor and kProduct: RegTools is handed those two names, while Put, Stored
// and KeyThere are given this path.
const std::string kProductKey = "Software\\quillfen\\Tagvane";

// Google Test builds a new fixture object for each test, so the home is set up before the test
// body and torn down after it.
class RegToolsTest : public ::testing::Test {
protected:
    RegTestUtil::TIsolatedHome home;
};

// The class of an extension is the unnamed value of its dotted key. The second argument is just
// the fallback, so here it must neither be returned nor stored.
TEST_F(RegToolsTest, EnsureFileClassKeepsAnExistingClass) {
    Put(HKCR, ".mp3", "", kRegSz, Sz("mp3file"));
    std::string fileClass;
    RegTools::EnsureFileClass("mp3", "Tagvane", fileClass);
    EXPECT_EQ(fileClass, "mp3file");
    EXPECT_EQ(Stored(HKCR, ".mp3", "")->Bytes, Sz("mp3file"));
}

TEST_F(RegToolsTest, EnsureFileClassWritesTheDefaultWhenMissingOrEmpty) {
    struct Case {
        const char* label;
        std::optional<Data> before;
    };
    // Three ways to have no class: the key is absent, the value is a lone zero byte, or the value
    // has no bytes at all. All three must end with the fallback stored.
    const Case cases[] = {{"no key", std::nullopt}, {"empty text", Sz("")}, {"no data", Data{}}};
    for (const Case& c : cases) {
        // A new home for each case; otherwise the class written in the first round would be found
        // in the second.
        RegTestUtil::TIsolatedHome fresh;
        if (c.before) {
            Put(HKCR, ".mp3", "", kRegSz, *c.before);
        }
        // Filled beforehand, to show that the call sets the result itself and does not leave the
        // caller's text in place.
        std::string fileClass = "stale";
        RegTools::EnsureFileClass("mp3", "Tagvane", fileClass);
        EXPECT_EQ(fileClass, "Tagvane") << c.label;
        // Asked for in capitals although the key was written for "mp3": key names ignore case.
        auto stored = Stored(HKCR, ".MP3", "");
        ASSERT_TRUE(stored) << c.label;
        EXPECT_EQ(stored->Type, kRegSz) << c.label;
        EXPECT_EQ(stored->Bytes, Sz("Tagvane")) << c.label;
    }
}

// A value of a number type is not taken for a missing class and replaced; it raises an error. As
// the value has no name, the message identifies it by its key.
TEST_F(RegToolsTest, EnsureFileClassRefusesANumber) {
    Put(HKCR, ".mp3", "", kRegDword, Data{1, 0, 0, 0});
    std::string fileClass;
    try {
        RegTools::EnsureFileClass("mp3", "Tagvane", fileClass);
        FAIL() << "no error";
    } catch (const RegTools::EInvalidType& error) {
        EXPECT_EQ(std::string(error.what()), "The default value of the registry key \"\\.mp3\" is not text");
    }
}

// The verb goes below the class that ".mp3" names, not below ".mp3" itself. Program and "%1" are
// quoted separately, so the space in "/opt/tag vane/tagvane" does not split the path into two
// arguments.
TEST_F(RegToolsTest, AddShellVerbWritesTheCommandLine) {
    Put(HKCR, ".mp3", "", kRegSz, Sz("mp3file"));
    RegTools::AddShellVerb("mp3", "Tagvane", "/opt/tag vane/tagvane");
    auto command = Stored(HKCR, "mp3file\\shell\\Tagvane\\command", "");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->Type, kRegSz);
    EXPECT_EQ(command->Bytes, Sz("\"/opt/tag vane/tagvane\" \"%1\""));
    // The verb key has no default value: the menu shows the key's name.
    EXPECT_FALSE(Stored(HKCR, "mp3file\\shell\\Tagvane", ""));
    // Registering again refreshes the path.
    RegTools::AddShellVerb("mp3", "Tagvane", "/usr/bin/tagvane");
    EXPECT_EQ(Stored(HKCR, "mp3file\\shell\\Tagvane\\command", "")->Bytes, Sz("\"/usr/bin/tagvane\" \"%1\""));
}

// With no class stored, the verb's name serves twice: first as the new class of ".mp3", then as
// the verb below that class. Hence "Tagvane" appears two times in the path.
TEST_F(RegToolsTest, AddShellVerbGivesAClasslessExtensionTheVerbName) {
    RegTools::AddShellVerb("mp3", "Tagvane", "/usr/bin/tagvane");
    EXPECT_EQ(Stored(HKCR, ".mp3", "")->Bytes, Sz("Tagvane"));
    EXPECT_TRUE(Stored(HKCR, "Tagvane\\shell\\Tagvane\\command", ""));
}

TEST_F(RegToolsTest, FolderIsAClassOnlyInExactSpelling) {
    RegTools::AddShellVerb("Folder", "Tagvane", "/usr/bin/tagvane");
    EXPECT_TRUE(Stored(HKCR, "Folder\\shell\\Tagvane\\command", ""));
    // Has to come before the lower-case call below. That call makes ".folder", and since key names
    // ignore case, this lookup would then find it.
    EXPECT_FALSE(KeyThere(HKCR, ".Folder"));
    RegTools::AddShellVerb("folder", "Tagvane", "/usr/bin/tagvane");
    EXPECT_EQ(Stored(HKCR, ".folder", "")->Bytes, Sz("Tagvane"));
}

TEST_F(RegToolsTest, RemoveShellVerbDeletesTheVerbTreeOnly) {
    Put(HKCR, ".mp3", "", kRegSz, Sz("mp3file"));
    RegTools::AddShellVerb("mp3", "Tagvane", "/usr/bin/tagvane");
    // Keys that AddShellVerb does not write, two levels below the verb, so the removal has to go
    // down the tree and cannot just delete "command".
    Put(HKCR, "mp3file\\shell\\Tagvane\\extra\\deeper", "x", kRegSz, Sz("1"));
    RegTools::RemoveShellVerb("mp3", "Tagvane");
    EXPECT_FALSE(KeyThere(HKCR, "mp3file\\shell\\Tagvane"));
    EXPECT_TRUE(KeyThere(HKCR, "mp3file\\shell"));
    EXPECT_EQ(SubKeys(HKCR, "mp3file\\shell"), 0u);
    EXPECT_EQ(Stored(HKCR, ".mp3", "")->Bytes, Sz("mp3file"));
}

// Removing looks up the class in the same way as adding, so a classless extension gets the verb's
// name as its class even though there is no verb to remove.
TEST_F(RegToolsTest, RemoveShellVerbWithoutClassCreatesItAndDeletesNothing) {
    RegTools::RemoveShellVerb("mp3", "Tagvane");
    EXPECT_EQ(Stored(HKCR, ".mp3", "")->Bytes, Sz("Tagvane"));
    EXPECT_FALSE(KeyThere(HKCR, "Tagvane"));
}

// Asking has side effects, and the order of the calls matters. SettingsKeyExists makes the vendor
// key but not the product key; SettingExists makes the product key too. So the same question is
// answered with false first and with true at the end.
TEST_F(RegToolsTest, SettingsKeyExistsCreatesOnlyTheVendorKey) {
    EXPECT_FALSE(RegTools::SettingsKeyExists(kVendor, kProduct));
    EXPECT_TRUE(KeyThere(HKLM, "Software\\quillfen"));
    EXPECT_EQ(SubKeys(HKLM, "Software\\quillfen"), 0u);
    EXPECT_FALSE(RegTools::SettingExists(kVendor, kProduct, "AutoTag"));
    EXPECT_TRUE(KeyThere(HKLM, kProductKey));
    EXPECT_TRUE(RegTools::SettingsKeyExists("QUILLFEN", "tagvane"));
}

TEST_F(RegToolsTest, CreateAndDeleteTheSettingsKey) {
    RegTools::CreateSettingsKey(kVendor, kProduct);
    EXPECT_TRUE(RegTools::SettingsKeyExists(kVendor, kProduct));
    RegTools::WriteSettingString(kVendor, kProduct, "DefaultDir", "/music/");
    // One value sits deep below the product and one in a sibling product: the first must go with
    // the tree, the second must survive.
    Put(HKLM, kProductKey + "\\Sub\\Deeper", "v", kRegSz, Sz("x"));
    Put(HKLM, "Software\\quillfen\\Other", "v", kRegSz, Sz("x"));
    RegTools::DeleteSettingsKey(kVendor, kProduct);
    // Looked up directly in the store first, because SettingsKeyExists may itself create keys on
    // the way to its answer.
    EXPECT_FALSE(KeyThere(HKLM, kProductKey));
    EXPECT_TRUE(KeyThere(HKLM, "Software\\quillfen\\Other"));
    EXPECT_FALSE(RegTools::SettingsKeyExists(kVendor, kProduct));
    // Deleting what is not there does nothing, and an empty product never takes the vendor.
    RegTools::DeleteSettingsKey(kVendor, kProduct);
    RegTools::DeleteSettingsKey(kVendor, "");
    EXPECT_TRUE(KeyThere(HKLM, "Software\\quillfen\\Other"));
}

TEST_F(RegToolsTest, StringsRoundTrip) {
#ifdef _WIN32
    // Windows rule: texts are UTF-8 here and UTF-16 in the registry.
    const std::string values[] = {"/home/user/Music/", "", "caf\xc3\xa9 \xe2\x9c\x93", "C:\\"};
#else
    // Linux rule: texts are bytes, stored as they are.
    const std::string values[] = {"/home/user/Music/", "", "caf\xe9 \xff", "C:\\"};
#endif
    // The rounds write the same value again, so each text also has to replace the one before it,
    // including the empty one. Reading asks for "defaultdir", as value names ignore case too.
    for (const std::string& value : values) {
        RegTools::WriteSettingString(kVendor, kProduct, "DefaultDir", value);
        EXPECT_EQ(RegTools::ReadSettingString(kVendor, kProduct, "defaultdir"), value);
        auto stored = Stored(HKLM, kProductKey, "DefaultDir");
        EXPECT_EQ(stored->Type, kRegSz);
        // The three characters of the last text give 4 bytes, and the empty text gives 1.
        EXPECT_EQ(stored->Bytes.size(), value.size() + 1) << "the size counts the zero byte";
    }
}

TEST_F(RegToolsTest, StringReads) {
    struct Case {
        const char* label;
        std::uint32_t type;
        Data data;
        std::string result;
    };
    // Bytes a, b, 0, c, 0 read as "ab": what follows the first zero is dropped. The last row has a
    // number type but no data and still reads as empty text, whereas the number of 4 bytes further
    // down is refused. With size 0 the type does not count.
    const Case cases[] = {
        {"expandable text as stored", kRegExpandSz, Sz("%HOME%/music"), "%HOME%/music"},
        {"text up to the first zero", kRegSz, Data{'a', 'b', 0, 'c', 0}, "ab"},
        {"text without a zero", kRegSz, Data{'a', 'b'}, "ab"},
        {"size 0", kRegDword, Data{}, ""},
    };
    for (const Case& c : cases) {
        Put(HKLM, kProductKey, "Text", c.type, c.data);
        EXPECT_EQ(RegTools::ReadSettingString(kVendor, kProduct, "Text"), c.result) << c.label;
    }
    // A missing text is no error, unlike a missing Boolean, which raises EReadError. A caller who
    // must tell "missing" from "empty" needs SettingExists.
    EXPECT_EQ(RegTools::ReadSettingString(kVendor, kProduct, "Missing"), "");
    Put(HKLM, kProductKey, "Number", kRegDword, Data{1, 0, 0, 0});
    EXPECT_THROW(RegTools::ReadSettingString(kVendor, kProduct, "Number"), RegTools::EInvalidType);
}

TEST_F(RegToolsTest, BooleansAreFourBytesOfNumber) {
    RegTools::WriteSettingBool(kVendor, kProduct, "AutoTag", true);
    auto stored = Stored(HKLM, kProductKey, "AutoTag");
    EXPECT_EQ(stored->Type, kRegDword);
    // The number is stored lowest byte first, so true is 1, 0, 0, 0.
    EXPECT_EQ(stored->Bytes, (Data{1, 0, 0, 0}));
    EXPECT_TRUE(RegTools::ReadSettingBool(kVendor, kProduct, "AutoTag"));
    RegTools::WriteSettingBool(kVendor, kProduct, "AutoTag", false);
    EXPECT_EQ(Stored(HKLM, kProductKey, "AutoTag")->Bytes, (Data{0, 0, 0, 0}));
    EXPECT_FALSE(RegTools::ReadSettingBool(kVendor, kProduct, "AutoTag"));
    // Lowest byte first, these bytes are 0x80000000. Looking at the first byte alone, or comparing
    // with 1, would wrongly give false.
    Put(HKLM, kProductKey, "Big", kRegDword, Data{0, 0, 0, 0x80});  // any non-zero number is true
    EXPECT_TRUE(RegTools::ReadSettingBool(kVendor, kProduct, "Big"));
}

TEST_F(RegToolsTest, BooleanReadErrorsNameTheValue) {
    struct Case {
        const char* label;
        std::optional<TStored> stored;
        bool invalidType;  // else a read error
    };
    // Size decides before type. Text "1" takes 2 bytes and fits into the 4 of a number, so its
    // type is judged and found invalid. Text "true" takes 5 bytes and does not fit, which is a
    // read error although its type is wrong as well. The number of 8 bytes has the right type and
    // fails for its size alone.
    const Case cases[] = {
        {"missing value", std::nullopt, false},
        {"text \"1\" (2 bytes)", TStored{kRegSz, Sz("1")}, true},
        {"longer text", TStored{kRegSz, Sz("true")}, false},
        {"binary of 4 bytes", TStored{3, Data{1, 0, 0, 0}}, true},
        {"number of 8 bytes", TStored{kRegDword, Data{1, 0, 0, 0, 0, 0, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        RegTestUtil::TIsolatedHome fresh;
        if (c.stored) {
            Put(HKLM, kProductKey, "ShellExt", c.stored->Type, c.stored->Bytes);
        }
        try {
            RegTools::ReadSettingBool(kVendor, kProduct, "ShellExt");
            // ADD_FAILURE records the failure without leaving the test, so the remaining cases
            // still run; FAIL would end it here.
            ADD_FAILURE() << c.label << ": no error";
        } catch (const RegTools::EInvalidType& error) {
            EXPECT_TRUE(c.invalidType) << c.label << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find("\"ShellExt\""), std::string::npos) << error.what();
        } catch (const RegTools::EReadError& error) {
            EXPECT_FALSE(c.invalidType) << c.label << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find("\"ShellExt\""), std::string::npos) << error.what();
        }
    }
}

TEST_F(RegToolsTest, SettingExistsForAnyType) {
    EXPECT_FALSE(RegTools::SettingExists(kVendor, kProduct, "AutoTag"));
    // Existence goes by the name alone: neither the type, which no RegTools writer here produces,
    // nor the lack of data matters.
    Put(HKLM, kProductKey, "AutoTag", 11, Data{});
    EXPECT_TRUE(RegTools::SettingExists(kVendor, kProduct, "autotag"));
}

// A store that may not be written: the product key counts as missing, writes fail with
// the write error, reads of text are empty, and the store file is not changed.
#ifndef _WIN32
// Linux rules of the SQLite store: its file's permissions, foreign files, locks, processes.
TEST_F(RegToolsTest, UnwritableStoreBehavesLikeNoAccess) {
    // Both settings are stored while writing is still allowed, so the misses below come from the
    // permissions and not from an empty store.
    RegTools::WriteSettingString(kVendor, kProduct, "DefaultDir", "/music/");
    RegTools::WriteSettingBool(kVendor, kProduct, "AutoTag", true);
    const std::string store = home.StorePath();
    // Mode 0444 still grants reading, yet the calls below answer as if the settings were not
    // there.
    ASSERT_EQ(::chmod(store.c_str(), 0444), 0);
    TestUtil::Bytes before = TestUtil::ReadFile(store);

    EXPECT_FALSE(RegTools::SettingsKeyExists(kVendor, kProduct));
    EXPECT_FALSE(RegTools::SettingExists(kVendor, kProduct, "DefaultDir"));
    EXPECT_EQ(RegTools::ReadSettingString(kVendor, kProduct, "DefaultDir"), "");
    EXPECT_THROW(RegTools::ReadSettingBool(kVendor, kProduct, "AutoTag"), RegTools::EReadError);
    // Creating and deleting the key give up silently, unlike the writes below: an exception from
    // either would fail the test.
    RegTools::CreateSettingsKey(kVendor, kProduct);
    RegTools::DeleteSettingsKey(kVendor, kProduct);
    try {
        RegTools::WriteSettingString(kVendor, kProduct, "DefaultDir", "/other/");
        FAIL() << "no error";
    } catch (const RegTools::EWriteError& error) {
        EXPECT_NE(std::string(error.what()).find("\"DefaultDir\""), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("may not be written"), std::string::npos) << error.what();
    }
    EXPECT_THROW(RegTools::WriteSettingBool(kVendor, kProduct, "AutoTag", false), RegTools::EWriteError);
    try {
        RegTools::AddShellVerb("mp3", "Tagvane", "/usr/bin/tagvane");
        FAIL() << "no error";
    } catch (const RegTools::EWriteError& error) {
        // The unnamed value is named by its key, not as "".
        EXPECT_EQ(std::string(error.what()).rfind("Cannot write the default value of the registry key \"\\.mp3\": ", 0), 0u)
            << error.what();
    }
    // Removing a verb fails as a write because ".mp3" has no class here, and RemoveShellVerb would
    // first have to store one.
    EXPECT_THROW(RegTools::RemoveShellVerb("mp3", "Tagvane"), RegTools::EWriteError);
    EXPECT_EQ(TestUtil::ReadFile(store), before);

    ASSERT_EQ(::chmod(store.c_str(), 0644), 0);
    // Once the file may be written again, the old text is back: the empty answer above was a
    // refusal, not a loss.
    EXPECT_EQ(RegTools::ReadSettingString(kVendor, kProduct, "DefaultDir"), "/music/");
}

TEST_F(RegToolsTest, GarbageStoreIsARegistryErrorAndStaysAsItIs) {
    // No RegTools call has run yet in this home, so the test makes the folders itself before it
    // can place its own file there.
    ASSERT_EQ(::mkdir(home.Config().c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(home.StoreFolder().c_str(), 0700), 0);
    TestUtil::Bytes garbage = TestUtil::TextBytes("this is no database, just some text of a user\n");
    // The text is padded to 2048 bytes with 0xA5, so the file has some size but nothing of a
    // database in it.
    garbage.resize(2048, 0xA5);
    TestUtil::WriteFile(home.StorePath(), garbage);
    try {
        RegTools::WriteSettingBool(kVendor, kProduct, "AutoTag", true);
        FAIL() << "no error";
    } catch (const RegTools::ERegistryError& error) {
        EXPECT_NE(std::string(error.what()).find(home.StorePath()), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("not a settings database"), std::string::npos) << error.what();
    }
    // Reading raises here too, even for text, where an unwritable store just gave "". A foreign
    // file is not passed off as a missing setting.
    EXPECT_THROW(RegTools::SettingExists(kVendor, kProduct, "AutoTag"), RegTools::ERegistryError);
    EXPECT_THROW(RegTools::ReadSettingString(kVendor, kProduct, "DefaultDir"), RegTools::ERegistryError);
    // The file may be the user's own, so it must not be replaced by a new store.
    EXPECT_EQ(TestUtil::ReadFile(home.StorePath()), garbage);
}

TEST_F(RegToolsTest, StoreLockedTooLongIsARegistryError) {
    RegTools::WriteSettingString(kVendor, kProduct, "DefaultDir", "/music/");
    // Taken after the first write and before the lock, so the comparison at the end covers just
    // the refused write.
    TestUtil::Bytes before = TestUtil::ReadFile(home.StorePath());
    // Lives until the end of the test, so the lock is still held during the whole write attempt
    // below.
    RegTestUtil::TStoreLocker locker(home.StorePath());
    ASSERT_TRUE(locker.Locked());
    auto start = std::chrono::steady_clock::now();
    try {
        RegTools::WriteSettingString(kVendor, kProduct, "DefaultDir", "/other/");
        FAIL() << "no error";
    } catch (const RegTools::ERegistryError& error) {
        EXPECT_NE(std::string(error.what()).find("locked"), std::string::npos) << error.what();
    }
    // The write must wait out the full timeout before it gives up. Only the lower bound is
    // checked, so a slow machine does not fail the test; the price is that the test takes at least
    // this long.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kRegDefaultBusyTimeoutMs));
    EXPECT_EQ(TestUtil::ReadFile(home.StorePath()), before);
}

// Two programs storing settings at once: each write is its own transaction, waiting for
// the other's, so neither value is lost.
TEST_F(RegToolsTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kRounds = 150;
    // Forks and hands the child's id back to the parent at once. The child does its rounds and
    // leaves through _exit, so it never returns into the test and does not run the fixture's
    // cleanup or the test program's reporting a second time.
    auto writer = [](bool text) {
        pid_t pid = ::fork();
        if (pid != 0) {
            return pid;
        }
        int failures = 0;
        try {
            for (int i = 0; i < kRounds; ++i) {
                if (text) {
                    std::string value = "/music/" + std::to_string(i) + "/";
                    RegTools::WriteSettingString(kVendor, kProduct, "DefaultDir", value);
                    // Adds 1 when the text read back is not the one just written. That comparison
                    // holds only because the other process writes a different value, AutoTag.
                    failures += RegTools::ReadSettingString(kVendor, kProduct, "DefaultDir") != value;
                } else {
                    RegTools::WriteSettingBool(kVendor, kProduct, "AutoTag", i % 2 == 0);
                    failures += RegTools::ReadSettingBool(kVendor, kProduct, "AutoTag") != (i % 2 == 0);
                }
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "writer failed: %s\n", error.what());
            ::_exit(2);
        }
        ::_exit(failures == 0 ? 0 : 1);
    };
    // Both are started before either is waited for; waiting in between would run them one after
    // the other and test nothing about sharing.
    pid_t first = writer(true);
    pid_t second = writer(false);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    // Exit code 1 stands for a value read back wrong, 2 for an exception. The printed status is
    // the raw one, in which Linux shows exit code 1 as 256.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "DefaultDir writer: " << status;
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "AutoTag writer: " << status;
    // The rounds run from 0 to 149, so the last text is "/music/149/". Read after both children
    // have ended, it shows that the other writer's commits did not bring back an older state.
    EXPECT_EQ(RegTools::ReadSettingString(kVendor, kProduct, "DefaultDir"),
              "/music/" + std::to_string(kRounds - 1) + "/");
    EXPECT_FALSE(RegTools::ReadSettingBool(kVendor, kProduct, "AutoTag"));  // last round was odd
}

// Eight programs storing settings at once, each write a few milliseconds: every one waits
// its turn within the default timeout, none gives up on a lock another holds.
TEST_F(RegToolsTest, EightProcessesWritingAtOnceAllGetTheirTurn) {
    constexpr int kWriters = 8;
    constexpr int kRounds = 40;
    // Stored before the first fork, so the store already exists and the writers find a DefaultDir
    // to read.
    RegTools::WriteSettingString(kVendor, kProduct, "DefaultDir", "/");
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = ::fork();
        if (pid == 0) {
            try {
                for (int i = 0; i < kRounds; ++i) {
                    // A name for each writer, so a lost write shows up as a wrong value and is not
                    // covered by a neighbour's.
                    std::string name = "Writer" + std::to_string(w);
                    RegTools::WriteSettingString(kVendor, kProduct, name, std::to_string(i));
                    (void)RegTools::ReadSettingString(kVendor, kProduct, "DefaultDir");
                }
            } catch (const std::exception& error) {
                std::fprintf(stderr, "writer %d failed: %s\n", w, error.what());
                ::_exit(2);
            }
            ::_exit(0);
        }
        // Reached by the parent alone, since a child has left through _exit by then.
        writers.push_back(pid);
    }
    // Waiting in the order of starting is enough: a child that ends earlier keeps its status until
    // it is asked for. Each of Writer0 to Writer7 must then hold "39", the last of its 40 rounds.
    for (int w = 0; w < kWriters; ++w) {
        int status = 0;
        ASSERT_EQ(::waitpid(writers[w], &status, 0), writers[w]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << w << ": " << status;
        EXPECT_EQ(RegTools::ReadSettingString(kVendor, kProduct, "Writer" + std::to_string(w)),
                  std::to_string(kRounds - 1));
    }
}
#endif

}  // namespace
