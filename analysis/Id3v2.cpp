#include "analysis/Id3v2.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "analysis/TagBlock.h"
#include "platform/Normalize.h"
#include "text/Ascii.h"
#include "text/Text.h"

namespace MP3Tools {

using Platform::TFile;

namespace {

// ---------------------------------------------------------------------------
// Header and frame facts

constexpr std::uint8_t kUnsynchronisation = 0x80;
constexpr std::uint8_t kExtendedHeader = 0x40;  // v2.2: compression, which no reader knows
constexpr std::uint8_t kFooter = 0x10;

// The second flag byte of a frame.
constexpr std::uint8_t kV3Compressed = 0x80;
constexpr std::uint8_t kV3Encrypted = 0x40;
constexpr std::uint8_t kV3Grouped = 0x20;
constexpr std::uint8_t kV4Grouped = 0x40;
constexpr std::uint8_t kV4Compressed = 0x08;
constexpr std::uint8_t kV4Encrypted = 0x04;
constexpr std::uint8_t kV4Unsynchronised = 0x02;
constexpr std::uint8_t kV4DataLength = 0x01;

// The largest end a tag may have: positions of the stream search are 32-bit.
constexpr std::int64_t kLargestTagEnd = std::numeric_limits<std::int32_t>::max();

// Reads of the tag are made in pieces of this size: one piece holds the header and the
// text frames of most tags, and a frame that is skipped costs no read of its data.
constexpr std::size_t kPiece = 4096;

std::uint32_t BigEndian(const std::uint8_t* b, int n) {
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
        value = (value << 8) | b[i];
    }
    return value;
}

bool Syncsafe(const std::uint8_t* b) { return ((b[0] | b[1] | b[2] | b[3]) & 0x80) == 0; }

std::uint32_t SyncsafeValue(const std::uint8_t* b) {
    return (std::uint32_t{b[0]} << 21) | (std::uint32_t{b[1]} << 14) | (std::uint32_t{b[2]} << 7) | b[3];
}

// A frame ID: only A-Z and 0-9.
bool IsFrameId(const std::uint8_t* b, int n) {
    for (int i = 0; i < n; ++i) {
        if (!((b[i] >= 'A' && b[i] <= 'Z') || (b[i] >= '0' && b[i] <= '9'))) {
            return false;
        }
    }
    return true;
}

// Takes out the 0x00 of each 0xFF 0x00 pair, in place.
void Resynchronise(std::vector<std::uint8_t>& data) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[out++] = data[i];
        if (data[i] == 0xFF && i + 1 < data.size() && data[i + 1] == 0x00) {
            ++i;
        }
    }
    data.resize(out);
}

// ---------------------------------------------------------------------------
// The tag's bytes

// The bytes of the tag from first to end, read from the file on demand a piece at a time,
// or all in memory (a tag unsynchronised as a whole). Nothing outside them is ever read.
class TTagBytes {
public:
    TTagBytes(const TFile& file, std::int64_t first, std::int64_t end) : file_(&file), first_(first), end_(end) {}
    explicit TTagBytes(std::vector<std::uint8_t> whole)
        : buffer_(std::move(whole)), end_(static_cast<std::int64_t>(buffer_.size())) {}

    // Takes bytes already read from the file at offset at as the piece in memory.
    void Keep(std::vector<std::uint8_t> piece, std::int64_t at) {
        buffer_ = std::move(piece);
        bufferAt_ = at;
    }

    std::int64_t First() const { return first_; }
    std::int64_t End() const { return end_; }

    // The n bytes at pos; null when they would reach past the end (or the file is shorter now).
    const std::uint8_t* At(std::int64_t pos, std::size_t n) {
        if (pos < first_ || static_cast<std::int64_t>(n) > end_ - pos) {
            return nullptr;
        }
        if (pos >= bufferAt_ && pos + static_cast<std::int64_t>(n) <= bufferAt_ + static_cast<std::int64_t>(buffer_.size())) {
            return buffer_.data() + (pos - bufferAt_);
        }
        if (file_ == nullptr) {
            return nullptr;
        }
        std::size_t want = std::max(n, static_cast<std::size_t>(std::min<std::int64_t>(kPiece, end_ - pos)));
        buffer_.resize(want);
        std::size_t got = file_->ReadAt(pos, buffer_.data(), want);
        buffer_.resize(got);
        bufferAt_ = pos;
        return got >= n ? buffer_.data() : nullptr;
    }

    // Every byte from pos to the end is 0.
    bool ZerosToEnd(std::int64_t pos) {
        while (pos < end_) {
            std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(kPiece, end_ - pos));
            const std::uint8_t* b = At(pos, n);
            if (b == nullptr || std::any_of(b, b + n, [](std::uint8_t c) { return c != 0; })) {
                return false;
            }
            pos += static_cast<std::int64_t>(n);
        }
        return true;
    }

private:
    const TFile* file_ = nullptr;
    std::vector<std::uint8_t> buffer_;
    std::int64_t bufferAt_ = 0;
    std::int64_t first_ = 0;
    std::int64_t end_ = 0;
};

// ---------------------------------------------------------------------------
// Texts

