// Windows rules: attributes and masks, the registry per user, the shell's verbs, sharing,
// long paths. Runs under Wine here, on a fresh prefix.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "TestUtil.h"
#include "analysis/MP3Tools.h"
#include "platform/File.h"
#include "platform/FolderSearch.h"
#include "platform/Registry.h"
#include "services/DirTools.h"
#include "services/RegTools.h"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using TestUtil::TempDir;

namespace {

std::wstring Wide(const std::string& text) { return TestUtil::PathOf(text).wstring(); }

std::string Utf8(const std::wstring& text) { return TestUtil::PathText(fs::path(text)); }

void AddAttributes(const std::string& path, DWORD attributes) {
    std::wstring wide = Wide(path);
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), ::GetFileAttributesW(wide.c_str()) | attributes)) << path;
}

Strings Sorted(Strings list) {
    std::sort(list.begin(), list.end());
    return list;
}

// A name no other test uses, for keys that live in the one registry of the prefix.
std::string Unique(const std::string& stem) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return stem + "-" + info->name() + "-" + std::to_string(::GetCurrentProcessId());
}

// A value as the registry holds it, read with the plain W functions.
struct TRaw {
    LSTATUS Status = ERROR_FILE_NOT_FOUND;
    DWORD Type = 0;
    std::vector<BYTE> Data;
};

TRaw RawValue(HKEY root, const std::string& path, const std::string& name) {
    TRaw raw;
    HKEY key = nullptr;
    raw.Status = ::RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ, &key);
    if (raw.Status != ERROR_SUCCESS) {
        return raw;
    }
    DWORD size = 0;
    std::wstring wideName = Wide(name);
    raw.Status = ::RegQueryValueExW(key, wideName.c_str(), nullptr, &raw.Type, nullptr, &size);
    raw.Data.resize(size);
    if (raw.Status == ERROR_SUCCESS) {
        raw.Status = ::RegQueryValueExW(key, wideName.c_str(), nullptr, &raw.Type, raw.Data.data(), &size);
    }
    ::RegCloseKey(key);
    return raw;
}

std::vector<BYTE> WideBytes(const std::wstring& text) {
    const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
}

bool KeyThere(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(key);
    return true;
}

// The full Windows path of a file of this build (CTest passes them as Linux paths).
std::string FullPath(const std::string& path) {
    wchar_t buffer[MAX_PATH * 4];
    DWORD length = ::GetFullPathNameW(Wide(path).c_str(), MAX_PATH * 4, buffer, nullptr);
    return Utf8(std::wstring(buffer, length));
}

// Waits for the probe program to leave its record; gives its lines.
Strings ProbeRecord(const std::string& file) {
    const std::string record = file + ".args";
    for (int i = 0; i < 500 && !fs::exists(TestUtil::PathOf(record)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fs::exists(TestUtil::PathOf(record))) {
        return {};
    }
    TestUtil::Bytes bytes = TestUtil::ReadFile(record);
    Strings lines;
    std::string line;
    for (std::uint8_t byte : bytes) {
        if (byte == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(byte);
        }
    }
    return lines;
}

// Wine 8 does not merge the user's classes into HKEY_CLASSES_ROOT as Windows does: there the
// shell would not see a per-user verb. Where the merged view lacks a key of the user's part,
// a copy goes into the machine's part for the shell to read; false when copying failed.
bool ShowUsersClassToTheShell(const std::string& name) {
    if (KeyThere(HKEY_CLASSES_ROOT, name)) {
        return true;
    }
    HKEY from = nullptr;
    HKEY to = nullptr;
    bool copied = ::RegOpenKeyExW(HKEY_CURRENT_USER, Wide("Software\\Classes\\" + name).c_str(), 0, KEY_READ, &from) ==
                      ERROR_SUCCESS &&
                  ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide("Software\\Classes\\" + name).c_str(), 0, nullptr, 0,
                                    KEY_ALL_ACCESS, nullptr, &to, nullptr) == ERROR_SUCCESS &&
                  ::RegCopyTreeW(from, nullptr, to) == ERROR_SUCCESS;
    ::RegCloseKey(from);
    ::RegCloseKey(to);
    return copied;
}

}  // namespace

