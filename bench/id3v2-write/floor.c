/* The least a program can do for "write the artist into both tags" over the corpus:
 * floor ARTIST FILE... opens each file, reads the ID3v2 header and the 4 KB after it (the text
 * frames), finds TPE1, writes its data (of the same length) in place and the new ID3v1 block
 * over the old one, and closes. No checks beyond what finding the frame needs. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const char* artist = argv[1];
    const size_t n = strlen(artist);
    int failed = 0;
    for (int a = 2; a < argc; ++a) {
        int fd = open(argv[a], O_RDWR);
        struct stat st;
        unsigned char head[10 + 4096];
        if (fd < 0 || fstat(fd, &st) != 0 || pread(fd, head, sizeof head, 0) < 10) {
            ++failed;
            continue;
        }
        for (size_t pos = 10; pos + 10 < sizeof head && head[pos] != 0;) {
            size_t size = ((size_t)head[pos + 4] << 24) | (head[pos + 5] << 16) | (head[pos + 6] << 8) | head[pos + 7];
            if (memcmp(head + pos, "TPE1", 4) == 0 && size == n + 1) {
                if (pwrite(fd, artist, n, (off_t)(pos + 11)) != (ssize_t)n) {
                    ++failed;
                }
                break;
            }
            pos += 10 + size;
        }
        unsigned char block[128];
        if (pread(fd, block, sizeof block, st.st_size - 128) != 128) {
            ++failed;
        }
        memset(block + 33, 0, 30);
        memcpy(block + 33, artist, n);
        if (pwrite(fd, block, sizeof block, st.st_size - 128) != 128) {
            ++failed;
        }
        close(fd);
    }
    return failed != 0;
}
