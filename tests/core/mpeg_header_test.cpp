// Header decoding: the record reset, the clock text, the stream values of one header, the
// Xing, Info and VBRI blocks, the encoder fingerprint and the encoder's own name.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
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
    // Each field gets a value other than its cleared one, so a field that ClearMpegInfo passes
    // over shows up below. A field added to the record needs a line here and in the checks.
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
    // "-" stands for an encoder not known. DecodeMpegHeader and IdentifyEncoder leave it in place
    // when they find nothing to put there.
    EXPECT_EQ(info.Encoder, "-");
    EXPECT_EQ(info.HeaderPos, 0);
    EXPECT_EQ(info.FrameLength, 0);
    EXPECT_EQ(info.FrameSize, 0);
    EXPECT_FALSE(info.ProbeOnly || info.Wave || info.VBR || info.Found);
}

TEST(MpegInfoRecord, LongTextsKeepTheirFirstCharacters) {
    // The texts have fixed capacities, five characters for Seconds and ten for Frequency, and drop
    // the rest without an error. The long play times in the ConstantBitRate test depend on this.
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
    // Below an hour the minutes take two digits; from 3600 on the hours come first, without a
    // leading zero. 12345 is 3 hours (10800), 25 minutes (1500) and 45 seconds. Hours are not
    // turned into days: 99999 gives 27:46:39.
    for (const Case& c : {Case{0, "00:00"}, Case{59, "00:59"}, Case{312, "05:12"}, Case{3599, "59:59"},
                          Case{3600, "1:00:00"}, Case{12345, "3:25:45"}, Case{99999, "27:46:39"}}) {
        EXPECT_EQ(MP3Tools::FormatDuration(c.seconds), c.text) << c.seconds;
    }
}

// DecodeMpegHeader on a header at 0 of a file of size bytes (sparse beyond the header and
// its block): the formulas take the size of the audio from the file.
struct TDecoded {
    TMpegInfo info;
    TempDir dir;
};

// Without a block the file is a plain constant-rate one. The default place, +36, is where an
// MPEG-1 stereo header has its Xing block and where VBRI stands.
void Decode(TDecoded& out, const THeaderFields& fields, std::int64_t size, const Bytes& block = {},
            std::size_t blockAt = 36) {
    // 400 bytes hold the header, the block and the 292 bytes that the decoder reads from the
    // header on.
    Bytes file(400, 0);
    Put(file, 0, HeaderBytes(fields));
    Put(file, blockAt, block);
    std::string path = out.dir.File("one.mp3");
    WriteFile(path, file);
    // Growing the file after the write adds zeros that need not take up disk space, so even the 3
    // GB case writes just these 400 bytes.
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
    // The decoder takes the header's position and the file size from the record, so both must be
    // set before the call, and after ClearMpegInfo, which would empty them.
    MP3Tools::ClearMpegInfo(out.info);
    out.info.HeaderPos = 0;
    out.info.FileSize = std::to_string(size);
    MP3Tools::DecodeMpegHeader(out.info, Header(fields), path);
}

