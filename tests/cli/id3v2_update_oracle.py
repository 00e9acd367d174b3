#!/usr/bin/env python3
"""The independent side of the tests of updating an ID3v2 tag in place.

    id3v2_update_oracle.py make DIR     writes the fixtures into DIR
    id3v2_update_oracle.py read FILE    prints, as JSON, what the file holds

The fixtures with ordinary tags are written by mutagen; those with layouts that mutagen does
not write (a refusal's cause, a v2.3 tag holding TDRC, two TIT2 frames) are put together
byte by byte here. What is read: the file's size, its ID3v2 header, the tag's frames as this
script's own walk finds them (ID, flags, data), a hash of the audio between the tags, the
ID3v1 block, and the frames as mutagen and (when installed) eyeD3 decode them.
"""
import hashlib
import json
import os
import struct
import sys
import zlib

from mutagen.id3 import APIC, COMM, ID3, TALB, TCON, TDRC, TIT2, TPE1, TRCK, TXXX, TYER

# A few MPEG-1 Layer III frame headers (128 kbit/s, 44.1 kHz) as the audio after the tag.
AUDIO = (b"\xff\xfb\x90\x00" + bytes(i & 0xFF for i in range(7, 420))) * 3
PICTURE = bytes((i * 37) & 0xFF for i in range(3000))


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def frame(fid, data, version=4, flags=b"\x00\x00", size=None):
    size = len(data) if size is None else size
    return fid + (syncsafe(size) if version == 4 else struct.pack(">I", size)) + flags + data


def tag(version, frames, padding=0, flags=0, after_header=b"", size=None):
    body = after_header + b"".join(frames) + b"\x00" * padding
    size = len(body) if size is None else size
    return b"ID3" + bytes([version, 0, flags]) + syncsafe(size) + body


def latin1(text):
    return b"\x00" + text.encode("latin-1")


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def full_tag(tags, year=TDRC):
    tags.add(TIT2(encoding=0, text="Old Title"))
    tags.add(TPE1(encoding=0, text="Old Artist"))
    tags.add(TALB(encoding=0, text="Old Album"))
    tags.add(year(encoding=0, text="1999"))
    tags.add(COMM(encoding=0, lang="deu", desc="", text="Old comment"))
    tags.add(COMM(encoding=0, lang="eng", desc="iTunNORM", text=" 00000A2B 00000B3C"))
    tags.add(TRCK(encoding=0, text="3/12"))
    tags.add(TCON(encoding=0, text="Rock"))
    tags.add(TXXX(encoding=3, desc="Mood", text="Calm"))
    tags.add(APIC(encoding=0, mime="image/png", type=3, desc="", data=PICTURE))


def with_mutagen(path, version, fill):
    write(path, AUDIO)
    tags = ID3()
    fill(tags)
    tags.save(path, v2_version=version, padding=lambda info: 1024)


