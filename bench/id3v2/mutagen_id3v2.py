#!/usr/bin/env python3
"""The same fields through mutagen: the ID3v2 tag (mutagen takes the ID3v1 block when there
is none) of each file, one line per file.   mutagen_id3v2.py FILE..."""
import sys

from mutagen.id3 import ID3, ID3NoHeaderError


def first(tag, key):
    frame = tag.get(key)
    return str(frame.text[0]) if frame is not None and frame.text else ""


status = 0
out = []
for path in sys.argv[1:]:
    try:
        tag = ID3(path)
    except ID3NoHeaderError:
        out.append("%s\t(no tag)" % path)
        continue
    except Exception as error:
        print("mutagen_id3v2: %s: %s" % (path, error), file=sys.stderr)
        status = 1
        continue
    comment = next((str(c.text[0]) for c in tag.getall("COMM") if c.desc == "" and c.text), "")
    out.append("\t".join([path, first(tag, "TIT2"), first(tag, "TPE1"), first(tag, "TALB"),
                          first(tag, "TDRC"), comment, first(tag, "TRCK"), first(tag, "TCON")]))
sys.stdout.write("\n".join(out) + "\n")
sys.exit(status)
