// The ID3v2 reader and its fields as ID3v1 texts: fixtures written by mutagen and built byte
// by byte, held against a table of what mutagen decodes, mapped to the ID3v1 block.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "Id3v2Fixtures.h"
#include "TestUtil.h"
#include "analysis/Id3v2.h"
#include "analysis/MP3Tools.h"
#include "platform/Normalize.h"
#include "text/Text.h"

using namespace MP3Tools;
using namespace Id3v2Fixtures;
using TestUtil::TempDir;

namespace {

// ---------------------------------------------------------------------------
// What each fixture gives: the fields as the ID3v1 block holds them (ISO-8859-1 bytes).
// The texts are mutagen's decode of the file, turned into ID3v1 bytes by hand (composed,
// "?" outside ISO-8859-1, cut to the field); where mutagen cannot read a file, or reads it
// otherwise, kMutagenDiffers says so.

struct TExpected {
    const char* file;
    TId3v2State state;
    int version;
    const char* title;
    const char* artist;
    const char* album;
    const char* year;
    const char* comment;
    const char* track;
    const char* genre;
};

constexpr auto R = TId3v2State::Readable;
constexpr auto U = TId3v2State::Unreadable;
constexpr auto N = TId3v2State::None;

const TExpected kExpected[] = {
    // The same texts in every version and encoding.
    {"m_v23_utf16", R, 3, "Gr\xfc\xdf" "e", "?????", "K\xf6ln ? Live", "1997", "Sch\xf6n", "3", "Pop"},
    {"m_v24_utf16", R, 4, "Gr\xfc\xdf" "e", "?????", "K\xf6ln ? Live", "1997", "Sch\xf6n", "3", "Pop"},
    {"m_v24_utf16be", R, 4, "Gr\xfc\xdf" "e", "?????", "K\xf6ln ? Live", "1997", "Sch\xf6n", "3", "Pop"},
    {"m_v24_utf8", R, 4, "Gr\xfc\xdf" "e", "?????", "K\xf6ln ? Live", "1997", "Sch\xf6n", "3", "Pop"},
    {"b_v22_utf16", R, 2, "Gr\xfc\xdf" "e", "?????", "K\xf6ln ? Live", "1997", "Sch\xf6n", "3", "Pop"},
    {"b_v23_utf16_big_endian_mark", R, 3, "Gr\xfc\xdf" "e", "?????", "", "", "", "", "-"},
    {"b_v23_utf16_no_mark", R, 3, "K\xf6ln", "", "", "", "", "", "-"},  // mutagen: little-endian
    // Encoding 0 keeps its bytes: CP1251 stays CP1251.
    {"m_v23_latin1_cp1251", R, 3, "\xcc\xe0\xf0\xe8\xff", "\xff\xc0", "", "", "", "", "-"},
    // Genres: the first element that resolves.
    {"m_tcon_paren_13", R, 4, "x", "", "", "", "", "", "Pop"},
    {"m_tcon_13", R, 4, "x", "", "", "", "", "", "Pop"},
    {"m_tcon_paren_13_pop", R, 4, "x", "", "", "", "", "", "Pop"},
    {"m_tcon_rx_13", R, 4, "x", "", "", "", "", "", "Pop"},
    {"m_tcon_51_39", R, 4, "x", "", "", "", "", "", "Techno-Industrial"},
    {"m_tcon_4_eurodisco", R, 4, "x", "", "", "", "", "", "Disco"},
    {"m_tcon_thrash", R, 4, "x", "", "", "", "", "", "Trash Metal"},
    {"m_tcon_podcast", R, 4, "x", "", "", "", "", "", "-"},
    {"m_tcon_200", R, 4, "x", "", "", "", "", "", "-"},  // mutagen: "Unknown"
    {"m_tcon_list", R, 4, "", "", "", "", "", "", "Rock"},
    {"b_v24_list_marks", R, 4, "First", "", "", "", "", "", "Rock"},
    // Tracks, years, comments.
    {"m_trck_3_12", R, 4, "", "", "", "", "", "3", "-"},
    {"m_trck_300", R, 4, "", "", "", "", "", "", "-"},
    {"m_trck_x", R, 4, "", "", "", "", "", "", "-"},
    {"m_tdrc", R, 4, "", "", "", "2011", "", "", "-"},
    {"m_tyer", R, 3, "", "", "", "1997", "", "", "-"},
    {"m_comm_itunnorm", R, 3, "", "", "", "", "Der echte", "", "-"},
    {"b_comm_utf16_marks", R, 3, "", "", "", "", "Hi there", "", "-"},
    {"m_title45", R, 3, "A title of forty-five characte", "", "", "", "", "", "-"},
    {"m_nfc_emoji", R, 3, "Caf\xe9 ? ok", "", "", "", "", "", "-"},
    // Unsynchronisation and data length indicators.
    {"b_unsync_tag_v23", R, 3, "\xff\xe0x", "Artist", "", "", "", "", "-"},
    {"b_unsync_tag_v22", R, 2, "\xff\xe0v22", "", "", "", "", "", "-"},
    {"b_unsync_frame_v24", R, 4, "\xff\xe0y", "\xff", "", "", "", "", "-"},
    {"b_unsync_header_v24", R, 4, "\xff\xe0z", "", "", "", "", "", "-"},
    {"b_data_length_v24", R, 4, "", "Dli", "", "", "", "", "-"},
    {"b_shorter_than_added_v24", R, 4, "Next", "", "", "", "", "", "-"},
    // Extended headers.
    {"b_ext_v23", R, 3, "Ext", "", "", "", "", "", "-"},
    {"b_ext_v24", R, 4, "Ext4", "", "", "", "", "", "-"},
    {"b_ext_flag_without_header", R, 3, "NoExt", "", "", "", "", "", "-"},
    {"b_ext_overrun", U, 3, "", "", "", "", "", "", ""},
    {"b_v22_compressed", U, 2, "", "", "", "", "", "", ""},
    // Frame flags.
    {"b_grouped_v23", R, 3, "Grouped", "", "", "", "", "", "-"},
    {"b_grouped_v24", R, 4, "Grouped", "Both!!", "", "", "", "", "-"},
    {"b_compressed_v23", R, 3, "Second", "Plain", "", "", "", "", "-"},
    {"b_encrypted_v24", R, 4, "", "", "Album", "", "", "", "-"},
    // The walk.
    {"b_overrun", R, 3, "Before", "", "", "", "", "", "-"},
    {"b_size0", R, 3, "Later", "After", "", "", "", "", "-"},
    {"b_bad_frame_id", R, 3, "Kept", "", "", "", "", "", "-"},
    {"b_v24_plain_sizes", R, 4, "Plain sizes", "", "", "", "", "", "-"},
    {"b_picture_first", R, 3, "After the cover", "Artist", "", "", "", "", "-"},
    {"b_stacked", R, 3, "First", "", "", "", "", "", "-"},
    {"b_tag_at_end", N, 0, "", "", "", "", "", "", ""},
    {"b_riff", N, 0, "", "", "", "", "", "", ""},
    {"b_tag_past_file", N, 0, "", "", "", "", "", "", ""},
    // Malformed texts (mutagen refuses most of these frames).
    {"b_no_terminator", R, 3, "Open", "", "", "", "", "", "-"},
    {"b_odd_utf16", R, 3, "A?", "", "", "", "", "", "-"},
    {"b_surrogates", R, 3, "A?B", "X?Y", "", "", "", "", "-"},
    {"b_invalid_utf8", R, 4, "A?B??C", "", "", "", "", "", "-"},
    {"b_unknown_encoding", R, 3, "Known", "", "", "", "", "", "-"},
    {"b_only_encoding_byte", R, 3, "", "x", "", "", "", "", "-"},
};

// Files whose decoded texts mutagen gives otherwise than this reader, and why.
const std::set<std::string> kMutagenDiffers = {
    "b_v23_utf16_no_mark.mp3",   // a UTF-16 text without a mark: mutagen takes it little-endian
    "b_v24_list_marks.mp3",      // a value without a mark: mutagen takes it little-endian too,
                                 // but reads the title's whole list
    "b_unsync_frame_v24.mp3",    // without the frame flag mutagen still sees FF 00 as FF
    "b_compressed_v23.mp3",      // mutagen inflates the frame (here junk, so it drops it) and
                                 // keeps the first TIT2
    "b_size0.mp3",               // mutagen keeps the first TIT2 even when it is empty
    "b_grouped_v23.mp3",         // mutagen leaves the group byte on and drops the frame
    "b_grouped_v24.mp3",
    "b_overrun.mp3",             // mutagen takes a frame that runs past the tag's end
    "b_tag_past_file.mp3",       // mutagen raises for a tag longer than the file
    "b_shorter_than_added_v24.mp3",
    "b_odd_utf16.mp3",
    "b_surrogates.mp3",
    "b_invalid_utf8.mp3",
    "b_unknown_encoding.mp3",
    "b_no_terminator.mp3",
    "b_ext_overrun.mp3",
    "b_v22_compressed.mp3",
};

// ---------------------------------------------------------------------------
// mutagen

// A Python 3 that has mutagen and whose output this process gets, or empty.
std::string PythonWithMutagen() {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        try {
            TestUtil::RunResult result = TestUtil::Run({python, "-c", "import mutagen; print('mutagen')"});
            if (result.status == 0 && result.out.rfind("mutagen", 0) == 0) {
                return python;
            }
        } catch (const std::exception&) {
        }
    }
    return std::string();
}

