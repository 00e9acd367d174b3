// Header decoding: the record reset, the clock text, the stream values of one header,
// the Xing test and the encoder fingerprint.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "MpegFixtures.h"
#include "TestUtil.h"
#include "analysis/MP3Tools.h"

namespace {

using namespace MpegFixtures;
using MP3Tools::TMpegInfo;
using TestUtil::Bytes;
using TestUtil::TempDir;
using TestUtil::WriteFile;

TEST(MpegInfoRecord, ClearEmptiesEverythingButTheEncoder) {
    TMpegInfo info;
    info.FileName = "x.mp3";
    info.FileSize = "123";
    info.Seconds = "1";
    info.Duration = "00:01";
    info.Frames = "9";
    info.Layer = "Layer-III";
    info.Version = "MPEG-1";
    info.Bitrate = "128";
    info.Frequency = "44.1 kHz";
    info.Mode = "stereo";
    info.ModeExt = "on/on";
    info.Original = info.Protection = info.Padding = info.Private = info.Copyright = "yes";
    info.Emphasis = "none";
    info.Encoder = "l3Enc";
    info.HeaderPos = 7;
    info.FrameLength = 418;
    info.FrameSize = 417;
    info.ProbeOnly = info.Wave = info.VBR = info.Found = true;

    MP3Tools::ClearMpegInfo(info);

    for (const std::string& text :
         {info.FileName, info.FileSize.str(), info.Seconds.str(), info.Duration.str(), info.Frames.str(),
          info.Layer.str(), info.Version.str(), info.Bitrate.str(), info.Frequency.str(), info.Mode.str(),
          info.ModeExt.str(), info.Original.str(), info.Protection.str(), info.Padding.str(),
          info.Private.str(), info.Copyright.str(), info.Emphasis.str()}) {
        EXPECT_EQ(text, "");
    }
    EXPECT_EQ(info.Encoder, "-");
    EXPECT_EQ(info.HeaderPos, 0);
    EXPECT_EQ(info.FrameLength, 0);
    EXPECT_EQ(info.FrameSize, 0);
    EXPECT_FALSE(info.ProbeOnly || info.Wave || info.VBR || info.Found);
}

TEST(MpegInfoRecord, LongTextsKeepTheirFirstCharacters) {
    TMpegInfo info;
    info.Seconds = "123456";
    info.Frequency = "12345678901 kHz";
    EXPECT_EQ(info.Seconds, "12345");
    EXPECT_EQ(info.Frequency, "1234567890");
}

TEST(FormatDuration, MinutesThenHours) {
    struct Case {
        std::int32_t seconds;
        const char* text;
    };
    for (const Case& c : {Case{0, "00:00"}, Case{59, "00:59"}, Case{312, "05:12"}, Case{3599, "59:59"},
                          Case{3600, "1:00:00"}, Case{12345, "3:25:45"}, Case{99999, "27:46:39"}}) {
        EXPECT_EQ(MP3Tools::FormatDuration(c.seconds), c.text) << c.seconds;
    }
}

// DecodeMpegHeader on a header at 0 of a small file whose FileSize text claims size bytes:
// the formulas take the size from the record.
struct TDecoded {
    TMpegInfo info;
    TempDir dir;
};

void Decode(TDecoded& out, const THeaderFields& fields, const std::string& size, const Bytes& xing = Bytes(256, 0)) {
    Bytes file(400, 0);
    Put(file, 0, HeaderBytes(fields));
    Put(file, 36, xing);
    std::string path = out.dir.File("one.mp3");
    WriteFile(path, file);
    MP3Tools::ClearMpegInfo(out.info);
    out.info.HeaderPos = 0;
    out.info.FileSize = size;
    MP3Tools::DecodeMpegHeader(out.info, Header(fields), path);
}

TEST(DecodeMpegHeader, ConstantBitRate) {
    struct Case {
        const char* name;
        THeaderFields fields;
        const char* size;
        int frameSize, frameLength;
        const char *frames, *seconds, *duration, *bitrate, *frequency;
    };
    THeaderFields padded;
    padded.Padding = 1;
    THeaderFields at48;
    at48.Frequency = 1;
    at48.Padding = 1;
    THeaderFields layerOne;  // MPEG-1 Layer I, 384 kbit/s, 48 kHz: padding counts four bytes
    layerOne.Layer = 3;
    layerOne.Bitrate = 12;
    layerOne.Frequency = 1;
    layerOne.Padding = 1;
    THeaderFields mpeg2;  // MPEG-2 Layer III 64 kbit/s: twice the real frame length of 208
    mpeg2.Version = 2;
    mpeg2.Bitrate = 8;
    THeaderFields slow;  // MPEG-2 Layer III 8 kbit/s: 123456 seconds keep five digits
    slow.Version = 2;
    slow.Bitrate = 1;
    THeaderFields big;  // a size beyond 32 bits
    const Case cases[] = {
        {"128k 44.1", {}, "5000000", 417, 417, "11990", "312", "05:12", "128", "44.1 kHz"},
        {"128k 44.1 padded", padded, "5000000", 417, 418, "11990", "312", "05:12", "128", "44.1 kHz"},
        {"128k 48 padded", at48, "5000000", 384, 385, "13020", "312", "05:12", "128", "48.0 kHz"},
        {"layer I padded", layerOne, "5000000", 1152, 1156, "4340", "104", "01:44", "384", "48.0 kHz"},
        {"MPEG-2 layer III", mpeg2, "5000000", 417, 417, "11990", "625", "10:25", "64", "22.1 kHz"},
        {"six-digit play time", slow, "123456000", 52, 52, "2374153", "12345", "3:25:45", "8", "22.1 kHz"},
        {"3 GB", big, "3000000000", 417, 417, "7194244", "18750", "5:12:30", "128", "44.1 kHz"},
    };
    for (const Case& c : cases) {
        TDecoded d;
        Decode(d, c.fields, c.size);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(d.info.FrameSize, c.frameSize);
        EXPECT_EQ(d.info.FrameLength, c.frameLength);
        EXPECT_EQ(d.info.Frames, c.frames);
        EXPECT_EQ(d.info.Seconds, c.seconds);
        EXPECT_EQ(d.info.Duration, c.duration);
        EXPECT_EQ(d.info.Bitrate, c.bitrate);
        EXPECT_EQ(d.info.Frequency, c.frequency);
        EXPECT_FALSE(d.info.VBR);
        EXPECT_EQ(d.info.Encoder, "-");
    }
}

TEST(DecodeMpegHeader, XingBlockMakesAVbrFile) {
    TDecoded d;
    Decode(d, {}, "4000000", XingBlock(10000));
    EXPECT_TRUE(d.info.VBR);
    EXPECT_EQ(d.info.Encoder, "Audio Catalyst VBR");
    EXPECT_EQ(d.info.Frames, "10000");
    EXPECT_EQ(d.info.FrameSize, 400);
    EXPECT_EQ(d.info.FrameLength, 400);
    EXPECT_EQ(d.info.Bitrate, "122");
    EXPECT_EQ(d.info.Seconds, "262");
    EXPECT_EQ(d.info.Duration, "04:22");
    EXPECT_EQ(d.info.Frequency, "44.1 kHz");
}

TEST(DecodeMpegHeader, FrequencyTextsOfBothBranches) {
    struct Case {
        int version, index;
        const char *cbr, *vbr;
    };
    const Case cases[] = {
        {3, 0, "44.1 kHz", "44.1 kHz"}, {3, 1, "48.0 kHz", "48.0 kHz"}, {3, 2, "32.0 kHz", "32.0 kHz"},
        // 22.05 in single precision is 22.0499992..., which rounds down.
        {2, 0, "22.1 kHz", "22.0 kHz"}, {2, 1, "24.0 kHz", "24.0 kHz"}, {2, 2, "16.0 kHz", "16.0 kHz"},
        {0, 0, "11.0 kHz", "11.0 kHz"}, {0, 1, "12.0 kHz", "12.0 kHz"}, {0, 2, "8.0 kHz", "8.0 kHz"},
    };
    for (const Case& c : cases) {
        THeaderFields fields;
        fields.Version = c.version;
        fields.Frequency = c.index;
        fields.Bitrate = 5;
        TDecoded cbr, vbr;
        Decode(cbr, fields, "1000000");
        Decode(vbr, fields, "1000000", XingBlock(1000));
        EXPECT_EQ(cbr.info.Frequency, c.cbr) << c.version << "/" << c.index;
        EXPECT_EQ(vbr.info.Frequency, c.vbr) << c.version << "/" << c.index;
        EXPECT_TRUE(vbr.info.VBR);
    }
}

TEST(DecodeMpegHeader, FrequencyUsesTheNumericLocale) {
    const char* found = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            found = name;
            break;
        }
    }
    if (found == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma is installed (e.g. de_DE.UTF-8)";
    }
    TDecoded d;
    Decode(d, {}, "5000000");
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(d.info.Frequency, "44,1 kHz") << found;
}

