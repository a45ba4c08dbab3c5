/* ref_write: the reference for saving: the least a program does to replace a
 * file atomically and durably with given contents.
 *
 *   ref_write CONTENTS TARGET
 *
 * Reads CONTENTS into memory first (not part of the work), then: one write of
 * it to a new file beside TARGET, fdatasync, close, rename over TARGET.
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
    if (argc != 3) {
        fprintf(stderr, "usage: ref_write CONTENTS TARGET\n");
        return 1;
    }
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

    const double t0 = now_ms();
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
    const double t1 = now_ms();
    printf("write_ms=%.3f bytes=%ld\n", t1 - t0, size);
    return 0;
}
