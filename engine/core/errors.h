// The program's two kinds of failure, carrying the run-time library's texts.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace tph {

// Base of every error the program reports in its standard error box.
class RuntimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Input/output error codes, numbered as the run-time library numbers them.
enum IoCode : int {
    ioFileNotFound = 2,
    ioInvalidFilename = 3,
    ioTooManyOpenFiles = 4,
    ioAccessDenied = 5,
    ioReadBeyondEnd = 100,
    ioDiskFull = 101,
};

class InOutError : public RuntimeError {
public:
    // A code with a text of its own gets that text, any other "I/O error N".
    explicit InOutError(int code);
    int code() const { return code_; }
    // Why, in the system's words, when more is known than the code tells
    // (from FromErrno, or added where the error is raised); else empty.
    const std::string& reason() const { return reason_; }
    InOutError& WithReason(std::string reason);
    // An operating-system error; one without a counterpart is shown by its
    // own number, even where that number means something else here.
    static InOutError FromErrno(int err);
    // A case the run-time library has no text for, told in words of its own.
    static InOutError WithText(int code, std::string text) { return InOutError(code, std::move(text)); }
    static std::string TextFor(int code);

private:
    InOutError(int code, std::string text);
    static InOutError Coded(int err);
    int code_;
    std::string reason_;
};

enum class FpFault { Overflow, Invalid, DivideByZero };

class FloatError : public RuntimeError {
public:
    explicit FloatError(FpFault fault);
    FpFault fault() const { return fault_; }
    static const char* TextFor(FpFault fault);

private:
    FpFault fault_;
};

[[noreturn]] void ThrowIoFromErrno(int err);
// A name that leads to a folder, device or pipe where a file's data is
// wanted: "File access denied", with the reason.
InOutError NotAFileError(bool isFolder);
[[noreturn]] void ThrowFp(FpFault fault);

} // namespace tph
