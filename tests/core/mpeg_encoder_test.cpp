// Real encoder output: short files made here with sox, lame and ffmpeg, read back by
// GetMpegInfo and checked against what the encoder was asked for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "MpegFixtures.h"
#include "TestUtil.h"
#include "analysis/MP3Tools.h"

namespace {

using MP3Tools::TMpegInfo;
using TestUtil::Bytes;
using TestUtil::TempDir;

bool OnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

#define REQUIRE_TOOL(tool)                                                              \
    if (!OnPath(tool)) {                                                                \
        GTEST_SKIP() << tool << " is not installed; install it to test its output";    \
    }

void MustRun(const std::vector<std::string>& argv) {
    TestUtil::RunResult r = TestUtil::Run(argv);
    ASSERT_EQ(r.status, 0) << argv[0] << " failed: " << r.err;
}

// Three seconds of a tone as 16-bit PCM.
std::string Tone(const TempDir& dir, int rate, int channels) {
    std::string path = dir.File("tone" + std::to_string(rate) + "x" + std::to_string(channels) + ".wav");
    TestUtil::Run({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16", path,
                   "synth", "3", "sine", "440", "vol", "0.5"});
    return path;
}

struct TExpected {
    const char* version;
    const char* bitrate;  // empty: not checked (VBR)
    const char* frequency;
    const char* mode;
    bool vbr;
    bool playTime = true;  // Seconds come out near the three seconds encoded
};

void ExpectStream(const TMpegInfo& info, const TExpected& e, const std::string& path) {
    EXPECT_TRUE(info.Found);
    EXPECT_EQ(info.Version, e.version);
    EXPECT_EQ(info.Layer, "Layer-III");
    if (*e.bitrate != '\0') {
        EXPECT_EQ(info.Bitrate, e.bitrate);
    }
    EXPECT_EQ(info.Frequency, e.frequency);
    EXPECT_EQ(info.Mode, e.mode);
    EXPECT_EQ(info.VBR, e.vbr);
    EXPECT_EQ(info.FileSize, std::to_string(TestUtil::ReadFile(path).size()));
    if (!e.playTime) {
        return;
    }
    // Three seconds of sound, give or take the header frame and the encoder's delay.
    int seconds = std::atoi(info.Seconds.c_str());
    EXPECT_GE(seconds, 2);
    EXPECT_LE(seconds, 4);
}

TEST(EncoderOutput, Lame) {
    REQUIRE_TOOL("sox");
    REQUIRE_TOOL("lame");
    struct Case {
        const char* name;
        int rate, channels;
        std::vector<std::string> options;
        TExpected expected;
    };
    const Case cases[] = {
        {"MPEG-1 CBR joint stereo", 44100, 2, {"-b", "128", "-m", "j"},
         {"MPEG-1", "128", "44.1 kHz", "joint-stereo", false}},
        {"MPEG-1 CBR stereo 48 kHz", 48000, 2, {"-b", "192", "-m", "s"},
         {"MPEG-1", "192", "48.0 kHz", "stereo", false}},
        {"MPEG-1 CBR mono 32 kHz", 32000, 1, {"-b", "96", "-m", "m"},
         {"MPEG-1", "96", "32.0 kHz", "single-channel", false}},
        {"MPEG-1 VBR joint stereo", 44100, 2, {"-V", "2", "-m", "j"},
         {"MPEG-1", "", "44.1 kHz", "joint-stereo", true}},
        // Mono MPEG-1 has its Xing block 21 bytes after the header, not at 36: it reads as
        // constant rate, with the rate of the Xing frame's header (and a play time from it).
        {"MPEG-1 VBR mono", 44100, 1, {"-V", "2", "-m", "m"},
         {"MPEG-1", "", "44.1 kHz", "single-channel", false, false}},
        {"MPEG-2 22.05 kHz joint stereo", 22050, 2, {"-b", "64", "-m", "j", "--resample", "22.05"},
         {"MPEG-2 LSF", "64", "22.1 kHz", "joint-stereo", false}},
        {"MPEG-2 24 kHz mono", 24000, 1, {"-b", "32", "-m", "m", "--resample", "24"},
         {"MPEG-2 LSF", "32", "24.0 kHz", "single-channel", false}},
        {"MPEG-2 16 kHz joint stereo", 16000, 2, {"-b", "64", "-m", "j", "--resample", "16"},
         {"MPEG-2 LSF", "64", "16.0 kHz", "joint-stereo", false}},
        {"MPEG-2.5 11.025 kHz joint stereo", 11025, 2, {"-b", "32", "-m", "j", "--resample", "11.025"},
         {"MPEG-2.5", "32", "11.0 kHz", "joint-stereo", false}},
        {"MPEG-2.5 12 kHz mono", 12000, 1, {"-b", "16", "-m", "m", "--resample", "12"},
         {"MPEG-2.5", "16", "12.0 kHz", "single-channel", false}},
        {"MPEG-2.5 8 kHz joint stereo", 8000, 2, {"-b", "32", "-m", "j", "--resample", "8"},
         {"MPEG-2.5", "32", "8.0 kHz", "joint-stereo", false}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string mp3 = dir.File("out.mp3");
        std::vector<std::string> argv = {"lame", "--quiet", "--noreplaygain"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back(Tone(dir, c.rate, c.channels));
        argv.push_back(mp3);
        MustRun(argv);
        TMpegInfo info;
        MP3Tools::GetMpegInfo(info, mp3);
        ExpectStream(info, c.expected, mp3);
        EXPECT_FALSE(info.Wave);
        if (c.expected.vbr) {
            // The frame count is the one in the Xing block 36 bytes after the header.
            Bytes bytes = TestUtil::ReadFile(mp3);
            std::size_t at = static_cast<std::size_t>(info.HeaderPos) + 36 + 8;
            std::uint32_t frames = (std::uint32_t{bytes[at]} << 24) | (bytes[at + 1] << 16) |
                                   (bytes[at + 2] << 8) | bytes[at + 3];
            EXPECT_EQ(info.Frames, std::to_string(frames));
            EXPECT_EQ(info.Encoder, "Audio Catalyst VBR");
        }
    }
}

TEST(EncoderOutput, SoxMp3) {
    REQUIRE_TOOL("sox");
    TempDir dir;
    struct Case {
        const char* name;
        int rate, channels;
        const char* kbps;
        TExpected expected;
    };
    const Case cases[] = {
        {"joint stereo", 44100, 2, "160", {"MPEG-1", "160", "44.1 kHz", "joint-stereo", false}},
        {"mono", 48000, 1, "64", {"MPEG-1", "64", "48.0 kHz", "single-channel", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string mp3 = dir.File("sox.mp3");
        TestUtil::RunResult r = TestUtil::Run({"sox", Tone(dir, c.rate, c.channels), "-C", c.kbps, mp3});
        if (r.status != 0) {
            GTEST_SKIP() << "sox cannot write MP3 here (Debian: libsox-fmt-mp3): " << r.err;
        }
        TMpegInfo info;
        MP3Tools::GetMpegInfo(info, mp3);
        ExpectStream(info, c.expected, mp3);
    }
}

TEST(EncoderOutput, FfmpegMp3InsideWave) {
    REQUIRE_TOOL("sox");
    REQUIRE_TOOL("ffmpeg");
    TempDir dir;
    std::string wav = dir.File("mp3.wav");
    MustRun({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", Tone(dir, 44100, 2), "-c:a", "libmp3lame",
             "-b:a", "128k", "-f", "wav", wav});
    Bytes bytes = TestUtil::ReadFile(wav);
    ASSERT_GT(bytes.size(), 44u);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    ASSERT_EQ(bytes[20] | (bytes[21] << 8), 0x55) << "the WAVE format tag is not MPEG Layer III";
    TMpegInfo info;
    MP3Tools::GetMpegInfo(info, wav);
    EXPECT_TRUE(info.Wave);
    EXPECT_GT(info.HeaderPos, 44);  // after ffmpeg's fact and LIST chunks
    ExpectStream(info, {"MPEG-1", "128", "44.1 kHz", "joint-stereo", false}, wav);
}

}  // namespace
