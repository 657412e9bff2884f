/*
 * Turns errno values and floating-point faults into exceptions. For a system error, Coded picks
 * the I/O code and its message, FromErrno adds the system's wording as a separate reason, and
 * ThrowIoFromErrno throws the result.
 */
#include "core/errors.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace tph {

std::string InOutError::TextFor(int code)
{
    switch (code) {
    case ioFileNotFound: return "File not found";
    case ioInvalidFilename: return "Invalid filename";
    case ioTooManyOpenFiles: return "Too many open files";
    case ioAccessDenied: return "File access denied";
    case ioReadBeyondEnd: return "Read beyond end of file";
    case ioDiskFull: return "Disk full";
    default: return "I/O error " + std::to_string(code);
    }
}

InOutError::InOutError(int code) : RuntimeError(TextFor(code)), code_(code) {}

InOutError::InOutError(int code, std::string text) : RuntimeError(text), code_(code) {}

const char* FloatError::TextFor(FpFault fault)
{
    switch (fault) {
    case FpFault::Overflow: return "Floating point overflow";
    case FpFault::DivideByZero: return "Floating point division by zero";
    // Leaves the switch for the final return, which also catches a value outside the enumerators.
    case FpFault::Invalid: break;
    }
    return "Invalid floating point operation";
}

FloatError::FloatError(FpFault fault) : RuntimeError(TextFor(fault)), fault_(fault) {}

// Returns the same object, so a reason can be chained onto a temporary that the caller then
// returns by value.
InOutError& InOutError::WithReason(std::string reason)
{
    reason_ = std::move(reason);
    return *this;
}

InOutError InOutError::FromErrno(int err)
{
    return Coded(err).WithReason(std::strerror(err));
}

// Several errno values share one code: EROFS and EISDIR both become ioAccessDenied, and only the
// reason added by FromErrno tells them apart.
InOutError InOutError::Coded(int err)
{
    switch (err) {
    case ENOENT: return InOutError(ioFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL: return InOutError(ioInvalidFilename);
    case EMFILE:
    case ENFILE: return InOutError(ioTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return InOutError(ioAccessDenied);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return InOutError(ioDiskFull);
    // The errno itself becomes the code. Its text is passed explicitly because TextFor could take
    // the number for one of the io codes; EIO, 5 on Linux, reads "I/O error 5".
    default: return InOutError(err, "I/O error " + std::to_string(err));
    }
}

void ThrowIoFromErrno(int err) { throw InOutError::FromErrno(err); }

// Only builds the error; the caller throws it. No system call has failed here, so the reason is
// written out instead of coming from strerror.
InOutError NotAFileError(bool isFolder)
{
    return InOutError(ioAccessDenied).WithReason(isFolder ? "It is a folder" : "It is not a regular file (a device or a pipe)");
}

void ThrowFp(FpFault fault) { throw FloatError(fault); }

} // namespace tph