// The search masks: hidden, system and folder attributes as SetFileAttributesW sets them.
TEST(WindowsFolderSearch, MasksWithHiddenAndSystemAttributes) {
    TempDir dir;
    const std::string base = TestUtil::PathText(dir.Path());
    for (const char* folder : {"plain", "hid", "sys", "both", "d.mp3"}) {
        fs::create_directory(dir.Path() / folder);
    }
    for (const char* file : {"a.mp3", "h.mp3", "s.mp3", "hs.mp3", "r.mp3"}) {
        TestUtil::WriteFile(dir.File(file), TestUtil::TextBytes("x"));
    }
    AddAttributes(dir.File("hid"), FILE_ATTRIBUTE_HIDDEN);
    AddAttributes(dir.File("sys"), FILE_ATTRIBUTE_SYSTEM);
    AddAttributes(dir.File("both"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    AddAttributes(dir.File("h.mp3"), FILE_ATTRIBUTE_HIDDEN);
    AddAttributes(dir.File("s.mp3"), FILE_ATTRIBUTE_SYSTEM);
    AddAttributes(dir.File("hs.mp3"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    AddAttributes(dir.File("r.mp3"), FILE_ATTRIBUTE_READONLY);
    auto in = [&](std::initializer_list<const char*> names) {
        Strings paths;
        for (const char* name : names) {
            paths.push_back(base + "\\" + name);
        }
        return Sorted(paths);
    };

    Strings list;
    DirTools::ListSubfolders(base, false, 1, list);  // mask 20: a system folder stays
    EXPECT_EQ(Sorted(list), in({"d.mp3", "plain", "sys"}));
    list.clear();
    DirTools::ListSubfolders(base, true, 1, list);  // mask 22
    EXPECT_EQ(Sorted(list), in({"both", "d.mp3", "hid", "plain", "sys"}));
    list.clear();
    DirTools::ListFiles(base, "mp3", true, list);  // mask 69: read-only and system files stay
    EXPECT_EQ(Sorted(list), in({"a.mp3", "r.mp3", "s.mp3"}));
    list.clear();
    DirTools::ListFiles(base, "mp3", false, list);  // mask 63: everything so named
    EXPECT_EQ(Sorted(list), in({"a.mp3", "d.mp3", "h.mp3", "hs.mp3", "r.mp3", "s.mp3"}));
    EXPECT_TRUE(DirTools::FolderValid(base + "\\hid"));
}

// The drive's root is the top: "C:\" lists its folders as "C:\name".
TEST(WindowsFolderSearch, DriveRoot) {
    EXPECT_TRUE(DirTools::FolderValid("C:\\"));
    EXPECT_TRUE(DirTools::FolderValid("C:"));
    Strings list;
    DirTools::ListSubfolders("C:\\", true, 1, list);
    ASSERT_FALSE(list.empty());
    for (const std::string& folder : list) {
        EXPECT_EQ(folder.rfind("C:\\", 0), 0u) << folder;
        EXPECT_EQ(folder.find("\\\\"), std::string::npos) << folder;
    }
}

// Only files lose the read-only attribute: a folder keeps it, and writing to it raises.
TEST(WindowsFiles, FoldersKeepTheirReadOnlyAttribute) {
    TempDir dir;
    const std::string folder = dir.File("ro.mp3");
    fs::create_directory(TestUtil::PathOf(folder));
    EXPECT_FALSE(Platform::ClearReadOnlyAttribute(folder));
    EXPECT_THROW(MP3Tools::WriteTag(MP3Tools::TTagData{}, folder, true), MP3Tools::EFileError);
    AddAttributes(folder, FILE_ATTRIBUTE_READONLY);
    if ((::GetFileAttributesW(Wide(folder).c_str()) & FILE_ATTRIBUTE_READONLY) == 0) {
        GTEST_SKIP() << "this file system keeps no read-only attribute on folders (Wine)";
    }
    EXPECT_FALSE(Platform::ClearReadOnlyAttribute(folder));
    EXPECT_THROW(MP3Tools::WriteTag(MP3Tools::TTagData{}, folder, true), MP3Tools::EFileError);
    EXPECT_TRUE(::GetFileAttributesW(Wide(folder).c_str()) & FILE_ATTRIBUTE_READONLY);
}

// Names outside the ANSI code page are listed, read and written whole.
TEST(WindowsFiles, NamesOutsideTheCodePage) {
    TempDir dir;
    const std::string folder = dir.File("Папка 音楽");
    ASSERT_TRUE(fs::create_directory(TestUtil::PathOf(folder)));
    const std::string file = folder + "\\Шум ✓.mp3";
    TestUtil::WriteFile(file, TestUtil::Bytes(300, 1));
    Strings list;
    DirTools::ListFiles(folder, "mp3", true, list);
    EXPECT_EQ(list, Strings{file});
    MP3Tools::TTagData tag;
    tag.Title = "Title";
    MP3Tools::WriteTag(tag, file, false);
    MP3Tools::TTagData read;
    MP3Tools::ReadTag(read, file);
    EXPECT_EQ(std::string(read.Title), "Title");
    EXPECT_TRUE(MP3Tools::RemoveTag(file, false));
    EXPECT_EQ(TestUtil::ReadFile(file), TestUtil::Bytes(300, 1));
}

// A file that another handle holds without sharing: the open fails with the sharing
// violation, the caller's record stays empty and nothing is written.
TEST(WindowsFiles, FileHeldWithoutSharingIsAClearErrorAndStaysUnchanged) {
    TempDir dir;
    const std::string path = dir.File("held.mp3");
    TestUtil::Bytes bytes(400, 7);
    TestUtil::WriteFile(path, bytes);
    HANDLE holder = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    auto codeOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const MP3Tools::EFileError& error) {
            EXPECT_NE(std::string(error.what()).find("held.mp3"), std::string::npos) << error.what();
            return error.Code();
        }
        return 0;
    };
    MP3Tools::TTagData tag;
    tag.Title = "stale";
    EXPECT_EQ(codeOf([&] { MP3Tools::ReadTag(tag, path); }), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(std::string(tag.Title), "");
    EXPECT_EQ(codeOf([&] { MP3Tools::WriteTag(MP3Tools::TTagData{}, path, true); }), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(codeOf([&] { MP3Tools::RemoveTag(path, true); }), ERROR_SHARING_VIOLATION);
    ::CloseHandle(holder);
    EXPECT_EQ(TestUtil::ReadFile(path), bytes);
}

// Paths beyond the classic limit of 260 characters work (the "\\?\" form inside).
TEST(WindowsFiles, PathLongerThan260Characters) {
    TempDir dir;
    std::string folder = TestUtil::PathText(dir.Path());
    while (folder.size() < 300) {
        folder += "\\" + std::string(40, 'f');
        ASSERT_TRUE(Platform::MakeFolders(folder)) << folder.size();
    }
    const std::string file = folder + "\\song.mp3";
    ASSERT_GT(file.size(), 260u);
    TestUtil::WriteFile(file, TestUtil::Bytes(300, 2));
    Strings list;
    DirTools::ListFiles(folder, "mp3", true, list);
    EXPECT_EQ(list, Strings{file});
    EXPECT_TRUE(DirTools::FolderValid(folder));
    MP3Tools::TTagData tag;
    tag.Artist = "Far";
    MP3Tools::WriteTag(tag, file, false);
    MP3Tools::TTagData read;
    MP3Tools::ReadTag(read, file);
    EXPECT_EQ(std::string(read.Artist), "Far");
    EXPECT_TRUE(MP3Tools::RemoveTag(file, false));
    EXPECT_EQ(TestUtil::ReadFile(file).size(), 300u);
}

// The settings live below HKEY_CURRENT_USER\Software\<vendor>\<product>, as UTF-16 REG_SZ and
// REG_DWORD values; nothing goes to HKEY_LOCAL_MACHINE.
TEST(WindowsRegistry, SettingsPerUserWithTheirTypes) {
    const std::string vendor = Unique("vendor");
    const std::string product = "Tagvane";
    const std::string key = "Software\\" + vendor + "\\" + product;
    EXPECT_FALSE(RegTools::SettingsKeyExists(vendor, product));
    EXPECT_TRUE(KeyThere(HKEY_CURRENT_USER, "Software\\" + vendor));  // left behind, as written
    EXPECT_FALSE(KeyThere(HKEY_CURRENT_USER, key));
    RegTools::CreateSettingsKey(vendor, product);
    EXPECT_TRUE(RegTools::SettingsKeyExists(vendor, product));

    const std::string folder = "C:\\Музыка\\";
    RegTools::WriteSettingString(vendor, product, "DefaultDir", folder);
    RegTools::WriteSettingBool(vendor, product, "AutoTag", true);
    TRaw text = RawValue(HKEY_CURRENT_USER, key, "DefaultDir");
    EXPECT_EQ(text.Type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(text.Data, WideBytes(L"C:\\\u041c\u0443\u0437\u044b\u043a\u0430\\"));
    TRaw flag = RawValue(HKEY_CURRENT_USER, key, "AutoTag");
    EXPECT_EQ(flag.Type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(flag.Data, (std::vector<BYTE>{1, 0, 0, 0}));
    EXPECT_EQ(RegTools::ReadSettingString(vendor, product, "DefaultDir"), folder);
    EXPECT_TRUE(RegTools::ReadSettingBool(vendor, product, "AutoTag"));
    EXPECT_TRUE(RegTools::SettingExists(vendor, product, "autotag"));  // names ignore case
    EXPECT_EQ(RegTools::ReadSettingString(vendor, product, "Missing"), "");
    EXPECT_THROW(RegTools::ReadSettingBool(vendor, product, "Missing"), RegTools::EReadError);
    EXPECT_FALSE(KeyThere(HKEY_LOCAL_MACHINE, key));

    // A Boolean stored as text: "1" (2 bytes) is of the wrong type, a longer text too long.
    RegTools::WriteSettingString(vendor, product, "ShellExt", "1");
    EXPECT_THROW(RegTools::ReadSettingBool(vendor, product, "ShellExt"), RegTools::EInvalidType);
    RegTools::WriteSettingString(vendor, product, "ShellExt", "true");
    EXPECT_THROW(RegTools::ReadSettingBool(vendor, product, "ShellExt"), RegTools::EReadError);
    RegTools::WriteSettingBool(vendor, product, "ShellExt", false);
    EXPECT_THROW(RegTools::ReadSettingString(vendor, product, "ShellExt"), RegTools::EInvalidType);
}

// The key deletion goes down the subkeys by index and leaves the vendor key.
TEST(WindowsRegistry, DeleteSettingsKeyRemovesTheWholeTree) {
    const std::string vendor = Unique("vendor");
    const std::string product = "Tagvane";
    {
        Platform::TRegistry registry(Platform::RegistryStorePath(), Platform::TRegAccess::All);
        Platform::TRegKey key;
        const std::string base = "Software\\" + vendor + "\\" + product;
        for (const char* sub : {"\\a\\b\\c", "\\a\\d", "\\e", ""}) {
            ASSERT_EQ(registry.CreateKey(registry.Root(Platform::TRegRoot::LocalMachine), base + sub, key),
                      Platform::TRegStatus::Success);
            ASSERT_EQ(registry.SetValue(key, "v", Platform::kRegDword, {1, 0, 0, 0}), Platform::TRegStatus::Success);
            registry.CloseKey(key);
        }
        Platform::TRegKey product_key;
        ASSERT_EQ(registry.OpenKey(registry.Root(Platform::TRegRoot::LocalMachine), base, Platform::TRegAccess::All,
                                   product_key),
                  Platform::TRegStatus::Success);
        Platform::TRegKeyInfo info;
        ASSERT_EQ(registry.QueryInfoKey(product_key, info), Platform::TRegStatus::Success);
        EXPECT_EQ(info.SubKeys, 2u);
        EXPECT_EQ(info.Values, 1u);
        Strings names;
        std::string name;
        for (std::size_t i = 0; registry.EnumKey(product_key, i, name) == Platform::TRegStatus::Success; ++i) {
            names.push_back(name);
        }
        EXPECT_EQ(Sorted(names), (Strings{"a", "e"}));
        EXPECT_EQ(registry.EnumKey(product_key, 2, name), Platform::TRegStatus::NoMoreItems);
        // A key with subkeys is not deleted by one call.
        EXPECT_NE(registry.DeleteKey(product_key, "a"), Platform::TRegStatus::Success);
        registry.CloseKey(product_key);
        EXPECT_EQ(registry.QueryInfoKey(product_key, info), Platform::TRegStatus::InvalidHandle);
    }
    EXPECT_TRUE(RegTools::SettingsKeyExists(vendor, product));
    RegTools::DeleteSettingsKey(vendor, product);
    EXPECT_FALSE(RegTools::SettingsKeyExists(vendor, product));
    EXPECT_FALSE(KeyThere(HKEY_CURRENT_USER, "Software\\" + vendor + "\\" + product));
    EXPECT_TRUE(KeyThere(HKEY_CURRENT_USER, "Software\\" + vendor));
}

// The extension's class is read from the merged view and never overwritten there; the verb
// is written under the user's part of the classes.
TEST(WindowsRegistry, VerbUnderTheUsersClassesAndTheMachinesClassKept) {
    const std::string extension = Unique("tvx");
    const std::string verb = Unique("Verb");
    const std::string program = "C:\\Program Files\\Tagvane\\tagvane.exe";

    // An extension that the machine already maps: its class stays.
    HKEY machine = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide("Software\\Classes\\." + extension).c_str(), 0, nullptr,
                                0, KEY_ALL_ACCESS, nullptr, &machine, nullptr),
              ERROR_SUCCESS);
    const std::wstring machineClass = Wide(Unique("MachineClass"));
    ASSERT_EQ(::RegSetValueExW(machine, L"", 0, REG_SZ, reinterpret_cast<const BYTE*>(machineClass.c_str()),
                               static_cast<DWORD>((machineClass.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    ::RegCloseKey(machine);
    std::string fileClass;
    RegTools::EnsureFileClass(extension, verb, fileClass);
    EXPECT_EQ(fileClass, Utf8(machineClass));
    EXPECT_NE(RawValue(HKEY_CURRENT_USER, "Software\\Classes\\." + extension, "").Status, ERROR_SUCCESS);

    RegTools::AddShellVerb(extension, verb, program);
    const std::string command = "Software\\Classes\\" + fileClass + "\\shell\\" + verb + "\\command";
    TRaw line = RawValue(HKEY_CURRENT_USER, command, "");
    EXPECT_EQ(line.Type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(line.Data, WideBytes(L"\"" + Wide(program) + L"\" \"%1\""));
    EXPECT_FALSE(KeyThere(HKEY_LOCAL_MACHINE, "Software\\Classes\\" + fileClass + "\\shell\\" + verb));

    RegTools::RemoveShellVerb(extension, verb);
    EXPECT_FALSE(KeyThere(HKEY_CURRENT_USER, "Software\\Classes\\" + fileClass + "\\shell\\" + verb));
    EXPECT_TRUE(KeyThere(HKEY_CURRENT_USER, "Software\\Classes\\" + fileClass + "\\shell"));

    // An extension without a class gets the verb's name as its class, in the user's part.
    const std::string fresh = Unique("tvy");
    RegTools::EnsureFileClass(fresh, verb, fileClass);
    EXPECT_EQ(fileClass, verb);
    EXPECT_EQ(RawValue(HKEY_CURRENT_USER, "Software\\Classes\\." + fresh, "").Data, WideBytes(Wide(verb)));
    EXPECT_FALSE(KeyThere(HKEY_LOCAL_MACHINE, "Software\\Classes\\." + fresh));
}

// Explorer's way: the shell runs the registered verb's command with the file as its only
// argument, and "open" (PlayFile) hands over the path alone, without added parameters.
TEST(WindowsShell, RegisteredVerbStartsTheProgramWithTheFileAsItsOnlyArgument) {
    TempDir dir;
    const std::string extension = Unique("tvz");
    const std::string verb = Unique("Verb");
    const std::string probe = FullPath(TAGVANE_ARG_PROBE);
    RegTools::AddShellVerb(extension, verb, probe);
    RegTools::AddShellVerb(extension, "open", probe);
    ASSERT_TRUE(ShowUsersClassToTheShell("." + extension));
    ASSERT_TRUE(ShowUsersClassToTheShell(verb));  // the class the extension got

    const std::string file = dir.File("with space ✓." + extension);
    TestUtil::WriteFile(file, TestUtil::Bytes(10, 0));
    SHELLEXECUTEINFOW run{};
    run.cbSize = sizeof run;
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    std::wstring wideVerb = Wide(verb);
    std::wstring wideFile = Wide(file);
    run.lpVerb = wideVerb.c_str();
    run.lpFile = wideFile.c_str();
    run.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(::ShellExecuteExW(&run)) << ::GetLastError();
    if (run.hProcess != nullptr) {
        ::WaitForSingleObject(run.hProcess, 10000);
        ::CloseHandle(run.hProcess);
    }
    EXPECT_EQ(ProbeRecord(file), Strings{file});

    const std::string played = dir.File("played." + extension);
    TestUtil::WriteFile(played, TestUtil::Bytes(10, 0));
    MP3Tools::PlayFile(played);
    EXPECT_EQ(ProbeRecord(played), Strings{played});
    MP3Tools::PlayFile(dir.File("missing." + extension));  // starts nothing
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(TestUtil::PathOf(dir.File("missing." + extension) + ".args")));
    RegTools::RemoveShellVerb(extension, verb);
    RegTools::RemoveShellVerb(extension, "open");
}
