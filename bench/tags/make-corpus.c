/* Writes a corpus of small MP3 files for the tag benchmark:
 *   make-corpus DIR [COUNT]
 * COUNT files (10000 by default) named song-NNNNN.mp3 go into DIR (created when missing).
 * Each holds 4 to 9 valid MPEG-1 Layer III frames (128 kbit/s, 44100 Hz, joint stereo, no CRC,
 * silent: the side information and main data are all zero), so 1.6 to 3.8 KB of audio.
 * Even-numbered files end in an ID3v1.1 tag, odd-numbered ones have none. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Frame header FF FB 90 44:
 *   FFE sync | version 11 = MPEG-1 | layer 01 = III | protection 1 = no CRC
 *   bitrate index 1001 = 128 kbit/s | sample rate 00 = 44100 Hz | padding 0 | private 0
 *   channel mode 01 = joint stereo | mode extension 00 | copyright 0 | original 1 | emphasis 00
 * Frame length = 144 * 128000 / 44100 = 417 bytes (no padding byte). */
static const unsigned char kFrameHeader[4] = {0xFF, 0xFB, 0x90, 0x44};
enum { kFrameLength = 417, kMinFrames = 4, kFrameSpread = 6, kTagSize = 128 };
enum { kMaxFrames = kMinFrames + kFrameSpread - 1 };

/* ID3v1.1 block: "TAG" | title 30 | artist 30 | album 30 | year 4 | comment 28 | 0 | track |
 * genre. */
static void make_tag(unsigned char tag[kTagSize], unsigned index) {
    char text[31];
    memset(tag, 0, kTagSize);
    memcpy(tag, "TAG", 3);
    snprintf(text, sizeof text, "Title %05u", index);
    memcpy(tag + 3, text, strlen(text));
    snprintf(text, sizeof text, "Artist %02u", index % 100);
    memcpy(tag + 33, text, strlen(text));
    snprintf(text, sizeof text, "Album %u", index % 10);
    memcpy(tag + 63, text, strlen(text));
    snprintf(text, sizeof text, "%04u", 1970 + index % 50);
    memcpy(tag + 93, text, 4);
    memcpy(tag + 97, "made for the tag benchmark", 26);
    tag[125] = 0;
    tag[126] = (unsigned char)(1 + index % 30);
    tag[127] = (unsigned char)(index % 80);
}

static int write_all(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        ssize_t done = write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        data += done;
        size -= (size_t)done;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: make-corpus DIR [COUNT]\n");
        return 2;
    }
    const char* dir = argv[1];
    char* end = NULL;
    unsigned long count = argc == 3 ? strtoul(argv[2], &end, 10) : 10000;
    if ((argc == 3 && (*end != '\0' || argv[2][0] == '\0')) || count > 99999) {
        fprintf(stderr, "make-corpus: COUNT must be a number from 0 to 99999\n");
        return 2;
    }
    if (mkdir(dir, 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "make-corpus: %s: %s\n", dir, strerror(errno));
        return 1;
    }

    static unsigned char file[kMaxFrames * kFrameLength + kTagSize];
    for (unsigned i = 0; i < count; ++i) {
        unsigned frames = kMinFrames + i % kFrameSpread;
        size_t size = (size_t)frames * kFrameLength;
        memset(file, 0, sizeof file);
        for (unsigned f = 0; f < frames; ++f) memcpy(file + f * kFrameLength, kFrameHeader, 4);
        if (i % 2 == 0) {
            make_tag(file + size, i);
            size += kTagSize;
        }

        char path[4096];
        snprintf(path, sizeof path, "%s/song-%05u.mp3", dir, i);
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write_all(fd, file, size) != 0) {
            fprintf(stderr, "make-corpus: %s: %s\n", path, strerror(errno));
            if (fd >= 0) close(fd);
            return 1;
        }
        if (close(fd) != 0) {
            fprintf(stderr, "make-corpus: %s: %s\n", path, strerror(errno));
            return 1;
        }
    }
    return 0;
}
