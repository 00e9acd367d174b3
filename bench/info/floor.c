/* The floor: the reads a minimal reader of the stream facts makes. Open each file, take
 * its size, read the 10-byte ID3v2 header at 0, read 4 KB at the audio start (after the
 * tag when there is one), read the last 4 KB for the trailing tags, close.
 * Usage: floor FILE... */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv) {
    static unsigned char buffer[4096];
    long long total = 0;
    for (int i = 1; i < argc; ++i) {
        int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            perror(argv[i]);
            if (fd >= 0) {
                close(fd);
            }
            continue;
        }
        unsigned char header[10];
        off_t start = 0;
        if (pread(fd, header, sizeof header, 0) == (ssize_t)sizeof header && header[0] == 'I' && header[1] == 'D' &&
            header[2] == '3') {
            start = 10 + ((off_t)(header[6] & 0x7F) << 21 | (header[7] & 0x7F) << 14 | (header[8] & 0x7F) << 7 |
                          (header[9] & 0x7F));
        }
        ssize_t got = pread(fd, buffer, sizeof buffer, start);
        total += got > 0 ? got : 0;
        got = pread(fd, buffer, sizeof buffer, st.st_size > (off_t)sizeof buffer ? st.st_size - (off_t)sizeof buffer : 0);
        total += got > 0 ? got : 0;
        close(fd);
    }
    printf("%lld bytes read\n", total);
    return 0;
}