std::string Script() { return std::string(TAGVANE_SOURCE_DIR) + "/tests/core/id3v2_mutagen.py"; }

// A text as mutagen gives it: encoding-0 bytes read as ISO-8859-1.
std::string Utf8Of(const TId3v2Text& text) { return text.Unicode ? text.Text : Text::Decode(text.Text, Text::kLatin1); }

// Every fixture in one folder: the built ones, and mutagen's when it is there.
class Id3v2FixtureTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [name, bytes] : Layouts()) {
            TestUtil::WriteFile(dir_.File(name), bytes);
        }
        python_ = PythonWithMutagen();
        if (!python_.empty()) {
            auto result = TestUtil::Run({python_, Script(), "write", dir_.File("")});
            ASSERT_EQ(result.status, 0) << result.err;
        }
    }
    TempDir dir_;
    std::string python_;
};

TTagData Read(const std::string& path, TId3v2Tag& tag) {
    tag = ReadId3v2Tag(path);
    return Id3v2AsId3v1(tag, Text::kLatin1);
}

}  // namespace

TEST_F(Id3v2FixtureTest, FieldsAsTheId3v1BlockHoldsThem) {
    if (python_.empty()) {
        std::printf("python3 with mutagen is not installed: only the fixtures built byte by byte are read\n");
    }
    int read = 0;
    for (const TExpected& e : kExpected) {
        const std::string path = dir_.File(std::string(e.file) + ".mp3");
        if (!std::filesystem::exists(TestUtil::PathOf(path))) {
            ASSERT_EQ(e.file[0], 'm') << e.file;  // only mutagen's may be missing
            continue;
        }
        ++read;
        SCOPED_TRACE(e.file);
        TId3v2Tag tag;
        TTagData values = Read(path, tag);
        EXPECT_EQ(tag.State, e.state);
        EXPECT_EQ(tag.Version, e.version);
        EXPECT_EQ(values.Title.str(), e.title);
        EXPECT_EQ(values.Artist.str(), e.artist);
        EXPECT_EQ(values.Album.str(), e.album);
        EXPECT_EQ(values.Year.str(), e.year);
        EXPECT_EQ(values.Comment.str(), e.comment);
        EXPECT_EQ(values.Track.str(), e.track);
        EXPECT_EQ(values.Genre.str(), e.genre);
        EXPECT_FALSE(values.Present);
    }
    EXPECT_GE(read, 35);
}

