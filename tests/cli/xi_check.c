/* Checks an extended-instrument (XI) file with libxmp, a tracker library of
 * its own: the instrument is wrapped into a one-pattern XM module in memory,
 * loaded and played, and the sample data that libxmp decoded is compared
 * with the expected 16-bit values (a headerless file of the same rendering).
 *
 *   xi_check INSTRUMENT.XI EXPECTED.RAW [SAMPLE-NAME] [OPTION...]
 *
 *   --bits 8          the sample is 8-bit (EXPECTED.RAW then signed bytes)
 *   --loop START:END  a forward loop over these values (END exclusive); the
 *                     note must still sound after the sample's end
 *   --tuning NOTE:FINE  the relative note and finetune (default 17:-28)
 *   --c4 HZ           C-4 must play at HZ within 1 cent (or --cents N),
 *                     measured on
 *                     libxmp's output
 *
 * Exit status 0 when everything matches; otherwise it says what differs. */
#include "whole_file.h"
#include "xm_module.h"

#include <xmp.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

static void expect(int ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "xi_check: %s\n", what);
        ++failures;
    }
}

/* The pitch of a steady tone near `hz`, from the lag of 16 periods at which
 * it best repeats (within 50 cents), refined between lags. */
static double measure_hz(const double *x, long n, double hz)
{
    const int periods = 16;
    const double lag = periods * 44100.0 / hz;
    long lo = (long)(lag * 0.97), hi = (long)(lag * 1.03) + 1;
    const long span = n - hi - 1;
    if (span < 4096)
        return 0;
    double best = -1, d[3] = {0, 0, 0};
    long at = lo;
    double *diff = calloc((size_t)(hi - lo + 1), sizeof *diff);
    for (long l = lo; l <= hi; ++l) {
        double sum = 0;
        for (long i = 0; i < span; ++i) {
            const double e = x[i] - x[i + l];
            sum += e * e;
        }
        diff[l - lo] = sum;
        if (best < 0 || sum < best) {
            best = sum;
            at = l;
        }
    }
    if (at > lo && at < hi) {
        d[0] = diff[at - 1 - lo];
        d[1] = diff[at - lo];
        d[2] = diff[at + 1 - lo];
    }
    free(diff);
    double shift = 0;
    const double curve = d[0] - 2 * d[1] + d[2];
    if (curve > 0)
        shift = 0.5 * (d[0] - d[2]) / curve;
    return periods * 44100.0 / ((double)at + shift);
}

