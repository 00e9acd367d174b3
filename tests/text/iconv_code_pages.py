#!/usr/bin/env python3
"""The tag code pages as glibc's iconv reads them: for each page its name, then the code
points of bytes 80-FF in hexadecimal, "none" where iconv refuses the byte.

tests/text/code_pages.iconv.txt is this script's output; the text tests hold the program's
tables against that file on every system, and `--check FILE` (a test on Linux) runs iconv
again and compares, so the file cannot drift from iconv.

    tests/text/iconv_code_pages.py > tests/text/code_pages.iconv.txt
"""
import subprocess
import sys

PAGES = ["ISO-8859-1", "ISO-8859-2", "ISO-8859-15"] + [f"windows-{n}" for n in range(1250, 1259)] + ["KOI8-R", "KOI8-U"]


def characters(page):
    # Each byte on a line of its own, so that windows-1255 and -1258 join no letter with the
    # next byte's mark; -c drops a byte iconv refuses, which leaves its line empty.
    data = b"".join(bytes([byte]) + b"\n" for byte in range(0x80, 0x100))
    out = subprocess.run(["iconv", "-c", "-f", page, "-t", "UTF-8"], input=data, capture_output=True).stdout
    lines = out.decode("utf-8").split("\n")[:128]
    if len(lines) != 128 or any(len(line) > 1 for line in lines):
        raise SystemExit(f"iconv gave no one character per byte for {page}")
    return ["none" if not line else f"{ord(line):X}" for line in lines]


def table():
    return "".join(" ".join([page] + characters(page)) + "\n" for page in PAGES)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="ascii") as stored:
            if stored.read() != table():
                raise SystemExit(f"{sys.argv[2]} differs from what iconv gives now")
        print(f"{sys.argv[2]}: as iconv gives it, {len(PAGES)} pages")
        return
    sys.stdout.write(table())


if __name__ == "__main__":
    main()
