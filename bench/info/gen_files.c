/* Writes COUNT small MP3 files into DIR: frame headers and zero payloads, in a mix of
 * kinds (constant rate MPEG-1 and MPEG-2, a Xing VBR frame first, a WAVE wrapper, a
 * leading ID3v2 block of 1 KB), most with an ID3v1 tag at the end. Audio of 24 to 64 KB.
 * Every second file that is not a WAVE file carries an ID3v2 tag with a 100 KB cover in
 * front, as taggers write today.
 * Usage: gen_files DIR COUNT */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned char buffer[200 * 1024];

enum { kCover = 100 * 1024 };

static uint32_t next_random(uint32_t *state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

/* MPEG-1 Layer III 128 kbit/s 44.1 kHz joint stereo, or MPEG-2 64 kbit/s 22.05 kHz; with
 * xing, the first frame carries a Xing block (flags 0x0F) 36 bytes after its header. */
static size_t put_frames(unsigned char *at, size_t room, int mpeg2, int xing) {
    const double exact = mpeg2 ? 72 * 64 / 22.05 : 144 * 128 / 44.1;
    size_t used = 0;
    uint32_t frames = 0;
    double carry = 0;
    for (;;) {
        /* Padding keeps the average frame length exact, as encoders do. */
        int length = (int)exact;
        carry += exact - length;
        int padding = carry >= 1.0;
        carry -= padding;
        length += padding;
        if (used + (size_t)length > room) {
            break;
        }
        unsigned char *frame = at + used;
        frame[0] = 0xFF;
        frame[1] = mpeg2 ? 0xF3 : 0xFB;
        frame[2] = (unsigned char)((mpeg2 ? 0x80 : 0x90) | (padding << 1));
        frame[3] = 0x64;
        used += (size_t)length;
        ++frames;
    }
    if (xing && frames > 0) {
        memcpy(at + 36, "Xing", 4);
        at[43] = 0x0F;
        at[44] = (unsigned char)(frames >> 24);
        at[45] = (unsigned char)(frames >> 16);
        at[46] = (unsigned char)(frames >> 8);
        at[47] = (unsigned char)frames;
    }
    return used;
}

/* An ID3v2.3 tag holding one APIC frame of kCover bytes of noise; gives its size. */
static size_t put_cover(unsigned char *at, uint32_t *state) {
    const size_t body = 10 + 14 + kCover; /* one frame: its header, then the picture */
    const size_t frame = body;
    memcpy(at, "ID3\x03\x00\x00", 6);
    for (int i = 0; i < 4; ++i) {
        at[6 + i] = (unsigned char)((body >> (21 - 7 * i)) & 0x7F);
    }
    unsigned char *f = at + 10;
    memcpy(f, "APIC", 4);
    size_t content = frame - 10;
    f[4] = (unsigned char)(content >> 24);
    f[5] = (unsigned char)(content >> 16);
    f[6] = (unsigned char)(content >> 8);
    f[7] = (unsigned char)content;
    f[8] = f[9] = 0;
    memcpy(f + 10, "\0image/jpeg\0\x03\0", 14);
    for (size_t i = 0; i < kCover; ++i) {
        f[24 + i] = (unsigned char)next_random(state);
    }
    return 10 + body;
}

static void put_le32(unsigned char *at, uint32_t n) {
    at[0] = (unsigned char)n;
    at[1] = (unsigned char)(n >> 8);
    at[2] = (unsigned char)(n >> 16);
    at[3] = (unsigned char)(n >> 24);
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s DIR COUNT\n", argv[0]);
        return 2;
    }
    const char *dir = argv[1];
    int count = atoi(argv[2]);
    uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        size_t size = 24 * 1024 + next_random(&state) % (40 * 1024);
        int kind = (int)(next_random(&state) % 10);
        int tagged = next_random(&state) % 4 != 0;
        size_t start = 0;
        memset(buffer, 0, sizeof buffer);
        if (kind == 8) { /* WAVE wrapper with a 44-byte header */
            memcpy(buffer, "RIFF", 4);
            put_le32(buffer + 4, (uint32_t)(size - 8));
            memcpy(buffer + 8, "WAVEfmt ", 8);
            put_le32(buffer + 16, 16);
            buffer[20] = 0x55;
            memcpy(buffer + 36, "data", 4);
            put_le32(buffer + 40, (uint32_t)(size - 44));
            start = 44;
        } else if (kind == 9) { /* an ID3v2 block of 1 KB before the audio */
            memcpy(buffer, "ID3\x03\x00\x00\x00\x00\x07\x76", 10); /* size 1024 - 10 */
            start = 1024;
        }
        if (kind != 8 && i % 2 == 1) {
            size_t cover = put_cover(buffer + start, &state); /* stacked after a 1 KB tag */
            start += cover;
            size += cover;
        }
        size_t room = size - start - (tagged ? 128 : 0);
        size_t used = put_frames(buffer + start, room, kind == 6 || kind == 7, kind == 5);
        size = start + used;
        if (tagged) {
            unsigned char *tag = buffer + size;
            memcpy(tag, "TAG", 3);
            snprintf((char *)tag + 3, 30, "Song %d", i);
            snprintf((char *)tag + 33, 30, "Artist %d", i % 97);
            memcpy(tag + 93, "2001", 4);
            tag[126] = (unsigned char)(1 + i % 30);
            tag[127] = (unsigned char)(i % 148);
            size += 128;
        }
        char path[4096];
        snprintf(path, sizeof path, "%s/f%05d.mp3", dir, i);
        FILE *f = fopen(path, "wb");
        if (f == NULL || fwrite(buffer, 1, size, f) != size || fclose(f) != 0) {
            perror(path);
            return 1;
        }
    }
    return 0;
}
