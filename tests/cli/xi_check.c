/* Checks an extended-instrument (XI) file with libxmp, a tracker library of
 * its own: the instrument is wrapped into a one-pattern XM module in memory,
 * loaded and played, and the sample data that libxmp decoded is compared
 * with the expected 16-bit values (a headerless file of the same rendering).
 *
 *   xi_check INSTRUMENT.XI EXPECTED.RAW [SAMPLE-NAME]
 *
 * Exit status 0 when everything matches; otherwise it says what differs. */
#include <xmp.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned char *read_file(const char *path, long *size)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        perror(path);
        exit(2);
    }
    fseek(f, 0, SEEK_END);
    *size = ftell(f);
    fseek(f, 0, SEEK_SET);
    unsigned char *buf = malloc(*size > 0 ? (size_t)*size : 1);
    if (!buf || fread(buf, 1, (size_t)*size, f) != (size_t)*size) {
        fprintf(stderr, "%s: cannot read\n", path);
        exit(2);
    }
    fclose(f);
    return buf;
}

static int failures = 0;

static void expect(int ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "xi_check: %s\n", what);
        ++failures;
    }
}

static void put16(unsigned char *p, unsigned v) { p[0] = (unsigned char)v; p[1] = (unsigned char)(v >> 8); }
static void put32(unsigned char *p, unsigned long v) { put16(p, v & 0xFFFF); put16(p + 2, (v >> 16) & 0xFFFF); }

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: xi_check INSTRUMENT.XI EXPECTED.RAW [SAMPLE-NAME]\n");
        return 2;
    }
    long xiSize, rawSize;
    unsigned char *xi = read_file(argv[1], &xiSize);
    unsigned char *raw = read_file(argv[2], &rawSize);
    if (xiSize < 338 || memcmp(xi, "Extended Instrument: ", 21) != 0) {
        fprintf(stderr, "xi_check: %s is no extended instrument\n", argv[1]);
        return 1;
    }

    /* XM header, one order, one pattern with a note in row 0. */
    const long pattern = 9 + 3 + 127;
    long size = 60 + 276 + pattern + 263 + (xiSize - 298);
    unsigned char *xm = calloc(1, (size_t)size);
    unsigned char *p = xm;
    memcpy(p, "Extended Module: ", 17);
    memcpy(p + 17, "xi_check", 8);
    p[37] = 0x1A;
    memcpy(p + 38, "xi_check", 8);
    put16(p + 58, 0x0104);
    p += 60;
    put32(p, 276);
    put16(p + 4, 1);   /* song length */
    put16(p + 8, 2);   /* channels */
    put16(p + 10, 1);  /* patterns */
    put16(p + 12, 1);  /* instruments */
    put16(p + 14, 1);  /* linear frequencies */
    put16(p + 16, 6);  /* tempo */
    put16(p + 18, 125);
    p += 276;
    put32(p, 9);
    put16(p + 5, 64);  /* rows */
    put16(p + 7, (unsigned)(pattern - 9));
    p += 9;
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
    expect(ins->sub[0].xpo == 17, "relative note +17");
    expect(ins->sub[0].fin == -28, "finetune -28");
    expect(ins->sub[0].vol == 64, "volume 64");
    expect(ins->sub[0].pan == 128, "panning 128");
    for (int k = 0; k < 96; ++k)
        if (ins->map[k].ins != 0) {
            expect(0, "every note plays sample 0");
            break;
        }

    const struct xmp_sample *s = &mod->xxs[ins->sub[0].sid];
    expect((s->flg & XMP_SAMPLE_16BIT) != 0, "16-bit sample");
    if (argc > 3)
        expect(strcmp(s->name, argv[3]) == 0, "sample name");
    expect(!(s->flg & XMP_SAMPLE_LOOP), "no loop");
    const long count = rawSize / 2;
    if (s->len != count) {
        fprintf(stderr, "xi_check: sample length %d, expected %ld\n", s->len, count);
        ++failures;
    } else {
        const int16_t *decoded = (const int16_t *)s->data;
        for (long i = 0; i < count; ++i) {
            int16_t want = (int16_t)(raw[2 * i] | raw[2 * i + 1] << 8);
            if (decoded[i] != want) {
                fprintf(stderr, "xi_check: value %ld is %d, expected %d\n", i, decoded[i], want);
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
    long loud = 0;
    if (xmp_start_player(ctx, 44100, 0) == 0) {
        struct xmp_frame_info fi;
        for (int frame = 0; frame < 10 && xmp_play_frame(ctx) == 0; ++frame) {
            xmp_get_frame_info(ctx, &fi);
            const int16_t *out = fi.buffer;
            for (int i = 0; i < fi.buffer_size / 2; ++i)
                loud += out[i] != 0;
        }
        xmp_end_player(ctx);
    }
    expect(!audible || loud > 0, "the note plays");

    xmp_release_module(ctx);
    xmp_free_context(ctx);
    free(xm);
    free(xi);
    free(raw);
    if (failures == 0)
        printf("xi_check: %ld values match\n", count);
    return failures == 0 ? 0 : 1;
}