// UTF-8 bytes as valid UTF-8: each byte that is not part of a valid character is U+FFFD.
std::string ValidUtf8(std::string_view bytes) {
    if (Text::IsUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string text;
    text.reserve(bytes.size() + 8);
    for (std::size_t i = 0; i < bytes.size();) {
        const Text::TDecoded d = Text::DecodeAt(bytes, i);
        Text::AppendUtf8(text, d.character);  // kReplacement when not valid
        i += d.length;
    }
    return text;
}

// UTF-16 code units as UTF-8; a lone surrogate, and an odd last byte, are U+FFFD.
std::string Utf16ToUtf8(const std::uint8_t* b, std::size_t n, bool littleEndian) {
    std::u16string units(n / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint8_t first = b[2 * i];
        const std::uint8_t second = b[2 * i + 1];
        units[i] = static_cast<char16_t>(littleEndian ? (first | (second << 8)) : ((first << 8) | second));
    }
    std::string text = Text::FromUtf16(units);
    if (n % 2 != 0) {
        Text::AppendUtf8(text, Text::kReplacement);
    }
    return text;
}

// The values of a text: the data after the encoding byte, split at its terminators (0x00,
// or 0x00 0x00 at an even offset in UTF-16), at most the first `most`. A value ends at its
// terminator or at the end of the data. At least one value, maybe empty.
struct TRawValue {
    const std::uint8_t* data;
    std::size_t size;
};

std::vector<TRawValue> SplitValues(const std::uint8_t* b, std::size_t n, bool wide, std::size_t most) {
    std::vector<TRawValue> values;
    std::size_t start = 0;
    const std::size_t step = wide ? 2 : 1;
    for (std::size_t i = 0; i + step <= n; i += step) {
        bool terminator = wide ? (b[i] == 0 && b[i + 1] == 0) : b[i] == 0;
        if (terminator) {
            values.push_back({b + start, i - start});
            start = i + step;
            if (values.size() == most) {
                return values;
            }
        }
    }
    if (start < n || values.empty()) {
        values.push_back({b + start, n - start});
    }
    return values;
}

// The decoded values of a text; empty when its encoding byte is unknown.
std::optional<std::vector<TId3v2Text>> DecodeValues(std::uint8_t encoding, const std::uint8_t* b, std::size_t n,
                                                    std::size_t most) {
    if (encoding > 3) {
        return std::nullopt;
    }
    const bool wide = encoding == 1 || encoding == 2;
    std::vector<TRawValue> raw = SplitValues(b, n, wide, most);
    std::vector<TId3v2Text> values;
    // Encoding 1: each value begins with its own mark; one without takes the first mark the
    // frame holds, else big-endian.
    auto mark = [](const TRawValue& v) -> int {
        if (v.size >= 2 && v.data[0] == 0xFF && v.data[1] == 0xFE) {
            return 1;  // little-endian
        }
        if (v.size >= 2 && v.data[0] == 0xFE && v.data[1] == 0xFF) {
            return 2;  // big-endian
        }
        return 0;
    };
    int firstMark = 0;
    if (encoding == 1) {
        for (const TRawValue& v : raw) {
            if ((firstMark = mark(v)) != 0) {
                break;
            }
        }
    }
    for (const TRawValue& v : raw) {
        TId3v2Text text;
        text.Unicode = encoding != 0;
        switch (encoding) {
        case 0:
            text.Text.assign(reinterpret_cast<const char*>(v.data), v.size);
            break;
        case 1: {
            int own = mark(v);
            std::size_t skip = own != 0 ? 2 : 0;
            text.Text = Utf16ToUtf8(v.data + skip, v.size - skip, (own != 0 ? own : firstMark) == 1);
            break;
        }
        case 2:
            text.Text = Utf16ToUtf8(v.data, v.size, false);
            break;
        default:
            text.Text = ValidUtf8(std::string_view(reinterpret_cast<const char*>(v.data), v.size));
            break;
        }
        values.push_back(std::move(text));
    }
    return values;
}

// ---------------------------------------------------------------------------
// Fields

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The first four characters when they are four digits, else empty.
std::string FourDigits(const std::string& text) {
    if (text.size() >= 4 && std::all_of(text.begin(), text.begin() + 4, IsDigit)) {
        return text.substr(0, 4);
    }
    return std::string();
}

// The leading digits before any "/": 1..255, else 0.
int TrackNumber(const std::string& text) {
    int number = 0;
    std::size_t i = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        number = std::min(number * 10 + (text[i] - '0'), 1000);
    }
    return i > 0 && number >= 1 && number <= 255 ? number : 0;
}

std::string_view TrimBlanks(std::string_view text) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Other spellings of genres of the table, as players and taggers write them.
struct TGenreSpelling {
    std::string_view name;
    std::uint8_t index;
};
constexpr std::array<TGenreSpelling, 17> kGenreSpellings = {{
    {"Jazz-Funk", 29},        {"Alternative Rock", 40}, {"Alt. Rock", 40},      {"Gangsta Rap", 59},
    {"Psychadelic", 67},      {"Folk Rock", 81},        {"Folk-Rock", 81},      {"Fast Fusion", 84},
    {"Bebop", 85},            {"Avant-garde", 90},      {"A Cappella", 123},    {"Dancehall", 125},
    {"Hardcore Techno", 129}, {"Worldbeat", 133},       {"Afro-Punk", 133},     {"Thrash Metal", 144},
    {"J-Pop", 146},
}};

constexpr int kLastStandardGenre = 147;

