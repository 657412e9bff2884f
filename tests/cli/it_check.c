/* Plays an Impulse Tracker module with libopenmpt, a player of its own, and
 * measures what it hears:
 *
 *   it_check MODULE.IT SECONDS [--hz NEAR FROM TO] [--step FROM TO] ...
 *
 * renders SECONDS of mono 44100 Hz output and prints, for each request in
 * order, a line "hz F" (the pitch of the tone near NEAR Hz heard between
 * FROM and TO seconds) or "step S" (the largest change from one output value
 * to the next between FROM and TO seconds, full scale 1). Exit status 2 when
 * the module does not load. */
#include "played_tone.h"

#include <libopenmpt/libopenmpt.h>

#define RATE PLAYED_RATE

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: it_check MODULE.IT SECONDS [--hz NEAR FROM TO] [--step FROM TO]...\n");
        return 2;
    }
    size_t size = 0;
    unsigned char *data = read_whole_file(argv[1], &size);
    int error = 0;
    openmpt_module *mod =
        openmpt_module_create_from_memory2(data, size, NULL, NULL, NULL, NULL, &error, NULL, NULL);
    if (!mod) {
        fprintf(stderr, "it_check: libopenmpt does not load %s (error %d)\n", argv[1], error);
        return 2;
    }
    const long n = (long)(atof(argv[2]) * RATE);
    float *out = calloc((size_t)n + 1, sizeof *out);
    long done = 0;
    while (done < n) {
        const size_t got = openmpt_module_read_float_mono(mod, RATE, (size_t)(n - done), out + done);
        if (got == 0)
            break;
        done += (long)got;
    }
    const int status = answer_requests("it_check", out, done, argc, argv, 3);
    if (status != 0)
        return status;
    openmpt_module_destroy(mod);
    free(out);
    free(data);
    return 0;
}
