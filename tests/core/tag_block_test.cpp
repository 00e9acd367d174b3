// The 128-byte block in memory: fields, trimming, the track slot and the genre byte.
#include <gtest/gtest.h>

#include <cstring>

#include "analysis/MP3Tools.h"
#include "analysis/TagBlock.h"

using namespace MP3Tools;

namespace {

// A block with "TAG" and the given comment bytes 97..126; everything else zero.
TTagBlock BlockWithComment(const std::string& comment30) {
    // The braces zero the whole block, so any byte a test does not set reads as zero.
    TTagBlock block{};
    std::memcpy(block.data(), "TAG", 3);
    // The cap at 30 bytes keeps a long comment off the genre byte. A shorter one leaves zeros
    // behind it: 28 characters fill bytes 97..124 and leave 125 and 126 at zero, ready for a
    // track.
    std::memcpy(block.data() + kCommentOffset, comment30.data(), std::min<std::size_t>(comment30.size(), 30));
    // A genre byte left at zero would mean "Blues", the first name in the table.
    block[kGenreOffset] = kNoGenre;
    return block;
}

// Decodes into a fresh record, so no field of an earlier case can show through.
TTagData Decode(const TTagBlock& block) {
    TTagData tag;
    DecodeTagBlock(block, tag);
    return tag;
}

}  // namespace

// A name that does not match exactly gives 255: another case, a trailing blank or a mere beginning
// such as "Roc" is a miss. The "-" is a real entry, the last one, at 148.
TEST(GenreTable, IndexMatchesWholeNamesWithCase) {
    struct Case {
        const char* name;
        int index;
    } cases[] = {
        {"Blues", 0}, {"Rock", 17}, {"Death Metal", 22}, {"Synthpop", 147}, {"-", 148},
        {"", 255},    {"blues", 255}, {"Rock ", 255},   {"Roc", 255},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GenreIndex(c.name), c.index) << c.name;
    }
    // 149 names give the indexes 0..148, which is why 148 is the highest one expected above.
    EXPECT_EQ(GenreNames.size(), 149u);
    for (std::string_view name : GenreNames) {
        EXPECT_LE(name.size(), 25u) << name;
    }
}

// The three entries already in the list stay in front, so genre n lands at position n + 3 and the
// size becomes 3 + 149 = 152.
TEST(GenreTable, FillAppendsInIndexOrder) {
    std::vector<std::string> list = {"x", "y", "z"};
    FillGenreList(list);
    ASSERT_EQ(list.size(), 152u);
    EXPECT_EQ(list[0], "x");
    EXPECT_EQ(list[3], "Blues");
    EXPECT_EQ(list.back(), "-");
}

// Each field is filled first, so one that ClearTag forgot would keep its text and fail here. A new
// text field needs a value here and a place in the loop below.
TEST(TagRecord, ClearEmptiesEveryField) {
    TTagData tag;
    tag.Id = "TAG";
    tag.Title = "a";
    tag.Artist = "b";
    tag.Album = "c";
    tag.Year = "1999";
    tag.Comment = "d";
    tag.Genre = "Rock";
    tag.Track = "7";
    tag.Present = true;
    ClearTag(tag);
    for (const std::string& field : {tag.Id.str(), tag.Title.str(), tag.Artist.str(), tag.Album.str(),
                                     tag.Year.str(), tag.Comment.str(), tag.Genre.str(), tag.Track.str()}) {
        EXPECT_EQ(field, "");
    }
    EXPECT_FALSE(tag.Present);
}

// The cut drops characters from the end and raises nothing: "1234" becomes the track "123", a
// different but valid number.
TEST(TagRecord, FieldsCutToTheirBounds) {
    TTagData tag;
    tag.Title = std::string(40, 'x');
    tag.Year = std::string("19995");
    tag.Track = std::string("1234");
    EXPECT_EQ(std::string(tag.Title).size(), 30u);
    EXPECT_EQ(std::string(tag.Year), "1999");
    EXPECT_EQ(std::string(tag.Track), "123");
}