// The genre byte of one element: "n" with n <= 147, a name of entries 0-147 or one of the
// other spellings in any letter case; 255 for anything else.
std::uint8_t ResolveGenre(std::string_view element) {
    if (element.empty()) {
        return kNoGenre;
    }
    if (std::all_of(element.begin(), element.end(), IsDigit)) {
        int number = 0;
        for (char c : element) {
            number = std::min(number * 10 + (c - '0'), 1000);
        }
        return number <= kLastStandardGenre ? static_cast<std::uint8_t>(number) : kNoGenre;
    }
    for (int i = 0; i <= kLastStandardGenre; ++i) {
        if (Text::SameIgnoringAsciiCase(GenreNames[static_cast<std::size_t>(i)], element)) {
            return static_cast<std::uint8_t>(i);
        }
    }
    for (const TGenreSpelling& spelling : kGenreSpellings) {
        if (Text::SameIgnoringAsciiCase(spelling.name, element)) {
            return spelling.index;
        }
    }
    return kNoGenre;
}

// ---------------------------------------------------------------------------
// The walk over the frames

enum class TField { None, Title, Artist, Album, Year, OldYear, Comment, Track, Genre };

TField FieldOf(const std::uint8_t* id, int n) {
    struct TName {
        std::string_view id;
        TField field;
    };
    static constexpr std::array<TName, 15> kNames = {{
        {"TIT2", TField::Title}, {"TPE1", TField::Artist},  {"TALB", TField::Album},  {"TDRC", TField::Year},
        {"TYER", TField::OldYear}, {"COMM", TField::Comment}, {"TRCK", TField::Track}, {"TCON", TField::Genre},
        {"TT2", TField::Title},  {"TP1", TField::Artist},   {"TAL", TField::Album},   {"TYE", TField::OldYear},
        {"COM", TField::Comment}, {"TRK", TField::Track},   {"TCO", TField::Genre},
    }};
    std::string_view name(reinterpret_cast<const char*>(id), static_cast<std::size_t>(n));
    for (const TName& entry : kNames) {
        if (entry.id == name) {
            return entry.field;
        }
    }
    return TField::None;
}

// What the walk has taken so far.
struct TTaken {
    bool title = false, artist = false, album = false, year = false, oldYear = false, comment = false, track = false,
         genre = false;
    std::string oldYearText;
    std::vector<std::string> genreValues;
};

// Takes a frame's data (its added bytes taken off) into the tag when its field has none yet.
void TakeFrame(TField field, const std::uint8_t* data, std::size_t n, int version, TId3v2Tag& tag, TTaken& taken) {
    if (n == 0) {
        return;
    }
    const std::uint8_t encoding = data[0];
    if (field == TField::Comment) {
        // encoding, language (3), description, terminator, text
        if (taken.comment || n < 4) {
            return;
        }
        auto values = DecodeValues(encoding, data + 4, n - 4, 2);
        if (values && values->front().Text.empty()) {
            tag.Comment = values->size() > 1 ? (*values)[1] : TId3v2Text{std::string(), encoding != 0};
            taken.comment = true;
        }
        return;
    }
    // Of a v2.4 list only the first value counts, except in TCON, whose values all count.
    const bool list = field == TField::Genre && version == 4;
    auto values = DecodeValues(encoding, data + 1, n - 1, list ? std::numeric_limits<std::size_t>::max() : 1);
    if (!values) {
        return;
    }
    TId3v2Text& first = values->front();
    auto take = [&](bool& done, TId3v2Text& into) {
        if (!done) {
            into = std::move(first);
            done = true;
        }
    };
    switch (field) {
    case TField::Title:
        take(taken.title, tag.Title);
        break;
    case TField::Artist:
        take(taken.artist, tag.Artist);
        break;
    case TField::Album:
        take(taken.album, tag.Album);
        break;
    case TField::Year:
        if (!taken.year) {
            tag.Year = FourDigits(first.Text);
            taken.year = true;
        }
        break;
    case TField::OldYear:
        if (!taken.oldYear) {
            taken.oldYearText = FourDigits(first.Text);
            taken.oldYear = true;
        }
        break;
    case TField::Track:
        if (!taken.track) {
            tag.Track = TrackNumber(first.Text);
            taken.track = true;
        }
        break;
    case TField::Genre:
        if (!taken.genre) {
            for (TId3v2Text& value : *values) {
                taken.genreValues.push_back(std::move(value.Text));
            }
            taken.genre = true;
        }
        break;
    default:
        break;
    }
}

// The size of a v2.4 frame whose header is at pos. Some writers put plain big-endian sizes
// there: a size with a byte of 0x80 or more is plain; a syncsafe size above 127 is read as
// plain when only the plain reading is followed by a frame ID, a 0 byte or the tag's end.
std::int64_t V4FrameSize(TTagBytes& bytes, std::int64_t pos, const std::uint8_t* sizeBytes) {
    const std::uint32_t plain = BigEndian(sizeBytes, 4);
    if (!Syncsafe(sizeBytes)) {
        return plain;
    }
    const std::uint32_t syncsafe = SyncsafeValue(sizeBytes);
    if (syncsafe <= 127) {
        return syncsafe;
    }
    auto followedWell = [&](std::int64_t next) {
        if (next == bytes.End()) {
            return true;
        }
        const std::uint8_t* b = bytes.At(next, 1);
        if (b == nullptr) {
            return false;
        }
        if (*b == 0) {
            return true;
        }
        b = bytes.At(next, 4);
        return b != nullptr && IsFrameId(b, 4);
    };
    const std::int64_t data = pos + kId3v2HeaderSize;
    if (followedWell(data + syncsafe) || !followedWell(data + plain)) {
        return syncsafe;
    }
    return plain;
}

// One frame as the walk finds it: positions are those of the tag's bytes.
struct TFrameSpan {
    std::array<std::uint8_t, 4> id{};  // v2.2: three characters and a 0
    std::int64_t pos = 0;              // its header
    std::int64_t dataPos = 0;
    std::int64_t size = 0;             // of its data
    std::uint8_t format = 0;           // the second flag byte (v2.2: 0)