int main(int argc, char **argv)
{
    int bits = 16, rel = 17, fine = -28;
    long loop_start = -1, loop_end = -1;
    double c4 = 0, tolerance = 1;
    const char *name = NULL;
    int positional = 0;
    const char *files[2] = {NULL, NULL};
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], "--", 2) == 0 && i + 1 < argc) {
            const char *v = argv[++i];
            if (strcmp(argv[i - 1], "--bits") == 0)
                bits = atoi(v);
            else if (strcmp(argv[i - 1], "--loop") == 0)
                sscanf(v, "%ld:%ld", &loop_start, &loop_end);
            else if (strcmp(argv[i - 1], "--tuning") == 0)
                sscanf(v, "%d:%d", &rel, &fine);
            else if (strcmp(argv[i - 1], "--c4") == 0)
                c4 = atof(v);
            else if (strcmp(argv[i - 1], "--cents") == 0)
                tolerance = atof(v);
            else
                positional = 99;
        } else if (positional < 2) {
            files[positional++] = argv[i];
        } else if (positional == 2 && !name) {
            name = argv[i];
        } else {
            positional = 99;
        }
    }
    if (positional != 2 || !files[1]) {
        fprintf(stderr, "usage: xi_check INSTRUMENT.XI EXPECTED.RAW [SAMPLE-NAME] [OPTION...]\n");
        return 2;
    }
    argv[1] = (char *)files[0];
    argv[2] = (char *)files[1];
    size_t xiBytes, rawBytes;
    unsigned char *xi = read_whole_file(argv[1], &xiBytes);
    unsigned char *raw = read_whole_file(argv[2], &rawBytes);
    const long xiSize = (long)xiBytes, rawSize = (long)rawBytes;
    if (xiSize < 338 || memcmp(xi, "Extended Instrument: ", 21) != 0) {
        fprintf(stderr, "xi_check: %s is no extended instrument\n", argv[1]);
        return 1;
    }

    /* One pattern with a note in row 0, one instrument. */
    const long packed = 3 + 127;
    long size = XM_HEAD_BYTES + packed + 263 + (xiSize - 298);
    unsigned char *xm = calloc(1, (size_t)size);
    unsigned char *p = put_xm_head(xm, "xi_check", 1, (unsigned)packed);
    *p++ = 0x83;       /* note and instrument follow */
    *p++ = 49;         /* C-4 */
    *p++ = 1;
    for (int cell = 1; cell < 128; ++cell)
        *p++ = 0x80;
    /* The instrument: the XI file's fields in the module's layout. */
    put32(p, 263);
    memcpy(p + 4, xi + 21, 22);       /* name */
    memcpy(p + 27, xi + 296, 2);      /* number of samples */
    put32(p + 29, 40);                /* sample header size */
    memcpy(p + 33, xi + 66, 230);     /* note map .. reserved */
    p += 263;
    memcpy(p, xi + 298, (size_t)(xiSize - 298)); /* sample header and data */

    xmp_context ctx = xmp_create_context();
    int err = xmp_load_module_from_memory(ctx, xm, size);
    if (err != 0) {
        fprintf(stderr, "xi_check: libxmp refuses the module (%d)\n", err);
        return 1;
    }
    struct xmp_module_info mi;
    xmp_get_module_info(ctx, &mi);
    const struct xmp_module *mod = mi.mod;
    expect(mod->ins == 1 && mod->smp == 1, "one instrument with one sample");
    const struct xmp_instrument *ins = &mod->xxi[0];
    expect(strncmp(ins->name, "Tessaphon Instrument", 20) == 0, "instrument name");
    expect(ins->nsm == 1, "samples in the instrument");
    expect(ins->aei.npt == 2 && (ins->aei.flg & XMP_ENVELOPE_ON) && (ins->aei.flg & XMP_ENVELOPE_SUS) &&
               ins->aei.sus == 0,
           "volume envelope: two points, on, sustain on point 0");
    expect(ins->aei.data[0] == 0 && ins->aei.data[1] == 64 && ins->aei.data[2] == 49 && ins->aei.data[3] == 0,
           "volume envelope points (0,64) (49,0)");
    expect(ins->pei.npt == 6 && !(ins->pei.flg & XMP_ENVELOPE_ON), "panning envelope: six points, off");
    expect(ins->rls == 2 * 128, "fadeout 128 (libxmp keeps it doubled)");
    if (ins->sub[0].xpo != rel || ins->sub[0].fin != fine) {
        fprintf(stderr, "xi_check: relative note %d, finetune %d; expected %d, %d\n", ins->sub[0].xpo,
                ins->sub[0].fin, rel, fine);
        ++failures;
    }
    expect(ins->sub[0].vol == 64, "volume 64");
    expect(ins->sub[0].pan == 128, "panning 128");
    for (int k = 0; k < 96; ++k)
        if (ins->map[k].ins != 0) {
            expect(0, "every note plays sample 0");
            break;
        }

    const struct xmp_sample *s = &mod->xxs[ins->sub[0].sid];
    if (bits == 16)
        expect((s->flg & XMP_SAMPLE_16BIT) != 0, "16-bit sample");
    else
        expect((s->flg & XMP_SAMPLE_16BIT) == 0, "8-bit sample");
    if (name)
        expect(strcmp(s->name, name) == 0, "sample name");
    if (loop_start < 0) {
        expect(!(s->flg & XMP_SAMPLE_LOOP), "no loop");
    } else {
        expect((s->flg & XMP_SAMPLE_LOOP) && !(s->flg & XMP_SAMPLE_LOOP_BIDIR), "a forward loop");
        if (s->lps != loop_start || s->lpe != loop_end) {
            fprintf(stderr, "xi_check: loop %d:%d, expected %ld:%ld\n", s->lps, s->lpe, loop_start, loop_end);
            ++failures;
        }
    }
    const long count = bits == 16 ? rawSize / 2 : rawSize;
    if (s->len != count) {
        fprintf(stderr, "xi_check: sample length %d, expected %ld\n", s->len, count);
        ++failures;
    } else {
        for (long i = 0; i < count; ++i) {
            const int decoded = bits == 16 ? ((const int16_t *)s->data)[i] : ((const int8_t *)s->data)[i];
            const int want = bits == 16 ? (int16_t)(raw[2 * i] | raw[2 * i + 1] << 8) : (int8_t)raw[i];
            if (decoded != want) {
                fprintf(stderr, "xi_check: value %ld is %d, expected %d\n", i, decoded, want);
                ++failures;
                break;
            }
        }
    }

    /* And it plays: the first frames of the note are not silent (unless the
     * sample itself is). */
    int audible = 0;
    for (long i = 0; i < rawSize; ++i)
        audible |= raw[i] != 0;
    long loud = 0, late = 0;
    /* Two seconds of the left channel at 44100 Hz, well past the end of a
     * short looped sample. */
    const long want = 2 * 44100;
    double *left = calloc((size_t)want + 4096, sizeof *left);
    long have = 0;
    if (xmp_start_player(ctx, 44100, 0) == 0) {
        struct xmp_frame_info fi;
        for (int frame = 0; have < want && xmp_play_frame(ctx) == 0; ++frame) {
            xmp_get_frame_info(ctx, &fi);
            const int16_t *out = fi.buffer;
            for (int i = 0; i < fi.buffer_size / 2; i += 2) {
                if (frame < 10)
                    loud += out[i] != 0 || out[i + 1] != 0;
                if (have < want + 4096)
                    left[have++] = out[i];
            }
        }
        xmp_end_player(ctx);
    }
    expect(!audible || loud > 0, "the note plays");
    for (long i = want - 4410; i < have; ++i)
        late += left[i] != 0;
    if (loop_start >= 0)
        expect(late > 0, "the loop still sounds after two seconds");
    if (c4 > 0) {
        /* From 0.2 s on, past the note's start. */
        const double hz = measure_hz(left + 8820, have - 8820, c4);
        const double cents = hz > 0 ? 1200 * log2(hz / c4) : 1e9;
        printf("xi_check: C-4 plays at %.3f Hz (%+.2f cents from %.3f)\n", hz, cents, c4);
        expect(fabs(cents) < tolerance, "C-4 within the tolerance");
    }
    free(left);

    xmp_release_module(ctx);
    xmp_free_context(ctx);
    free(xm);
    free(xi);
    free(raw);
    if (failures == 0)
        printf("xi_check: %ld values match\n", count);
    return failures == 0 ? 0 : 1;
}
