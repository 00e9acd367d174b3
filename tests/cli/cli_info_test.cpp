// tagvane-cli info, run as the real program over fixtures written here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "MpegFixtures.h"
#include "TestUtil.h"

namespace {

using namespace MpegFixtures;
using TestUtil::Bytes;
using TestUtil::TempDir;
using TestUtil::WriteFile;

// Takes the arguments by value so the program's own path can go in front without touching the
// caller's list. The result carries the exit status, standard output and standard error, which the
// tests below check separately.
TestUtil::RunResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), TAGVANE_CLI);
    return TestUtil::Run(args);
}

// Builds the text expected for one file: its path, then one indented row per value. Values pair
// with captions by position, so a caller may pass at most 11. An empty value still leaves the
// caption's padding at the end of the row, and the comparison includes those spaces.
std::string Rows(const std::string& path, const std::vector<std::string>& values) {
    static const char* const captions[] = {"Filesize:  ", "Length:    ", "Version:   ", "Bitrate:   ",
                                           "Frequency: ", "Mode:      ", "Encoder:   ", "Frames:    ",
                                           "More:      ", "Copyright: ", "Original:  "};
    std::string text = path + "\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += std::string("  ") + captions[i] + values[i] + "\n";
    }
    return text;
}

Bytes XingFile(std::size_t at, std::size_t size) {
    THeaderFields fields;
    fields.ModeExt = 2;  // B3 0x64: no encoder fingerprint
    Bytes file(size, 0);
    Put(file, at, HeaderBytes(fields));
    // The offset 36 is the 4 header bytes plus the 32 bytes of side information in an MPEG-1 frame
    // that is not mono. The bitrate follows from 10 * 1152 / 44100 = 0.261 seconds for 16000 bits.
    Put(file, at + 36, XingBlock(10));  // 10 frames of 200 bytes in 2000: 61 kbit/s
    return file;
}

TEST(CliInfo, RowsOfTheStreamPanel) {
    TempDir dir;
    std::string cbr = dir.File("cbr.mp3");
    THeaderFields fields;
    fields.ModeExt = 2;
    Bytes file(5000000, 0);
    // Three real frames are enough, as the expected figures come from the file size: 5000000 * 8 /
    // 128000 = 312.5 seconds, shown as 05:12, and 5000000 / 417 bytes per frame = 11990 frames.
    PutFrames(file, 0, fields, 3);
    WriteFile(cbr, file);
    std::string text = dir.File("notes.mp3");
    WriteFile(text, Bytes(300, 'x'));
    std::string tiny = dir.File("tiny.mp3");
    WriteFile(tiny, Bytes(256, 0xFF));

    auto result = Cli({"info", cbr, text, tiny});
    // A file without an MPEG header is no failure: the status stays 0 and its rows are blank. The
    // 300-byte text still shows its size, while the 256-byte file leaves even that empty.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              Rows(cbr, {"5000000 Bytes", "05:12", "MPEG-1 Layer-III", "128 kbit", "44.1 kHz", "joint-stereo", "-",
                         "11990", "-", "no", "yes"}) +
                  "\n" + Rows(text, {"300 Bytes", "", " ", " kbit", "", "", "-", "", "-", "", ""}) + "\n" +
                  Rows(tiny, {" Bytes", "", " ", " kbit", "", "", "-", "", "-", "", ""}));
}

TEST(CliInfo, MoreRowShowsWaveAndVbr) {
    TempDir dir;
    Bytes wave = WaveHeader();
    PutFrames(wave, 44, {}, 3);
    wave.resize(2000);
    Bytes xing = XingFile(44, 2000);
    // The WAVE header goes over the 44 zero bytes that XingFile left before the frame.
    Put(xing, 0, WaveHeader());
    struct Case {
        const char* name;
        Bytes file;
        const char* more;
    };
    const Case cases[] = {
        {"wave.wav", wave, "WavMP3"},
        {"vbr.mp3", XingFile(0, 2000), "VBR"},
        {"wavevbr.wav", xing, "WavMP3, VBR"},
    };
    for (const Case& c : cases) {
        std::string path = dir.File(c.name);
        WriteFile(path, c.file);
        auto result = Cli({"info", path});
        EXPECT_EQ(result.status, 0) << result.err;
        // The caption in front and the line break behind make the match exact, so "WavMP3" cannot
        // pass on a row that reads "WavMP3, VBR".
        EXPECT_NE(result.out.find("  More:      " + std::string(c.more) + "\n"), std::string::npos)
            << c.name << ":\n" << result.out;
    }
}