    std::int64_t End() const { return dataPos + size; }
    std::string_view Id() const {
        return std::string_view(reinterpret_cast<const char*>(id.data()), id[3] == 0 ? 3 : 4);
    }
};

// Walks the frames from pos to the tag's end, giving each to visit, which returns false to
// end the walk there. True when the walk ended cleanly: at the tag's end, or at a 0 byte
// from which every byte to the end is 0.
template <class TVisit>
bool ForEachFrame(TTagBytes& bytes, std::int64_t pos, int version, TVisit&& visit) {
    const int idSize = version == 2 ? 3 : 4;
    const int headerSize = version == 2 ? 6 : 10;
    const std::int64_t end = bytes.End();
    while (true) {
        if (pos == end) {
            return true;
        }
        const std::uint8_t* b = bytes.At(pos, 1);
        if (b == nullptr) {
            return false;
        }
        if (*b == 0) {  // padding
            return bytes.ZerosToEnd(pos);
        }
        b = bytes.At(pos, static_cast<std::size_t>(headerSize));
        if (b == nullptr || !IsFrameId(b, idSize)) {
            return false;
        }
        TFrameSpan frame;
        std::copy(b, b + idSize, frame.id.begin());
        frame.format = version == 2 ? 0 : b[9];
        frame.size = version == 2   ? BigEndian(b + 3, 3)
                     : version == 3 ? BigEndian(b + 4, 4)
                                    : V4FrameSize(bytes, pos, b + 4);
        if (frame.size > end - pos - headerSize) {
            return false;  // the frame would end past the tag
        }
        frame.pos = pos;
        frame.dataPos = pos + headerSize;
        pos = frame.End();
        if (!visit(frame)) {
            return false;
        }
    }
}

// A frame whose data cannot be taken: compressed or encrypted.
bool Unreadable(const TFrameSpan& frame, int version) {
    return (version == 3 && (frame.format & (kV3Compressed | kV3Encrypted)) != 0) ||
           (version == 4 && (frame.format & (kV4Compressed | kV4Encrypted)) != 0);
}

// The data of a frame with its added bytes (group byte, data length indicator) taken off,
// resynchronised first where its flags say so. Empty when it has none; false when its bytes
// cannot be read.
bool FrameContent(TTagBytes& bytes, const TFrameSpan& frame, int version, bool unsynchronised,
                  std::vector<std::uint8_t>& data) {
    std::size_t added = 0;
    bool frameUnsynchronised = false;
    if (version == 3) {
        added = (frame.format & kV3Grouped) != 0 ? 1 : 0;
    } else if (version == 4) {
        added = ((frame.format & kV4Grouped) != 0 ? 1 : 0) + ((frame.format & kV4DataLength) != 0 ? 4 : 0);
        frameUnsynchronised = unsynchronised || (frame.format & kV4Unsynchronised) != 0;
    }
    const std::uint8_t* b = bytes.At(frame.dataPos, static_cast<std::size_t>(frame.size));
    if (b == nullptr) {
        return false;
    }
    data.assign(b, b + frame.size);
    if (frameUnsynchronised) {
        Resynchronise(data);
    }
    if (data.size() <= added) {
        data.clear();  // shorter than its added bytes
    } else {
        data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(added));
    }
    return true;
}

// Walks the frames from pos to the tag's end, taking the fields of the frames FieldOf names.
void WalkFrames(TTagBytes& bytes, std::int64_t pos, int version, bool unsynchronised, TId3v2Tag& tag) {
    const int idSize = version == 2 ? 3 : 4;
    TTaken taken;
    std::vector<std::uint8_t> data;
    tag.EndedCleanly = ForEachFrame(bytes, pos, version, [&](const TFrameSpan& frame) {
        const TField field = FieldOf(frame.id.data(), idSize);
        if (field == TField::None || frame.size == 0 || Unreadable(frame, version)) {
            return true;  // never read: a picture of any size costs nothing
        }
        if (!FrameContent(bytes, frame, version, unsynchronised, data)) {
            return false;
        }
        if (!data.empty()) {
            TakeFrame(field, data.data(), data.size(), version, tag, taken);
        }
        return true;
    });
    if (tag.Year.empty()) {
        tag.Year = taken.oldYearText;
    }
    if (taken.genre) {
        tag.Genre = Id3v2GenreIndex(taken.genreValues);
    }
}

}  // namespace

std::uint8_t Id3v2GenreIndex(const std::vector<std::string>& values) {
    for (const std::string& value : values) {
        std::string_view rest = value;
        // Leading "(...)" groups, then the text after the last one; "((" starts a text with "(".
        while (rest.size() >= 2 && rest[0] == '(' && rest[1] != '(') {
            std::size_t close = rest.find(')');
            if (close == std::string_view::npos) {
                break;
            }
            std::uint8_t genre = ResolveGenre(TrimBlanks(rest.substr(1, close - 1)));
            if (genre != kNoGenre) {
                return genre;
            }
            rest.remove_prefix(close + 1);
        }
        if (rest.size() >= 2 && rest[0] == '(' && rest[1] == '(') {
            rest.remove_prefix(1);
        }
        std::uint8_t genre = ResolveGenre(TrimBlanks(rest));
        if (genre != kNoGenre) {
            return genre;
        }
    }
    return kNoGenre;
}