TEST_F(Id3v2FixtureTest, DecodedTextsAgreeWithMutagen) {
    if (python_.empty()) {
        GTEST_SKIP() << "python3 with mutagen is not installed";
    }
    auto result = TestUtil::Run({python_, Script(), "read", dir_.File("")});
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json read = nlohmann::json::parse(result.out);
    int compared = 0;
    for (const auto& item : read.items()) {
        const std::string& name = item.key();
        const nlohmann::json& theirs = item.value();
        if (kMutagenDiffers.count(name) != 0) {
            continue;
        }
        SCOPED_TRACE(name);
        TId3v2Tag ours = ReadId3v2Tag(dir_.File(name));
        if (theirs.is_null()) {
            EXPECT_EQ(ours.State, TId3v2State::None);
            continue;
        }
        ASSERT_FALSE(theirs.contains("error")) << theirs.dump();
        ++compared;
        ASSERT_EQ(ours.State, TId3v2State::Readable);
        EXPECT_EQ("2." + std::to_string(ours.Version), theirs["version"].get<std::string>());
        auto text = [&](const char* key) { return theirs[key].is_null() ? std::string() : theirs[key].get<std::string>(); };
        EXPECT_EQ(Utf8Of(ours.Title), text("title"));
        EXPECT_EQ(Utf8Of(ours.Artist), text("artist"));
        EXPECT_EQ(Utf8Of(ours.Album), text("album"));
        EXPECT_EQ(Utf8Of(ours.Comment), text("comment"));
        std::string year = text("year").substr(0, 4);
        EXPECT_EQ(ours.Year, year.size() == 4 && year.find_first_not_of("0123456789") == std::string::npos ? year : "");
    }
    EXPECT_GE(compared, 35);
}

