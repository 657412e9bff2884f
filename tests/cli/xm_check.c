/* Plays a module with libxmp, a player of its own, and measures what it
 * hears, as it_check does with libopenmpt:
 *
 *   xm_check MODULE SECONDS [--hz NEAR FROM TO] [--step FROM TO] ...
 *
 * renders SECONDS of mono 44100 Hz output (libxmp's default linear
 * interpolation) and answers the requests (played_tone.h). Exit status 2
 * when the module does not load. */
#include "played_tone.h"

#include <xmp.h>

#include <stdint.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: xm_check MODULE SECONDS [--hz NEAR FROM TO] [--step FROM TO]...\n");
        return 2;
    }
    size_t size = 0;
    unsigned char *data = read_whole_file(argv[1], &size);
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module_from_memory(ctx, data, (long)size) != 0) {
        fprintf(stderr, "xm_check: libxmp does not load %s\n", argv[1]);
        return 2;
    }
    if (xmp_start_player(ctx, PLAYED_RATE, XMP_FORMAT_MONO) != 0) {
        fprintf(stderr, "xm_check: libxmp does not play %s\n", argv[1]);
        return 2;
    }
    xmp_set_player(ctx, XMP_PLAYER_MIX, 0); /* no stereo separation to fold */
    const long n = (long)(atof(argv[2]) * PLAYED_RATE);
    float *out = calloc((size_t)n + 1, sizeof *out);
    int16_t *buffer = calloc((size_t)n + 1, sizeof *buffer);
    /* Played once through, then silence rather than the module again. */
    if (xmp_play_buffer(ctx, buffer, (int)(n * (long)sizeof *buffer), 1) != 0)
        fprintf(stderr, "xm_check: the module ended early\n");
    for (long k = 0; k < n; ++k)
        out[k] = buffer[k] / 32768.0f;
    const int status = answer_requests("xm_check", out, n, argc, argv, 3);
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    free(buffer);
    free(out);
    free(data);
    return status;
}
