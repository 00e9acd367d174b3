// Real encoder output: short files made here with sox, lame and ffmpeg, read back by
// GetMpegInfo, also behind a large ID3v2 tag, and checked against what the encoder was
// asked for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <vector>

#include "MpegFixtures.h"
#include "TestUtil.h"
#include "analysis/MP3Tools.h"

namespace {

using MP3Tools::TMpegInfo;
using TestUtil::Bytes;
using TestUtil::TempDir;

// The encoders are Linux programs; under Windows the tests that need them are skipped.
bool OnPath(const std::string& tool) {
#ifdef _WIN32
    (void)tool;
    return false;
#else
    const char* path = std::getenv("PATH");
    // Without a PATH the two usual program directories are searched.
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // With "/usr/bin:/bin" the first pass finds the colon at 8 and tries /usr/bin; the second
    // starts at 9, finds no colon, tries /bin and breaks. After a trailing colon start equals
    // dirs.size(), which substr still accepts: it gives one empty entry, and the missing colon
    // then ends the loop.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty entry is passed over, since "/" + tool would look in the root directory. A file
        // without execute permission does not count as installed.
        if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
#endif
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so it must expand in
// the test body itself. With two in a row, the first missing tool ends the test and the second is
// not looked for.
#define REQUIRE_TOOL(tool)                                                              \
    if (!OnPath(tool)) {                                                                \
        GTEST_SKIP() << tool << " is not installed; install it to test its output";    \
    }

// ASSERT_EQ returns from this function alone, so after a failed command the failure is recorded
// but the calling test carries on with its next statement. gtest also requires the function to
// return void for this.
void MustRun(const std::vector<std::string>& argv) {
    TestUtil::RunResult r = TestUtil::Run(argv);
    ASSERT_EQ(r.status, 0) << argv[0] << " failed: " << r.err;
}

// Three seconds of a tone as 16-bit PCM.
std::string Tone(const TempDir& dir, int rate, int channels) {
    // The name holds the rate and the channels, as in tone44100x2.wav, so cases with the same pair
    // write the same sound to the same file again.
    std::string path = dir.File("tone" + std::to_string(rate) + "x" + std::to_string(channels) + ".wav");
    // With -n sox reads no input file, and synth makes the sine itself. The volume of 0.5 leaves
    // headroom, so the encoders get an unclipped tone.
    TestUtil::Run({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16", path,
                   "synth", "3", "sine", "440", "vol", "0.5"});
    return path;
}

// The last member has a default, so a list of five values leaves the encoder's name unchecked, as
// the sox and WAVE tests do.
struct TExpected {
    const char* version;
    const char* bitrate;  // empty: not checked (VBR)
    const char* frequency;
    const char* mode;
    bool vbr;
    const char* encoder = "";  // what the encoder's name begins with; empty: not checked
};

// EXPECT rather than ASSERT reports each mismatch of a stream in one run. Where the header stands
// and whether the file is a WAVE depend on the container, so the callers check those.
void ExpectStream(const TMpegInfo& info, const TExpected& e, const std::string& path) {
    EXPECT_TRUE(info.Found);
    EXPECT_EQ(info.Version, e.version);
    EXPECT_EQ(info.Layer, "Layer-III");
    if (*e.bitrate != '\0') {
        EXPECT_EQ(info.Bitrate, e.bitrate);
    } else {
        // A VBR file has no fixed rate to compare with, so the mean must lie within what Layer III
        // allows, 8 kbit/s being the lowest rate of MPEG-2 and 320 the highest of MPEG-1. An empty
        // text becomes 0 here and fails.
        int kbps = std::atoi(info.Bitrate.c_str());
        EXPECT_GE(kbps, 8);
        EXPECT_LE(kbps, 320);
    }
    EXPECT_EQ(info.Frequency, e.frequency);
    EXPECT_EQ(info.Mode, e.mode);
    EXPECT_EQ(info.VBR, e.vbr);
    EXPECT_EQ(info.FileSize, std::to_string(TestUtil::ReadFile(path).size()));
    // rfind from position 0 can match at the start alone, which makes it a prefix test: "LAME"
    // accepts any version of lame. An empty prefix matches at 0 too, so it passes for whatever
    // name was found.
    EXPECT_EQ(info.Encoder.str().rfind(e.encoder, 0), 0u) << info.Encoder.str();
    // Three seconds of sound, give or take the encoder's delay and padding.
    int seconds = std::atoi(info.Seconds.c_str());
    EXPECT_GE(seconds, 2);
    EXPECT_LE(seconds, 4);
}

// An ID3v2.3 tag holding one picture frame of size bytes of noise, as taggers write cover
// art: its bytes hold frame-sync pairs, as pictures do.
Bytes TagWithPicture(std::size_t size) {
    Bytes frame = {'A', 'P', 'I', 'C'};
    // The length is given because the text holds zero bytes, at the first of which a plain literal
    // would end. The 14 bytes are the text encoding, "image/jpeg" with its zero, picture type 3
    // and an empty description.
    std::string head = std::string("\0image/jpeg\0\x03\0", 14);
    // The size in a frame header leaves out the header's own ten bytes: 200000 bytes of noise give
    // 200014. Version 2.3 stores it as a plain big-endian number, unlike the size of the whole tag
    // below.
    std::size_t frameSize = head.size() + size;
    Bytes fsize = MpegFixtures::BigEndian(static_cast<std::uint32_t>(frameSize));
    frame.insert(frame.end(), fsize.begin(), fsize.end());
    frame.insert(frame.end(), {0, 0});
    frame.insert(frame.end(), head.begin(), head.end());
    // A fixed seed gives the same noise in each run, so a failure can be repeated. The bytes come
    // from bits 23 to 30 of the state, because the low bits of such a generator repeat after short
    // periods.
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        frame.push_back(static_cast<std::uint8_t>(state >> 23));
    }
    Bytes tag = {'I', 'D', '3', 3, 0, 0};
    // The tag size is stored seven bits to a byte, highest first, so that none of its bytes has
    // the top bit set. It leaves out the tag's ten-byte header: a frame of 200024 bytes gives 0,
    // 12, 26, 88, and the whole tag is 200034 bytes long.
    for (int shift = 21; shift >= 0; shift -= 7) {
        tag.push_back(static_cast<std::uint8_t>((frame.size() >> shift) & 0x7F));
    }
    tag.insert(tag.end(), frame.begin(), frame.end());
    return tag;
}

// The stream facts of the file, and of the same file behind a tag with a 200 KB picture:
// the same, but for the file size and where the header stands.
void ExpectStreamAlsoBehindATag(const std::string& path, const TExpected& e, const TempDir& dir) {
    TMpegInfo info;
    MP3Tools::GetMpegInfo(info, path);
    ExpectStream(info, e, path);
    EXPECT_FALSE(info.Wave);

    Bytes tagged = TagWithPicture(200000);
    // Taken before the audio is appended, because it is the distance by which the header must have
    // moved.
    const std::size_t tagSize = tagged.size();
    Bytes audio = TestUtil::ReadFile(path);
    tagged.insert(tagged.end(), audio.begin(), audio.end());
    std::string behind = dir.File("tagged.mp3");
    TestUtil::WriteFile(behind, tagged);
    TMpegInfo second;
    MP3Tools::GetMpegInfo(second, behind);
    EXPECT_EQ(second.HeaderPos, info.HeaderPos + static_cast<std::int32_t>(tagSize));
    EXPECT_EQ(second.FileSize, std::to_string(tagged.size()));
    EXPECT_EQ(second.Bitrate, info.Bitrate);
    EXPECT_EQ(second.Frequency, info.Frequency);
    EXPECT_EQ(second.Mode, info.Mode);
    EXPECT_EQ(second.Frames, info.Frames);
    EXPECT_EQ(second.Seconds, info.Seconds);
    EXPECT_EQ(second.FrameSize, info.FrameSize);
    EXPECT_EQ(second.VBR, info.VBR);
    EXPECT_EQ(second.Encoder, info.Encoder);
    EXPECT_TRUE(second.Found);
}

TEST(EncoderOutput, Lame) {
    REQUIRE_TOOL("sox");
    REQUIRE_TOOL("lame");
    // The options go to lame unchanged. The cases below 32 kHz name their output rate with
    // --resample, since lame may otherwise choose another rate to suit the bit rate.
    struct Case {
        const char* name;
        int rate, channels;
        std::vector<std::string> options;
        TExpected expected;
    };
    // Frames of 32 kbit/s and less at these rates are too short for lame's Info block: those
    // files carry no frame count and no encoder's name.
    const Case cases[] = {
        {"MPEG-1 CBR joint stereo", 44100, 2, {"-b", "128", "-m", "j"},
         {"MPEG-1", "128", "44.1 kHz", "joint-stereo", false, "LAME"}},
        {"MPEG-1 CBR mono", 44100, 1, {"-b", "64", "-m", "m"},
         {"MPEG-1", "64", "44.1 kHz", "single-channel", false, "LAME"}},
        {"MPEG-1 CBR stereo 48 kHz", 48000, 2, {"-b", "192", "-m", "s"},
         {"MPEG-1", "192", "48.0 kHz", "stereo", false, "LAME"}},
        {"MPEG-1 CBR mono 32 kHz", 32000, 1, {"-b", "96", "-m", "m"},
         {"MPEG-1", "96", "32.0 kHz", "single-channel", false, "LAME"}},
        {"MPEG-1 VBR joint stereo", 44100, 2, {"-V", "2", "-m", "j"},
         {"MPEG-1", "", "44.1 kHz", "joint-stereo", true, "LAME"}},
        {"MPEG-1 VBR mono", 44100, 1, {"-V", "2", "-m", "m"},
         {"MPEG-1", "", "44.1 kHz", "single-channel", true, "LAME"}},
        {"MPEG-2 CBR 22.05 kHz joint stereo", 22050, 2, {"-b", "64", "-m", "j", "--resample", "22.05"},
         {"MPEG-2 LSF", "64", "22.1 kHz", "joint-stereo", false, "LAME"}},
        {"MPEG-2 CBR 22.05 kHz mono", 22050, 1, {"-b", "32", "-m", "m", "--resample", "22.05"},
         {"MPEG-2 LSF", "32", "22.1 kHz", "single-channel", false, ""}},
        {"MPEG-2 VBR 22.05 kHz joint stereo", 22050, 2, {"-V", "4", "-m", "j", "--resample", "22.05"},
         {"MPEG-2 LSF", "", "22.1 kHz", "joint-stereo", true, "LAME"}},
        {"MPEG-2 VBR 22.05 kHz mono", 22050, 1, {"-V", "4", "-m", "m", "--resample", "22.05"},
         {"MPEG-2 LSF", "", "22.1 kHz", "single-channel", true, "LAME"}},
        {"MPEG-2 24 kHz mono", 24000, 1, {"-b", "32", "-m", "m", "--resample", "24"},
         {"MPEG-2 LSF", "32", "24.0 kHz", "single-channel", false, ""}},
        {"MPEG-2 16 kHz joint stereo", 16000, 2, {"-b", "64", "-m", "j", "--resample", "16"},
         {"MPEG-2 LSF", "64", "16.0 kHz", "joint-stereo", false, "LAME"}},
        {"MPEG-2.5 CBR 11.025 kHz joint stereo", 11025, 2, {"-b", "32", "-m", "j", "--resample", "11.025"},
         {"MPEG-2.5", "32", "11.0 kHz", "joint-stereo", false, "LAME"}},
        {"MPEG-2.5 CBR 11.025 kHz mono", 11025, 1, {"-b", "16", "-m", "m", "--resample", "11.025"},
         {"MPEG-2.5", "16", "11.0 kHz", "single-channel", false, ""}},
        {"MPEG-2.5 VBR 11.025 kHz joint stereo", 11025, 2, {"-V", "6", "-m", "j", "--resample", "11.025"},
         {"MPEG-2.5", "", "11.0 kHz", "joint-stereo", true, "LAME"}},
        {"MPEG-2.5 VBR 11.025 kHz mono", 11025, 1, {"-V", "6", "-m", "m", "--resample", "11.025"},
         {"MPEG-2.5", "", "11.0 kHz", "single-channel", true, "LAME"}},
        {"MPEG-2.5 12 kHz mono", 12000, 1, {"-b", "16", "-m", "m", "--resample", "12"},
         {"MPEG-2.5", "16", "12.0 kHz", "single-channel", false, ""}},
        {"MPEG-2.5 8 kHz joint stereo", 8000, 2, {"-b", "32", "-m", "j", "--resample", "8"},
         {"MPEG-2.5", "32", "8.0 kHz", "joint-stereo", false, "LAME"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites this file and the tagged copy, so a case must be encoded and
        // checked before the next one starts.
        std::string mp3 = dir.File("out.mp3");
        std::vector<std::string> argv = {"lame", "--quiet", "--noreplaygain"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back(Tone(dir, c.rate, c.channels));
        argv.push_back(mp3);
        MustRun(argv);
        ExpectStreamAlsoBehindATag(mp3, c.expected, dir);
    }
}

TEST(EncoderOutput, Ffmpeg) {
    REQUIRE_TOOL("sox");
    REQUIRE_TOOL("ffmpeg");
    struct Case {
        const char* name;
        std::vector<std::string> options;
        TExpected expected;
    };
    // The name is compared up to "Lav" because ffmpeg's libraries sign as Lavf or Lavc, followed
    // by their version.
    const Case cases[] = {
        {"CBR", {"-b:a", "128k"}, {"MPEG-1", "128", "44.1 kHz", "stereo", false, "Lav"}},
        {"VBR", {"-q:a", "2"}, {"MPEG-1", "", "44.1 kHz", "stereo", true, "Lav"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string mp3 = dir.File("ffmpeg.mp3");
        // -nostdin keeps ffmpeg from reading the terminal of the test run, and -y lets the second
        // case replace the file of the first without a question.
        std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", Tone(dir, 44100, 2),
                                         "-c:a", "libmp3lame"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        // ffmpeg applies options to the file that follows them, so the output name comes last. Its
        // own tags are switched off so that the file begins with the audio and the picture tag is
        // the only one in front of it.
        argv.insert(argv.end(), {"-id3v2_version", "0", "-write_id3v1", "0", mp3});
        MustRun(argv);
        ExpectStreamAlsoBehindATag(mp3, c.expected, dir);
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
        // For MP3 a whole number after -C is a constant bit rate in kbit/s. MustRun is not used,
        // because sox may be installed without its MP3 part, which is a reason to skip rather than
        // to fail.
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
    // These asserts guard the reads below: a file that is too short ends the test here instead of
    // being indexed past its end.
    ASSERT_GT(bytes.size(), 44u);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The format tag is the first field of the fmt chunk, little-endian, after 12 bytes of RIFF
    // header and 8 of chunk header.
    ASSERT_EQ(bytes[20] | (bytes[21] << 8), 0x55) << "the WAVE format tag is not MPEG Layer III";
    TMpegInfo info;
    MP3Tools::GetMpegInfo(info, wav);
    EXPECT_TRUE(info.Wave);
    EXPECT_GT(info.HeaderPos, 44);  // after ffmpeg's fact and LIST chunks
    // The file size expected is that of the whole WAVE file, chunks included. The encoder's name
    // is left unchecked.
    ExpectStream(info, {"MPEG-1", "128", "44.1 kHz", "joint-stereo", false}, wav);
}

}  // namespace