TEST(DecodeMpegHeader, UnusableXingBlocksLeaveAConstantRateFile) {
    struct Case {
        const char* name;
        Bytes xing;
        const char* size;
        int padding;
    };
    const Case cases[] = {
        {"flags 0x07", XingBlock(10000, 0x07), "4000000", 0},
        {"tag in capitals", XingBlock(10000, 0x0F, "XING"), "4000000", 0},
        {"tag in small letters", XingBlock(10000, 0x0F, "xing"), "4000000", 0},
        // Faults of the written rule: these would divide by zero.
        {"frame count 0", XingBlock(0), "4000000", 0},
        {"frame count negative", XingBlock(-5), "4000000", 0},
        {"more frames than bytes", XingBlock(5000000), "4000000", 0},
        {"rate below one kbit", XingBlock(1000000), "3000000", 0},  // 3 bytes a frame: 0.9 kbit
        {"padding takes the rate to 0", XingBlock(1000000), "4000000", 1},  // 1 kbit - padding
    };
    for (const Case& c : cases) {
        THeaderFields fields;
        fields.Padding = c.padding;
        TDecoded d;
        Decode(d, fields, c.size, c.xing);
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(d.info.VBR);
        EXPECT_EQ(d.info.Encoder, "-");
        EXPECT_EQ(d.info.Bitrate, "128");
        EXPECT_EQ(d.info.FrameSize, 417);
        EXPECT_EQ(d.info.FrameLength, 417 + c.padding);
    }
}

