// Frame-header search: the WAVE test, tries, the confirmation, the 32000 limit, what a
// failed search leaves, and the reads past the end of the file.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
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

TMpegInfo InfoOf(const std::string& path) {
    TMpegInfo info;
    MP3Tools::GetMpegInfo(info, path);
    return info;
}

TMpegInfo InfoOf(const TempDir& dir, const Bytes& file) {
    std::string path = dir.File("f.mp3");
    WriteFile(path, file);
    return InfoOf(path);
}

// Runs GetMpegInfo and expects the end-of-file error; gives the record as it was left.
TMpegInfo InfoAtEndOfFileError(const TempDir& dir, const Bytes& file) {
    std::string path = dir.File("f.mp3");
    WriteFile(path, file);
    TMpegInfo info;
    try {
        MP3Tools::GetMpegInfo(info, path);
        ADD_FAILURE() << "no end-of-file error";
    } catch (const MP3Tools::EFileError& e) {
        EXPECT_EQ(e.Code(), Platform::kEndOfFileCode);
        EXPECT_EQ(e.Path(), path);
    }
    return info;
}

void ExpectNothingToAnalyse(const TMpegInfo& info, const std::string& path) {
    EXPECT_EQ(info.FileName, path);
    EXPECT_EQ(info.HeaderPos, -1);
    EXPECT_EQ(info.Encoder, "-");
    EXPECT_EQ(info.FileSize, "");
    EXPECT_EQ(info.Version, "");
    EXPECT_FALSE(info.Found || info.Wave || info.VBR);
}

// An invalid candidate: sync and B1 >= 0xE1 but the reserved layer 0.
const Bytes kReservedLayer = {0xFF, 0xE1, 0x90, 0x44};
// A free-format header: bit-rate index 0.
const Bytes kFreeFormat = {0xFF, 0xFB, 0x00, 0x44};

// ---------------------------------------------------------------------------
// WAVE wrapper

TEST(FindAudioStart, Table) {
    struct Case {
        const char* name;
        std::function<Bytes()> make;
        std::int32_t start;
    };
    auto riffWithData = [](std::size_t dataAt, std::size_t size, const char* riff = "RIFF",
                           const char* data = "data") {
        Bytes file(size, 0);
        PutText(file, 0, riff);
        PutText(file, dataAt, data);
        return file;
    };
    const Case cases[] = {
        {"256 bytes", [] { return Bytes(256, 0); }, -1},
        {"257 bytes", [] { return Bytes(257, 0); }, 0},
        {"257 bytes of RIFF without data", [&] { return riffWithData(100, 257, "RIFF", "atad"); }, -1},
        {"usual WAVE header", [] {
             Bytes file = WaveHeader();
             file.resize(1000);
             return file;
         }, 44},
        {"riff in any case", [&] { return riffWithData(36, 1000, "rIfF"); }, 44},
        {"data in capitals", [&] { return riffWithData(36, 1000, "RIFF", "DATA"); }, 44},
        {"only the first data counts", [&] {
             Bytes file = riffWithData(36, 1000);
             PutText(file, 20, "daTa");
             return file;
         }, 28},
        {"data at 2000", [&] { return riffWithData(2000, 3000); }, 2008},
        {"data at 2001", [&] { return riffWithData(2001, 3000); }, -1},
        {"data as the last four bytes", [&] { return riffWithData(296, 300); }, 304},
        {"RIFFdata read from 0 on", [&] { return riffWithData(4, 300); }, 12},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string path = dir.File("w.wav");
        WriteFile(path, c.make());
        EXPECT_EQ(MP3Tools::FindAudioStart(path), c.start) << c.name;
    }
    EXPECT_EQ(MP3Tools::FindAudioStart(dir.File("missing.mp3")), -1);
    EXPECT_EQ(MP3Tools::FindAudioStart(dir.Path().string()), -1);  // a folder is no file
}

TEST(GetMpegInfo, NothingToAnalyse) {
    TempDir dir;
    std::string path = dir.File("missing.mp3");
    ExpectNothingToAnalyse(InfoOf(path), path);
    ExpectNothingToAnalyse(InfoOf(dir.Path().string()), dir.Path().string());
    path = dir.File("small.mp3");
    WriteFile(path, CbrFile(256));
    ExpectNothingToAnalyse(InfoOf(path), path);
    Bytes riff(3000, 0);
    PutText(riff, 0, "RIFF");
    PutText(riff, 2001, "data");
    WriteFile(path, riff);
    ExpectNothingToAnalyse(InfoOf(path), path);
}