TId3v2Tag ReadId3v2Tag(const TFile& file) {
    TId3v2Tag tag;
    // One read serves the header and the first frames of most tags.
    std::vector<std::uint8_t> first(kPiece);
    first.resize(file.ReadAt(0, first.data(), first.size()));
    if (first.size() < kId3v2HeaderSize) {
        return tag;
    }
    const std::uint8_t* header = first.data();
    const int version = header[3];
    const std::uint8_t flags = header[5];
    if (std::memcmp(header, "ID3", 3) != 0 || version < 2 || version > 4 || header[4] == 0xFF ||
        !Syncsafe(header + 6)) {
        return tag;
    }
    const std::int64_t size = SyncsafeValue(header + 6);
    const std::int64_t end = kId3v2HeaderSize + size + (version == 4 && (flags & kFooter) != 0 ? 10 : 0);
    if (end > file.SizeAtOpen() || end > kLargestTagEnd) {
        return tag;  // not a tag the stream search accepts either
    }
    tag.Version = version;
    tag.State = TId3v2State::Unreadable;
    if (version == 2 && (flags & kExtendedHeader) != 0) {
        return tag;  // compressed as a whole, by a scheme no version defines
    }
    const bool unsynchronised = (flags & kUnsynchronisation) != 0;
    std::optional<TTagBytes> bytes;
    if (unsynchronised && version < 4) {
        // Unsynchronised as a whole: everything after the header is read and resynchronised
        // before the extended header and the frames are looked at.
        std::vector<std::uint8_t> whole(static_cast<std::size_t>(size));
        whole.resize(file.ReadAt(kId3v2HeaderSize, whole.data(), whole.size()));
        Resynchronise(whole);
        bytes.emplace(std::move(whole));
    } else {
        bytes.emplace(file, kId3v2HeaderSize, kId3v2HeaderSize + size);
        bytes->Keep(std::move(first), 0);
    }
    std::int64_t pos = bytes->First();
    if (version >= 3 && (flags & kExtendedHeader) != 0) {
        const std::uint8_t* b = bytes->At(pos, 4);
        // A flag set with frames right after it (a writer's slip) is taken as not set.
        if (b == nullptr || !IsFrameId(b, 4)) {
            if (b == nullptr) {
                return tag;
            }
            // v2.3: the size leaves out its own 4 bytes; v2.4: syncsafe, counting itself (a
            // size with a byte of 0x80 or more read as plain, as for frames).
            std::int64_t extended = version == 3 ? 4 + std::int64_t{BigEndian(b, 4)}
                                    : Syncsafe(b) ? SyncsafeValue(b)
                                                  : BigEndian(b, 4);
            if (extended > bytes->End() - pos) {
                return tag;
            }
            pos += extended;
        }
    }
    tag.State = TId3v2State::Readable;
    WalkFrames(*bytes, pos, version, unsynchronised && version == 4, tag);
    return tag;
}

TId3v2Tag ReadId3v2Tag(const std::string& path) {
    TFile file(path, TFile::Access::Read);
    TId3v2Tag tag = ReadId3v2Tag(file);
    file.Close();
    return tag;
}

namespace {

// The text as bytes of the page: encoding 0 as it is, other texts as typed text is stored.
std::string InCodePage(const TId3v2Text& text, const Text::TCodePage& page) {
    return text.Unicode ? Text::EncodeTyped(text.Text, page, Platform::kNormalForms) : text.Text;
}

}  // namespace

std::string Id3v2TextAsId3v1(const TId3v2Text& text, const Text::TCodePage& page) {
    return InCodePage(text, page);
}

TTagData Id3v2AsId3v1(const TId3v2Tag& tag, const Text::TCodePage& page) {
    TTagData values;
    if (tag.State != TId3v2State::Readable) {
        return values;
    }
    values.Title = InCodePage(tag.Title, page);
    values.Artist = InCodePage(tag.Artist, page);
    values.Album = InCodePage(tag.Album, page);
    values.Year = tag.Year;
    values.Track = tag.Track != 0 ? std::to_string(tag.Track) : std::string();
    // A block with a track leaves 28 bytes for the comment.
    const std::string comment = InCodePage(tag.Comment, page);
    values.Comment = tag.Track != 0 ? comment.substr(0, 28) : comment;
    values.Genre = tag.Genre < kGenreCount ? GenreNames[tag.Genre] : GenreNames[kGenreCount - 1];
    return values;
}

std::vector<std::string_view> DifferingFields(const TTagData& stored, const TTagData& fromId3v2) {
    TTagData a;
    TTagData b;
    DecodeTagBlock(EncodeTagBlock(stored), a);
    DecodeTagBlock(EncodeTagBlock(fromId3v2), b);
    auto track = [](const std::string& text) { return text.empty() || text == "-" ? std::string() : text; };
    std::vector<std::string_view> fields;
    auto compare = [&](std::string_view name, bool same) {
        if (!same) {
            fields.push_back(name);
        }
    };
    compare("Title", a.Title == b.Title);
    compare("Artist", a.Artist == b.Artist);
    compare("Album", a.Album == b.Album);
    compare("Year", a.Year == b.Year);
    compare("Comment", a.Comment == b.Comment);
    compare("Genre", a.Genre == b.Genre);
    compare("Track", track(a.Track) == track(b.Track));
    return fields;
}

}  // namespace MP3Tools

// ---------------------------------------------------------------------------
// Updating the tag in place

