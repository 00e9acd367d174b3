/* Writes the ID3v2 write benchmark's corpus: make-corpus DIR [COUNT]
 * song-00000.mp3 ... : an ID3v2.3 tag with the seven text frames (artist "A"), then, in the
 * even-numbered files, a 100 KB cover (APIC); 1 KB of padding; 6 silent MPEG-1 Layer III
 * frames; an ID3v1 block with the same texts. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../lib/id3v2-frames.h"

enum { kFrames = 6, kFrameSize = 417, kCover = 100 * 1024, kPadding = 1024 };

static void build(int cover) {
    id3v2_begin();
    latin1("TIT2", "A song of the benchmark");
    latin1("TPE1", "A");
    latin1("TALB", "Benchmark album");
    latin1("TYER", "2024");
    latin1("TRCK", "3/12");
    latin1("TCON", "Rock");
    const unsigned char comment[] = "\0eng\0Plain comment";
    frame("COMM", comment, sizeof comment - 1);
    if (cover) {
        static unsigned char picture[kCover];
        memcpy(picture, "\0image/jpeg\0\3\0", 14);
        for (size_t i = 14; i < sizeof picture; ++i) {
            picture[i] = (unsigned char)(i * 131);
        }
        frame("APIC", picture, sizeof picture);
    }
    id3v2_end(kPadding);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: make-corpus DIR [COUNT]\n");
        return 2;
    }
    int count = argc > 2 ? atoi(argv[2]) : 10000;
    unsigned char audio[kFrameSize] = {0xFF, 0xFB, 0x90, 0x00};
    unsigned char block[128] = "TAG";
    memcpy(block + 3, "A song of the benchmark", 23);
    block[33] = 'A';
    memcpy(block + 63, "Benchmark album", 15);
    memcpy(block + 93, "2024", 4);
    memcpy(block + 97, "Plain comment", 13);
    block[126] = 3;
    block[127] = 17;
    for (int i = 0; i < count; ++i) {
        char path[4096];
        snprintf(path, sizeof path, "%s/song-%05d.mp3", argv[1], i);
        FILE* f = fopen(path, "wb");
        if (f == NULL) {
            perror(path);
            return 1;
        }
        build(i % 2 == 0);
        fwrite(tag, 1, used, f);
        for (int k = 0; k < kFrames; ++k) {
            fwrite(audio, 1, sizeof audio, f);
        }
        fwrite(block, 1, sizeof block, f);
        fclose(f);
    }
    return 0;
}
