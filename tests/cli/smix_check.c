/* Reads a WAVE file with libxmp's own WAVE loader (the sample mixer's,
 * xmp_smix_load_sample), plays it on a silent one-pattern module and prints
 * what came out, one "key value" per line, for the command-line tests:
 *
 *   smix_check FILE.WAV
 *
 * load (0 when libxmp took the file), then the count, the number not 0 and
 * an FNV-1a hash of the 16-bit mono values it plays at 44100 Hz over two
 * seconds. */
#include "xm_module.h"

#include <xmp.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: smix_check FILE.WAV\n");
        return 2;
    }
    /* An XM module of one empty pattern on two channels, no instruments. */
    const long size = XM_HEAD_BYTES + 128;
    unsigned char *xm = calloc(1, (size_t)size);
    memset(put_xm_head(xm, "smix_check", 0, 128), 0x80, 128);

    xmp_context ctx = xmp_create_context();
    if (xmp_start_smix(ctx, 1, 1) != 0 || xmp_load_module_from_memory(ctx, xm, size) != 0) {
        fprintf(stderr, "smix_check: libxmp refuses the module\n");
        return 1;
    }
    const int load = xmp_smix_load_sample(ctx, 0, argv[1]);
    printf("load %d\n", load);
    if (load != 0)
        return 0;
    uint64_t hash = 14695981039346656037ull, count = 0, loud = 0;
    if (xmp_start_player(ctx, 44100, XMP_FORMAT_MONO) != 0) {
        fprintf(stderr, "smix_check: the player does not start\n");
        return 1;
    }
    xmp_smix_play_sample(ctx, 0, 60, 64, 0);
    struct xmp_frame_info fi;
    while (count < 2 * 44100 && xmp_play_frame(ctx) == 0) {
        xmp_get_frame_info(ctx, &fi);
        const int16_t *out = fi.buffer;
        for (int i = 0; i < fi.buffer_size / 2; ++i) {
            hash = (hash ^ (uint16_t)out[i]) * 1099511628211ull;
            loud += out[i] != 0;
        }
        count += (uint64_t)(fi.buffer_size / 2);
    }
    xmp_end_player(ctx);
    printf("played %llu\nloud %llu\nhash %016llx\n", (unsigned long long)count, (unsigned long long)loud,
           (unsigned long long)hash);
    xmp_release_module(ctx);
    xmp_end_smix(ctx);
    xmp_free_context(ctx);
    free(xm);
    return 0;
}
