// The search reads one window of the file and works in memory. This test holds it against
// a plain model that does what the search is defined to do: each routine opens the file,
// reads at its offsets (a read past the end is an error), and each try is one more level
// of recursion. Both run over generated files and the corpus; records and errors must match.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "MpegFixtures.h"
#include "TestUtil.h"
#include "analysis/MP3Tools.h"

namespace {

using namespace MpegFixtures;
using MP3Tools::TMpegHeader;
using MP3Tools::TMpegInfo;
using TestUtil::Bytes;
using TestUtil::TempDir;
using TestUtil::WriteFile;

// ---------------------------------------------------------------------------
// The model

namespace Model {

// An open file whose reads check the end like the file layer does.
class TOpenFile {
public:
    explicit TOpenFile(const std::string& path) : file_(path, Platform::TFile::Access::Read) {
        bytes_.resize(static_cast<std::size_t>(file_.Size()));
        file_.ReadExact(0, bytes_.data(), bytes_.size());
    }
    std::int64_t Size() const { return static_cast<std::int64_t>(bytes_.size()); }
    std::uint8_t At(std::int64_t pos) const {
        if (pos < 0 || pos >= Size()) {
            throw Platform::EFileError(Platform::kEndOfFileCode, file_.Path(), "Cannot read");
        }
        return bytes_[static_cast<std::size_t>(pos)];
    }

private:
    Platform::TFile file_;
    Bytes bytes_;
};

std::int32_t FindAudioStart(const std::string& path) {
    if (!Platform::FileExists(path)) {
        return -1;
    }
    TOpenFile f(path);
    if (f.Size() <= 256) {
        return -1;
    }
    auto upper = [](std::uint8_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    if (upper(f.At(0)) != 'R' || upper(f.At(1)) != 'I' || upper(f.At(2)) != 'F' || upper(f.At(3)) != 'F') {
        return 0;
    }
    for (std::int64_t i = 0;; ++i) {
        if (i > 2000 || i + 4 > f.Size()) {
            return -1;
        }
        if (upper(f.At(i)) == 'D' && upper(f.At(i + 1)) == 'A' && upper(f.At(i + 2)) == 'T' &&
            upper(f.At(i + 3)) == 'A') {
            return static_cast<std::int32_t>(i + 8);
        }
    }
}

bool ScanFrameHeader(TMpegInfo& info, const std::string& path, std::int32_t tries) {
    if (tries == 0) {
        return false;
    }
    std::optional<TOpenFile> f(std::in_place, path);
    std::int64_t p = info.HeaderPos;
    info.FileSize = std::to_string(f->Size());
    std::uint8_t b1 = 0, b2 = 0, b3 = 0;
    for (bool first = true;; first = false) {
        if (p > 32000) {
            return false;
        }
        if (!first && p + 3 > f->Size()) {
            return false;
        }
        std::uint8_t b0 = f->At(p);
        b1 = f->At(p + 1);
        b2 = f->At(p + 2);
        if (b0 == 0xFF && b1 >= 0xE1 && b2 <= 0xEF) {
            break;
        }
        ++p;
    }
    b3 = f->At(p + 3);
    f.reset();
    info.HeaderPos = static_cast<std::int32_t>(p);
    TMpegHeader h;
    h.VersionId = (b1 >> 3) & 3;
    h.LayerId = (b1 >> 1) & 3;
    h.ProtectionBit = b1 & 1;
    h.BitrateIndex = b2 >> 4;
    h.FrequencyIndex = (b2 >> 2) & 3;
    h.PaddingBit = (b2 >> 1) & 1;
    h.PrivateBit = b2 & 1;
    h.ModeIndex = b3 >> 6;
    h.ModeExtIndex = (b3 >> 4) & 3;
    h.CopyrightBit = (b3 >> 3) & 1;
    h.OriginalBit = (b3 >> 2) & 1;
    h.EmphasisIndex = b3 & 3;
    if (h.VersionId == 1 || h.LayerId == 0 || h.BitrateIndex == 15 || h.FrequencyIndex == 3 ||
        h.BitrateIndex == 0) {
        info.HeaderPos = static_cast<std::int32_t>(p + 1);
        return Model::ScanFrameHeader(info, path, tries - 1);
    }
    if (info.ProbeOnly) {
        return true;
    }
    info.Version = MP3Tools::VersionNames[h.VersionId];
    info.Layer = MP3Tools::LayerNames[h.LayerId];
    info.Padding = MP3Tools::YesNoNames[h.PaddingBit];
    info.Protection = MP3Tools::YesNoNames[h.ProtectionBit];
    info.Private = MP3Tools::YesNoNames[h.PrivateBit];
    info.Mode = MP3Tools::ModeNames[h.ModeIndex];
    info.ModeExt = MP3Tools::ModeExtNames[h.ModeExtIndex];
    info.Copyright = MP3Tools::YesNoNames[h.CopyrightBit];
    info.Original = MP3Tools::YesNoNames[h.OriginalBit];
    info.Emphasis = MP3Tools::EmphasisNames[h.EmphasisIndex];
    MP3Tools::DecodeMpegHeader(info, h, path);  // opens the file itself
    if (info.VBR) {
        return true;
    }
    TMpegInfo second;
    MP3Tools::ClearMpegInfo(second);
    second.ProbeOnly = true;
    second.HeaderPos = static_cast<std::int32_t>(p + info.FrameLength);
    if (Model::ScanFrameHeader(second, path, 1) && second.HeaderPos == info.HeaderPos + info.FrameLength) {
        return true;
    }
    info.HeaderPos = static_cast<std::int32_t>(p + 1);
    return Model::ScanFrameHeader(info, path, tries - 1);
}

void GetMpegInfo(TMpegInfo& info, const std::string& path) {
    MP3Tools::ClearMpegInfo(info);
    info.FileName = path;
    info.HeaderPos = Model::FindAudioStart(path);
    if (info.HeaderPos == -1) {
        return;
    }
    if (info.HeaderPos != 0) {
        info.Wave = true;
    }
    if (Model::ScanFrameHeader(info, path, 8)) {
        MP3Tools::IdentifyEncoder(info, path);  // opens the file itself
        info.Found = true;
    }
}

}  // namespace Model

// ---------------------------------------------------------------------------
// Comparing

// The record and the error code (0: none) as one text.
template <typename Get>
std::string Outcome(Get get, const std::string& path) {
    TMpegInfo info;
    int code = 0;
    try {
        get(info, path);
    } catch (const Platform::EFileError& e) {
        code = e.Code();
    }
    std::ostringstream out;
    out << "error " << code << "\n"
        << "FileName " << info.FileName << "\nFileSize " << info.FileSize.str() << "\nSeconds "
        << info.Seconds.str() << "\nDuration " << info.Duration.str() << "\nFrames " << info.Frames.str()
        << "\nLayer " << info.Layer.str() << "\nVersion " << info.Version.str() << "\nBitrate "
        << info.Bitrate.str() << "\nFrequency " << info.Frequency.str() << "\nMode " << info.Mode.str()
        << "\nModeExt " << info.ModeExt.str() << "\nOriginal " << info.Original.str() << "\nProtection "
        << info.Protection.str() << "\nPadding " << info.Padding.str() << "\nPrivate " << info.Private.str()
        << "\nCopyright " << info.Copyright.str() << "\nEmphasis " << info.Emphasis.str() << "\nEncoder "
        << info.Encoder.str() << "\nHeaderPos " << info.HeaderPos << "\nFrameLength " << info.FrameLength
        << "\nFrameSize " << info.FrameSize << "\nWave " << info.Wave << "\nVBR " << info.VBR << "\nFound "
        << info.Found << "\n";
    return out.str();
}

void ExpectSameAsModel(const std::string& path, const std::string& what) {
    EXPECT_EQ(Outcome(MP3Tools::GetMpegInfo, path), Outcome(Model::GetMpegInfo, path)) << what;
}

// ---------------------------------------------------------------------------
// Generated files

class TGenerator {
public:
    explicit TGenerator(unsigned seed) : rng_(seed) {}