// ---------------------------------------------------------------------------
// Accepted headers

TEST(GetMpegInfo, ConstantRateStreamAtTheStart) {
    TempDir dir;
    TMpegInfo info = InfoOf(dir, CbrFile(5000));
    EXPECT_TRUE(info.Found);
    EXPECT_FALSE(info.Wave || info.VBR);
    EXPECT_EQ(info.HeaderPos, 0);
    EXPECT_EQ(info.FileSize, "5000");
    EXPECT_EQ(info.Version, "MPEG-1");
    EXPECT_EQ(info.Layer, "Layer-III");
    EXPECT_EQ(info.Mode, "joint-stereo");
    EXPECT_EQ(info.ModeExt, "off/off");
    EXPECT_EQ(info.Protection, "yes");  // the raw bit: 1 means no CRC
    EXPECT_EQ(info.Padding, "no");
    EXPECT_EQ(info.Private, "no");
    EXPECT_EQ(info.Copyright, "no");
    EXPECT_EQ(info.Original, "yes");
    EXPECT_EQ(info.Emphasis, "none");
    EXPECT_EQ(info.Bitrate, "128");
    EXPECT_EQ(info.Frequency, "44.1 kHz");
    EXPECT_EQ(info.FrameLength, 417);
    EXPECT_EQ(info.Frames, "11");
    EXPECT_EQ(info.Encoder, "l3Enc");  // B3 0x44 and B7 0 (zeros after the header)
}

TEST(GetMpegInfo, StreamInsideWave) {
    THeaderFields stereo;
    stereo.Mode = 0;
    stereo.Copyright = 1;  // B3 0x0C: no fingerprint
    Bytes file = WaveHeader();
    PutFrames(file, 44, stereo, 5);
    file.resize(3000);
    TempDir dir;
    TMpegInfo info = InfoOf(dir, file);
    EXPECT_TRUE(info.Found && info.Wave);
    EXPECT_EQ(info.HeaderPos, 44);
    EXPECT_EQ(info.Mode, "stereo");
    EXPECT_EQ(info.Copyright, "yes");
    EXPECT_EQ(info.Encoder, "-");
}

TEST(GetMpegInfo, XingFileNeedsNoSecondHeader) {
    THeaderFields fields;
    fields.Mode = 1;
    fields.ModeExt = 2;  // B3 0x64: no fingerprint, the VBR default stays
    Bytes file(4000, 0);
    Put(file, 100, HeaderBytes(fields));
    Put(file, 136, XingBlock(50));
    TempDir dir;
    TMpegInfo info = InfoOf(dir, file);
    EXPECT_TRUE(info.Found && info.VBR);
    EXPECT_EQ(info.HeaderPos, 100);
    EXPECT_EQ(info.Frames, "50");
    EXPECT_EQ(info.FrameSize, 80);
    EXPECT_EQ(info.Encoder, "Audio Catalyst VBR");
    // B3 0x44 with B7 0 overrides the VBR default.
    fields.ModeExt = 0;
    Put(file, 100, HeaderBytes(fields));
    EXPECT_EQ(InfoOf(dir, file).Encoder, "l3Enc");
}

TEST(GetMpegInfo, XingBlockWithoutFramesIsConfirmedLikeConstantRate) {
    // A Xing block with frame count 0 is no VBR mark; the header then needs its successor.
    Bytes file(4000, 0);
    Put(file, 0, HeaderBytes({}));
    Put(file, 36, XingBlock(0));
    TempDir dir;
    TMpegInfo alone = InfoOf(dir, file);
    EXPECT_FALSE(alone.Found || alone.VBR);
    EXPECT_EQ(alone.Bitrate, "128");  // the values of the rejected candidate stay
    Put(file, 417, HeaderBytes({}));
    TMpegInfo confirmed = InfoOf(dir, file);
    EXPECT_TRUE(confirmed.Found);
    EXPECT_FALSE(confirmed.VBR);
    EXPECT_EQ(confirmed.Encoder, "l3Enc");
}

// ---------------------------------------------------------------------------
// Tries

Bytes StreamAfter(const std::vector<Bytes>& leading, std::size_t streamAt = 600) {
    Bytes file = CbrFile(5000, {}, streamAt);
    std::size_t at = 10;
    for (const Bytes& part : leading) {
        Put(file, at, part);
        at += 20;
    }
    return file;
}

