/* Loaded into tagvane-cli (LD_PRELOAD) by the tests of failing writes: the file system's
   refusals, made on demand. TAGVANE_TEST_WRITE_FAULT says what pwrite does:
     refuse    every write fails with ENOSPC, nothing written
     short:N   the first write stores at most N bytes, the next one fails with ENOSPC,
               later ones are done (a fault that passes)
   Other calls, and every call without the variable, go to the system's pwrite.
   TAGVANE_TEST_RENAME_TAKEN=N makes the Nth renameat2 find its new name taken meanwhile, as
   by another program: a file holding "taken" is made there just before the call.
   TAGVANE_TEST_RENAME_STOP=N ends the program at its Nth renameat2, before that rename, as a
   run that is killed on its way. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

static int calls;

static ssize_t faulty(int fd, const void* buffer, size_t n, off_t offset, const char* name) {
    ssize_t (*real)(int, const void*, size_t, off_t);
    void* symbol = dlsym(RTLD_NEXT, name);
    memcpy(&real, &symbol, sizeof real); /* the POSIX way from an object to a function pointer */
    const char* fault = getenv("TAGVANE_TEST_WRITE_FAULT");
    int call = calls++;
    if (fault != NULL && strcmp(fault, "refuse") == 0) {
        errno = ENOSPC;
        return -1;
    }
    if (fault != NULL && strncmp(fault, "short:", 6) == 0) {
        size_t most = (size_t)strtoul(fault + 6, NULL, 10);
        if (call == 0) {
            return real(fd, buffer, n < most ? n : most, offset);
        }
        if (call == 1) {
            errno = ENOSPC;
            return -1;
        }
    }
    return real(fd, buffer, n, offset);
}

ssize_t pwrite(int fd, const void* buffer, size_t n, off_t offset) {
    return faulty(fd, buffer, n, offset, "pwrite");
}

ssize_t pwrite64(int fd, const void* buffer, size_t n, off_t offset) {
    return faulty(fd, buffer, n, offset, "pwrite64");
}

static int renames;

int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned flags) {
    int (*real)(int, const char*, int, const char*, unsigned);
    void* symbol = dlsym(RTLD_NEXT, "renameat2");
    memcpy(&real, &symbol, sizeof real);
    const char* taken = getenv("TAGVANE_TEST_RENAME_TAKEN");
    const char* stop = getenv("TAGVANE_TEST_RENAME_STOP");
    ++renames;
    if (stop != NULL && renames == atoi(stop)) {
        _exit(9);
    }
    if (taken != NULL && renames == atoi(taken)) {
        int fd = openat(newFolder, newPath, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            ssize_t written = write(fd, "taken", 5);
            (void)written;
            close(fd);
        }
    }
    return real(oldFolder, oldPath, newFolder, newPath, flags);
}