    Bytes Make() {
        Bytes file(Size(), 0);
        Fill(file);
        if (Chance(0.3)) {
            PutRiff(file);
        }
        int headers = Pick(0, 12);
        for (int i = 0; i < headers; ++i) {
            PutHeader(file);
        }
        return file;
    }

private:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    std::size_t Size() {
        switch (Pick(0, 9)) {
        case 0: case 1: case 2: case 3: case 4: return static_cast<std::size_t>(Pick(0, 3000));
        case 5: case 6: return static_cast<std::size_t>(Pick(250, 300));
        case 7: case 8: return static_cast<std::size_t>(Pick(31000, 33500));
        default: return static_cast<std::size_t>(Pick(3000, 40000));
        }
    }

    void Fill(Bytes& file) {
        int kind = Pick(0, 3);
        for (auto& b : file) {
            if (kind == 1) {
                b = static_cast<std::uint8_t>(Pick(0, 255));
            } else if (kind == 2) {
                b = Chance(0.3) ? 0xFF : static_cast<std::uint8_t>(Pick(0, 255));
            }
        }
    }

    std::string RandomCase(std::string text) {
        for (auto& c : text) {
            if (Chance(0.5)) {
                c = static_cast<char>(c ^ 0x20);
            }
        }
        return text;
    }