// Bytes 125 and 126 decide between a track and a 30-character comment.
TEST(TagBlockRead, TrackSlot) {
    // These 28 characters end at byte 124, so each case can set bytes 125 and 126 without touching
    // them.
    const std::string comment28 = "abcdefghijklmnopqrstuvwxyz12";
    // With a zero marker the next byte is the track, 1..255, and zero means an empty slot. With a
    // space marker 30 is still a track, but 31 and 'Z' belong to the comment. An empty track means
    // a slot without a number; "-" means the two bytes were comment text and there is no slot.
    struct Case {
        const char* name;
        int byte125;
        int byte126;
        const char* comment;
        const char* track;
    } cases[] = {
        {"zero marker, track 7", 0, 7, "abcdefghijklmnopqrstuvwxyz12", "7"},
        {"zero marker, track 31 is kept", 0, 31, "abcdefghijklmnopqrstuvwxyz12", "31"},
        {"zero marker, track 255", 0, 255, "abcdefghijklmnopqrstuvwxyz12", "255"},
        {"zero marker, no number", 0, 0, "abcdefghijklmnopqrstuvwxyz12", ""},
        {"space marker, track 30", ' ', 30, "abcdefghijklmnopqrstuvwxyz12", "30"},
        {"space marker, zero", ' ', 0, "abcdefghijklmnopqrstuvwxyz12", ""},
        {"space marker, space", ' ', ' ', "abcdefghijklmnopqrstuvwxyz12", ""},
        // A 30-character comment whose 29th character is a space keeps its last two.
        {"space then letter", ' ', 'Z', "abcdefghijklmnopqrstuvwxyz12 Z", "-"},
        // Control characters at the end are trimmed like blanks.
        {"space then 31", ' ', 31, "abcdefghijklmnopqrstuvwxyz12", "-"},
        {"letter marker", 'x', 7, "abcdefghijklmnopqrstuvwxyz12x", "-"},
        {"letter marker, letter", 'x', 'y', "abcdefghijklmnopqrstuvwxyz12xy", "-"},
    };
    for (const auto& c : cases) {
        TTagBlock block = BlockWithComment(comment28);
        block[kTrackMarkerOffset] = static_cast<std::uint8_t>(c.byte125);
        block[kTrackOffset] = static_cast<std::uint8_t>(c.byte126);
        TTagData tag = Decode(block);
        EXPECT_EQ(std::string(tag.Comment), c.comment) << c.name;
        EXPECT_EQ(std::string(tag.Track), c.track) << c.name;
    }
}

// Zero bytes turn into spaces before the ends are trimmed. That is why a zero between two words
// survives as a blank, while the zeros that fill up the field disappear.
TEST(TagBlockRead, ZeroBytesReadAsSpacesAndTextsAreTrimmed) {
    TTagBlock block = BlockWithComment("");
    // The length is given by hand, 3 + 1 + 5 = 9, because a string function would stop at the zero
    // byte.
    std::memcpy(block.data() + kTitleOffset, "two\0words", 9);  // zero byte inside the title
    std::memcpy(block.data() + kArtistOffset, "  padded  ", 10);
    // The literal is split because 'c' is a hex digit and would otherwise be read as part of the
    // \x1f escape.
    std::memcpy(block.data() + kAlbumOffset, "\x01\x1f" "ctl\x09", 6);
    block[1] = 0;  // the marker is kept as read, a zero byte there becomes a space
    TTagData tag = Decode(block);
    EXPECT_EQ(std::string(tag.Title), "two words");
    EXPECT_EQ(std::string(tag.Artist), "padded");
    EXPECT_EQ(std::string(tag.Album), "ctl");
    EXPECT_EQ(std::string(tag.Id), "T G");
    EXPECT_TRUE(tag.Present);
}

// 148 gives "-" because that is the name stored there; 149 and 255 give it because they lie past
// the table. The record therefore cannot tell these bytes apart.
TEST(TagBlockRead, GenreByte) {
    struct Case {
        int byte;
        const char* genre;
    } cases[] = {{0, "Blues"}, {17, "Rock"}, {147, "Synthpop"}, {148, "-"}, {149, "-"}, {255, "-"}};
    for (const auto& c : cases) {
        TTagBlock block = BlockWithComment("");
        block[kGenreOffset] = static_cast<std::uint8_t>(c.byte);
        EXPECT_EQ(std::string(Decode(block).Genre), c.genre) << c.byte;
    }
}