TEST(DecodeMpegHeader, ConstantBitRate) {
    struct Case {
        const char* name;
        THeaderFields fields;
        std::int64_t size;
        int frameSize, frameLength;
        const char *frames, *seconds, *duration, *bitrate, *frequency;
    };
    THeaderFields padded;
    padded.Padding = 1;
    THeaderFields at48;
    at48.Frequency = 1;
    at48.Padding = 1;
    THeaderFields layerOne;  // MPEG-1 Layer I, 384 kbit/s, 48 kHz: 4-byte slots, padding one slot
    layerOne.Layer = 3;
    layerOne.Bitrate = 12;
    layerOne.Frequency = 1;
    layerOne.Padding = 1;
    THeaderFields layerTwo;  // MPEG-2 Layer II 64 kbit/s: 1152 samples a frame, like MPEG-1
    layerTwo.Version = 2;
    layerTwo.Layer = 2;
    layerTwo.Bitrate = 8;
    THeaderFields mpeg2;  // MPEG-2 Layer III 64 kbit/s: 576 samples a frame
    mpeg2.Version = 2;
    mpeg2.Bitrate = 8;
    THeaderFields mpeg25;  // MPEG-2.5 Layer III 32 kbit/s at 11.025 kHz
    mpeg25.Version = 0;
    mpeg25.Bitrate = 4;
    THeaderFields slow;  // MPEG-2 Layer III 8 kbit/s: 123456 seconds keep five digits
    slow.Version = 2;
    slow.Bitrate = 1;
    THeaderFields big;  // a size beyond 32 bits
    const Case cases[] = {
        {"128k 44.1", {}, 5000000, 417, 417, "11990", "312", "05:12", "128", "44.1 kHz"},
        {"128k 44.1 padded", padded, 5000000, 417, 418, "11990", "312", "05:12", "128", "44.1 kHz"},
        {"128k 48 padded", at48, 5000000, 384, 385, "13020", "312", "05:12", "128", "48.0 kHz"},
        {"layer I padded", layerOne, 5000000, 384, 388, "13020", "104", "01:44", "384", "48.0 kHz"},
        {"MPEG-2 layer II", layerTwo, 5000000, 417, 417, "11990", "625", "10:25", "64", "22.1 kHz"},
        {"MPEG-2 layer III", mpeg2, 5000000, 208, 208, "24038", "625", "10:25", "64", "22.1 kHz"},
        {"MPEG-2.5 layer III", mpeg25, 5000000, 208, 208, "24038", "1250", "20:50", "32", "11.0 kHz"},
        {"six-digit play time", slow, 123456000, 26, 26, "4748307", "12345", "3:25:45", "8", "22.1 kHz"},
        {"3 GB", big, 3000000000, 417, 417, "7194244", "18750", "5:12:30", "128", "44.1 kHz"},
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
        // These default header bytes would pass for l3Enc, yet the name stays "-": the fingerprint
        // is the work of IdentifyEncoder, which is not called here.
        EXPECT_EQ(d.info.Encoder, "-");
    }
}

