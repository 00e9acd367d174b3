/* Writes the ID3v2 benchmark's corpus: make-corpus DIR [COUNT]
 * song-00000.mp3 ... : each file is 6 silent MPEG-1 Layer III frames (128 kbit/s, 44100 Hz,
 * 417 bytes each). The even-numbered files start with an ID3v2.3 tag as taggers write it
 * today: the seven text frames (UTF-16 title, Latin-1 others, an iTunNORM comment before the
 * plain one), then a 100 KB cover (APIC) and 1 KB of padding; every fourth file also ends in
 * an ID3v1 block. The odd-numbered files carry only an ID3v1 block. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "../lib/id3v2-frames.h"

enum { kFrames = 6, kFrameSize = 417, kCover = 100 * 1024, kPadding = 1024 };

static size_t build_id3v2(int number) {
    id3v2_begin();
    char text[64];
    unsigned char data[256];
    /* TIT2 in UTF-16 with a little-endian mark */
    snprintf(text, sizeof text, "Title %05d \xe2\x80\x93 live", number);
    size_t n = 0;
    data[n++] = 1;
    data[n++] = 0xFF;
    data[n++] = 0xFE;
    for (const char* p = text; *p; ++p) {
        if ((unsigned char)*p == 0xE2) { /* the dash, U+2013 */
            data[n++] = 0x13;
            data[n++] = 0x20;
            p += 2;
        } else {
            data[n++] = (unsigned char)*p;
            data[n++] = 0;
        }
    }
    frame("TIT2", data, n);
    latin1("TPE1", "Blue Lake");
    latin1("TALB", "Morning Songs");
    latin1("TYER", "2004");
    snprintf(text, sizeof text, "%d/12", number % 12 + 1);
    latin1("TRCK", text);
    latin1("TCON", "(17)");
    static const unsigned char norm[] = "\0engiTunNORM\0 00000A2B 0000098C 00004E7F 00005D1B";
    frame("COMM", norm, sizeof norm - 1);
    static const unsigned char comment[] = "\0eng\0A comment";
    frame("COMM", comment, sizeof comment - 1);
    /* APIC: encoding, MIME type, picture type, description, picture */
    static unsigned char cover[kCover];
    size_t c = 0;
    cover[c++] = 0;
    memcpy(cover + c, "image/jpeg", 11);
    c += 11;
    cover[c++] = 3;
    cover[c++] = 0;
    memset(cover + c, 0xA5, kCover - c);
    frame("APIC", cover, kCover);
    return id3v2_end(kPadding);
}

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: make-corpus DIR [COUNT]\n");
        return 2;
    }
    int count = argc == 3 ? atoi(argv[2]) : 10000;
    mkdir(argv[1], 0755);
    unsigned char audio[kFrames * kFrameSize] = {0};
    for (int f = 0; f < kFrames; ++f) {
        memcpy(audio + f * kFrameSize, "\xff\xfb\x90\x44", 4);
    }
    char path[4096];
    for (int i = 0; i < count; ++i) {
        snprintf(path, sizeof path, "%s/song-%05d.mp3", argv[1], i);
        FILE* file = fopen(path, "wb");
        if (file == NULL) {
            perror(path);
            return 1;
        }
        if (i % 2 == 0) {
            size_t n = build_id3v2(i);
            fwrite(tag, 1, n, file);
        }
        fwrite(audio, 1, sizeof audio, file);
        if (i % 2 == 1 || i % 4 == 0) {
            unsigned char block[128] = {0};
            memcpy(block, "TAG", 3);
            snprintf((char*)block + 3, 31, "Title %05d", i);
            memcpy(block + 33, "Blue Lake", 9);
            block[126] = (unsigned char)(i % 12 + 1);
            block[127] = 17;
            fwrite(block, 1, sizeof block, file);
        }
        if (fclose(file) != 0) {
            perror(path);
            return 1;
        }
    }
    return 0;
}