TEST(GetMpegInfo, EveryByteTestCandidateCostsOneTry) {
    const Bytes e0 = {0xFF, 0xE0, 0x90, 0x44};  // B1 0xE0: no candidate, no try
    struct Case {
        const char* name;
        std::vector<Bytes> leading;
        bool found;
        std::int32_t headerPos;
    };
    const std::vector<Bytes> sevenBad(7, kReservedLayer);
    const std::vector<Bytes> eightBad(8, kReservedLayer);
    std::vector<Bytes> sevenBadAndE0 = sevenBad;
    sevenBadAndE0.insert(sevenBadAndE0.end(), 5, e0);
    const Case cases[] = {
        {"seven invalid, the stream is the eighth", sevenBad, true, 600},
        {"B1 0xE0 costs nothing", sevenBadAndE0, true, 600},
        {"seven free-format", std::vector<Bytes>(7, kFreeFormat), true, 600},
        // The ninth candidate is never examined: HeaderPos is past the eighth.
        {"eight invalid", eightBad, false, 10 + 7 * 20 + 1},
        {"eight free-format", std::vector<Bytes>(8, kFreeFormat), false, 10 + 7 * 20 + 1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        TMpegInfo info = InfoOf(dir, StreamAfter(c.leading));
        EXPECT_EQ(info.Found, c.found) << c.name;
        EXPECT_EQ(info.HeaderPos, c.headerPos) << c.name;
        EXPECT_EQ(info.FileSize, "5000") << c.name;
        if (!c.found) {
            EXPECT_EQ(info.Version, "") << c.name;  // no candidate passed the validity test
            EXPECT_EQ(info.Encoder, "-") << c.name;
        }
    }
}

TEST(GetMpegInfo, UnconfirmedHeaderCostsATryAndLeavesItsValues) {
    // A valid MPEG-2 header with nothing valid one frame length later, then seven invalid
    // candidates: the search fails, keeping the values of the unconfirmed header.
    THeaderFields lonely;
    lonely.Version = 2;
    lonely.Bitrate = 8;
    lonely.Mode = 3;
    std::vector<Bytes> leading = {HeaderBytes(lonely)};
    leading.insert(leading.end(), 7, kReservedLayer);
    TempDir dir;
    TMpegInfo info = InfoOf(dir, StreamAfter(leading, 1000));
    EXPECT_FALSE(info.Found || info.VBR);
    EXPECT_EQ(info.HeaderPos, 10 + 7 * 20 + 1);
    EXPECT_EQ(info.Version, "MPEG-2 LSF");
    EXPECT_EQ(info.Mode, "single-channel");
    EXPECT_EQ(info.Bitrate, "64");
    EXPECT_EQ(info.Frequency, "22.1 kHz");
    EXPECT_EQ(info.FrameLength, 208);
    EXPECT_EQ(info.Seconds, "0");
    EXPECT_EQ(info.Duration, "00:00");
    EXPECT_EQ(info.Encoder, "-");
}

TEST(GetMpegInfo, Confirmation) {
    TempDir dir;
    {
        // Second header one byte too far: the first is rejected, the search goes on from
        // the next byte and accepts the second, confirmed by the stream after it.
        Bytes file = CbrFile(5000, {}, 418);
        Put(file, 0, HeaderBytes({}));
        TMpegInfo info = InfoOf(dir, file);
        EXPECT_TRUE(info.Found);
        EXPECT_EQ(info.HeaderPos, 418);
    }
    {
        // The probe has a single try: an invalid candidate at the expected position ends it.
        // Were it to go on, it would reach the candidate in the last three bytes and fail
        // with an end-of-file error. The search itself spends its eight tries before that.
        Bytes file(1000, 0);
        Put(file, 0, HeaderBytes({}));
        Put(file, 417, kReservedLayer);
        for (std::size_t at = 430; at <= 530; at += 20) {
            Put(file, at, kReservedLayer);
        }
        Put(file, 997, {0xFF, 0xFB, 0x90});
        TMpegInfo info = InfoOf(dir, file);
        EXPECT_FALSE(info.Found);
        EXPECT_EQ(info.HeaderPos, 531);
    }
    {
        // The probe compares nothing but validity: an MPEG-2.5 Layer I header confirms.
        THeaderFields other;
        other.Version = 0;
        other.Layer = 3;
        other.Frequency = 2;
        Bytes file(2000, 0);
        Put(file, 0, HeaderBytes({}));
        Put(file, 417, HeaderBytes(other));
        TMpegInfo info = InfoOf(dir, file);
        EXPECT_TRUE(info.Found);
        EXPECT_EQ(info.HeaderPos, 0);
    }
}

// ---------------------------------------------------------------------------
// The limit of 32000

TEST(GetMpegInfo, SearchLimit) {
    TempDir dir;
    {
        Bytes file(40000, 0);
        Put(file, 32000, HeaderBytes({}));
        Put(file, 32036, XingBlock(100));
        TMpegInfo info = InfoOf(dir, file);
        EXPECT_TRUE(info.Found && info.VBR);
        EXPECT_EQ(info.HeaderPos, 32000);
    }
    {
        // A constant-rate header at 32000 would be confirmed at 32417, beyond the limit.
        Bytes file = CbrFile(40000, {}, 32000);
        TMpegInfo info = InfoOf(dir, file);
        EXPECT_FALSE(info.Found);
        EXPECT_EQ(info.HeaderPos, 32001);
        EXPECT_EQ(info.Bitrate, "128");
    }
    {
        // At 31583 the expected position is exactly 32000, still examined.
        Bytes file = CbrFile(40000, {}, 31583);
        EXPECT_TRUE(InfoOf(dir, file).Found);
    }
    {
        Bytes file(40000, 0);
        Put(file, 32001, HeaderBytes({}));
        Put(file, 32037, XingBlock(100));
        TMpegInfo info = InfoOf(dir, file);
        EXPECT_FALSE(info.Found);
        EXPECT_EQ(info.HeaderPos, 0);  // the start of the last search call
        EXPECT_EQ(info.Version, "");
    }
    {
        // The limit counts from the start of the file for a WAVE file too.
        Bytes file = WaveHeader();
        file.resize(40000);
        Put(file, 32001, HeaderBytes({}));
        Put(file, 32037, XingBlock(100));
        TMpegInfo info = InfoOf(dir, file);
        EXPECT_FALSE(info.Found);
        EXPECT_TRUE(info.Wave);
        EXPECT_EQ(info.HeaderPos, 44);
    }
}

TEST(GetMpegInfo, TextWithoutHeaders) {
    std::string text;
    while (text.size() < 1000) {
        text += "Nothing but text here. ";
    }
    TempDir dir;
    TMpegInfo info = InfoOf(dir, TestUtil::TextBytes(text));
    EXPECT_FALSE(info.Found);
    EXPECT_EQ(info.FileSize, std::to_string(text.size()));
    EXPECT_EQ(info.HeaderPos, 0);
    EXPECT_EQ(info.Encoder, "-");
    for (const std::string& t : {info.Seconds.str(), info.Duration.str(), info.Frames.str(), info.Version.str(),
                                 info.Layer.str(), info.Bitrate.str(), info.Frequency.str(), info.Mode.str()}) {
        EXPECT_EQ(t, "");
    }
}

// ---------------------------------------------------------------------------
// Reads past the end of the file

TEST(GetMpegInfo, ReadsPastTheEndAreFileErrors) {
    TempDir dir;
    {
        // A candidate in the last three bytes: its fourth byte cannot be read.
        Bytes file(300, 0);
        Put(file, 297, {0xFF, 0xFB, 0x90});
        TMpegInfo info = InfoAtEndOfFileError(dir, file);
        EXPECT_EQ(info.FileSize, "300");
        EXPECT_EQ(info.HeaderPos, 0);
    }
    {
        // A confirmation expected two bytes before the end.
        Bytes file(419, 0);
        Put(file, 0, HeaderBytes({}));
        TMpegInfo info = InfoAtEndOfFileError(dir, file);
        EXPECT_EQ(info.Bitrate, "128");  // what the candidate filled in stays
        EXPECT_FALSE(info.Found);
    }
    {
        // One byte more and the probe reads three zero bytes: no candidate, no error.
        Bytes file(420, 0);
        Put(file, 0, HeaderBytes({}));
        EXPECT_FALSE(InfoOf(dir, file).Found);
    }
    {
        // The probe runs on from the expected position to the first candidate, here the
        // last three bytes of the file.
        Bytes file(1000, 0);
        Put(file, 0, HeaderBytes({}));
        Put(file, 997, {0xFF, 0xFB, 0x90});
        InfoAtEndOfFileError(dir, file);
    }
    {
        // A WAVE file with two bytes after its data chunk header.
        Bytes file(300, 0);
        PutText(file, 0, "RIFF");
        PutText(file, 290, "data");
        TMpegInfo info = InfoAtEndOfFileError(dir, file);
        EXPECT_TRUE(info.Wave);
        EXPECT_EQ(info.HeaderPos, 298);
    }
    {
        // A valid header 291 bytes before the end: the Xing block does not fit.
        Bytes file(700, 0);
        Put(file, 409, HeaderBytes({}));
        TMpegInfo info = InfoAtEndOfFileError(dir, file);
        EXPECT_EQ(info.HeaderPos, 409);
        EXPECT_EQ(info.Version, "MPEG-1");  // the header texts are set before the read
        EXPECT_EQ(info.Bitrate, "");
    }
}

#ifndef _WIN32
// Linux rule: the owner's permission bits decide who reads (Windows: tests/core/*_win_test.cpp).
TEST(GetMpegInfo, UnreadableFileRaises) {
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);  // the way to the file is open to others
    std::string path = dir.File("locked.mp3");
    WriteFile(path, CbrFile(5000));
    ::chmod(path.c_str(), 0);
    int result = TestUtil::WithoutRoot([&] {
        TMpegInfo info;
        try {
            MP3Tools::GetMpegInfo(info, path);
        } catch (const MP3Tools::EFileError& error) {
            return error.Code() == EACCES ? 0 : 2;
        }
        return 1;
    });
    if (result == TestUtil::kNoSwitch) {
        GTEST_SKIP() << "cannot switch to the user nobody";
    }
    EXPECT_EQ(result, 0) << "1: no error, 2: another error code";
}
#endif

