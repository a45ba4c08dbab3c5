/* ref_write: the reference for saving: the least a program does to replace a
 * file atomically and durably with given contents.
 *
 *   ref_write [--locked] CONTENTS TARGET
 *
 * Reads CONTENTS into memory first (not part of the work), then, plain: one
 * write of it to a new file beside TARGET (mkstemp), fdatasync, close, rename
 * over TARGET.
 *
 * --locked makes the system calls the program's store makes to write itself
 * (strace of its flush), in the same order:
 *   - the lock: TARGET.lock opened (created when missing), flock'ed, checked
 *     to be the file at its name, its lines written (process id, program
 *     name, host name) without a sync; then the check for the lock of a
 *     takeover an earlier version left (TARGET.lock.rmlock);
 *   - the contents written to an unnamed file in TARGET's folder (O_TMPFILE,
 *     so that a write killed half-way leaves nothing behind), its mode set,
 *     fsync;
 *   - the fixed name TARGET.new cleared (unlink), the file linked in under
 *     it (linkat through /proc/self/fd) and renamed over TARGET;
 *   - the folder fsync'ed, so that the rename is on disk too;
 *   - the lock removed, once checked to be the file at its name, and closed.
 * Where the file system has no unnamed files, the file is created as
 * TARGET.new instead, as the store does.
 *
 * Prints "write_ms=..." for the whole work and "rename_ms=..." until the
 * rename; the benchmark also times the whole process from outside.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int write_all(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        data += n;
        size -= (size_t)n;
    }
    return 0;
}

static char *joined(const char *a, const char *b)
{
    const size_t la = strlen(a), lb = strlen(b);
    char *s = malloc(la + lb + 1);
    if (!s)
        exit(1);
    memcpy(s, a, la);
    memcpy(s + la, b, lb + 1);
    return s;
}

/* The lock as the store takes it; its descriptor, or -1. */
static int take_lock(const char *lock)
{
    const int fd = open(lock, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    struct stat locked, named;
    if (fd < 0 || fstat(fd, &locked) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 || lstat(lock, &named) != 0 ||
        locked.st_ino != named.st_ino)
        return -1;
    char exe[256], host[256], text[1024];
    const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[len > 0 ? len : 0] = 0;
    if (gethostname(host, sizeof host) != 0)
        host[0] = 0;
    host[sizeof host - 1] = 0;
    const int n = snprintf(text, sizeof text, "%ld\n%s\n%s\n", (long)getpid(), basename(exe), host);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, text, (size_t)n, 0) != n)
        return -1;
    return fd;
}

int main(int argc, char **argv)
{
    const int locked = argc == 4 && strcmp(argv[1], "--locked") == 0;
    if (argc != 3 + locked) {
        fprintf(stderr, "usage: ref_write [--locked] CONTENTS TARGET\n");
        return 1;
    }
    const char *contents = argv[1 + locked], *target = argv[2 + locked];
    FILE *in = fopen(contents, "rb");
    if (!in) {
        perror("ref_write: contents");
        return 1;
    }
    fseek(in, 0, SEEK_END);
    const long size = ftell(in);
    fseek(in, 0, SEEK_SET);
    char *data = malloc((size_t)size + 1);
    if (!data || fread(data, 1, (size_t)size, in) != (size_t)size) {
        fprintf(stderr, "ref_write: cannot read %s\n", contents);
        return 1;
    }
    fclose(in);

    char *tmp = joined(target, ".XXXXXX");
    char *copy = joined(target, ".new");
    char *lock = joined(target, ".lock");
    char *takeover = joined(lock, ".rmlock");
    char *folder_copy = strdup(target);
    const char *folder = dirname(folder_copy);

    const double t0 = now_ms();
    double t_rename = 0;
    if (!locked) {
        const int fd = mkstemp(tmp);
        if (fd < 0) {
            perror("ref_write: mkstemp");
            return 1;
        }
        if (write_all(fd, data, (size_t)size) != 0 || fdatasync(fd) != 0 || close(fd) != 0 ||
            rename(tmp, target) != 0) {
            perror("ref_write");
            unlink(tmp);
            return 1;
        }
        t_rename = now_ms();
    } else {
        const int lfd = take_lock(lock);
        if (lfd < 0) {
            perror("ref_write: lock");
            return 1;
        }
        struct stat info;
        lstat(takeover, &info);
        int named = 0;
        int fd = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            named = 1;
            if (unlink(copy) != 0 && errno != ENOENT) {
                perror("ref_write: unlink");
                return 1;
            }
            fd = open(copy, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        }
        struct stat old;
        if (fd < 0 || fchmod(fd, stat(target, &old) == 0 ? old.st_mode & 07777 : 0600) != 0 ||
            write_all(fd, data, (size_t)size) != 0 || fsync(fd) != 0) {
            perror("ref_write: new file");
            if (named)
                unlink(copy);
            return 1;
        }
        if (!named) {
            char self[64];
            snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
            if ((unlink(copy) != 0 && errno != ENOENT) ||
                linkat(AT_FDCWD, self, AT_FDCWD, copy, AT_SYMLINK_FOLLOW) != 0) {
                perror("ref_write: link");
                return 1;
            }
        }
        if (rename(copy, target) != 0) {
            perror("ref_write: rename");
            unlink(copy);
            return 1;
        }
        t_rename = now_ms();
        close(fd);
        const int dfd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0 || fsync(dfd) != 0) {
            perror("ref_write: folder");
            return 1;
        }
        close(dfd);
        struct stat held, at_name;
        if (fstat(lfd, &held) == 0 && lstat(lock, &at_name) == 0 && held.st_ino == at_name.st_ino)
            unlink(lock);
        close(lfd);
    }
    const double t1 = now_ms();
    printf("write_ms=%.3f rename_ms=%.3f bytes=%ld\n", t1 - t0, t_rename - t0, size);
    return 0;
}