// Comparing whole blocks also checks the gaps: unused bytes must be zero, not blanks. The track
// "-" must leave bytes 125 and 126 alone, so they stay zero behind the short comment.
TEST(TagBlockWrite, LayoutAndZeroFill) {
    TTagData tag;
    tag.Title = "Morning ";  // trailing blank stored as typed
    tag.Artist = "Blue Lake";
    tag.Album = "Album";
    tag.Year = "1999";
    tag.Comment = "note";
    tag.Genre = "Death Metal";
    tag.Track = "-";
    TTagBlock block = EncodeTagBlock(tag);
    TTagBlock expected{};
    std::memcpy(expected.data(), "TAG", 3);
    std::memcpy(expected.data() + kTitleOffset, "Morning ", 8);
    std::memcpy(expected.data() + kArtistOffset, "Blue Lake", 9);
    std::memcpy(expected.data() + kAlbumOffset, "Album", 5);
    std::memcpy(expected.data() + kYearOffset, "1999", 4);
    std::memcpy(expected.data() + kCommentOffset, "note", 4);
    expected[kGenreOffset] = 22;
    EXPECT_EQ(block, expected);
}

// "-" is written as 255 although the table holds it at 148, so the encoder must not simply store
// its table index. A name outside the table, or in another case like "rock", is also written as
// 255 without an error, and its text is lost.
TEST(TagBlockWrite, GenreByte) {
    struct Case {
        const char* genre;
        int byte;
    } cases[] = {{"Blues", 0}, {"Death Metal", 22}, {"-", 255}, {" ", 255}, {"", 255}, {"Polka Dots", 255}, {"rock", 255}};
    for (const auto& c : cases) {
        TTagData tag;
        tag.Genre = c.genre;
        EXPECT_EQ(EncodeTagBlock(tag)[kGenreOffset], c.byte) << c.genre;
    }
}

// A number from 1 to 255 takes the slot and costs the comment its last two characters. With 0,
// 256, -3, "-" or an empty track the comment keeps its full 30. A leading blank or plus sign is
// accepted, so " 5" gives 5.
TEST(TagBlockWrite, TrackSlot) {
    // The characters '3' and '4' are the 29th and 30th, so they fall on bytes 97 + 28 = 125 and
    // 126. Finding them there shows that no slot was written.
    const std::string comment30 = "abcdefghijklmnopqrstuvwxyz1234";
    struct Case {
        const char* track;
        bool slot;
        int number;
    } cases[] = {
        {"7", true, 7},     {"30", true, 30},   {"31", true, 31},  {"255", true, 255}, {" 5", true, 5},
        {"+9", true, 9},    {"0", false, 0},    {"256", false, 0}, {"-3", false, 0},   {"-", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        TTagData tag;
        tag.Comment = comment30;
        tag.Track = c.track;
        TTagBlock block = EncodeTagBlock(tag);
        if (c.slot) {
            EXPECT_EQ(block[kTrackMarkerOffset], 0) << c.track;
            EXPECT_EQ(block[kTrackOffset], c.number) << c.track;
            EXPECT_EQ(std::string(Decode(block).Comment), comment30.substr(0, 28)) << c.track;
        } else {
            EXPECT_EQ(block[kTrackMarkerOffset], '3') << c.track;
            EXPECT_EQ(block[kTrackOffset], '4') << c.track;
            EXPECT_EQ(std::string(Decode(block).Comment), comment30) << c.track;
        }
    }
}

// Blanks are accepted only in front of a number: "7 " fails here while " 5" is valid. A lone blank
// fails too, although an empty track is fine.
TEST(TagBlockWrite, TrackThatIsNoNumberRaisesQuotingIt) {
    for (const char* bad : {"ab", "7 ", "1x", "+", " ", "9x9"}) {
        TTagData tag;
        tag.Track = bad;
        try {
            EncodeTagBlock(tag);
            // Reached only when the encoder did not raise. ADD_FAILURE does not end the test, so
            // the remaining strings are still tried.
            ADD_FAILURE() << "no error for '" << bad << "'";
        } catch (const EConvertError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(tag.Track) + "' is not a valid integer value");
        }
    }
}

