/* The least reading both tags of a file costs: only the system calls a minimal reader makes.
 *   floor FILE...
 * For each file: open, fstat, pread of the 10-byte ID3v2 header; for a tag, one pread of the
 * first 4 KB after the header (the text frames and the cover's frame header), then one of the
 * 10 bytes after the cover (the next frame header or padding); then pread of the last 128
 * bytes, close. It parses only the sizes it needs to find the next frame after the cover and
 * prints nothing; a failing file is named on standard error and the exit status is 1. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int read_one(const char* path) {
    unsigned char header[10];
    unsigned char frames[4096];
    unsigned char block[128];
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    int ok = fstat(fd, &st) == 0 && pread(fd, header, 10, 0) == 10;
    if (ok && memcmp(header, "ID3", 3) == 0) {
        ssize_t n = pread(fd, frames, sizeof frames, 10);
        ok = n > 0;
        /* Walk to the first frame that does not end inside what was read: the cover. */
        size_t pos = 0;
        while (ok && pos + 10 <= (size_t)n && frames[pos] != 0) {
            size_t size = ((size_t)frames[pos + 4] << 24) | ((size_t)frames[pos + 5] << 16) |
                          ((size_t)frames[pos + 6] << 8) | frames[pos + 7];
            pos += 10 + size;
            if (pos > (size_t)n) {
                unsigned char next[10];
                ok = pread(fd, next, sizeof next, (off_t)(10 + pos)) == sizeof next;
                break;
            }
        }
    }
    ok = ok && (st.st_size < 128 || pread(fd, block, 128, st.st_size - 128) == 128);
    return (close(fd) == 0 && ok) ? 0 : -1;
}

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        if (read_one(argv[i]) != 0) {
            fprintf(stderr, "floor: %s: cannot read\n", argv[i]);
            status = 1;
        }
    }
    return status;
}