// The data of a frame that is not read is skipped by its size: a 200 KB picture before the
// text frames costs no read of it (the bytes the process reads, as Linux counts them).
TEST_F(Id3v2FixtureTest, PictureBeforeTheTextsIsNotRead) {
    auto readBytes = []() -> std::optional<long long> {
        std::ifstream io("/proc/self/io");
        std::string key;
        long long value = 0;
        while (io >> key >> value) {
            if (key == "rchar:") {
                return value;
            }
        }
        return std::nullopt;
    };
    // Under Wine the file names the whole Wine process, whose own reads come and go.
    if (TestUtil::Separator() != "/" || !readBytes()) {
        GTEST_SKIP() << "the bytes a process reads are counted on Linux only (/proc/self/io)";
    }
    const std::string path = dir_.File("b_picture_first.mp3");
    long long before = *readBytes();
    TId3v2Tag tag = ReadId3v2Tag(path);
    long long after = *readBytes();
    EXPECT_EQ(Utf8Of(tag.Title), "After the cover");
    EXPECT_TRUE(tag.EndedCleanly);
    EXPECT_LT(after - before, 40000) << "the picture holds 200,000 bytes";
}

TEST(Id3v2Reader, WalkEndsCleanlyOnlyAtTheEndOrAtZeros) {
    TempDir dir;
    struct Case {
        const char* name;
        Bytes body;
        bool clean;
    } cases[] = {
        {"frames to the end", Frame(3, "TIT2", Latin1("a")), true},
        {"zero padding", Frame(3, "TIT2", Latin1("a")) + Bytes(100, 0), true},
        {"padding with a stray byte", Frame(3, "TIT2", Latin1("a")) + Bytes(50, 0) + Bytes{1} + Bytes(9, 0), false},
        {"an ID that is none", Frame(3, "TIT2", Latin1("a")) + Raw("ti") + Bytes(20, 0), false},
        {"a frame past the end", Frame(3, "TIT2", Latin1("a")) + Raw("TPE1") + BigEndian(99, 4) + Bytes{0, 0}, false},
        {"a header cut by the end", Frame(3, "TIT2", Latin1("a")) + Raw("TPE"), false},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File("walk.mp3");
        TestUtil::WriteFile(path, Tag(3, c.body) + Audio());
        TId3v2Tag tag = ReadId3v2Tag(path);
        EXPECT_EQ(tag.State, TId3v2State::Readable) << c.name;
        EXPECT_EQ(tag.Title.Text, "a") << c.name;
        EXPECT_EQ(tag.EndedCleanly, c.clean) << c.name;
    }
}

