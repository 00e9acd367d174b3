/* Drops the given files' pages from the page cache (written back first), so that the next
 * read of them comes from the disk:
 *   evict LIST
 * LIST holds paths separated by NUL bytes. Unlike dropping the whole page cache this needs no
 * root and leaves everything else in memory; the files' inodes and folder entries stay
 * cached, so only their contents are cold. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: evict LIST\n");
        return 2;
    }
    FILE* list = fopen(argv[1], "rb");
    if (list == NULL) {
        perror(argv[1]);
        return 2;
    }
    char* path = NULL;
    size_t capacity = 0;
    ssize_t length;
    int failed = 0;
    while ((length = getdelim(&path, &capacity, '\0', list)) > 0) {
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fdatasync(fd) != 0 || posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) {
            perror(path);
            failed = 1;
        }
        if (fd >= 0) close(fd);
    }
    free(path);
    fclose(list);
    return failed;
}
