/* Builds one ID3v2.3 tag in memory for the corpus makers: id3v2_begin(), then the frames
 * (frame(), latin1()), then id3v2_end(PADDING) writes the header; the tag is the first
 * `used` bytes of `tag`. Frame sizes are plain 32-bit numbers, as ID3v2.3 has them; only the
 * tag's size in the header is synchsafe. Holds up to a 100 KB cover and 4 KB more. */
#ifndef BENCH_ID3V2_FRAMES_H
#define BENCH_ID3V2_FRAMES_H

#include <stddef.h>
#include <string.h>

static unsigned char tag[100 * 1024 + 4096];
static size_t used;

static void put(const void* bytes, size_t n) {
    memcpy(tag + used, bytes, n);
    used += n;
}

static void frame(const char* id, const unsigned char* data, size_t n) {
    unsigned char header[10] = {0};
    memcpy(header, id, 4);
    header[4] = (unsigned char)(n >> 24);
    header[5] = (unsigned char)(n >> 16);
    header[6] = (unsigned char)(n >> 8);
    header[7] = (unsigned char)n;
    put(header, 10);
    put(data, n);
}

/* A text frame in Latin-1 (encoding byte 0), without a terminating zero. */
static void latin1(const char* id, const char* text) {
    unsigned char data[256];
    data[0] = 0;
    size_t n = strlen(text);
    memcpy(data + 1, text, n);
    frame(id, data, n + 1);
}

/* Leaves room for the 10-byte header. */
static void id3v2_begin(void) {
    used = 10;
}

/* Appends PADDING zero bytes and writes the header: version 2.3, no flags. Gives the tag's
 * whole size. */
static size_t id3v2_end(size_t padding) {
    memset(tag + used, 0, padding);
    used += padding;
    size_t size = used - 10;
    memcpy(tag, "ID3\x03\x00\x00", 6);
    tag[6] = (unsigned char)((size >> 21) & 0x7F);
    tag[7] = (unsigned char)((size >> 14) & 0x7F);
    tag[8] = (unsigned char)((size >> 7) & 0x7F);
    tag[9] = (unsigned char)(size & 0x7F);
    return used;
}

#endif