def make(folder):
    os.makedirs(folder, exist_ok=True)
    p = lambda name: os.path.join(folder, name)
    with_mutagen(p("v24.mp3"), 4, full_tag)
    with_mutagen(p("v23.mp3"), 3, lambda t: full_tag(t, TYER))
    with_mutagen(p("v24_utf16.mp3"), 4, lambda t: (t.add(TIT2(encoding=1, text="Old Title")),
                                                    t.add(APIC(encoding=0, mime="image/png", type=3, desc="",
                                                               data=PICTURE))))
    with_mutagen(p("v23_sparse.mp3"), 3, lambda t: t.add(APIC(encoding=0, mime="image/png", type=3, desc="",
                                                              data=PICTURE)))
    with_mutagen(p("v24_sparse.mp3"), 4, lambda t: t.add(TIT2(encoding=0, text="Only")))
    with_mutagen(p("v24_long.mp3"), 4, lambda t: (t.add(TIT2(encoding=3, text="Мария – a title longer than thirty"
                                                                            " characters")),
                                                   t.add(TPE1(encoding=0, text="Artist"))))

    # A v2.3 tag holding the v2.4 year frame, and one with two TIT2 frames.
    write(p("v23_tdrc.mp3"), tag(3, [frame(b"TIT2", latin1("Old"), 3), frame(b"TDRC", latin1("2019"), 3),
                                     frame(b"TPE1", latin1("Artist"), 3)], 200) + AUDIO)
    write(p("v24_two_tit2.mp3"), tag(4, [frame(b"TIT2", latin1("First")), frame(b"TPE1", latin1("Artist")),
                                         frame(b"TIT2", latin1("Second"))], 200) + AUDIO)

    # Refusals: each tag has room to spare, except the first.
    plain = [frame(b"TIT2", latin1("Old")), frame(b"APIC", b"\x00image/png\x00\x03\x00" + PICTURE)]
    write(p("no_room.mp3"), tag(4, plain, 0) + AUDIO)
    write(p("unsynchronised.mp3"), tag(3, [frame(b"TIT2", latin1("Old"), 3)], 200, flags=0x80) + AUDIO)
    write(p("v22.mp3"), b"ID3\x02\x00\x00" + syncsafe(200) + b"TT2\x00\x00\x04\x00Old" + b"\x00" * 190 + AUDIO)
    write(p("extended_header.mp3"), tag(3, [frame(b"TIT2", latin1("Old"), 3)], 200, flags=0x40,
                                        after_header=b"\x00\x00\x00\x06" + b"\x00" * 6) + AUDIO)
    body = frame(b"TIT2", latin1("Old")) + b"\x00" * 200
    write(p("footer.mp3"), b"ID3\x04\x00\x10" + syncsafe(len(body)) + body +
          b"3DI\x04\x00\x10" + syncsafe(len(body)) + AUDIO)
    packed = struct.pack(">I", 4) + zlib.compress(b"\x00Old")
    write(p("compressed.mp3"), tag(3, [frame(b"TIT2", packed, 3, flags=b"\x00\x80"),
                                       frame(b"TPE1", latin1("Artist"), 3)], 200) + AUDIO)
    write(p("overrun.mp3"), tag(3, [frame(b"TIT2", latin1("Old"), 3), frame(b"TPE1", latin1("Artist"), 3,
                                                                              size=5000)], 0, size=300) + AUDIO)
    # A v2.4 picture whose size is written plain: 0x00000100 read as syncsafe is 128, and the
    # picture holds a frame ID there, so a reader takes the shorter size and walks into the
    # picture, where the next "frame" runs past the tag.
    picture = bytearray(b"\x00image/png\x00\x03\x00" + bytes(256 - 14))
    picture[128:138] = b"ZZZZ" + syncsafe(100000) + b"\x00\x00"
    write(p("plain_sizes.mp3"), tag(4, [frame(b"TIT2", latin1("Old")),
                                        b"APIC\x00\x00\x01\x00\x00\x00" + bytes(picture)], 300) + AUDIO)
    write(p("unreadable.mp3"), tag(3, [frame(b"TIT2", latin1("Old"), 3)], 20, flags=0x40,
                                   after_header=b"\x00\x10\x00\x00") + AUDIO)


def walk(data):
    """The frames of a tag that is not unsynchronised: (ID, flags, data) each."""
    version, flags = data[3], data[5]
    end = 10 + ((data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9])
    pos = 10
    frames = []
    if version < 3 or flags & 0xC0:
        return frames, end
    while pos + 10 <= end and data[pos] != 0:
        fid = data[pos:pos + 4]
        raw = data[pos + 4:pos + 8]
        size = (raw[0] << 21 | raw[1] << 14 | raw[2] << 7 | raw[3]) if version == 4 else struct.unpack(">I", raw)[0]
        if pos + 10 + size > end:
            break
        frames.append([fid.decode("latin-1"), data[pos + 8:pos + 10].hex(), data[pos + 10:pos + 10 + size].hex()])
        pos += 10 + size
    return frames, end


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    out = {"size": len(data), "header": data[:10].hex()}
    end = 0
    if data[:3] == b"ID3":
        out["frames"], end = walk(data)
        if data[3] == 4 and data[5] & 0x10:
            end += 10
        out["padding_zero"] = all(b == 0 for b in data[10 + sum(10 + len(bytes.fromhex(f[2]))
                                                                 for f in out["frames"]):end])
    has_v1 = len(data) >= 128 and data[-128:-125] == b"TAG"
    out["audio"] = hashlib.sha256(data[end:len(data) - (128 if has_v1 else 0)]).hexdigest()
    out["id3v1"] = data[-128:].hex() if has_v1 else None
    try:
        tags = ID3(path, translate=False, load_v1=False)
        found = {}
        for key in ("TIT2", "TPE1", "TALB", "TDRC", "TYER", "TRCK", "TCON"):
            found[key] = [str(t) for t in tags.getall(key)[0].text] if tags.getall(key) else None
        found["TIT2_count"] = len(tags.getall("TIT2"))
        found["COMM"] = [[c.lang, c.desc, str(c.text[0]) if c.text else ""] for c in tags.getall("COMM")]
        found["version"] = "2.%d" % tags.version[1]
        out["mutagen"] = found
    except Exception as error:  # noqa: BLE001 - any failure to read is what is reported
        out["mutagen"] = {"error": repr(error)}
    try:
        import eyed3  # noqa: PLC0415 - optional
        import logging  # noqa: PLC0415
        logging.getLogger("eyed3").setLevel(logging.ERROR)
        audio = eyed3.load(path)
        out["eyed3"] = {"title": audio.tag.title if audio and audio.tag else None}
    except ImportError:
        pass
    except Exception as error:  # noqa: BLE001
        out["eyed3"] = {"error": repr(error)}
    return out


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        print(json.dumps({path: read(path) for path in sys.argv[2:]}))
