/*
 * Builds errors from errno values, from run-time error codes and from floating point faults, and
 * compares the exact text of each. Both number forms end in the same wording for codes without a
 * text of their own.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace tph;

TEST(Errors, TextsOfTheRunTimeLibrary)
{
    struct Case {
        int err;
        const char* text;
    } cases[] = {
        {ENOENT, "File not found"},       {EACCES, "File access denied"},
        {EROFS, "File access denied"},    {EISDIR, "File access denied"},
        {ENOSPC, "Disk full"},            {EMFILE, "Too many open files"},
        {ENAMETOOLONG, "Invalid filename"}, {EIO, "I/O error 5"},
        {ENETDOWN, "I/O error 100"},
    };
    // EROFS and EISDIR share the text of EACCES, while EIO and ENETDOWN show their Linux numbers,
    // 5 and 100.
    for (const Case& c : cases)
        EXPECT_STREQ(InOutError::FromErrno(c.err).what(), c.text) << c.err;
    EXPECT_STREQ(InOutError(ioReadBeyondEnd).what(), "Read beyond end of file");
    EXPECT_STREQ(InOutError(77).what(), "I/O error 77");
    EXPECT_STREQ(FloatError(FpFault::Overflow).what(), "Floating point overflow");
    EXPECT_STREQ(FloatError(FpFault::Invalid).what(), "Invalid floating point operation");
    EXPECT_STREQ(FloatError(FpFault::DivideByZero).what(), "Floating point division by zero");
}
