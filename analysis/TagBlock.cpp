/*
 * Converts tag records to and from the 128-byte block that ends a tagged file, and holds the genre
 * list both directions share. Encoding starts from a zeroed block, copies the texts to fixed
 * offsets, then sets the genre byte and, last, the track bytes that overlap the comment. Decoding
 * works the other way and has to settle whether a track slot exists before it knows how long the
 * comment is. Nothing here touches a file: TagFile.cpp reads and writes the blocks and calls these
 * functions in between. The template and genre list helpers work on records and names alone.
 */
#include "analysis/TagBlock.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "text/Ascii.h"

namespace MP3Tools {

// A name's position is the number stored in the genre byte ("Blues" is 0, "Rock" is 17), so
// inserting or reordering entries would change the genre of tags already written.
const std::array<std::string_view, kGenreCount> GenreNames = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk",
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave",
    "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American",
    "Cabaret", "New Wave", "Psychedelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk",
    "Folk/Rock", "National Folk", "Swing", "Fast-Fusion", "Bebob", "Latin", "Revival", "Celtic",
    "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour",
    "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
    "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A capella",
    "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie",
    "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal",
    "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa",
    "Trash Metal", "Anime", "Jpop", "Synthpop", "-"};

void ClearTag(TTagData& tag) { tag = TTagData{}; }

// A filled field replaces the one in tag and an empty one leaves it alone, so a template cannot
// blank a field. Members not listed below, such as Id and Present, come from tag.
TTagData ApplyTemplate(const TTagData& tag, const TTagData& filled) {
    TTagData merged = tag;
    // Generic because the bounded fields differ in type with their widths.
    auto take = [](auto& field, const auto& text) {
        if (!text.empty()) {
            field = text;
        }
    };
    take(merged.Title, filled.Title);
    take(merged.Artist, filled.Artist);
    take(merged.Album, filled.Album);
    take(merged.Year, filled.Year);
    take(merged.Comment, filled.Comment);
    take(merged.Genre, filled.Genre);
    take(merged.Track, filled.Track);
    return merged;
}

// Appends without clearing, so a list that already has entries keeps them in front. The closing
// "-" entry is added too.
void FillGenreList(std::vector<std::string>& list) {
    for (std::string_view name : GenreNames) {
        list.emplace_back(name);
    }
}

// The match is exact, letter case included: "Rock" gives 17, while "rock" gives kNoGenre.
std::uint8_t GenreIndex(const std::string& name) {
    auto it = std::find(GenreNames.begin(), GenreNames.end(), name);
    return it == GenreNames.end() ? kNoGenre : static_cast<std::uint8_t>(it - GenreNames.begin());
}

namespace {

// Removes every character with a code from 0 to 32 at both ends.
std::string Trim(std::string_view text) {
    // Without the unsigned cast, bytes from 128 up would be negative where char is signed, and
    // accented letters at the ends would be trimmed as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// The run-time's integer conversion: leading blanks, an optional sign, decimal digits, and
// nothing after them. Raises EConvertError quoting the text.
long ToInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= 32) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        value = value * 10 + (text[i] - '0');
        if (value > std::numeric_limits<int>::max()) {
            break;
        }
    }
    // No digits covers an empty text, blanks alone and a lone sign. Stopping short of the end
    // covers trailing characters: "5/12" stops at index 1 and raises, and so does "5 " with its
    // trailing blank.
    if (digits == 0 || i != text.size()) {
        throw EConvertError("'" + text + "' is not a valid integer value");
    }
    return negative ? -value : value;
}

// Each text field of the block is as wide as the record's bound for it, so a record's text
// always fits its field; the fields lie end to end from the marker to the genre byte.
template <typename Text>
constexpr int kWidth = int(Text::Bound);
constexpr int kMarkerWidth = kWidth<decltype(TTagData::Id)>;
constexpr int kTitleWidth = kWidth<decltype(TTagData::Title)>;
constexpr int kArtistWidth = kWidth<decltype(TTagData::Artist)>;
constexpr int kAlbumWidth = kWidth<decltype(TTagData::Album)>;
constexpr int kYearWidth = kWidth<decltype(TTagData::Year)>;
constexpr int kCommentWidth = kWidth<decltype(TTagData::Comment)>;
// With a track slot the comment ends at the slot's marker byte.
constexpr int kSlotCommentWidth = kTrackMarkerOffset - kCommentOffset;

// Together these checks tie the record's bounds to the block's offsets: changing one without the
// other stops the build instead of shifting fields in written tags.
static_assert(kMarkerWidth == kTitleOffset);
static_assert(kTitleOffset + kTitleWidth == kArtistOffset);
static_assert(kArtistOffset + kArtistWidth == kAlbumOffset);
static_assert(kAlbumOffset + kAlbumWidth == kYearOffset);
static_assert(kYearOffset + kYearWidth == kCommentOffset);
static_assert(kCommentOffset + kCommentWidth == kGenreOffset);
static_assert(kGenreOffset + 1 == kTagSize);

