// Preloaded into the program by the kill trial (LD_PRELOAD): a rename onto
// the file named by QV_SLOW_RENAME_TO first waits QV_SLOW_RENAME_MS, so that
// a kill can reliably land after a new copy gets its own name and before
// that copy replaces the store. An open of the file named by QV_SLOW_OPEN_OF
// returns only after QV_SLOW_OPEN_MS, so that a kill can land after a lock
// file is created and before it is locked and written. With
// QV_NO_UNNAMED_FILES set, opening an unnamed file (O_TMPFILE) fails as on a
// file system that does not support them.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>

typedef int (*RenameCall)(const char *, const char *);
typedef int (*OpenCall)(const char *, int, ...);

// The call this library wraps. Copied, not cast: ISO C has no conversion
// from an object pointer to a function pointer.
static void next(const char *name, void *call, size_t size)
{
    void *symbol = dlsym(RTLD_NEXT, name);
    memcpy(call, &symbol, size);
}

// Waits the milliseconds the variable msName gives when path is the file
// the variable pathName names.
static void waitAt(const char *path, const char *pathName, const char *msName)
{
    const char *target = getenv(pathName);
    const char *ms = getenv(msName);
    if (!target || !ms || strcmp(path, target) != 0)
        return;
    const long delay = strtol(ms, NULL, 10);
    struct timespec pause = {delay / 1000, (delay % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

int rename(const char *from, const char *to)
{
    RenameCall call;
    next("rename", &call, sizeof call);
    waitAt(to, "QV_SLOW_RENAME_TO", "QV_SLOW_RENAME_MS");
    return call(from, to);
}

// Opens path through the named call, unless it requests an unnamed file and
// those are to be refused.
static int openThrough(const char *name, const char *path, int flags, va_list rest)
{
    const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(rest, mode_t) : 0;
    if ((flags & O_TMPFILE) == O_TMPFILE && getenv("QV_NO_UNNAMED_FILES")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    OpenCall call;
    next(name, &call, sizeof call);
    const int fd = call(path, flags, mode);
    if (fd >= 0)
        waitAt(path, "QV_SLOW_OPEN_OF", "QV_SLOW_OPEN_MS");
    return fd;
}

int open(const char *path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const int fd = openThrough("open", path, flags, rest);
    va_end(rest);
    return fd;
}

int open64(const char *path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const int fd = openThrough("open64", path, flags, rest);
    va_end(rest);
    return fd;
}
