/* ref_write: the reference for saving: the least a program does to replace a
 * file atomically and durably with given contents.
 *
 *   ref_write [--locked] CONTENTS TARGET
 *
 * Reads CONTENTS into memory first (not part of the work), then: one write of
 * it to a new file beside TARGET, fdatasync, close, rename over TARGET.
 * --locked first takes a lock the way a writer that shares the file with
 * other processes does (TARGET.lock created exclusively, a line with the
 * process id written and synced) and removes it after the rename.
 * Prints "write_ms=..." for that part alone; the benchmark also times the whole
 * process from outside.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

int main(int argc, char **argv)
{
    const int locked = argc == 4 && strcmp(argv[1], "--locked") == 0;
    if (argc != 3 + locked) {
        fprintf(stderr, "usage: ref_write [--locked] CONTENTS TARGET\n");
        return 1;
    }
    argv += locked;
    FILE *in = fopen(argv[1], "rb");
    if (!in) {
        perror("ref_write: contents");
        return 1;
    }
    fseek(in, 0, SEEK_END);
    const long size = ftell(in);
    fseek(in, 0, SEEK_SET);
    char *data = malloc((size_t)size + 1);
    if (!data || fread(data, 1, (size_t)size, in) != (size_t)size) {
        fprintf(stderr, "ref_write: cannot read %s\n", argv[1]);
        return 1;
    }
    fclose(in);

    const size_t tlen = strlen(argv[2]);
    char *tmp = malloc(tlen + 8);
    memcpy(tmp, argv[2], tlen);
    memcpy(tmp + tlen, ".XXXXXX", 8);

    char *lock = malloc(tlen + 6);
    memcpy(lock, argv[2], tlen);
    memcpy(lock + tlen, ".lock", 6);

    const double t0 = now_ms();
    if (locked) {
        const int lfd = open(lock, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        char line[32];
        const int n = snprintf(line, sizeof line, "%ld\n", (long)getpid());
        if (lfd < 0 || write(lfd, line, (size_t)n) != n || fdatasync(lfd) != 0 || close(lfd) != 0) {
            perror("ref_write: lock");
            return 1;
        }
    }
    const int fd = mkstemp(tmp);
    if (fd < 0) {
        perror("ref_write: mkstemp");
        return 1;
    }
    if (write(fd, data, (size_t)size) != size || fdatasync(fd) != 0 || close(fd) != 0 ||
        rename(tmp, argv[2]) != 0) {
        perror("ref_write");
        unlink(tmp);
        return 1;
    }
    if (locked)
        unlink(lock);
    const double t1 = now_ms();
    printf("write_ms=%.3f bytes=%ld\n", t1 - t0, size);
    return 0;
}
