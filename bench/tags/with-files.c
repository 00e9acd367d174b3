/* Starts one command with every path of a list appended to its arguments:
 *   with-files LIST COMMAND [ARG...]
 * LIST holds paths separated by NUL bytes. It execs COMMAND in its own process (no fork, no
 * shell), so the timing of a tool over 10,000 files carries only the cost of one process start
 * with 10,000 arguments, the same for every tool. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: with-files LIST COMMAND [ARG...]\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        fprintf(stderr, "with-files: %s: %s\n", argv[1], strerror(errno));
        return 2;
    }
    size_t size = (size_t)st.st_size;
    char* paths = malloc(size + 1);
    size_t got = 0;
    while (paths != NULL && got < size) {
        ssize_t n = read(fd, paths + got, size - got);
        if (n <= 0) break;
        got += (size_t)n;
    }
    if (paths == NULL || got != size) {
        fprintf(stderr, "with-files: cannot read %s\n", argv[1]);
        return 2;
    }
    close(fd);
    paths[size] = '\0'; /* a list without a final NUL still ends its last path */

    size_t count = 0;
    for (size_t i = 0; i < size; ++i) count += paths[i] == '\0';
    if (size > 0 && paths[size - 1] != '\0') ++count;
    char** args = malloc(sizeof(char*) * ((size_t)argc + count));
    if (args == NULL) return 2;
    size_t n = 0;
    for (int i = 2; i < argc; ++i) args[n++] = argv[i];
    for (size_t i = 0; i < size;) {
        args[n++] = paths + i;
        i += strlen(paths + i) + 1;
    }
    args[n] = NULL;
    execvp(args[0], args);
    fprintf(stderr, "with-files: %s: %s\n", args[0], strerror(errno));
    return 127;
}
