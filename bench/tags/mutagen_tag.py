#!/usr/bin/python3
"""The same ID3v1 read and write through mutagen, for comparison.

    mutagen_tag.py read FILE...    prints each file's title, artist and album, one line per file
    mutagen_tag.py write FILE...   sets the title to "X" and saves with an ID3v1 tag

mutagen reads an ID3v1 tag when a file has no ID3v2 tag, but it cannot save an ID3v1 tag alone:
saving always writes an ID3v2 tag at the start of the file as well (v1=2 adds the ID3v1 block).
"""
import sys

from mutagen.id3 import ID3, TIT2, ID3NoHeaderError


def read_one(path):
    try:
        tags = ID3(path)
    except ID3NoHeaderError:
        print(f"{path}\t(no tag)")
        return
    print(f"{path}\t{tags.get('TIT2', '')}\t{tags.get('TPE1', '')}\t{tags.get('TALB', '')}")


def write_one(path):
    try:
        tags = ID3(path)
    except ID3NoHeaderError:
        tags = ID3()
    tags.add(TIT2(encoding=0, text="X"))
    tags.save(path, v1=2)


def main(argv):
    if len(argv) < 2 or argv[1] not in ("read", "write"):
        print("usage: mutagen_tag.py read|write FILE...", file=sys.stderr)
        return 2
    action = write_one if argv[1] == "write" else read_one
    status = 0
    for path in argv[2:]:
        try:
            action(path)
        except Exception as error:  # one bad file must not stop the rest
            print(f"{path}: {error}", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
