#!/usr/bin/env python3
"""The independent side of the ID3v2 tests, done with mutagen.

    id3v2_mutagen.py write DIR   writes the fixtures that mutagen can make into DIR
    id3v2_mutagen.py read DIR    prints, as JSON, what mutagen reads from every *.mp3 in DIR

Each file written holds a few frames of MPEG audio after its tag. What is read is, per file,
the tag's version and the first value of each field as mutagen decodes it (null when
mutagen finds no such frame, or no tag at all).
"""
import json
import os
import sys

from mutagen.id3 import COMM, ID3, TALB, TCON, TDRC, TIT2, TPE1, TRCK, TYER, ID3NoHeaderError

# Four MPEG-1 Layer III frame headers (128 kbit/s, 44.1 kHz) as the audio after the tag.
AUDIO = b"\xff\xfb\x90\x00" + b"\x00" * 413

# The same texts in each version: a Latin-1 letter, Cyrillic (no page byte), a long dash.
SAME = {
    "title": "Grüße",
    "artist": "Мария",
    "album": "Köln – Live",
    "year": "1997",
    "comment": "Schön",
    "track": "3/12",
    "genre": "(13)",
}


def write(path, frames, version, encoding=None):
    with open(path, "wb") as f:
        f.write(AUDIO)
    tag = ID3()
    for frame in frames:
        if encoding is not None and hasattr(frame, "encoding"):
            frame.encoding = encoding
        tag.add(frame)
    tag.save(path, v2_version=version, padding=lambda info: 64)


def same_texts(encoding, version):
    year = TDRC if version == 4 else TYER
    return [
        TIT2(encoding=encoding, text=SAME["title"]),
        TPE1(encoding=encoding, text=SAME["artist"]),
        TALB(encoding=encoding, text=SAME["album"]),
        year(encoding=0, text=SAME["year"]),
        COMM(encoding=encoding, lang="eng", desc="", text=SAME["comment"]),
        TRCK(encoding=0, text=SAME["track"]),
        TCON(encoding=0, text=SAME["genre"]),
    ]


def write_all(folder):
    def w(name, frames, version=4, encoding=None):
        write(os.path.join(folder, name + ".mp3"), frames, version, encoding)

    w("m_v23_utf16", same_texts(1, 3), 3)
    w("m_v24_utf16", same_texts(1, 4), 4)
    w("m_v24_utf16be", same_texts(2, 4), 4)
    w("m_v24_utf8", same_texts(3, 4), 4)
    # CP1251 bytes in an encoding-0 frame, as Russian taggers wrote them: mutagen takes the
    # text as Latin-1, so its characters are the bytes.
    cp1251 = "Мария".encode("cp1251").decode("latin-1")
    w("m_v23_latin1_cp1251", [TIT2(encoding=0, text=cp1251), TPE1(encoding=0, text="ÿÀ")], 3)
    for name, text in [
        ("paren_13", "(13)"),
        ("13", "13"),
        ("paren_13_pop", "(13)Pop"),
        ("rx_13", "(RX)(13)"),
        ("51_39", "(51)(39)"),
        ("4_eurodisco", "(4)Eurodisco"),
        ("thrash", "Thrash Metal"),
        ("podcast", "Podcast"),
        ("200", "(200)"),
    ]:
        w("m_tcon_" + name, [TIT2(encoding=0, text="x"), TCON(encoding=0, text=text)], 4)
    w("m_tcon_list", [TCON(encoding=3, text=["Podcast", "Rock"])], 4)
    for name, text in [("3_12", "3/12"), ("300", "300"), ("x", "x")]:
        w("m_trck_" + name, [TRCK(encoding=0, text=text)], 4)
    w("m_tdrc", [TDRC(encoding=0, text="2011-05-03")], 4)
    w("m_tyer", [TYER(encoding=0, text="1997")], 3)
    w("m_comm_itunnorm", [
        COMM(encoding=0, lang="eng", desc="iTunNORM", text=" 00000A2B 0000098C"),
        COMM(encoding=1, lang="deu", desc="", text="Der echte"),
    ], 3)
    w("m_title45", [TIT2(encoding=1, text="A title of forty-five characters, all of them")], 3)
    w("m_nfc_emoji", [TIT2(encoding=1, text="Cafe\u0301 \U0001F600 ok")], 3)


def first(tag, key):
    frames = tag.getall(key)
    if not frames or not frames[0].text:
        return None
    return str(frames[0].text[0])


def read_all(folder):
    out = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".mp3"):
            continue
        try:
            tag = ID3(os.path.join(folder, name))
        except ID3NoHeaderError:
            out[name] = None
            continue
        except Exception as error:  # a tag mutagen refuses
            out[name] = {"error": type(error).__name__}
            continue
        comment = None
        for frame in tag.getall("COMM"):
            if frame.desc == "" and frame.text:
                comment = str(frame.text[0])
                break
        tcon = tag.getall("TCON")
        out[name] = {
            "version": "2.%d" % tag.version[1],
            "title": first(tag, "TIT2"),
            "artist": first(tag, "TPE1"),
            "album": first(tag, "TALB"),
            "year": first(tag, "TDRC"),
            "comment": comment,
            "track": first(tag, "TRCK"),
            "genre": [str(t) for t in tcon[0].text] if tcon else None,
        }
    json.dump(out, sys.stdout, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("write", "read"):
        sys.exit(__doc__)
    (write_all if sys.argv[1] == "write" else read_all)(sys.argv[2])