TEST(DecodeMpegHeader, XingBlockMustFitInTheFile) {
    TempDir dir;
    std::string path = dir.File("short.mp3");
    for (std::size_t size : {291u, 292u}) {
        Bytes file(size, 0);
        Put(file, 0, HeaderBytes({}));
        WriteFile(path, file);
        TMpegInfo info;
        MP3Tools::ClearMpegInfo(info);
        info.FileSize = std::to_string(size);
        if (size == 291) {
            // The 256-byte block at 36 ends one byte past the end of the file.
            try {
                MP3Tools::DecodeMpegHeader(info, Header({}), path);
                ADD_FAILURE() << "no error for a block past the end";
            } catch (const MP3Tools::EFileError& e) {
                EXPECT_EQ(e.Code(), Platform::kEndOfFileCode);
            }
            EXPECT_EQ(info.Bitrate, "");
        } else {
            MP3Tools::DecodeMpegHeader(info, Header({}), path);
            EXPECT_EQ(info.Bitrate, "128");
        }
    }
}

TEST(IdentifyEncoder, Fingerprints) {
    struct Case {
        std::uint8_t b3, b6, b7;
        const char* before;
        const char* encoder;
    };
    const Case cases[] = {
        {0x04, 0x0F, 0, "-", "MP3 Compressor"},
        {0x04, 0x0E, 0, "-", "Xing 2.20 - Radium Codec"},
        {0x44, 1, 0, "-", "l3Enc"},  // the B7 test comes first
        {0x44, 1, 5, "-", "Audioactive Production Studio"},
        {0x44, 2, 5, "-", "mp3 Producer"},
        {0x6C, 0, 0, "-", "Audio Catalyst"},
        {0x4C, 0, 0, "-", "Audio Catalyst VBR"},
        {0x64, 0x0F, 0, "-", "-"},
        {0x64, 0, 0, "Audio Catalyst VBR", "Audio Catalyst VBR"},  // the VBR default stays
        {0x44, 0, 0, "Audio Catalyst VBR", "l3Enc"},                // and a match overwrites it
    };
    TempDir dir;
    std::string path = dir.File("enc.mp3");
    for (const Case& c : cases) {
        Bytes file(300, 0);
        Put(file, 100, {0xFF, 0xFB, 0x90, c.b3, 0, 0, c.b6, c.b7});
        WriteFile(path, file);
        TMpegInfo info;
        MP3Tools::ClearMpegInfo(info);
        info.HeaderPos = 100;
        info.Encoder = c.before;
        MP3Tools::IdentifyEncoder(info, path);
        EXPECT_EQ(info.Encoder, c.encoder) << int(c.b3) << " " << int(c.b6) << " " << int(c.b7);
    }
}

}  // namespace