// Xing and Info blocks stand after the side information of their header (+36 MPEG-1, +21
// MPEG-1 mono and MPEG-2, +13 MPEG-2 mono); a VBRI block at +36. A frame count makes the
// frame count and the play time exact; Xing and VBRI also give the mean frame size and rate.
TEST(DecodeMpegHeader, FrameCountBlocks) {
    struct Case {
        const char* name;
        THeaderFields fields;
        std::size_t at;
        Bytes block;
        std::int64_t size;
        bool vbr;
        int frameSize;
        const char *frames, *seconds, *duration, *bitrate;
    };
    THeaderFields mono;
    mono.Mode = 3;
    THeaderFields mpeg2;  // MPEG-2 Layer III 40 kbit/s at 22.05 kHz
    mpeg2.Version = 2;
    mpeg2.Bitrate = 5;
    THeaderFields mpeg2Mono = mpeg2;
    mpeg2Mono.Mode = 3;
    // 0x0E leaves bit 0 of the flags clear, the bit that announces a frame count.
    Bytes xingThenVbri = XingBlock(0, 0x0E);
    Put(xingThenVbri, 15, VbriBlock(10000));  // the Xing block at +21 without a count, VBRI at +36
    // For 10000 frames in 4000000 bytes the mean frame is 400 bytes, the play time 10000 * 1152 /
    // 44100 = 261 seconds and the rate 400 * 44100 / 144000 = 122. MPEG-2 has 576 samples a frame:
    // 1000 frames last 26 seconds and give 306 kbit/s; dividing by the cut 26 would give 307. An
    // Info block changes the frame count and the time, while size and rate stay those of the
    // header.
    const Case cases[] = {
        {"Xing MPEG-1", {}, 36, XingBlock(10000), 4000000, true, 400, "10000", "261", "04:21", "122"},
        {"Xing MPEG-1 mono", mono, 21, XingBlock(10000), 4000000, true, 400, "10000", "261", "04:21", "122"},
        {"Xing MPEG-2", mpeg2, 21, XingBlock(1000), 1000000, true, 1000, "1000", "26", "00:26", "306"},
        {"Xing MPEG-2 mono", mpeg2Mono, 13, XingBlock(1000), 1000000, true, 1000, "1000", "26", "00:26", "306"},
        {"Xing flag bit 0 alone", {}, 36, XingBlock(10000, 0x01), 4000000, true, 400, "10000", "261", "04:21", "122"},
        {"VBRI", {}, 36, VbriBlock(10000), 4000000, true, 400, "10000", "261", "04:21", "122"},
        {"VBRI after a Xing block without count", mono, 21, xingThenVbri, 4000000, true, 400, "10000", "261",
         "04:21", "122"},
        {"Info", {}, 36, XingBlock(5000, 0x0F, "Info"), 2000000, false, 417, "5000", "130", "02:10", "128"},
        {"Info MPEG-2 mono", mpeg2Mono, 13, XingBlock(4000, 0x0F, "Info"), 500000, false, 130, "4000", "104",
         "01:44", "40"},
        // Not where the header's side information ends: a constant-rate file.
        {"Xing of MPEG-1 mono at +36", mono, 36, XingBlock(10000), 4000000, false, 417, "9592", "250", "04:10",
         "128"},
        {"Xing of MPEG-2 at +36", mpeg2, 36, XingBlock(1000), 1000000, false, 130, "7692", "200", "03:20", "40"},
    };
    for (const Case& c : cases) {
        TDecoded d;
        Decode(d, c.fields, c.size, c.block, c.at);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(d.info.VBR, c.vbr);
        // A usable Xing or VBRI count sets this name as a default, which IdentifyEncoder may
        // replace later.
        EXPECT_EQ(d.info.Encoder, c.vbr ? "Audio Catalyst VBR" : "-");
        EXPECT_EQ(d.info.FrameSize, c.frameSize);
        EXPECT_EQ(d.info.FrameLength, c.frameSize);
        EXPECT_EQ(d.info.Frames, c.frames);
        EXPECT_EQ(d.info.Seconds, c.seconds);
        EXPECT_EQ(d.info.Duration, c.duration);
        EXPECT_EQ(d.info.Bitrate, c.bitrate);
    }
}

TEST(DecodeMpegHeader, FrequencyTextsOfBothBranches) {
    struct Case {
        int version, index;
        const char* text;
    };
    // One decimal is kept, with rounding: 22050 Hz becomes 22.1 and 11025 Hz becomes 11.0. The
    // rates of MPEG-2 are half those of MPEG-1, and those of MPEG-2.5 half again.
    const Case cases[] = {
        {3, 0, "44.1 kHz"}, {3, 1, "48.0 kHz"}, {3, 2, "32.0 kHz"}, {2, 0, "22.1 kHz"}, {2, 1, "24.0 kHz"},
        {2, 2, "16.0 kHz"}, {0, 0, "11.0 kHz"}, {0, 1, "12.0 kHz"}, {0, 2, "8.0 kHz"},
    };
    for (const Case& c : cases) {
        THeaderFields fields;
        fields.Version = c.version;
        fields.Frequency = c.index;
        fields.Bitrate = 5;
        TDecoded cbr, vbr;
        Decode(cbr, fields, 1000000);
        // XingOffset puts the block where this version's side information ends. At a fixed +36 the
        // MPEG-2 and MPEG-2.5 files would be read as constant-rate ones, and the second branch
        // would go untested.
        Decode(vbr, fields, 1000000, XingBlock(1000), XingOffset(fields));
        EXPECT_EQ(cbr.info.Frequency, c.text) << c.version << "/" << c.index;
        EXPECT_EQ(vbr.info.Frequency, c.text) << c.version << "/" << c.index;
        EXPECT_TRUE(vbr.info.VBR);
    }
}

