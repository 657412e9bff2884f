/* What the module checkers measure in a player's mono 44100 Hz output: for
 * each request in order, a line "hz F" (the pitch of the tone near NEAR Hz
 * heard between FROM and TO seconds) or "step S" (the largest change from
 * one output value to the next between FROM and TO seconds, full scale 1).
 *
 *   --hz NEAR FROM TO     --step FROM TO
 */
#pragma once

#include "whole_file.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define PLAYED_RATE 44100

/* The lag of 16 periods at which the tone best repeats (within 3 %),
 * refined between lags. */
static double measure_hz(const float *x, long n, double near)
{
    const int periods = 16;
    const double lag = periods * (double)PLAYED_RATE / near;
    const long lo = (long)(lag * 0.97), hi = (long)(lag * 1.03) + 1;
    const long span = n - hi - 1;
    if (span < 1024)
        return 0;
    double *diff = calloc((size_t)(hi - lo + 1), sizeof *diff);
    long at = lo;
    for (long l = lo; l <= hi; ++l) {
        double sum = 0;
        for (long i = 0; i < span; ++i) {
            const double e = (double)x[i] - x[i + l];
            sum += e * e;
        }
        diff[l - lo] = sum;
        if (sum < diff[at - lo])
            at = l;
    }
    double shift = 0;
    if (at > lo && at < hi) {
        const double a = diff[at - 1 - lo], b = diff[at - lo], c = diff[at + 1 - lo];
        if (a - 2 * b + c > 0)
            shift = 0.5 * (a - c) / (a - 2 * b + c);
    }
    free(diff);
    return periods * (double)PLAYED_RATE / ((double)at + shift);
}

static long played_frame(const char *seconds, long n)
{
    const long f = (long)(atof(seconds) * PLAYED_RATE);
    return f < 0 ? 0 : f > n ? n : f;
}

/* Answers the requests from argv[first] on; 2 for an unknown one. */
static int answer_requests(const char *program, const float *out, long done, int argc, char **argv, int first)
{
    for (int i = first; i < argc; ++i) {
        if (strcmp(argv[i], "--hz") == 0 && i + 3 < argc) {
            const long from = played_frame(argv[i + 2], done), to = played_frame(argv[i + 3], done);
            printf("hz %.6f\n", measure_hz(out + from, to - from, atof(argv[i + 1])));
            i += 3;
        } else if (strcmp(argv[i], "--step") == 0 && i + 2 < argc) {
            const long from = played_frame(argv[i + 1], done), to = played_frame(argv[i + 2], done);
            double step = 0;
            for (long k = from; k + 1 < to; ++k)
                step = fmax(step, fabs((double)out[k + 1] - out[k]));
            printf("step %.6f\n", step);
            i += 2;
        } else {
            fprintf(stderr, "%s: unknown request %s\n", program, argv[i]);
            return 2;
        }
    }
    return 0;
}