// ---------------------------------------------------------------------------
// Files of 2 GiB and more

TEST(GetMpegInfo, SparseFilesBeyondTwoGiB) {
    constexpr std::int64_t kSize = 3LL * 1024 * 1024 * 1024 + 12345;  // 3221237817 bytes
    TempDir dir;
    struct Case {
        const char* name;
        Bytes start;
        const char *frames, *seconds, *duration, *bitrate;
        bool vbr;
    };
    Bytes xing(300, 0);
    Put(xing, 0, HeaderBytes({}));
    Put(xing, 36, XingBlock(100000));
    const Case cases[] = {
        // 3221237817 / 417 = 7724790.9 frames; 3221237817 / 16000 = 201327 s, cut to 20132.
        {"constant rate", CbrFile(5000), "7724790", "20132", "5:35:32", "128", false},
        // 32212 bytes a frame: trunc(3221237817 * 8 * 44100 / (100000 * 1152 * 1000)) = 9865
        // kbit/s; 100000 frames of 1152 samples are 2612 s.
        {"Xing", xing, "100000", "2612", "43:32", "9865", true},
    };
    for (const Case& c : cases) {
        std::string path = dir.File("big.mp3");
        WriteFile(path, c.start);
        std::filesystem::resize_file(TestUtil::PathOf(path), static_cast<std::uintmax_t>(kSize));
        TMpegInfo info = InfoOf(path);
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(info.Found);
        EXPECT_EQ(info.VBR, c.vbr);
        EXPECT_EQ(info.FileSize, "3221237817");
        EXPECT_EQ(info.Frames, c.frames);
        EXPECT_EQ(info.Seconds, c.seconds);
        EXPECT_EQ(info.Duration, c.duration);
        EXPECT_EQ(info.Bitrate, c.bitrate);
    }
}