namespace MP3Tools {

namespace {

// The record as the 128-byte block holds it: texts after the block's trim, the comment cut
// to 28 bytes when there is a track.
TTagData AsStored(const TTagData& tag) {
    TTagData stored;
    DecodeTagBlock(EncodeTagBlock(tag), stored);
    return stored;
}

bool Named(const std::vector<std::string_view>& fields, std::string_view name) {
    return std::find(fields.begin(), fields.end(), name) != fields.end();
}

// A text as a frame stores it: its encoding byte and its bytes. ISO-8859-1 when every
// character is in it, else UTF-16 little-endian after its mark (v2.3) or UTF-8 (v2.4).
struct TFrameText {
    std::uint8_t encoding = 0;
    std::string bytes;
    std::string empty = std::string(1, '\0');  // an empty text with its terminator
};

TFrameText FrameText(std::string_view utf8, int version) {
    bool latin1 = true;
    for (std::size_t i = 0; i < utf8.size() && latin1;) {
        const Text::TDecoded d = Text::DecodeAt(utf8, i);
        latin1 = d.valid && d.character <= 0xFF;
        i += d.length;
    }
    if (latin1) {
        return {0, Text::Encode(utf8, Text::kLatin1)};
    }
    if (version == 4) {
        return {3, std::string(utf8)};
    }
    TFrameText text{1, "\xFF\xFE", std::string("\xFF\xFE\0\0", 4)};
    for (char16_t unit : Text::ToUtf16(utf8)) {
        text.bytes += static_cast<char>(unit & 0xFF);
        text.bytes += static_cast<char>(unit >> 8);
    }
    return text;
}

// A text frame's data: the encoding byte, then the text.
std::string TextFrameData(std::string_view utf8, int version) {
    TFrameText text = FrameText(utf8, version);
    return static_cast<char>(text.encoding) + text.bytes;
}

// A comment's data: encoding, language, an empty description and the text.
std::string CommentFrameData(std::string_view utf8, std::string_view language, int version) {
    TFrameText text = FrameText(utf8, version);
    std::string data(1, static_cast<char>(text.encoding));
    data += language;
    data += text.empty;
    return data + text.bytes;
}

// A whole frame: its header (flags 00 00) and data.
void AppendFrame(std::vector<std::uint8_t>& out, std::string_view id, const std::string& data, int version) {
    const auto size = static_cast<std::uint32_t>(data.size());
    out.insert(out.end(), id.begin(), id.end());
    if (version == 4) {
        for (int shift : {21, 14, 7, 0}) {
            out.push_back(static_cast<std::uint8_t>((size >> shift) & 0x7F));
        }
    } else {
        for (int shift : {24, 16, 8, 0}) {
            out.push_back(static_cast<std::uint8_t>((size >> shift) & 0xFF));
        }
    }
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), data.begin(), data.end());
}

// The genre's name as players spell it: two entries of the table have other names there.
std::string Id3v2GenreName(const std::string& name) {
    switch (GenreIndex(name)) {
    case 133:
        return "Afro-Punk";
    case 144:
        return "Thrash Metal";
    default:
        return name;
    }
}

// The first value of a text frame's data; empty when its encoding is unknown.
std::string FirstValue(const std::vector<std::uint8_t>& data) {
    if (data.empty()) {
        return std::string();
    }
    auto values = DecodeValues(data[0], data.data() + 1, data.size() - 1, 1);
    return values ? (values->front().Unicode ? values->front().Text : Text::Decode(values->front().Text, Text::kLatin1))
                  : std::string();
}

// A comment frame's data with an empty description (of a known encoding).
bool WithoutDescription(const std::vector<std::uint8_t>& data) {
    if (data.size() < 4) {
        return false;
    }
    auto values = DecodeValues(data[0], data.data() + 4, data.size() - 4, 2);
    return values && values->front().Text.empty();
}

// The "/N" after a track's number, as the old text holds it; empty for none.
std::string TrackTotal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
    }
    return i < text.size() && text[i] == '/' ? text.substr(i) : std::string();
}

// The new data of each carried ID: empty when the field was emptied (its frames go).
struct TNewFrames {
    std::map<std::string_view, std::optional<std::string>> data;  // by ID; COMM and TRCK made at their frame
    std::string comment;  // the comment's text, UTF-8
    std::string track;    // the track's number
    bool commentEmptied = false;
    bool trackEmptied = false;
};

TNewFrames NewFrames(const TTagData& written, const std::vector<std::string_view>& fields,
                     const Text::TCodePage& page, int version) {
    const TTagData stored = AsStored(written);
    TNewFrames frames;
    auto text = [&](std::string_view id, const std::string& bytes) {
        if (bytes.empty()) {
            frames.data[id] = std::nullopt;
        } else {
            frames.data[id] = TextFrameData(Text::Decode(bytes, page), version);
        }
    };
    if (Named(fields, "Title")) {
        text("TIT2", stored.Title);
    }
    if (Named(fields, "Artist")) {
        text("TPE1", stored.Artist);
    }
    if (Named(fields, "Album")) {
        text("TALB", stored.Album);
    }
    if (Named(fields, "Year")) {
        text("TDRC", stored.Year);
        text("TYER", stored.Year);
    }
    if (Named(fields, "Genre")) {
        text("TCON", stored.Genre == "-" ? std::string() : Id3v2GenreName(stored.Genre));
    }
    if (Named(fields, "Comment")) {
        frames.comment = Text::Decode(stored.Comment.str(), page);
        frames.commentEmptied = frames.comment.empty();
        frames.data["COMM"] = std::string();  // made at its frame
    }
    if (Named(fields, "Track")) {
        frames.track = stored.Track == "-" ? std::string() : std::string(stored.Track);
        frames.trackEmptied = frames.track.empty();
        frames.data["TRCK"] = std::string();  // made at its frame
    }
    return frames;
}