TEST(CliInfo, FailingFilesAreNamedAndTheOthersShown) {
    TempDir dir;
    std::string good = dir.File("good.mp3");
    WriteFile(good, XingFile(0, 2000));
    // A candidate header in the last three bytes: its fourth byte lies past the end.
    std::string cut = dir.File("cut.mp3");
    Bytes bytes(300, 0);
    Put(bytes, 297, {0xFF, 0xFB, 0x90});
    WriteFile(cut, bytes);
    std::string missing = dir.File("missing.mp3");

    // The good file comes last, so its rows prove that the two failures before it did not end the
    // run.
    auto result = Cli({"info", cut, missing, good});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tagvane-cli: " + cut + ": Cannot read: read past the end of the file\n"
                          "tagvane-cli: " + missing + ": No such file\n");
    // Finding the text at position 0 means that the failed files leave nothing on standard output,
    // not even a blank separator line.
    EXPECT_EQ(result.out.rfind(good + "\n", 0), 0u) << result.out;

    result = Cli({"info", dir.Path().string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Is a directory"), std::string::npos);
}

TEST(CliInfo, JsonHoldsTheRecordFields) {
    TempDir dir;
    std::string vbr = dir.File("vbr.mp3");
    WriteFile(vbr, XingFile(0, 2000));
    // A sparse file beyond 4 GiB: the size shows in full.
    std::string big = dir.File("big.mp3");
    WriteFile(big, CbrFile(2000));
    std::filesystem::resize_file(TestUtil::PathOf(big), 5000000000ULL);
    std::string missing = dir.File("missing.mp3");

    auto result = Cli({"info", "--json", vbr, missing, big});
    EXPECT_EQ(result.status, 1);
    nlohmann::json array = nlohmann::json::parse(result.out);
    ASSERT_TRUE(array.is_array());
    // Stops the test here on a wrong count, as the indexing below would otherwise reach past the
    // array.
    ASSERT_EQ(array.size(), 3u);

    const nlohmann::json& first = array[0];
    // nlohmann::json sorts keys; the order in the output is checked below on the text.
    EXPECT_EQ(first.size(), 24u);
    EXPECT_FALSE(first.contains("ProbeOnly"));
    EXPECT_EQ(first["FileName"], vbr);
    EXPECT_EQ(first["FileSize"], "2000");
    EXPECT_EQ(first["Frames"], "10");
    EXPECT_EQ(first["Bitrate"], "61");
    EXPECT_EQ(first["VBR"], true);
    EXPECT_EQ(first["FrameSize"], 200);
    EXPECT_EQ(first["HeaderPos"], 0);
    EXPECT_TRUE(first["FrameLength"].is_number_integer());
    EXPECT_TRUE(first["Found"].is_boolean());
    // A failed file keeps its place between the others, with an object of just these two keys.
    EXPECT_EQ(array[1], nlohmann::json({{"path", missing}, {"error", "No such file"}}));
    EXPECT_EQ(array[2]["FileSize"], "5000000000");
    // 5000000000 / 417 = 11990407, rounded down.
    EXPECT_EQ(array[2]["Frames"], "11990407");
    EXPECT_EQ(array[2]["Seconds"], "31250");  // 312500 seconds, cut to five characters

    const std::string order[] = {"FileName", "FileSize", "Seconds", "Duration", "Frames", "Layer", "Version",
                                 "Bitrate", "Frequency", "Mode", "ModeExt", "Original", "Protection", "Padding",
                                 "Private", "Copyright", "Emphasis", "Encoder", "HeaderPos", "FrameLength",
                                 "FrameSize", "Wave", "VBR", "Found"};
    std::size_t at = 0;
    for (const std::string& key : order) {
        // Each search starts where the previous key was found, so a key that appears only earlier
        // fails. The quotes keep "Mode" from matching "ModeExt".
        std::size_t next = result.out.find("\"" + key + "\"", at);
        ASSERT_NE(next, std::string::npos) << key;
        at = next;
    }
}

#ifndef _WIN32
// Linux rule: names are bytes. JSON needs UTF-8, so a name that is not valid UTF-8 (here an
// overlong "/", C0 AF) is read as ISO-8859-1, one character per byte, as the window shows it.
TEST(CliInfo, JsonNameThatIsNotUtf8ReadsAsLatin1) {
    TempDir dir;
    std::string path = dir.File("over\xC0\xAFlong.mp3");
    WriteFile(path, CbrFile(3000));
    auto result = Cli({"info", "--json", path});
    EXPECT_EQ(result.status, 0) << result.err;
    // The parser throws on invalid UTF-8, so raw C0 AF bytes in the output would already fail
    // here.
    const auto array = nlohmann::json::parse(result.out);
    ASSERT_EQ(array.size(), 1u);
    // Byte C0 becomes U+00C0, written C3 80, and AF becomes U+00AF, written C2 AF.
    EXPECT_EQ(array[0]["FileName"], dir.File("over\xC3\x80\xC2\xAFlong.mp3"));  // "overÀ¯long.mp3"
}

// Linux rule: the locale comes from LC_ALL.
TEST(CliInfo, PrintsAPointWhateverTheLocale) {
    TempDir dir;
    std::string path = dir.File("cbr.mp3");
    WriteFile(path, CbrFile(3000));
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    // The program sees the German locale, whose decimal sign is a comma, through the environment
    // it inherits from this process.
    auto result = Cli({"info", path});
    ::unsetenv("LC_ALL");
    EXPECT_NE(result.out.find("Frequency: 44.1 kHz"), std::string::npos) << result.out;
}
#endif

TEST(CliInfo, UsageErrors) {
    TempDir dir;
    std::string path = dir.File("--json");
    WriteFile(path, CbrFile(3000));
    EXPECT_EQ(Cli({"info"}).status, 2);
    EXPECT_EQ(Cli({"info", "--json"}).status, 2);
    auto result = Cli({"info", "--xml", path});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("--xml"), std::string::npos);
    // After "--" every argument is a file, even one that looks like an option.
    std::string cwd = std::filesystem::current_path().string();
    // The bare name "--json" has to be the argument, since a full path would not look like an
    // option. That only works from inside the folder.
    std::filesystem::current_path(dir.Path());
    result = Cli({"info", "--", "--json"});
    // Goes back before the checks, so that later tests and the removal of the temporary folder do
    // not run from inside it.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("--json\n", 0), 0u);
}

}  // namespace
