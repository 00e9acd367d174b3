// Files with an ID3v2 tag at their start for the Qt window tests: the tag built byte by byte,
// then MPEG frames, then an ID3v1 block when given.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

#include "../core/Id3v2Fixtures.h"
#include "main_fixture.h"

namespace MainTest {

inline QByteArray AsBytes(const Id3v2Fixtures::Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// A v2.3 tag of Latin-1 texts: title, artist, year 1997, track "3/12", genre "(13)" (Pop).
inline QByteArray Id3v2(const std::string& title, const std::string& artist) {
    namespace F = Id3v2Fixtures;
    using F::operator+;
    return AsBytes(F::Tag(3, F::Frame(3, "TIT2", F::Latin1(title)) + F::Frame(3, "TPE1", F::Latin1(artist)) +
                                 F::Frame(3, "TYER", F::Latin1("1997")) +
                                 F::Frame(3, "TRCK", F::Latin1("3/12")) +
                                 F::Frame(3, "TCON", F::Latin1("(13)")) + F::Bytes(32, 0)));
}

// A v2.2 tag flagged compressed: nothing can be taken from it.
inline QByteArray UnreadableId3v2() {
    namespace F = Id3v2Fixtures;
    using F::operator+;
    return AsBytes(F::Tag(2, F::Frame(2, "TT2", F::Latin1("Packed")), 0x40));
}

inline QString Id3v2File(const TSandbox& sandbox, const QString& name, const QByteArray& id3v2,
                         const TagBytes* v1 = nullptr) {
    const QString path = sandbox.File(name);
    WriteBytes(path, id3v2 + Frames(8) + (v1 != nullptr ? Tag(*v1) : QByteArray()));
    return path;
}

// The ID3v1 forms of Id3v2("Real Title", "Real Artist"), and one with another title.
inline const TagBytes kId3v2Same{"Real Title", "Real Artist", "", "1997", "", 3, 13};
inline const TagBytes kId3v2Other{"Old Title", "Real Artist", "", "1997", "", 3, 13};

}  // namespace MainTest