    std::size_t Position(std::size_t size, std::size_t span) {
        if (size < span) {
            return 0;
        }
        switch (Pick(0, 5)) {
        case 0: return size - span;               // flush with the end
        case 1: return size > span ? size - span - 1 : 0;  // one byte before it
        case 2: return static_cast<std::size_t>(Pick(31500, 32100)) % (size - span + 1);
        default: return static_cast<std::size_t>(Pick(0, static_cast<int>(size - span)));
        }
    }

    void PutRiff(Bytes& file) {
        if (file.size() < 8) {
            return;
        }
        PutText(file, 0, RandomCase("RIFF"));
        if (Chance(0.8)) {
            std::size_t at = static_cast<std::size_t>(Pick(0, 2100));
            if (at + 4 <= file.size()) {
                PutText(file, at, RandomCase("data"));
            }
        }
    }

    void PutHeader(Bytes& file) {
        THeaderFields h;
        bool valid = Chance(0.7);
        h.Version = valid ? std::array{0, 2, 3}[Pick(0, 2)] : Pick(0, 3);
        h.Layer = valid ? Pick(1, 3) : Pick(0, 3);
        h.Bitrate = valid ? Pick(1, 14) : Pick(0, 15);
        h.Frequency = valid ? Pick(0, 2) : Pick(0, 3);
        h.Protection = Pick(0, 1);
        h.Padding = Pick(0, 1);
        h.Private = Pick(0, 1);
        h.Mode = Pick(0, 3);
        h.ModeExt = Pick(0, 3);
        h.Copyright = Pick(0, 1);
        h.Original = Pick(0, 1);
        h.Emphasis = Pick(0, 3);
        Bytes bytes = HeaderBytes(h);
        std::size_t span = Chance(0.2) ? 3 : 4;
        if (file.size() < span) {
            return;
        }
        std::size_t at = Position(file.size(), Chance(0.2) ? 292 : span);
        bytes.resize(span);
        Put(file, at, bytes);
        bool usable = h.Version != 1 && h.Layer != 0 && h.Bitrate != 0 && h.Bitrate != 15 && h.Frequency != 3;
        if (usable && Chance(0.5)) {
            int count = Pick(1, 4);
            for (int i = 1; i <= count; ++i) {
                std::size_t next = at + static_cast<std::size_t>(i * FrameLength(h)) + (Chance(0.1) ? 1 : 0);
                if (next + 4 <= file.size()) {
                    Put(file, next, HeaderBytes(h));
                }
            }
        }
        if (Chance(0.3) && at + 36 + 256 <= file.size()) {
            const std::int32_t counts[] = {0, -1, 1, 10, 1000, 1000000, 0x7FFFFFFF, Pick(1, 100000)};
            Put(file, at + 36,
                XingBlock(counts[Pick(0, 7)], Chance(0.8) ? 0x0F : 0x07, Chance(0.9) ? "Xing" : "xIng"));
        }
        if (Chance(0.3) && at + 8 <= file.size()) {
            file[at + 6] = static_cast<std::uint8_t>(Pick(0, 2) == 0 ? 0x0F : Pick(0, 2));
            file[at + 7] = static_cast<std::uint8_t>(Pick(0, 1) == 0 ? 0 : Pick(0, 255));
        }
    }

    std::mt19937 rng_;
};

TEST(MpegReference, GeneratedFiles) {
    TempDir dir;
    std::string path = dir.File("gen.mp3");
    TGenerator generator(20240601);
    int found = 0, errors = 0;
    for (int i = 0; i < 1500; ++i) {
        WriteFile(path, generator.Make());
        std::string outcome = Outcome(MP3Tools::GetMpegInfo, path);
        ASSERT_EQ(outcome, Outcome(Model::GetMpegInfo, path)) << "file " << i;
        found += outcome.find("Found 1") != std::string::npos;
        errors += outcome.rfind("error 0", 0) != 0;
    }
    // The generator reaches both outcomes often; otherwise it would prove little.
    EXPECT_GT(found, 150);
    EXPECT_GT(errors, 150);
}

TEST(MpegReference, CorpusFilesWholeAndCut) {
    const auto files = TestUtil::CorpusFiles();
    if (files.empty()) {
        GTEST_SKIP() << "corpus not found (set TAGVANE_CORPUS_DIR or place it beside the checkout)";
    }
    TempDir dir;
    std::string cut = dir.File("cut.mp3");
    for (const std::string& path : files) {
        ExpectSameAsModel(path, path);
        Bytes bytes = TestUtil::ReadFile(path);
        // Cut where the search and its reads run into the end of the file.
        for (std::size_t size : {257u, 300u, 700u, 2000u, 4100u, 32003u, 32300u}) {
            if (size < bytes.size()) {
                WriteFile(cut, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)));
                ExpectSameAsModel(cut, path + " cut at " + std::to_string(size));
            }
        }
    }
}

}  // namespace
