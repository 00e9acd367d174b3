// ID3v2 tags built byte by byte, for the layouts no tagging library writes on request.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Id3v2Fixtures {

using Bytes = std::vector<std::uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes Raw(const std::string& bytes) { return Bytes(bytes.begin(), bytes.end()); }

inline Bytes Syncsafe(std::uint32_t n) {
    return {static_cast<std::uint8_t>((n >> 21) & 0x7F), static_cast<std::uint8_t>((n >> 14) & 0x7F),
            static_cast<std::uint8_t>((n >> 7) & 0x7F), static_cast<std::uint8_t>(n & 0x7F)};
}

inline Bytes BigEndian(std::uint32_t n, int width) {
    Bytes b;
    for (int i = width - 1; i >= 0; --i) {
        b.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    }
    return b;
}

// Text frame data: the encoding byte, then the bytes as given (terminators included by the caller).
inline Bytes Latin1(const std::string& bytes) { return Bytes{0} + Raw(bytes); }
inline Bytes Utf8(const std::string& text) { return Bytes{3} + Raw(text); }

// UTF-16 code units, little- or big-endian, without a mark.
inline Bytes Units(const std::u16string& text, bool littleEndian) {
    Bytes b;
    for (char16_t c : text) {
        auto hi = static_cast<std::uint8_t>(c >> 8);
        auto lo = static_cast<std::uint8_t>(c & 0xFF);
        if (littleEndian) {
            b.push_back(lo);
            b.push_back(hi);
        } else {
            b.push_back(hi);
            b.push_back(lo);
        }
    }
    return b;
}
// The mark of the byte order, then the code units.
inline Bytes Marked(const std::u16string& text, bool littleEndian = true) {
    return (littleEndian ? Bytes{0xFF, 0xFE} : Bytes{0xFE, 0xFF}) + Units(text, littleEndian);
}
// Encoding 1 with the mark of the byte order; encoding 2 (big-endian, no mark).
inline Bytes Utf16(const std::u16string& text, bool littleEndian = true) { return Bytes{1} + Marked(text, littleEndian); }
inline Bytes Utf16Be(const std::u16string& text) { return Bytes{2} + Units(text, false); }

// COMM data: encoding, language, description, terminator, text (encoding 0).
inline Bytes Comment(const std::string& description, const std::string& text) {
    return Bytes{0} + Raw("eng") + Raw(description) + Bytes{0} + Raw(text);
}

// A frame of the version: v2.2 ID 3 + size 3; v2.3 ID 4 + size 4 + flags 2; v2.4 the same with
// a syncsafe size, or the plain big-endian size some writers put there.
inline Bytes Frame(int version, const std::string& id, const Bytes& data, std::uint8_t format = 0,
                   bool plainSize = false) {
    const auto size = static_cast<std::uint32_t>(data.size());
    if (version == 2) {
        return Raw(id) + BigEndian(size, 3) + data;
    }
    Bytes sizeBytes = version == 3 || plainSize ? BigEndian(size, 4) : Syncsafe(size);
    return Raw(id) + sizeBytes + Bytes{0, format} + data;
}

// The tag header and the body as given (frames, padding); the size counts the body.
inline Bytes Tag(int version, const Bytes& body, std::uint8_t flags = 0) {
    return Raw("ID3") + Bytes{static_cast<std::uint8_t>(version), 0, flags} +
           Syncsafe(static_cast<std::uint32_t>(body.size())) + body;
}

// Unsynchronisation: a 0x00 after every 0xFF that is followed by 0xE0 or more or by 0x00,
// and after a final 0xFF.
inline Bytes Unsynchronise(const Bytes& data) {
    Bytes out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        out.push_back(data[i]);
        if (data[i] == 0xFF && (i + 1 == data.size() || data[i + 1] >= 0xE0 || data[i + 1] == 0x00)) {
            out.push_back(0x00);
        }
    }
    return out;
}

// A few MPEG-1 Layer III frame headers after the tags.
inline Bytes Audio() {
    Bytes b;
    for (int i = 0; i < 4; ++i) {
        b = b + Bytes{0xFF, 0xFB, 0x90, 0x00} + Bytes(413, 0);
    }
    return b;
}

// ---------------------------------------------------------------------------
// The layouts, as files by name (".mp3"): what mutagen cannot be asked to write, and the
// damage no writer means. The ID3v2 tests read them; the fuzzer starts from them.

inline const std::u16string kTitle = u"Gr\u00fc\u00dfe";
inline const std::u16string kArtist = u"\u041c\u0430\u0440\u0438\u044f";  // Мария
inline const std::u16string kAlbum = u"K\u00f6ln \u2013 Live";

