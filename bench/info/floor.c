/* The floor: open each file, read its first 32 KB, close it. Usage: floor FILE... */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char **argv) {
    static char buffer[32 * 1024];
    long long total = 0;
    for (int i = 1; i < argc; ++i) {
        int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            perror(argv[i]);
            continue;
        }
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            total += got;
        }
        close(fd);
    }
    printf("%lld bytes read\n", total);
    return 0;
}
