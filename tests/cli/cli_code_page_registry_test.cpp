// tagvane-cli without --code-page: the page of the window's setting in the settings store
// (a folder of the test's own, so Linux only), else the system's default. Expected bytes are
// iconv's (iconv -f UTF-8 -t CP1251; -f KOI8-R for the same bytes read in KOI8-R).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "CliRun.h"
#include "TestUtil.h"
#include "analysis/MP3Tools.h"
#include "services/RegTools.h"

using CliRun::Cli;
using TestUtil::TempDir;

namespace {

const std::string kPrivet = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет" in windows-1251

std::string Cyrillic(const TempDir& dir) {
    const std::string path = dir.File("cyrillic.mp3");
    TestUtil::WriteFile(path, TestUtil::Bytes(600, 0x55));
    MP3Tools::TTagData tag;
    tag.Title = kPrivet;
    MP3Tools::WriteTag(tag, path, false);
    return path;
}

MP3Tools::TTagData Read(const std::string& path) {
    MP3Tools::TTagData tag;
    MP3Tools::ReadTag(tag, path);
    return tag;
}

// The settings store of the run: a folder of the test's own (Linux), put back afterwards.
class TStore {
public:
    explicit TStore(const TempDir& dir) : folder_(dir.File("config")) {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        old_ = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        std::filesystem::create_directories(folder_);
        ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    }
    ~TStore() {
        if (old_) {
            ::setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
    std::optional<std::string> old_;
};

}  // namespace

// Without --code-page: the page of the window's setting, else the system's default (on
// Linux ISO-8859-1); reading the setting creates no store.
TEST(CliCodePage, WithoutTheOptionTheStoredSettingElseTheDefault) {
    TempDir dir;
    const std::string path = Cyrillic(dir);
    TStore store(dir);
    auto title = [&] { return nlohmann::json::parse(Cli({"tag", "--json", path}).out)[0]["Title"]; };
    EXPECT_EQ(title(), "\xC3\x8F\xC3\xB0\xC3\xA8\xC3\xA2\xC3\xA5\xC3\xB2");
    EXPECT_FALSE(std::filesystem::exists(store.Folder() + "/tagvane"));

    RegTools::WriteSettingString("quillfen", "Tagvane", "CodePage", "Windows-1251");
    EXPECT_EQ(title(), "Привет");
    EXPECT_EQ(Cli({"write", "--title", "Мир", path}).status, 0);
    EXPECT_EQ(Read(path).Title.str(), "\xCC\xE8\xF0");
    // The option wins over the setting.
    EXPECT_EQ(nlohmann::json::parse(Cli({"tag", "--json", "--code-page", "KOI8-R", path}).out)[0]["Title"],
              "\xD0\xBB\xD0\xA5\xD0\x9F");  // the same bytes in KOI8-R: лХП

    RegTools::WriteSettingString("quillfen", "Tagvane", "CodePage", "no such page");
    EXPECT_EQ(title(), "\xC3\x8C\xC3\xA8\xC3\xB0");  // Ìèð: back to ISO-8859-1
}

