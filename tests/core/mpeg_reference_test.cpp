// The analysis reads a few pieces of each file on demand and works in memory. This test
// holds it against the plain model of MpegModel.h over generated files (leading and
// trailing tags, Xing, Info and VBRI blocks, encoder names, headers of every kind) and the
// corpus, whole and cut; records and errors must match.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "MpegFixtures.h"
#include "MpegModel.h"
#include "TestUtil.h"
#include "analysis/MP3Tools.h"

namespace {

using namespace MpegFixtures;
using TestUtil::Bytes;
using TestUtil::TempDir;
using TestUtil::WriteFile;

using MpegModel::Outcome;

// Both routines run on the same file and each result is turned into one text, so a difference in
// any field or error that the text holds fails the comparison. The label only tells which file it
// was.
void ExpectSameAsModel(const std::string& path, const std::string& what) {
    EXPECT_EQ(Outcome(MP3Tools::GetMpegInfo, path), Outcome(MpegModel::GetMpegInfo, path)) << what;
}

// ---------------------------------------------------------------------------
// Generated files

class TGenerator {
public:
    // Every choice is drawn from this one generator, so adding, removing or reordering a single
    // draw changes all the files after it. The same seed may also give other files with another
    // standard library or compiler: neither the distributions' results nor the order in which
    // arguments are evaluated is fixed.
    explicit TGenerator(unsigned seed) : rng_(seed) {}

    // The body is filled first, then overwritten in place, later headers over earlier ones, and
    // tags are inserted last. Header positions therefore refer to the body and shift by the length
    // of the leading tags. A file with RIFF gets no leading tags, as they would move RIFF away
    // from offset 0.
    Bytes Make() {
        Bytes file(Size(), 0);
        Fill(file);
        bool riff = Chance(0.2);
        if (riff) {
            PutRiff(file);
        }
        int headers = Pick(0, 12);
        for (int i = 0; i < headers; ++i) {
            PutHeader(file);
        }
        if (!riff && Chance(0.4)) {
            Bytes front = LeadingTags();
            file.insert(file.begin(), front.begin(), front.end());
        }
        if (Chance(0.4)) {
            Bytes back = TrailingTags();
            file.insert(file.end(), back.begin(), back.end());
        }
        return file;
    }

private:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    // Half of the files are short. Two draws in ten fall around 256 and 257 bytes, where analysis
    // starts to be possible, and two around the search limit of 32000.
    std::size_t Size() {
        switch (Pick(0, 9)) {
        case 0: case 1: case 2: case 3: case 4: return static_cast<std::size_t>(Pick(0, 3000));
        case 5: case 6: return static_cast<std::size_t>(Pick(250, 300));
        case 7: case 8: return static_cast<std::size_t>(Pick(31000, 33500));
        default: return static_cast<std::size_t>(Pick(3000, 40000));
        }
    }

