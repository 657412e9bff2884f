/* Reads a WAVE file with libsndfile, a reader of its own, and prints what
 * it sees, one "key value" per line, for the command-line tests:
 *
 *   wav_check FILE.WAV
 *
 * rate, frames, bits (8 unsigned or 16), loops, and for the first loop
 * loop_mode (forward, alternating, backward, none), loop_start and loop_end
 * (as libsndfile gives them), basenote and detune (cents) when the file has
 * an instrument chunk; then the values, one a line after "values". */
#include <sndfile.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: wav_check FILE.WAV\n");
        return 2;
    }
    SF_INFO info;
    memset(&info, 0, sizeof info);
    SNDFILE *f = sf_open(argv[1], SFM_READ, &info);
    if (!f) {
        fprintf(stderr, "wav_check: %s\n", sf_strerror(NULL));
        return 1;
    }
    const int sub = info.format & SF_FORMAT_SUBMASK;
    printf("rate %d\nframes %lld\nchannels %d\n", info.samplerate, (long long)info.frames, info.channels);
    printf("bits %s\n", sub == SF_FORMAT_PCM_U8 ? "8u" : sub == SF_FORMAT_PCM_S8 ? "8s" : sub == SF_FORMAT_PCM_16 ? "16" : "?");
    SF_INSTRUMENT inst;
    memset(&inst, 0, sizeof inst);
    if (sf_command(f, SFC_GET_INSTRUMENT, &inst, sizeof inst) == SF_TRUE) {
        printf("basenote %d\ndetune %d\nloops %d\n", inst.basenote, inst.detune, inst.loop_count);
        if (inst.loop_count > 0) {
            const char *mode = inst.loops[0].mode == SF_LOOP_FORWARD       ? "forward"
                               : inst.loops[0].mode == SF_LOOP_ALTERNATING ? "alternating"
                               : inst.loops[0].mode == SF_LOOP_BACKWARD    ? "backward"
                                                                           : "none";
            printf("loop_mode %s\nloop_start %u\nloop_end %u\n", mode, inst.loops[0].start, inst.loops[0].end);
        }
    } else {
        printf("loops 0\n");
    }
    /* The values at 16-bit scale, as libsndfile converts them. */
    printf("values\n");
    short buf[4096];
    sf_count_t n;
    while ((n = sf_read_short(f, buf, 4096)) > 0)
        for (sf_count_t i = 0; i < n; ++i)
            printf("%d\n", buf[i]);
    sf_close(f);
    return 0;
}
