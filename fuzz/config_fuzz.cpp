// Configuration file text -> ReadConfig. The result must be the first line:
// the text up to the first CR or Ctrl-Z, cut at the length limit. An input
// starting with 0xFF stands for a missing file whose creation writes the
// rest of the input as the program's folder.
#include "files/config.h"
#include "core/errors.h"
#include "fuzz_support.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string FirstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find_first_of("\r\x1A"));
    return line.substr(0, std::min(line.size(), tph::ConfigLineLimit));
}

std::string ReadBack(const std::string& path)
{
    std::string text;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    fuzz::Check(f != nullptr, "the created file cannot be opened");
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = fuzz::ScratchDir() + "/TPHINIT.CFG";
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool missing = size > 0 && data[0] == 0xFF;
    const std::string programDir = missing ? text.substr(1) : "/opt/tessaphon/";
    if (missing)
        ::unlink(path.c_str());
    else
        fuzz::WriteFile(path, data, size);

    std::string workDir;
    try {
        workDir = tph::ReadConfig(path, programDir);
    } catch (const tph::InOutError&) {
        fuzz::Fail("a readable configuration file raised an error");
    }
    fuzz::Check(workDir == FirstLine(missing ? programDir : text), "WorkDir is not the first line");
    if (missing)
        fuzz::Check(ReadBack(path) == programDir, "the created file does not hold the program folder");
    return 0;
}