// ---------------------------------------------------------------------------
// The routines on their own

TEST(ScanFrameHeader, ZeroTriesTouchNothing) {
    TMpegInfo info;
    MP3Tools::ClearMpegInfo(info);
    info.HeaderPos = 5;
    EXPECT_FALSE(MP3Tools::ScanFrameHeader(info, "/no/such/file", 0));
    EXPECT_EQ(info.HeaderPos, 5);
    EXPECT_EQ(info.FileSize, "");
}

TEST(ScanFrameHeader, ProbeOnlyDecodesNothing) {
    TempDir dir;
    std::string path = dir.File("p.mp3");
    Bytes file(400, 0);
    Put(file, 50, kReservedLayer);
    Put(file, 90, HeaderBytes({}));
    WriteFile(path, file);
    TMpegInfo info;
    MP3Tools::ClearMpegInfo(info);
    info.ProbeOnly = true;
    EXPECT_TRUE(MP3Tools::ScanFrameHeader(info, path, 2));
    EXPECT_EQ(info.HeaderPos, 90);
    EXPECT_EQ(info.Version, "");
    EXPECT_EQ(info.FileSize, "400");
    info.HeaderPos = 0;
    EXPECT_FALSE(MP3Tools::ScanFrameHeader(info, path, 1));  // one try, spent at 50
    EXPECT_EQ(info.HeaderPos, 51);
}

}  // namespace
