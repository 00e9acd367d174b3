// Files with an ID3v2 tag at their start, for the window's tests on every toolkit: the tag
// built byte by byte, then MPEG frames, then an ID3v1 block when asked.
#pragma once

#include <string>

#include "FormsRig.h"
#include "Id3v2Fixtures.h"

namespace FormsTest {

// A v2.3 tag of Latin-1 texts; an empty text leaves its frame out. Track and genre as
// their frames' texts ("3/12", "(13)").
struct TId3v2Fields {
    std::string title, artist, album, year, comment, track, genre;
};

inline Id3v2Fixtures::Bytes Id3v2TagOf(const TId3v2Fields& f) {
    using namespace Id3v2Fixtures;
    Bytes body;
    const auto text = [&](const char* id, const std::string& value) {
        if (!value.empty()) {
            body = body + Frame(3, id, Latin1(value));
        }
    };
    text("TIT2", f.title);
    text("TPE1", f.artist);
    text("TALB", f.album);
    text("TYER", f.year);
    if (!f.comment.empty()) {
        body = body + Frame(3, "COMM", Comment("", f.comment));
    }
    text("TRCK", f.track);
    text("TCON", f.genre);
    return Tag(3, body + Bytes(64, 0));  // with padding, as writers leave it
}

// The tag's bytes, eight MPEG frames, and the ID3v1 block when v1 is given.
inline std::string Id3v2Mp3(const std::string& path, const Id3v2Fixtures::Bytes& id3v2,
                            const TTag* v1 = nullptr) {
    TestUtil::Bytes bytes(id3v2.begin(), id3v2.end());
    const TestUtil::Bytes audio = Frames(8);
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    if (v1 != nullptr) {
        const auto block = TagBlock(*v1);
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    TestUtil::WriteFile(path, bytes);
    return path;
}

inline std::string Id3v2Mp3(const std::string& path, const TId3v2Fields& fields, const TTag* v1 = nullptr) {
    return Id3v2Mp3(path, Id3v2TagOf(fields), v1);
}

// A v2.2 tag flagged compressed: there, but nothing can be taken from it.
inline Id3v2Fixtures::Bytes UnreadableId3v2() {
    using namespace Id3v2Fixtures;
    return Tag(2, Frame(2, "TT2", Latin1("Packed")), 0x40);
}

// The fields of the ID3v2 tag the tests use; its ID3v1 form is kId3v1Form.
inline const TId3v2Fields kId3v2{"Real Title", "Real Artist", "Real Album", "1997", "Nice", "3/12", "(13)"};
inline const TTag kId3v1Form{"Real Title", "Real Artist", "Real Album", "1997", "Nice", 3, 13};

}  // namespace FormsTest