// Copies the characters without a terminator. A short text is ended by the zeros already in the
// block, and a text of full width runs right up to the next field. There is no length check, as
// the bound N equals the field's width.
template <std::size_t N>
void PutText(TTagBlock& block, int offset, const TBoundedText<N>& text) {
    std::memcpy(block.data() + offset, text.c_str(), text.size());
}

}  // namespace

// Reads exactly three bytes and needs no terminator after them.
bool IsTagMarker(const std::uint8_t* bytes) {
    return Text::SameIgnoringAsciiCase(std::string_view(reinterpret_cast<const char*>(bytes), 3), "TAG");
}

// Texts come from a working copy, but the genre and track bytes come from the block itself: in the
// copy a zero marker byte has become a space, and the two kinds of slot could not be told apart.
// The marker is not checked here; callers test it with IsTagMarker first or pass a block they
// encoded.
void DecodeTagBlock(const TTagBlock& block, TTagData& tag) {
    // The working text: zero bytes of offsets 0..126 read as spaces; the genre byte stays.
    std::string text(block.begin(), block.end());
    // Trim would drop zeros at the ends anyway; this matters for zeros inside a field, where "AB",
    // a zero and "CD" read as "AB CD".
    std::replace(text.begin(), text.begin() + kGenreOffset, '\0', ' ');
    auto field = [&](int offset, int width) { return Trim(std::string_view(text).substr(offset, width)); };

    tag.Id = text.substr(0, kMarkerWidth);
    tag.Title = field(kTitleOffset, kTitleWidth);
    tag.Artist = field(kArtistOffset, kArtistWidth);
    tag.Album = field(kAlbumOffset, kAlbumWidth);
    tag.Year = field(kYearOffset, kYearWidth);
    std::uint8_t genre = block[kGenreOffset];
    // A byte beyond the list reads as the last entry. Its number is not kept, since encoding "-"
    // writes kNoGenre.
    tag.Genre = genre < kGenreCount ? GenreNames[genre] : GenreNames[kGenreCount - 1];

    // Track slot (ID3v1.1): byte 125 = 0 marks a track 1..255 in byte 126; byte 125 = 32 with
    // byte 126 = 1..30 is read the same way (older writers padded with spaces). Byte 126 = 0
    // (or 32 after a space) is a slot without a number. Anything else is a 30-character comment.
    std::uint8_t marker = block[kTrackMarkerOffset];
    std::uint8_t track = block[kTrackOffset];
    bool slot = false;
    if (marker == 0) {
        slot = true;
        tag.Track = track == 0 ? std::string() : std::to_string(track);
    } else if (marker == ' ') {
        // After a space, byte 126 may just as well be the last character of a long comment, so
        // only low values count as a track: 7 is track 7, but 65 is the letter "A" and leaves a
        // 30-character comment.
        if (track >= 1 && track <= 30) {
            slot = true;
            tag.Track = std::to_string(track);
        } else if (track == 0 || track == ' ') {
            slot = true;
            tag.Track = std::string();
        }
    }
    if (!slot) {
        // "-" means the block has no slot, while an empty Track means a slot without a number.
        // Encoding treats both as no track.
        tag.Track = "-";
    }
    // Has to follow the slot test. With bytes 0 and 65 the track is "65", and reading the full
    // width would also put an "A" at the end of the comment.
    tag.Comment = field(kCommentOffset, slot ? kSlotCommentWidth : kCommentWidth);
    tag.Present = true;
}

// The marker is written as "TAG" whatever tag.Id holds. The block is built in memory before
// WriteBlock changes the file, so a Track that raises leaves the file's block as it was.
TTagBlock EncodeTagBlock(const TTagData& tag) {
    TTagBlock block{};
    std::memcpy(block.data(), "TAG", kMarkerWidth);
    PutText(block, kTitleOffset, tag.Title);
    PutText(block, kArtistOffset, tag.Artist);
    PutText(block, kAlbumOffset, tag.Album);
    PutText(block, kYearOffset, tag.Year);
    PutText(block, kCommentOffset, tag.Comment);

    const std::string& genre = tag.Genre;
    // "-" is tested before the lookup because GenreIndex would find it in the list and return its
    // position there instead of kNoGenre.
    block[kGenreOffset] = genre.empty() || genre == " " || genre == "-" ? kNoGenre : GenreIndex(genre);

    const std::string& track = tag.Track;
    // "-" is what decoding gives for a block without a slot; passed on to ToInteger it would raise
    // as a sign without digits.
    if (!track.empty() && track != "-") {
        long number = ToInteger(track);
        // Track zero or above 255 has no slot: the comment keeps bytes 125 and 126.
        if (number >= 1 && number <= 255) {
            // Runs after the comment is copied, because the slot takes that field's last two
            // bytes: a 30-character comment with track "7" keeps 28 characters, followed by 0 and
            // 7.
            block[kTrackMarkerOffset] = 0;
            block[kTrackOffset] = static_cast<std::uint8_t>(number);
        }
    }
    return block;
}

}  // namespace MP3Tools