// What is written reads back the same, for every track form the record can hold.
TEST(TagBlockRoundTrip, WriteThenRead) {
    // The "-" is paired only with long comments: behind a short one bytes 125 and 126 are both
    // zero, which reads back as an empty track.
    struct Case {
        const char* comment;
        const char* track;
        const char* readTrack;
    } cases[] = {
        {"short comment", "", ""},  // no track, short comment: an empty slot, not "-"
        {"short comment", "12", "12"},
        {"short comment", "200", "200"},
        {"exactly thirty characters long", "-", "-"},
        {"twenty-nine characters long Z", "-", "-"},  // space at 29, letter at 30
    };
    for (const auto& c : cases) {
        TTagData tag;
        tag.Title = "t";
        tag.Comment = c.comment;
        tag.Track = c.track;
        tag.Genre = "Rock";
        TTagData back = Decode(EncodeTagBlock(tag));
        EXPECT_EQ(std::string(back.Comment), c.comment) << c.comment << "/" << c.track;
        EXPECT_EQ(std::string(back.Track), c.readTrack) << c.comment << "/" << c.track;
        EXPECT_EQ(std::string(back.Genre), "Rock");
    }
}

// Guards against treating bytes above 127 as negative characters: a trim that compares signed
// values would take the final 0xff for a control character and cut it off.
TEST(TagBlockRoundTrip, HighBytesUnchanged) {
    TTagData tag;
    // Split after \xdf, since the following 'e' is a hex digit and would extend the escape.
    std::string latin1 = "Gr\xfc\xdf" "e \xe9\xff";
    tag.Title = latin1;
    TTagBlock block = EncodeTagBlock(tag);
    EXPECT_EQ(std::string(Decode(block).Title), latin1);
}

// The batch template: what is filled in replaces, an empty field keeps the file's value.
TEST(ApplyTemplate, FilledFieldsReplaceEmptyOnesKeep) {
    TTagData file;
    file.Id = "TAG";
    file.Title = "Old title";
    file.Artist = "Old artist";
    file.Album = "Old album";
    file.Year = "1999";
    file.Comment = "Old comment";
    file.Genre = "Jazz";
    file.Track = "7";
    file.Present = true;
    TTagData filled;
    filled.Artist = "New artist";
    filled.Year = "2024";
    // "-" is text, not an empty field, so it replaces the file's track 7. This is how a template
    // takes a track away.
    filled.Track = "-";
    TTagData merged = MP3Tools::ApplyTemplate(file, filled);
    EXPECT_EQ(std::string(merged.Title), "Old title");
    EXPECT_EQ(std::string(merged.Artist), "New artist");
    EXPECT_EQ(std::string(merged.Album), "Old album");
    EXPECT_EQ(std::string(merged.Year), "2024");
    EXPECT_EQ(std::string(merged.Comment), "Old comment");
    EXPECT_EQ(std::string(merged.Genre), "Jazz");
    EXPECT_EQ(std::string(merged.Track), "-");
    // Id and Present come from the file's record; the template leaves both unset here.
    EXPECT_EQ(std::string(merged.Id), "TAG");
    EXPECT_TRUE(merged.Present);

    // An empty template changes nothing; a file without a tag takes every filled field.
    TTagData none;
    EXPECT_EQ(std::string(MP3Tools::ApplyTemplate(file, none).Title), "Old title");
    // The merge only builds a record, so Present stays false although fields are now filled.
    TTagData fresh = MP3Tools::ApplyTemplate(none, filled);
    EXPECT_EQ(std::string(fresh.Artist), "New artist");
    EXPECT_EQ(std::string(fresh.Title), "");
    EXPECT_FALSE(fresh.Present);
}