inline std::map<std::string, Bytes> Layouts() {
    std::map<std::string, Bytes> files;
    auto add = [&](const std::string& name, const Bytes& bytes) { files[name + ".mp3"] = bytes + Audio(); };

    add("b_v22_utf16", Tag(2, Frame(2, "TT2", Utf16(kTitle)) + Frame(2, "TP1", Utf16(kArtist)) +
                                  Frame(2, "TAL", Utf16(kAlbum)) + Frame(2, "TYE", Latin1("1997")) +
                                  Frame(2, "COM", Bytes{1} + Raw("eng") + Marked(u"") + Bytes{0, 0} + Marked(u"Sch\u00f6n")) +
                                  Frame(2, "TRK", Latin1("3/12")) + Frame(2, "TCO", Latin1("(13)")) + Bytes(32, 0)));
    add("b_v23_utf16_big_endian_mark", Tag(3, Frame(3, "TIT2", Utf16(kTitle, false)) + Frame(3, "TPE1", Utf16(kArtist, false))));
    // Encoding 1 without a mark is big-endian.
    add("b_v23_utf16_no_mark", Tag(3, Frame(3, "TIT2", Bytes{1} + Units(u"K\u00f6ln", false))));
    // A v2.4 list: the second value has no mark and takes the first value's (little-endian).
    add("b_v24_list_marks", Tag(4, Frame(4, "TCON", Utf16(u"Podcast") + Bytes{0, 0} + Units(u"Rock", true)) +
                                       Frame(4, "TIT2", Latin1(std::string("First\0Second", 12)))));
    // COMM: an empty description holding only its mark; the text without one takes it.
    add("b_comm_utf16_marks", Tag(3, Frame(3, "COMM", Bytes{1} + Raw("eng") + Bytes{0xFF, 0xFE, 0, 0} +
                                                          Units(u"Hi there", true))));

    // Unsynchronisation: an FF E0 pair inside a text (and a picture full of FF bytes before
    // it) is stored as FF 00 E0.
    Bytes picture = Bytes{0} + Raw("image/jpeg") + Bytes{0, 3, 0} + Bytes(300, 0xFF) + Bytes{0xE0, 0xFF, 0x00};
    add("b_unsync_tag_v23", Tag(3, Unsynchronise(Frame(3, "APIC", picture) + Frame(3, "TIT2", Latin1("\xff\xe0x")) +
                                                 Frame(3, "TPE1", Latin1("Artist"))),
                                0x80));
    add("b_unsync_tag_v22", Tag(2, Unsynchronise(Frame(2, "TT2", Latin1("\xff\xe0v22"))), 0x80));
    add("b_unsync_frame_v24",
        Tag(4, Frame(4, "TIT2", Unsynchronise(Syncsafe(4) + Latin1("\xff\xe0y")), 0x03) +
                   Frame(4, "TPE1", Bytes{0, 0xFF, 0x00} + Raw("kept"))));  // no flag: the 00 stays and ends the text
    add("b_unsync_header_v24", Tag(4, Frame(4, "TIT2", Unsynchronise(Latin1("\xff\xe0z"))), 0x80));
    add("b_data_length_v24", Tag(4, Frame(4, "TPE1", Syncsafe(4) + Latin1("Dli"), 0x01)));
    // A frame shorter than the bytes its flags add is skipped; the next of its ID counts.
    add("b_shorter_than_added_v24", Tag(4, Frame(4, "TIT2", Bytes{0, 0, 1}, 0x01) + Frame(4, "TIT2", Latin1("Next"))));

    // Extended headers: v2.3's size leaves itself out, v2.4's counts itself.
    add("b_ext_v23", Tag(3, BigEndian(6, 4) + Bytes{0, 0} + BigEndian(0, 4) + Frame(3, "TIT2", Latin1("Ext")), 0x40));
    add("b_ext_v24", Tag(4, Syncsafe(6) + Bytes{1, 0} + Frame(4, "TIT2", Latin1("Ext4")), 0x40));
    add("b_ext_flag_without_header", Tag(3, Frame(3, "TIT2", Latin1("NoExt")), 0x40));
    add("b_ext_overrun", Tag(3, BigEndian(0x7FFFF, 4) + Frame(3, "TIT2", Latin1("Lost")), 0x40));
    add("b_v22_compressed", Tag(2, Frame(2, "TT2", Latin1("Packed")), 0x40));

    // Frame flags: a group byte before the data; compressed and encrypted frames skipped.
    add("b_grouped_v23", Tag(3, Frame(3, "TIT2", Bytes{0x05} + Latin1("Grouped"), 0x20)));
    add("b_grouped_v24", Tag(4, Frame(4, "TIT2", Bytes{0x05} + Latin1("Grouped"), 0x40) +
                                    Frame(4, "TPE1", Bytes{0x06} + Syncsafe(7) + Latin1("Both!!"), 0x41)));
    add("b_compressed_v23", Tag(3, Frame(3, "TIT2", BigEndian(40, 4) + Raw("x\x9c junk"), 0x80) +
                                       Frame(3, "TPE1", Latin1("Plain")) + Frame(3, "TIT2", Latin1("Second"))));
    add("b_encrypted_v24", Tag(4, Frame(4, "TIT2", Bytes{0x80} + Raw("secret"), 0x04) + Frame(4, "TALB", Latin1("Album"))));

    // The walk's ends: a frame past the tag, a frame of size 0, an ID that is none.
    add("b_overrun", Tag(3, Frame(3, "TIT2", Latin1("Before")) + Raw("TPE1") + BigEndian(5000, 4) + Bytes{0, 0} +
                                Latin1("Never")));
    add("b_size0", Tag(3, Frame(3, "TIT2", Bytes{}) + Frame(3, "TPE1", Latin1("After")) + Frame(3, "TIT2", Latin1("Later"))));
    add("b_bad_frame_id", Tag(3, Frame(3, "TIT2", Latin1("Kept")) + Frame(3, "tpe1", Latin1("Lower"))));

    // v2.4 with plain sizes: 200 has a byte of 0x80 or more; 20,000 (00 00 4E 20) is below
    // 0x80 in every byte, and only its plain reading lands on the next frame.
    add("b_v24_plain_sizes", Tag(4, Frame(4, "PRIV", Raw("owner") + Bytes{0} + Bytes(194, 0xAA), 0, true) +
                                        Frame(4, "APIC", picture + Bytes(20000 - picture.size(), 0xAA), 0, true) +
                                        Frame(4, "TIT2", Latin1("Plain sizes"), 0, true) + Bytes(16, 0)));
    // A 200 KB picture before the text frames.
    add("b_picture_first", Tag(3, Frame(3, "APIC", picture + Bytes(200000, 0xAA)) +
                                      Frame(3, "TIT2", Latin1("After the cover")) + Frame(3, "TPE1", Latin1("Artist")) +
                                      Bytes(1024, 0)));
    // Only the tag at offset 0: not a second one behind it, nor one at the end.
    add("b_stacked", Tag(3, Frame(3, "TIT2", Latin1("First"))) + Tag(3, Frame(3, "TIT2", Latin1("Second")) +
                                                                       Frame(3, "TPE1", Latin1("Second"))));
    files["b_tag_at_end.mp3"] = Audio() + Tag(4, Frame(4, "TIT2", Latin1("End")));
    files["b_riff.mp3"] = Raw("RIFF") + BigEndian(1000, 4) + Raw("WAVEid3 ") + Tag(3, Frame(3, "TIT2", Latin1("Riff")));
    files["b_tag_past_file.mp3"] = Raw("ID3\x03") + Bytes{0, 0} + Syncsafe(100000) + Frame(3, "TIT2", Latin1("Long"));

    // Texts that no writer means: no terminator, an odd UTF-16 length, lone surrogates,
    // broken UTF-8, an unknown encoding, only the encoding byte.
    add("b_no_terminator", Tag(3, Frame(3, "TIT2", Latin1("Open")) + Frame(3, "COMM", Bytes{0} + Raw("engNo terminator"))));
    add("b_odd_utf16", Tag(3, Frame(3, "TIT2", Bytes{1, 0xFF, 0xFE, 'A', 0, 'B'})));
    add("b_surrogates", Tag(3, Frame(3, "TIT2", Utf16(u"A\xd800" u"B")) + Frame(3, "TPE1", Utf16(u"X\U0001F600Y"))));
    add("b_invalid_utf8", Tag(4, Frame(4, "TIT2", Utf8("A\xc3" "B\xe2\x82" "C"))));
    add("b_unknown_encoding", Tag(3, Frame(3, "TIT2", Bytes{7} + Raw("Seven")) + Frame(3, "TIT2", Latin1("Known"))));
    add("b_only_encoding_byte", Tag(3, Frame(3, "TIT2", Bytes{1}) + Frame(3, "TPE1", Latin1("x"))));
    return files;
}

}  // namespace Id3v2Fixtures