// The ID of frame when it holds a carried field; empty otherwise.
std::string_view CarriedId(const TFrameSpan& frame, const TNewFrames& frames) {
    auto it = frames.data.find(frame.Id());
    return it != frames.data.end() ? it->first : std::string_view();
}

// The frames of the updated tag, in order from the first frame's place: each an old frame's
// bytes, read from the file only when it moves, or new bytes.
class TPieces {
public:
    explicit TPieces(std::int64_t start) : end_(start) {}

    void Keep(const TFrameSpan& frame) { Push({frame.pos, frame.End() - frame.pos, {}}); }
    void Add(std::string_view id, const std::string& data, int version) {
        TPiece piece;
        AppendFrame(piece.bytes, id, data, version);
        piece.length = static_cast<std::int64_t>(piece.bytes.size());
        Push(std::move(piece));
    }
    void Zeros(std::int64_t n) {
        if (n > 0) {
            Push({-1, n, std::vector<std::uint8_t>(static_cast<std::size_t>(n), 0)});
        }
    }
    // Where the pieces end.
    std::int64_t End() const { return end_; }

    // From the first piece not in its old place to the end of the last one; none when every
    // piece is an old frame in its own place.
    std::optional<std::pair<std::int64_t, std::int64_t>> Changed() const {
        std::optional<std::pair<std::int64_t, std::int64_t>> span;
        for (const TPiece& piece : pieces_) {
            if (piece.from != piece.at) {
                if (!span) {
                    span.emplace(piece.at, piece.at);
                }
                span->second = piece.at + piece.length;
            }
        }
        return span;
    }

    // The n bytes of the pieces from offset at: new bytes as made, old frames read.
    std::vector<std::uint8_t> Bytes(const TFile& file, std::int64_t at, std::size_t n) const {
        std::vector<std::uint8_t> out(n);
        for (const TPiece& piece : pieces_) {
            const std::int64_t from = std::max(piece.at, at);
            const std::int64_t to = std::min(piece.at + piece.length, at + static_cast<std::int64_t>(n));
            if (from >= to) {
                continue;
            }
            std::uint8_t* into = out.data() + (from - at);
            const auto count = static_cast<std::size_t>(to - from);
            if (piece.from < 0 || !piece.bytes.empty()) {
                std::memcpy(into, piece.bytes.data() + (from - piece.at), count);
            } else {
                file.ReadExact(piece.from + (from - piece.at), into, count);
            }
        }
        return out;
    }

private:
    struct TPiece {
        std::int64_t from = -1;  // the old frame's place; -1 for new bytes
        std::int64_t length = 0;
        std::vector<std::uint8_t> bytes;  // new bytes
        std::int64_t at = 0;              // its place in the updated tag
    };
    void Push(TPiece piece) {
        piece.at = end_;
        end_ += piece.length;
        pieces_.push_back(std::move(piece));
    }
    std::vector<TPiece> pieces_;
    std::int64_t end_;
};

// Writes n bytes at offset; when the write fails, the old bytes are put back as far as the
// system lets, and the error is raised.
void WriteOrPutBack(TFile& file, std::int64_t offset, const std::uint8_t* bytes, const std::uint8_t* old,
                    std::size_t n) {
    try {
        file.WriteExact(offset, bytes, n);
    } catch (const Platform::EFileError&) {
        try {
            file.WriteExact(offset, old, n);
        } catch (const Platform::EFileError&) {
            // The first error is the one to tell.
        }
        throw;
    }
}

}  // namespace

std::string_view Id3v2RefusalReason(TId3v2Refusal refusal) {
    switch (refusal) {
    case TId3v2Refusal::None:
        return "";
    case TId3v2Refusal::NoRoom:
        return "no room";
    case TId3v2Refusal::Unsynchronised:
        return "unsynchronised";
    case TId3v2Refusal::ExtendedHeader:
        return "extended header";
    case TId3v2Refusal::Footer:
        return "footer";
    case TId3v2Refusal::Compressed:
        return "compressed or encrypted frame";
    case TId3v2Refusal::NotUnderstood:
        return "frames not understood";
    case TId3v2Refusal::Version22:
        return "version 2.2";
    case TId3v2Refusal::Unreadable:
        return "unreadable";
    }
    return "";
}

std::vector<std::string_view> CarriedFields(const TTagData& old, const TTagData& written, const TId3v2Tag& tag,
                                            const Text::TCodePage& page) {
    std::vector<std::string_view> changed = DifferingFields(old, written);
    if (tag.State == TId3v2State::None) {
        return {};
    }
    if (tag.State != TId3v2State::Readable) {
        return changed;
    }
    const std::vector<std::string_view> differing = DifferingFields(written, Id3v2AsId3v1(tag, page));
    std::vector<std::string_view> carried;
    for (std::string_view field : changed) {
        if (Named(differing, field)) {
            carried.push_back(field);
        }
    }
    return carried;
}