// Damaged tags, each by a few bytes: every one is read without a fault and nothing outside
// the tag is taken. The text after the tag ("Outside") must never show up.
TEST(Id3v2Reader, DamagedSizesStayInsideTheTag) {
    TempDir dir;
    const Bytes outside = Raw("TPE1") + BigEndian(8, 4) + Bytes{0, 0} + Latin1("Outside");
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"frame size FF FF FF FF", Tag(3, Raw("TIT2") + Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0} + Latin1("x")) + outside},
        {"v2.4 plain size past the end", Tag(4, Raw("TIT2") + Bytes{0, 0, 0x7F, 0x7F, 0, 0} + Latin1("x")) + outside},
        {"v2.2 size past the end", Tag(2, Raw("TT2") + Bytes{0xFF, 0xFF, 0xFF} + Latin1("x")) + outside},
        {"ext header of size 0 (v2.4)", Tag(4, Bytes{0, 0, 0, 0, 1, 0}, 0x40) + outside},
        {"ext header of 4G (v2.3)", Tag(3, Bytes{0xFF, 0xFF, 0xFF, 0xFF}, 0x40) + outside},
        {"unsynchronised tag ending in FF", Tag(3, Frame(3, "TIT2", Latin1("x")) + Bytes{0xFF}, 0x80) + outside},
        {"tag of header only", Tag(4, Bytes{}) + outside},
        {"comm of 3 bytes", Tag(3, Frame(3, "COMM", Bytes{0, 'e', 'n'})) + outside},
        {"header cut short", Raw("ID3") + Bytes{4, 0, 0, 0, 0}},
        {"size byte 0x80", Raw("ID3") + Bytes{3, 0, 0, 0, 0, 0, 0x80} + Bytes(200, 0)},
        {"revision FF", Raw("ID3") + Bytes{3, 0xFF, 0} + Syncsafe(10) + Frame(3, "TIT2", Latin1("x"))},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File("damaged.mp3");
        TestUtil::WriteFile(path, c.file);
        TId3v2Tag tag = ReadId3v2Tag(path);
        EXPECT_NE(tag.Artist.Text, "Outside") << c.name;
        TTagData values = Id3v2AsId3v1(tag, Text::kLatin1);
        EXPECT_EQ(values.Artist.str(), "") << c.name;
    }
}

TEST(Id3v2Genre, ElementsOfTheTextInOrder) {
    struct Case {
        std::vector<std::string> values;
        int genre;
    } cases[] = {
        {{"(13)"}, 13},           {{"13"}, 13},         {{"(13)Pop"}, 13},      {{"(RX)(13)"}, 13},
        {{"(51)(39)"}, 51},       {{"(4)Eurodisco"}, 4}, {{"Thrash Metal"}, 144}, {{"Podcast"}, 255},
        {{"(200)"}, 255},         {{"Podcast", "Rock"}, 17}, {{"  rock  "}, 17}, {{"(CR)"}, 255},
        {{"((Rock)"}, 255},       {{"(( Pop"}, 255},    {{"( 13 )"}, 13},       {{"147"}, 147},
        {{"148"}, 255},           {{"Alt. Rock"}, 40},  {{"psychadelic"}, 67},  {{"Synthpop"}, 147},
        {{"(Podcast)Jazz-Funk"}, 29}, {{"(13"}, 255},   {{""}, 255},           {{"Afro-Punk"}, 133},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Id3v2GenreIndex(c.values), c.genre) << c.values.front();
    }
}

