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
    // An operating-system error; one without a counterpart is shown by its
    // own number, even where that number means something else here.
    static InOutError FromErrno(int err);
    // A case the run-time library has no text for, told in words of its own.
    static InOutError WithText(int code, std::string text) { return InOutError(code, std::move(text)); }
    static std::string TextFor(int code);

private:
    InOutError(int code, std::string text);
    int code_;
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
[[noreturn]] void ThrowFp(FpFault fault);

} // namespace tph
