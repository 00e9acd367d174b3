// The audio between the tags: where it starts behind stacked ID3v2 tags, where it ends
// before APEv2, Lyrics3v2 and ID3v1, and that tagging a file leaves its stream facts alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MpegFixtures.h"
#include "TestUtil.h"
#include "analysis/MP3Tools.h"

namespace {

using namespace MpegFixtures;
using MP3Tools::TMpegInfo;
using TestUtil::Bytes;
using TestUtil::TempDir;
using TestUtil::WriteFile;

TMpegInfo InfoOf(const TempDir& dir, const Bytes& file) {
    std::string path = dir.File("f.mp3");
    WriteFile(path, file);
    TMpegInfo info;
    MP3Tools::GetMpegInfo(info, path);
    return info;
}

Bytes Stream(std::size_t size = 20000) { return CbrFile(size); }

// ---------------------------------------------------------------------------
// Audio start

TEST(AudioStart, LeadingId3v2Tags) {
    Bytes noHeaderBytes = Id3v2Tag(500);
    noHeaderBytes[6] = 0x80;  // a size byte with its top bit set
    Bytes revisionFF = Id3v2Tag(500);
    revisionFF[4] = 0xFF;
    Bytes footerOfV3 = Id3v2Tag(500, 3);
    footerOfV3[5] = 0x10;  // the footer flag counts in version 4 only
    Bytes pastTheEnd = Id3v2Tag(500);
    pastTheEnd[7] = 0x7F;  // about 2 MB in a 20 KB file
    struct Case {
        const char* name;
        Bytes front;
        std::int32_t start;
    };
    const Case cases[] = {
        {"no tag", {}, 0},
        {"version 2", Id3v2Tag(1000, 2), 1010},
        {"version 3", Id3v2Tag(1000, 3), 1010},
        {"version 4 with footer", Id3v2Tag(1000, 4, true), 1020},
        {"footer flag of version 3", footerOfV3, 510},
        {"nothing but the header", Id3v2Tag(0), 10},
        {"stacked", Joined({Id3v2Tag(500, 3), Id3v2Tag(300, 4, true), Id3v2Tag(0, 2)}), 510 + 320 + 10},
        {"larger than the search limit", Id3v2Tag(100000, 3, false, 0xFF), 100010},
        {"version 1", Id3v2Tag(500, 1), 0},
        {"version 5", Id3v2Tag(500, 5), 0},
        {"revision 0xFF", revisionFF, 0},
        {"size byte of 8 bits", noHeaderBytes, 0},
        {"size past the end", pastTheEnd, 0},
        {"second of two past the end", Joined({Id3v2Tag(500), pastTheEnd}), 510},
    };
    TempDir dir;
    std::string path = dir.File("tagged.mp3");
    for (const Case& c : cases) {
        WriteFile(path, Joined({c.front, Stream()}));
        EXPECT_EQ(MP3Tools::FindAudioStart(path), c.start) << c.name;
        // The stream follows the bytes in front; what is no tag counts as audio.
        TMpegInfo info;
        MP3Tools::GetMpegInfo(info, path);
        EXPECT_TRUE(info.Found) << c.name;
        EXPECT_EQ(info.HeaderPos, static_cast<std::int32_t>(c.front.size())) << c.name;
        EXPECT_EQ(info.Frames, std::to_string((c.front.size() + 20000 - c.start) / 417)) << c.name;
        EXPECT_FALSE(info.Wave) << c.name;
    }
}

TEST(AudioStart, RiffFilesAndSmallFilesKeepTheirRules) {
    TempDir dir;
    std::string path = dir.File("f.mp3");
    // A WAVE file: its data chunk, whatever ID3 text stands in it.
    WriteFile(path, Joined({WaveHeader(), Id3v2Tag(100), Stream(5000)}));
    EXPECT_EQ(MP3Tools::FindAudioStart(path), 44);
    // 256 bytes or fewer: nothing to analyse, a tag or not.
    WriteFile(path, Joined({Id3v2Tag(100), Bytes(146, 0)}));
    EXPECT_EQ(MP3Tools::FindAudioStart(path), -1);
}

// Eight false candidates inside a tag no longer use up the tries, and the search limit
// counts from the audio start.
TEST(AudioStart, SearchStartsAndCountsFromIt) {
    TempDir dir;
    Bytes tag = Id3v2Tag(60000, 3, false, 0xFF);  // frame-sync bytes everywhere
    EXPECT_TRUE(InfoOf(dir, Joined({tag, Stream()})).Found);

    for (std::size_t gap : {32000u, 32001u}) {
        Bytes audio(gap, 0);
        Bytes frame(600, 0);
        Put(frame, 0, HeaderBytes({}));
        Put(frame, 36, XingBlock(100));
        audio.insert(audio.end(), frame.begin(), frame.end());
        TMpegInfo info = InfoOf(dir, Joined({tag, audio}));
        EXPECT_EQ(info.Found, gap == 32000u) << gap;
    }
}

// A file that ends within three bytes of its audio start has nothing to search: no error.
TEST(AudioStart, NothingAfterTheTags) {
    TempDir dir;
    std::string path = dir.File("all-tag.mp3");
    for (std::size_t after : {0u, 1u, 2u}) {
        WriteFile(path, Joined({Id3v2Tag(400, 3, false, 0xFF), Bytes(after, 0xFF)}));
        TMpegInfo info;
        ASSERT_NO_THROW(MP3Tools::GetMpegInfo(info, path)) << after;
        EXPECT_FALSE(info.Found);
        EXPECT_EQ(info.HeaderPos, 410);
        EXPECT_EQ(info.FileSize, std::to_string(410 + after));
        EXPECT_EQ(info.Version, "");

        // Wherever the call starts, even inside the tag.
        TMpegInfo scan;
        MP3Tools::ClearMpegInfo(scan);
        scan.HeaderPos = 20;
        EXPECT_FALSE(MP3Tools::ScanFrameHeader(scan, path, 8));
        EXPECT_EQ(scan.HeaderPos, 20);
        EXPECT_EQ(scan.FileSize, std::to_string(410 + after));
    }
}

// ---------------------------------------------------------------------------
// Audio end

// A VBR frame whose Xing block counts one frame: its FrameSize is then the number of audio
// bytes the analysis counts.
Bytes OneFrameAudio(std::size_t size) {
    Bytes audio(size, 0);
    Put(audio, 0, HeaderBytes({}));
    Put(audio, 36, XingBlock(1));
    return audio;
}

TEST(AudioEnd, TrailingTags) {
    constexpr std::size_t kAudio = 5000;
    Bytes lyrics = Lyrics3Block("IND0000210EAL00004Song");
    Bytes badDigits = Lyrics3Block("x", "12x456");
    Bytes tooLong = Lyrics3Block("x", "999999");
    Bytes ape = ApeTag(200, false);
    Bytes apeWithHeader = ApeTag(200, true);
    Bytes apeTooSmall = ApeTag(200, false);
    apeTooSmall[apeTooSmall.size() - 32 + 12] = 31;
    apeTooSmall[apeTooSmall.size() - 32 + 13] = 0;
    Bytes apeTooLarge = ApeTag(200, false);
    apeTooLarge[apeTooLarge.size() - 32 + 15] = 0x10;  // 268 MB
    Bytes lowerCase = Id3v1Block();
    PutText(lowerCase, 0, "tAg");
    struct Case {
        const char* name;
        Bytes front, back;
        std::size_t extra;  // bytes after the audio that count as audio
    };
    const Case cases[] = {
        {"no tags", {}, {}, 0},
        {"ID3v1", {}, Id3v1Block(), 0},
        {"ID3v1 marker in any letter case", {}, lowerCase, 0},
        {"APEv2", {}, ape, 0},
        {"APEv2 with header", {}, apeWithHeader, 0},
        {"APEv2 and ID3v1", {}, Joined({apeWithHeader, Id3v1Block()}), 0},
        {"Lyrics3v2 and ID3v1", {}, Joined({lyrics, Id3v1Block()}), 0},
        {"all three", {}, Joined({apeWithHeader, lyrics, Id3v1Block()}), 0},
        {"all four", Id3v2Tag(3000), Joined({ape, lyrics, Id3v1Block()}), 0},
        {"Lyrics3v2 without ID3v1", {}, lyrics, lyrics.size()},
        {"Lyrics3v2 size not six digits", {}, Joined({badDigits, Id3v1Block()}), badDigits.size()},
        // A block that would begin before the audio ends the look: the APEv2 before it too.
        {"Lyrics3v2 larger than the file", {}, Joined({ape, tooLong, Id3v1Block()}), ape.size() + tooLong.size()},
        {"APEv2 size below 32", {}, apeTooSmall, apeTooSmall.size()},
        {"APEv2 larger than the file", {}, Joined({apeTooLarge, Id3v1Block()}), apeTooLarge.size()},
    };
    TempDir dir;
    for (const Case& c : cases) {
        TMpegInfo info = InfoOf(dir, Joined({c.front, OneFrameAudio(kAudio), c.back}));
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(info.VBR);
        EXPECT_EQ(info.FrameSize, static_cast<std::int32_t>(kAudio + c.extra));
        EXPECT_EQ(info.FileSize, std::to_string(c.front.size() + kAudio + c.back.size()));
    }
}

// Tagging and untagging a file leaves its stream facts as they were.
TEST(AudioEnd, TagsDoNotChangeTheStreamFacts) {
    Bytes vbr = CbrFile(40000);
    Put(vbr, 36, XingBlock(95));
    const Bytes streams[] = {CbrFile(40000), vbr};
    const Bytes fronts[] = {{}, Id3v2Tag(1000), Joined({Id3v2Tag(40000, 3, false, 0xFF), Id3v2Tag(20, 4, true)})};
    const Bytes backs[] = {{}, Id3v1Block(), Joined({ApeTag(500, true), Lyrics3Block("lyrics"), Id3v1Block()})};
    TempDir dir;
    for (const Bytes& stream : streams) {
        TMpegInfo bare = InfoOf(dir, stream);
        ASSERT_TRUE(bare.Found);
        for (const Bytes& front : fronts) {
            for (const Bytes& back : backs) {
                TMpegInfo tagged = InfoOf(dir, Joined({front, stream, back}));
                SCOPED_TRACE(std::to_string(front.size()) + " bytes before, " + std::to_string(back.size()) +
                             " after");
                EXPECT_TRUE(tagged.Found);
                EXPECT_EQ(tagged.HeaderPos, bare.HeaderPos + static_cast<std::int32_t>(front.size()));
                EXPECT_EQ(tagged.Frames, bare.Frames);
                EXPECT_EQ(tagged.Seconds, bare.Seconds);
                EXPECT_EQ(tagged.Bitrate, bare.Bitrate);
                EXPECT_EQ(tagged.FrameSize, bare.FrameSize);
                EXPECT_EQ(tagged.VBR, bare.VBR);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Frame lengths of every layer and version

TEST(FrameLength, ConstantRateStreamsAreConfirmed) {
    struct Case {
        const char* name;
        THeaderFields fields;
        int frameLength;
    };
    auto fields = [](int version, int layer, int bitrate, int padding) {
        THeaderFields h;
        h.Version = version;
        h.Layer = layer;
        h.Bitrate = bitrate;
        h.Padding = padding;
        return h;
    };
    const Case cases[] = {
        {"MPEG-1 Layer I 128k", fields(3, 3, 4, 0), 4 * 34},        // 4 * trunc(128 * 12000 / 44100)
        {"MPEG-1 Layer I padded", fields(3, 3, 4, 1), 4 * 34 + 4},
        {"MPEG-1 Layer II 128k", fields(3, 2, 8, 0), 417},
        {"MPEG-1 Layer III 128k", fields(3, 1, 9, 1), 418},
        {"MPEG-2 Layer I 128k", fields(2, 3, 8, 0), 4 * 69},        // 4 * trunc(128 * 12000 / 22050)
        {"MPEG-2 Layer II 64k", fields(2, 2, 8, 0), 417},
        {"MPEG-2 Layer III 64k", fields(2, 1, 8, 0), 208},
        {"MPEG-2.5 Layer III 32k", fields(0, 1, 4, 0), 208},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(FrameLength(c.fields), c.frameLength);
        TMpegInfo info = InfoOf(dir, Joined({Id3v2Tag(2000), CbrFile(10000, c.fields)}));
        EXPECT_TRUE(info.Found);
        EXPECT_EQ(info.HeaderPos, 2010);
        EXPECT_EQ(info.FrameLength, c.frameLength);
        EXPECT_FALSE(info.VBR);
    }
}

// ---------------------------------------------------------------------------
// Files of other programs

TEST(CorpusStreams, KnownFacts) {
    if (TestUtil::CorpusDir().empty()) {
        GTEST_SKIP() << "corpus not found (set TAGVANE_CORPUS_DIR or place it beside the checkout)";
    }
    struct Case {
        const char* file;
        std::int32_t headerPos;
        const char *version, *mode, *bitrate, *frames;
        bool vbr;
        const char* encoder;
    };
    const Case cases[] = {
        // ID3v2.3 of 1007 bytes with FF bytes inside, then a VBRI frame; the file was cut to
        // 8 KB, so its 8506 frames give a rate of 0 and it reads as constant rate.
        {"mutagen/vbri.mp3", 1007, "MPEG-1", "stereo", "160", "", false, ""},
        // A Xing block with frame count 0: a constant-rate file.
        {"mutagen/bad-xing.mp3", 1582, "MPEG-1", "joint-stereo", "48", "", false, ""},
        // MPEG-2 16 kHz mono with Xing at +13, APEv2 and an ID3v2 footer at the end.
        {"mutagen/audacious-trailing-id32-apev2.mp3", 0, "MPEG-2 LSF", "single-channel", "", "", true, ""},
        {"mutagen/silence-44-s-mpeg2.mp3", 0, "MPEG-2 LSF", "joint-stereo", "", "", true, ""},
        {"mutagen/silence-44-s-mpeg25.mp3", 0, "MPEG-2.5", "joint-stereo", "", "", true, ""},
        // LAME's Info frame behind ID3v2.4, APEv2, Lyrics3v2 and ID3v1 at the end.
        {"mutagen/apev2-lyricsv2.mp3", 1280, "MPEG-1", "joint-stereo", "192", "", false, "LAME"},
        {"mutagen/lame.mp3", 0, "MPEG-1", "joint-stereo", "", "4", true, "LAME"},
        {"mutagen/silence-44-s.mp3", 1314, "MPEG-1", "joint-stereo", "32", "", false, ""},
    };
    for (const Case& c : cases) {
        std::string path = TestUtil::CorpusDir() + "/" + c.file;
        TMpegInfo info;
        MP3Tools::GetMpegInfo(info, path);
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(info.Found);
        EXPECT_EQ(info.HeaderPos, c.headerPos);
        EXPECT_EQ(info.Version, c.version);
        EXPECT_EQ(info.Mode, c.mode);
        EXPECT_EQ(info.VBR, c.vbr);
        if (*c.bitrate != '\0') {
            EXPECT_EQ(info.Bitrate, c.bitrate);
        }
        if (*c.frames != '\0') {
            EXPECT_EQ(info.Frames, c.frames);
        }
        EXPECT_EQ(info.Encoder.str().rfind(c.encoder, 0), 0u) << info.Encoder.str();
    }
    // The same stream with and without its tags.
    TMpegInfo tagged, bare;
    MP3Tools::GetMpegInfo(tagged, TestUtil::CorpusDir() + "/mutagen/silence-44-s.mp3");
    MP3Tools::GetMpegInfo(bare, TestUtil::CorpusDir() + "/mutagen/silence-44-s-v1.mp3");
    EXPECT_EQ(tagged.Seconds, bare.Seconds);
    EXPECT_EQ(tagged.Frames, bare.Frames);
}

}  // namespace