TEST(Id3v2Mapping, CommentLeavesRoomForTheTrack) {
    TId3v2Tag tag;
    tag.State = TId3v2State::Readable;
    tag.Comment = {std::string(35, 'c'), false};
    tag.Track = 0;
    EXPECT_EQ(Id3v2AsId3v1(tag, Text::kLatin1).Comment.size(), 30u);
    tag.Track = 7;
    EXPECT_EQ(Id3v2AsId3v1(tag, Text::kLatin1).Comment.size(), 28u);
    EXPECT_EQ(Id3v2AsId3v1(tag, Text::kLatin1).Track.str(), "7");
    tag.State = TId3v2State::Unreadable;
    EXPECT_EQ(Id3v2AsId3v1(tag, Text::kLatin1).Comment.size(), 0u);
}

// NFC comes from the library: composed forms are what Python's unicodedata gives.
TEST(Id3v2Mapping, TextsInComposedFormBeforeThePage) {
    EXPECT_EQ(Platform::ComposedNfc("e\xcc\x81"), "\xc3\xa9");            // e + U+0301: é
    EXPECT_EQ(Platform::ComposedNfc("A\xcc\x8a" "x"), "\xc3\x85x");       // A + ring: Å
    EXPECT_EQ(Platform::ComposedNfc("\xe1\xba\xa1\xcc\x82"), "\xe1\xba\xad");  // ạ + ^: ậ
    EXPECT_EQ(Platform::ComposedNfc("plain"), "plain");
    TId3v2Tag tag;
    tag.State = TId3v2State::Readable;
    tag.Title = {"Cafe\xcc\x81 \xe1\xba\xad \xf0\x9f\x98\x80", true};
    EXPECT_EQ(Id3v2AsId3v1(tag, Text::kLatin1).Title.str(), "Caf\xe9 ? ?");
}

TEST(Id3v2Differs, FieldsComparedAsTheBlockHoldsThem) {
    TTagData base;
    base.Title = "Song";
    base.Artist = "Band";
    base.Year = "1999";
    base.Genre = "Rock";
    base.Track = "";
    struct Case {
        const char* name;
        void (*change)(TTagData&);
        std::vector<std::string_view> differs;
    } cases[] = {
        {"same", [](TTagData&) {}, {}},
        {"trailing blank", [](TTagData& t) { t.Title = "Song "; }, {}},
        {"no track either way", [](TTagData& t) { t.Track = "-"; }, {}},
        {"title", [](TTagData& t) { t.Title = "Other"; }, {"Title"}},
        {"genre and track", [](TTagData& t) { t.Genre = "-"; t.Track = "3"; }, {"Genre", "Track"}},
        {"comment beyond 28 with a track",
         [](TTagData& t) { t.Comment = std::string(30, 'c'); t.Track = "2"; }, {"Comment", "Track"}},
    };
    for (const Case& c : cases) {
        TTagData changed = base;
        c.change(changed);
        EXPECT_EQ(DifferingFields(base, changed), c.differs) << c.name;
    }
}

// Every file of the corpus is read without an error escaping, and no byte of it changes.
TEST(Id3v2Corpus, ReadingChangesNothing) {
    const std::vector<std::string> files = TestUtil::CorpusFiles();
    if (files.empty()) {
        GTEST_SKIP() << "the corpus (../shared/corpus) is absent";
    }
    int tagged = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const TestUtil::Bytes before = TestUtil::ReadFile(path);
        TTagData id3v1;
        TId3v2Tag id3v2;
        EXPECT_NO_THROW({
            ReadTagsIfFile(id3v1, id3v2, path);
            DifferingFields(id3v1, Id3v2AsId3v1(id3v2, Text::kLatin1));
        });
        tagged += id3v2.State == TId3v2State::Readable ? 1 : 0;
        EXPECT_EQ(TestUtil::ReadFile(path), before);
    }
    EXPECT_GT(tagged, 0);
}