    void Fill(Bytes& file) {
        // Kinds 0 and 3 leave the zeros, so half of the bodies hold only what is placed on
        // purpose. Kind 2 is rich in 0xFF and so gives many accidental sync bytes that use up
        // tries.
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
                // Bit 0x20 is the only difference between the cases of an ASCII letter; the text
                // must consist of letters.
                c = static_cast<char>(c ^ 0x20);
            }
        }
        return text;
    }

    // Gives a place where span bytes fit, or 0 if the file is shorter than span. Callers must
    // therefore check the room for what they really write.
    std::size_t Position(std::size_t size, std::size_t span) {
        if (size < span) {
            return 0;
        }
        switch (Pick(0, 5)) {
        case 0: return size - span;               // flush with the end
        case 1: return size > span ? size - span - 1 : 0;  // one byte before it
        // The remainder keeps the place inside smaller files: with size 1000 and span 4, 31500 %
        // 997 gives 593. The + 1 allows the last place and avoids a division by zero when size
        // equals span.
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
            // The range passes 2000, the last offset at which the chunk name is still found. An
            // offset below 4 overwrites part of RIFF itself.
            std::size_t at = static_cast<std::size_t>(Pick(0, 2100));
            if (at + 4 <= file.size()) {
                PutText(file, at, RandomCase("data"));
            }
        }
    }

    // One to three stacked ID3v2 tags, some of them broken: a size byte with its top bit
    // set, a bad version or revision, a size past the file's end.
    Bytes LeadingTags() {
        Bytes all;
        int count = Pick(1, 3);
        for (int i = 0; i < count; ++i) {
            std::size_t size = Chance(0.2) ? 0 : static_cast<std::size_t>(Pick(1, Chance(0.2) ? 70000 : 3000));
            int version = Chance(0.9) ? Pick(2, 4) : Pick(0, 6);
            Bytes tag = Id3v2Tag(size, version, Chance(0.3), static_cast<std::uint8_t>(Pick(0, 1) ? 0 : 0xFF));
            switch (Pick(0, 12)) {
            // Bytes 6 to 9 hold the tag size with seven bits each, so a set top bit makes the size
            // invalid.
            case 0: tag[6 + Pick(0, 3)] |= 0x80; break;
            case 1: tag[4] = 0xFF; break;
            case 2: tag[6] = 0x7F; break;  // hundreds of megabytes: past the end
            // Cuts into the ten-byte header or just behind it, so that the next tag or the body
            // begins where the tag should still run.
            case 3: tag.resize(static_cast<std::size_t>(Pick(3, 12))); break;
            default: break;
            }
            all.insert(all.end(), tag.begin(), tag.end());
        }
        return all;
    }

    // APEv2, Lyrics3v2 and ID3v1 in their order, each left out, damaged or sized wrongly
    // now and then.
    Bytes TrailingTags() {
        Bytes all;
        if (Chance(0.5)) {
            Bytes ape = ApeTag(static_cast<std::size_t>(Pick(0, 400)), Chance(0.5));
            // The footer is the last 32 bytes, with the tag size at offset 12, lowest byte first.
            // The sizes made here fit in two bytes, so case 0 can bring the size below the
            // footer's own 32 by setting just those.
            std::size_t footer = ape.size() - 32;
            switch (Pick(0, 8)) {
            case 0: ape[footer + 12] = static_cast<std::uint8_t>(Pick(0, 31)), ape[footer + 13] = 0; break;
            case 1: ape[footer + 15] = 0x7F; break;  // larger than the file
            // The addition wraps within the byte without a carry: 0xFE + 3 becomes 0x01, which
            // makes the size 253 smaller instead of 3 larger.
            case 2: ape[footer + 12] = static_cast<std::uint8_t>(ape[footer + 12] + Pick(1, 3)); break;
            default: break;
            }
            all.insert(all.end(), ape.begin(), ape.end());
        }
        if (Chance(0.5)) {
            // The upper bound of the Pick below must follow the length of this list. 999999 is
            // more than any file made here can hold, while 000000 and 000005 are too small for a
            // real block.
            const char* sizes[] = {"", "", "", "12x456", "999999", "000000", "000005"};
            Bytes lyrics = Lyrics3Block(std::string(static_cast<std::size_t>(Pick(0, 300)), 'l'), sizes[Pick(0, 6)]);
            all.insert(all.end(), lyrics.begin(), lyrics.end());
        }
        if (Chance(0.7)) {
            Bytes v1 = Id3v1Block();
            if (Chance(0.2)) {
                // Each letter is flipped with even odds, so one in eight of these still reads TAG
                // and stays a proper mark.
                PutText(v1, 0, RandomCase("tag"));
            }
            all.insert(all.end(), v1.begin(), v1.end());
        }
        return all;
    }

    // A Xing, Info or VBRI block for the header at at, with a frame count and sometimes an
    // encoder's name (or bytes that are not one).
    void PutFrameCount(Bytes& file, std::size_t at, const THeaderFields& h) {
        // A count of 0 does not mark a file as VBR, so the header then needs a confirming
        // successor; the extremes test the arithmetic on frames.
        const std::int32_t counts[] = {0, -1, 1, 10, 1000, 1000000, 0x7FFFFFFF, Pick(1, 100000)};
        const char* names[] = {"", "LAME3.100", "Lavc60.31", "LAME    ", "LA\001E3.99", "3LAME.99", "Lavf "};
        std::int32_t frames = counts[Pick(0, 7)];
        if (Chance(0.25)) {
            // A VBRI block stands 36 bytes after the header's start whatever the header's fields
            // are, unlike a Xing block, whose place depends on them.
            if (at + 36 + 26 <= file.size()) {
                Put(file, at + 36, VbriBlock(frames));
            }
            return;
        }
        const char* tags[] = {"Xing", "Info", "xIng", "INFO"};
        const std::uint8_t flags[] = {0x0F, 0x07, 0x01, 0x0E, 0x00, 0x09, 0xFF};
        Bytes block = XingBlock(frames, flags[Pick(0, 6)], tags[Chance(0.8) ? Pick(0, 1) : Pick(2, 3)],
                                names[Pick(0, 6)]);
        // One block in five takes one of the three possible offsets blindly, which may or may not
        // be the right one for this header.
        std::size_t offset = Chance(0.8) ? XingOffset(h) : std::array<std::size_t, 3>{13, 21, 36}[Pick(0, 2)];
        if (at + offset + block.size() <= file.size()) {
            Put(file, at + offset, block);
        }
    }

    void PutHeader(Bytes& file) {
        THeaderFields h;
        bool valid = Chance(0.7);
        // Version 1, layer 0, bit-rate indexes 0 and 15 and frequency 3 are the values the search
        // rejects. The free draw can still miss them all, which is why usable is worked out from
        // the fields below and not taken from valid.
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
        // With three bytes the fourth keeps what the body had there. Placed flush with the end of
        // a 300-byte body, at 297, the header has no fourth byte unless trailing tags follow.
        std::size_t span = Chance(0.2) ? 3 : 4;
        if (file.size() < span) {
            return;
        }
        // 292 bytes are what a valid header needs up to the end of its Xing block, so this span
        // puts headers right at the edge between a block that fits and a read past the end.
        std::size_t at = Position(file.size(), Chance(0.2) ? 292 : span);
        bytes.resize(span);
        Put(file, at, bytes);
        bool usable = h.Version != 1 && h.Layer != 0 && h.Bitrate != 0 && h.Bitrate != 15 && h.Frequency != 3;
        if (usable && Chance(0.5)) {
            int count = Pick(1, 4);
            for (int i = 1; i <= count; ++i) {
                // Each successor is measured from the first header, so a late one does not move
                // the others. For a frame of 417 bytes the first belongs at +417; at +418 it no
                // longer stands where the confirmation begins.
                std::size_t next = at + static_cast<std::size_t>(i * FrameLength(h)) + (Chance(0.1) ? 1 : 0);
                if (next + 4 <= file.size()) {
                    Put(file, next, HeaderBytes(h));
                }
            }
        }
        if (Chance(0.4)) {
            PutFrameCount(file, at, h);
        }
        // The bytes at 6 and 7 after the header's start can influence the encoder guess; a zero at
        // 7, for example, leads to l3Enc when the header's last byte is 0x44. Zero is therefore
        // drawn often.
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
    int found = 0, errors = 0, vbr = 0, named = 0, behindTags = 0;
    for (int i = 0; i < 3000; ++i) {
        WriteFile(path, generator.Make());
        std::string outcome = Outcome(MP3Tools::GetMpegInfo, path);
        // The first mismatch ends the test, and its number tells how many files to generate to
        // reach it again.
        ASSERT_EQ(outcome, Outcome(MpegModel::GetMpegInfo, path)) << "file " << i;
        bool ok = outcome.find("Found 1") != std::string::npos;
        found += ok;
        // With a start of 0, rfind only looks at the beginning of the text, so this counts
        // outcomes that do not open with error 0.
        errors += outcome.rfind("error 0", 0) != 0;
        vbr += outcome.find("VBR 1") != std::string::npos;
        named += outcome.find("Encoder LAME") != std::string::npos || outcome.find("Encoder Lav") != std::string::npos;
        // In a WAVE file the audio start is above 0 as well, so those are left out and only
        // streams behind leading tags count.
        behindTags += ok && MpegModel::FindAudioStart(path) > 0 && outcome.find("Wave 0") != std::string::npos;
    }
    // The generator reaches every kind of outcome often; otherwise it would prove little.
    EXPECT_GT(found, 300);
    EXPECT_GT(errors, 300);
    EXPECT_GT(vbr, 50);
    EXPECT_GT(named, 20);
    EXPECT_GT(behindTags, 60);
    std::printf("found %d, errors %d, VBR %d, named encoder %d, behind ID3v2 %d\n", found, errors, vbr, named,
                behindTags);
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
            // A cut must be shorter than the file, or it would repeat the whole-file check. At
            // 32003 a header at the limit of 32000 lacks its fourth byte; at 32300 it has its 292
            // bytes.
            if (size < bytes.size()) {
                WriteFile(cut, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)));
                ExpectSameAsModel(cut, path + " cut at " + std::to_string(size));
            }
        }
    }
}

}  // namespace