TId3v2Refusal UpdateId3v2Tag(TFile& file, const TTagData& written, const std::vector<std::string_view>& fields,
                             const Text::TCodePage& page) {
    if (fields.empty()) {
        return TId3v2Refusal::None;
    }
    std::uint8_t header[kId3v2HeaderSize];
    if (file.ReadAt(0, header, sizeof header) < sizeof header || std::memcmp(header, "ID3", 3) != 0 ||
        header[3] < 2 || header[3] > 4 || header[4] == 0xFF || !Syncsafe(header + 6)) {
        return TId3v2Refusal::None;  // no tag to update
    }
    const int version = header[3];
    const std::uint8_t flags = header[5];
    const std::int64_t size = SyncsafeValue(header + 6);
    if (version == 2) {
        return TId3v2Refusal::Version22;
    }
    if (kId3v2HeaderSize + size > file.SizeAtOpen()) {
        return TId3v2Refusal::None;  // not a tag the reader takes
    }
    if ((flags & kUnsynchronisation) != 0) {
        return TId3v2Refusal::Unsynchronised;
    }
    if ((flags & kExtendedHeader) != 0) {
        return TId3v2Refusal::ExtendedHeader;
    }
    if (version == 4 && (flags & kFooter) != 0) {
        return TId3v2Refusal::Footer;
    }

    // The frames, walked as the reader walks them: only the frames of carried fields are read.
    TTagBytes bytes(file, kId3v2HeaderSize, kId3v2HeaderSize + size);
    std::vector<TFrameSpan> frames;
    const bool clean = ForEachFrame(bytes, kId3v2HeaderSize, version, [&](const TFrameSpan& frame) {
        frames.push_back(frame);
        return true;
    });
    if (!clean) {
        return TId3v2Refusal::NotUnderstood;
    }
    TNewFrames carried = NewFrames(written, fields, page, version);
    for (const TFrameSpan& frame : frames) {
        if (!CarriedId(frame, carried).empty() && Unreadable(frame, version)) {
            return TId3v2Refusal::Compressed;
        }
    }

    // The new frames as pieces: old frames kept (read only when they move) and new ones.
    // Each carried ID's first frame is replaced where it stands (the comment's first without
    // a description), its further frames dropped.
    TPieces pieces(kId3v2HeaderSize);
    std::vector<std::string_view> placed;
    bool commentPlaced = false;
    std::vector<std::uint8_t> content;
    for (const TFrameSpan& frame : frames) {
        const std::string_view id = CarriedId(frame, carried);
        const bool first = !id.empty() && !Named(placed, id);
        if (id == "COMM") {
            if (!FrameContent(bytes, frame, version, false, content)) {
                return TId3v2Refusal::NotUnderstood;
            }
            if (commentPlaced || !WithoutDescription(content)) {
                pieces.Keep(frame);
                continue;
            }
            commentPlaced = true;
            if (!carried.commentEmptied) {
                const std::string language(reinterpret_cast<const char*>(content.data() + 1), 3);
                pieces.Add(id, CommentFrameData(carried.comment, language, version), version);
            }
        } else if (id.empty()) {
            pieces.Keep(frame);
        } else if (first) {
            placed.push_back(id);
            if (id == "TRCK" && !carried.trackEmptied) {
                if (!FrameContent(bytes, frame, version, false, content)) {
                    return TId3v2Refusal::NotUnderstood;
                }
                pieces.Add(id, TextFrameData(carried.track + TrackTotal(FirstValue(content)), version), version);
            } else if (const auto& data = carried.data[id]; data && id != "TRCK") {
                pieces.Add(id, *data, version);
            }
        }
        // A further frame of a carried ID is dropped.
    }
    // Fields that had no frame, after the last frame. A year goes in the version's own frame.
    const bool hadYear = Named(placed, "TDRC") || Named(placed, "TYER");
    for (const auto& [id, data] : carried.data) {
        if (Named(placed, id) || (id == "TDRC" && (hadYear || version == 3)) ||
            (id == "TYER" && (hadYear || version == 4))) {
            continue;
        }
        if (id == "COMM") {
            if (!commentPlaced && !carried.commentEmptied) {
                pieces.Add(id, CommentFrameData(carried.comment, "XXX", version), version);
            }
        } else if (id == "TRCK") {
            if (!carried.trackEmptied) {
                pieces.Add(id, TextFrameData(carried.track, version), version);
            }
        } else if (data) {
            pieces.Add(id, *data, version);
        }
    }
    if (pieces.End() > kId3v2HeaderSize + size) {
        return TId3v2Refusal::NoRoom;
    }
    // Where the frames now end earlier, zeros take the place of the old bytes.
    const std::int64_t oldEnd = frames.empty() ? kId3v2HeaderSize : frames.back().End();
    pieces.Zeros(oldEnd - pieces.End());

    // The bytes from the first piece that is not in its old place to the last, then only the
    // run of them that differs from the old bytes, in one write.
    std::optional<std::pair<std::int64_t, std::int64_t>> span = pieces.Changed();
    if (!span) {
        return TId3v2Refusal::None;
    }
    const auto n = static_cast<std::size_t>(span->second - span->first);
    std::vector<std::uint8_t> out = pieces.Bytes(file, span->first, n);
    std::vector<std::uint8_t> old(n);
    file.ReadExact(span->first, old.data(), n);
    const auto firstDiffering = std::mismatch(old.begin(), old.end(), out.begin()).first - old.begin();
    if (firstDiffering == static_cast<std::ptrdiff_t>(n)) {
        return TId3v2Refusal::None;
    }
    const auto lastDiffering = old.rend() - std::mismatch(old.rbegin(), old.rend(), out.rbegin()).first;
    WriteOrPutBack(file, span->first + firstDiffering, out.data() + firstDiffering, old.data() + firstDiffering,
                   static_cast<std::size_t>(lastDiffering - firstDiffering));
    return TId3v2Refusal::None;
}

}  // namespace MP3Tools
