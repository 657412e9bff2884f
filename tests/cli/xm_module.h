/* The head of a one-pattern XM module that the checkers build in memory
 * around what libxmp is to load: the module's header, the song's (one
 * order, two channels, linear frequencies, speed 6 at 125 BPM) and the
 * pattern's, for a pattern of 64 rows. */
#pragma once

#include <string.h>

#define XM_HEAD_BYTES (60 + 276 + 9)

static void put16(unsigned char *p, unsigned v) { p[0] = (unsigned char)v; p[1] = (unsigned char)(v >> 8); }
static void put32(unsigned char *p, unsigned long v) { put16(p, v & 0xFFFF); put16(p + 2, (v >> 16) & 0xFFFF); }

/* Writes the head at `p` (zeroed beforehand), the module and its tracker
 * both called `name` (at most 20 characters), with `instruments` and a
 * pattern of `packed` bytes; returns where those bytes go. */
static unsigned char *put_xm_head(unsigned char *p, const char *name, unsigned instruments, unsigned packed)
{
    const size_t length = strlen(name);
    memcpy(p, "Extended Module: ", 17);
    memcpy(p + 17, name, length);
    p[37] = 0x1A;
    memcpy(p + 38, name, length);
    put16(p + 58, 0x0104);
    p += 60;
    put32(p, 276);
    put16(p + 4, 1);  /* song length */
    put16(p + 8, 2);  /* channels */
    put16(p + 10, 1); /* patterns */
    put16(p + 12, instruments);
    put16(p + 14, 1); /* linear frequencies */
    put16(p + 16, 6); /* speed */
    put16(p + 18, 125);
    p += 276;
    put32(p, 9);
    put16(p + 5, 64); /* rows */
    put16(p + 7, packed);
    return p + 9;
}