TEST(DecodeMpegHeader, FrequencyUsesTheNumericLocale) {
    const char* found = nullptr;
    // The names of a locale differ between systems, so several spellings are tried. setlocale
    // returns null for one that is not installed and leaves the current locale as it was.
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
    Decode(d, {}, 5000000);
    // The locale belongs to the whole process, so it is set back before the check; otherwise the
    // tests that run afterwards would get a comma in their frequency texts.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(d.info.Frequency, "44,1 kHz") << found;
}

TEST(DecodeMpegHeader, UnusableFrameCountsLeaveAConstantRateFile) {
    struct Case {
        const char* name;
        Bytes block;
        std::int64_t size;
    };
    // Each block must be ignored as a whole, leaving the values of the header. 5000000 frames in
    // 4000000 bytes would make the mean frame 0 bytes long, and 3 bytes a frame make 3 * 44100 /
    // 144000, a rate that is cut to 0. The capitals and small letters show that the block's tag is
    // compared exactly.
    const Case cases[] = {
        {"flags without bit 0", XingBlock(10000, 0x0E), 4000000},
        {"tag in capitals", XingBlock(10000, 0x0F, "XING"), 4000000},
        {"tag in small letters", XingBlock(10000, 0x0F, "xing"), 4000000},
        {"Info in small letters", XingBlock(10000, 0x0F, "info"), 4000000},
        // Faults of a frame count taken as it stands: these would divide by zero.
        {"frame count 0", XingBlock(0), 4000000},
        {"frame count negative", XingBlock(-5), 4000000},
        {"VBRI frame count 0", VbriBlock(0), 4000000},
        {"more frames than bytes", XingBlock(5000000), 4000000},
        {"rate below one kbit", XingBlock(1000000), 3000000},  // 0.9 kbit/s
    };
    for (const Case& c : cases) {
        TDecoded d;
        Decode(d, {}, c.size, c.block);
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(d.info.VBR);
        EXPECT_EQ(d.info.Encoder, "-");
        EXPECT_EQ(d.info.Bitrate, "128");
        EXPECT_EQ(d.info.FrameSize, 417);
        EXPECT_EQ(d.info.FrameLength, 417);
        // The count falls back to file size over frame size: 9592 for 4000000 bytes, 7194 for
        // 3000000.
        EXPECT_EQ(d.info.Frames, std::to_string(c.size / 417));
    }
}

