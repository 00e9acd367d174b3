/* The least a tag read or write, or a look at the stream, of one file costs: only its system
 * calls.
 *   floor read FILE...    open, fstat, pread of the last 128 bytes, close
 *   floor write FILE...   open, fstat, pwrite of a 128-byte tag over the last 128 bytes, close
 *   floor info FILE...    open, fstat, pread of the first 32 KB (where the stream facts are
 *                         looked for) and, for a longer file, of the last 128 bytes, close
 * It parses nothing and prints nothing; a failing file is named on standard error and the exit
 * status is 1. The written block is an ID3v1 tag with the title "X" (on a file without a tag it
 * overwrites the end of the audio: the benchmark runs it on throwaway copies). */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kTagSize = 128 };

static int read_one(const char* path, unsigned char block[kTagSize]) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    int ok = fstat(fd, &st) == 0 &&
             (st.st_size < kTagSize || pread(fd, block, kTagSize, st.st_size - kTagSize) == kTagSize);
    return (close(fd) == 0 && ok) ? 0 : -1;
}

static int info_one(const char* path) {
    static unsigned char head[32 * 1024];
    unsigned char tail[kTagSize];
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    int ok = fstat(fd, &st) == 0 && pread(fd, head, sizeof head, 0) >= 0 &&
             (st.st_size <= (off_t)sizeof head || pread(fd, tail, kTagSize, st.st_size - kTagSize) == kTagSize);
    return (close(fd) == 0 && ok) ? 0 : -1;
}

static int write_one(const char* path, const unsigned char block[kTagSize]) {
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    int ok = fstat(fd, &st) == 0;
    off_t at = ok && st.st_size >= kTagSize ? st.st_size - kTagSize : 0;
    ok = ok && pwrite(fd, block, kTagSize, at) == kTagSize;
    return (close(fd) == 0 && ok) ? 0 : -1;
}

int main(int argc, char** argv) {
    int writing = argc >= 2 && strcmp(argv[1], "write") == 0;
    int info = argc >= 2 && strcmp(argv[1], "info") == 0;
    if (argc < 2 || (!writing && !info && strcmp(argv[1], "read") != 0)) {
        fprintf(stderr, "usage: floor read|write|info FILE...\n");
        return 2;
    }
    unsigned char block[kTagSize] = {0};
    if (writing) {
        memcpy(block, "TAG", 3);
        block[3] = 'X';
        block[127] = 255; /* no genre */
    }
    int failed = 0;
    for (int i = 2; i < argc; ++i) {
        int rc = writing ? write_one(argv[i], block) : info ? info_one(argv[i]) : read_one(argv[i], block);
        if (rc != 0) {
            perror(argv[i]);
            failed = 1;
        }
    }
    return failed ? 1 : 0;
}
