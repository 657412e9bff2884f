// Errors of a command on a named file: the error's own text stays the
// message, and the box's informative text names the file, its folder and why.
#pragma once

#include "core/errors.h"

#include <exception>
#include <string>

class FileCommandError : public tph::RuntimeError {
public:
    FileCommandError(const std::string& text, std::string informative)
        : RuntimeError(text), informative_(std::move(informative))
    {
    }
    const std::string& Informative() const { return informative_; }

private:
    std::string informative_;
};

// The informative text for `error`, raised by a command on `path`.
std::string AboutFile(const std::string& path, const std::exception& error);

// Runs one file step of a command; an error it raises goes on up carrying
// the file's name, folder and the reason.
template <class F>
void OnFile(const std::string& path, F&& step)
{
    try {
        step();
    } catch (const FileCommandError&) {
        throw;
    } catch (const std::exception& e) {
        throw FileCommandError(e.what(), AboutFile(path, e));
    }
}