TEST(DecodeMpegHeader, FrameMustFitInTheFile) {
    TempDir dir;
    std::string path = dir.File("short.mp3");
    // The sizes lie on either side of the limit. 292 bytes are enough although the frame itself
    // would be 417 bytes long: the decoder needs the bytes it reads, not the complete frame.
    for (std::size_t size : {291u, 292u}) {
        Bytes file(size, 0);
        Put(file, 0, HeaderBytes({}));
        WriteFile(path, file);
        TMpegInfo info;
        MP3Tools::ClearMpegInfo(info);
        info.FileSize = std::to_string(size);
        if (size == 291) {
            // The 292 bytes read from the header end one byte past the end of the file.
            try {
                MP3Tools::DecodeMpegHeader(info, Header({}), path);
                // Reached when nothing was thrown. ADD_FAILURE records the failure without
                // throwing, so the handler below does not see it.
                ADD_FAILURE() << "no error for a frame past the end";
            } catch (const MP3Tools::EFileError& e) {
                EXPECT_EQ(e.Code(), Platform::kEndOfFileCode);
            }
            // The read fails before any stream value is stored, so the cleared record stays empty.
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
    // b3 is the last byte of the header, and b6 and b7 lie in the side information behind it. With
    // b3 at 0x44 a zero b7 decides for l3Enc whatever b6 holds; otherwise b6 separates the two
    // other names. Where nothing matches, the name from before is kept.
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
        // The header stands at 100, not 0, so the bytes must be counted from HeaderPos. The rest
        // of the file is zero, so no block can supply a name that would win over the fingerprint.
        Put(file, 100, {0xFF, 0xFB, 0x90, c.b3, 0, 0, c.b6, c.b7});
        WriteFile(path, file);
        TMpegInfo info;
        MP3Tools::ClearMpegInfo(info);
        info.HeaderPos = 100;
        // This plays the part of what DecodeMpegHeader left in the record.
        info.Encoder = c.before;
        MP3Tools::IdentifyEncoder(info, path);
        EXPECT_EQ(info.Encoder, c.encoder) << int(c.b3) << " " << int(c.b6) << " " << int(c.b7);
    }
}

// The name an encoder writes after the fields of its Xing or Info block wins over the
// fingerprint: nine printable characters whose first four are letters.
TEST(IdentifyEncoder, NameInTheXingOrInfoBlock) {
    struct Case {
        const char* name;
        THeaderFields fields;
        Bytes block;
        std::size_t at;
        const char* encoder;
    };
    THeaderFields fingerprinted;  // B3 0x44, B7 0: "l3Enc" by the fingerprint
    // Original is set to 0 in this header and the next so that their last byte matches no
    // fingerprint: a name found comes from the block, and "-" means that none was read.
    THeaderFields mono;
    mono.Mode = 3;
    mono.Original = 0;
    THeaderFields mpeg2;
    mpeg2.Version = 2;
    mpeg2.Original = 0;
    // The flags decide where the name begins, as each set bit adds a field: frame count 4 bytes,
    // byte count 4, table 100, quality 4. After the 8 bytes of tag and flags that is +120 for 0x0F
    // and +8 for 0. Trailing spaces are cut and inner ones kept. The run of "L" would pass as a
    // name, but no block tag stands before it.
    const Case cases[] = {
        {"LAME", fingerprinted, XingBlock(10, 0x0F, "Xing", "LAME3.100"), 36, "LAME3.100"},
        {"Lavc in Info", fingerprinted, XingBlock(10, 0x0F, "Info", "Lavc60.31"), 36, "Lavc60.31"},
        {"frame count 0 still names it", fingerprinted, XingBlock(0, 0x0F, "Xing", "LAME3.99r"), 36, "LAME3.99r"},
        {"flag bit 0 alone", fingerprinted, XingBlock(10, 0x01, "Xing", "LAME3.98 "), 36, "LAME3.98"},
        {"no fields", fingerprinted, XingBlock(10, 0x00, "Info", "Lavf  .. "), 36, "Lavf  .."},
        {"mono block", mono, XingBlock(10, 0x0F, "Xing", "LAME3.100"), 21, "LAME3.100"},
        {"MPEG-2 block", mpeg2, XingBlock(10, 0x07, "Info", "LAME3.100"), 21, "LAME3.100"},
        {"a digit among the first four", fingerprinted, XingBlock(10, 0x0F, "Xing", "LAM3.1000"), 36, "l3Enc"},
        {"a control character", fingerprinted, XingBlock(10, 0x0F, "Xing", "LAME3.1\t0"), 36, "l3Enc"},
        {"a byte above 0x7E", fingerprinted, XingBlock(10, 0x0F, "Xing", "LAME3.10\xE9"), 36, "l3Enc"},
        {"no name", fingerprinted, XingBlock(10), 36, "l3Enc"},
        {"no block", mono, Bytes(200, 'L'), 21, "-"},
        {"a block where MPEG-1 stereo has none", mono, XingBlock(10, 0x0F, "Xing", "LAME3.100"), 36, "-"},
    };
    TempDir dir;
    std::string path = dir.File("named.mp3");
    for (const Case& c : cases) {
        Bytes file(400, 0);
        Put(file, 0, HeaderBytes(c.fields));
        Put(file, c.at, c.block);
        WriteFile(path, file);
        TMpegInfo info;
        // HeaderPos is 0 after this, which is where the header was put. The record holds no
        // version or mode, so the block's place has to come from the header bytes in the file.
        MP3Tools::ClearMpegInfo(info);
        MP3Tools::IdentifyEncoder(info, path);
        EXPECT_EQ(info.Encoder, c.encoder) << c.name;
    }
}

}  // namespace
