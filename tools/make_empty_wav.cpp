// Writes a silent WAVE file: 0.1 s of mono 16-bit zeros at 44100 Hz.
#include "core/errors.h"
#include "files/out_file.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Low byte first whatever the host's order, as RIFF wants: 44100 (0xAC44) goes out as 44 AC 00 00.
void Put32(std::vector<unsigned char>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void Put16(std::vector<unsigned char>& b, std::uint16_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

// `tag` needs at least four characters; its closing zero is not copied.
void PutTag(std::vector<unsigned char>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.WAV\n", argv[0]);
        return 2;
    }
    // 0.1 s at 44100 Hz is 4410 samples of two bytes, 8820 in all.
    const std::uint32_t dataBytes = 4410 * 2;
    std::vector<unsigned char> b;
    PutTag(b, "RIFF");
    // Counts what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data
    // header, then the samples, 8856 here.
    Put32(b, 36 + dataBytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, 1);
    Put32(b, 44100);
    // Bytes per second, which must agree with the fields around it: 44100 frames of 2 bytes.
    Put32(b, 88200);
    Put16(b, 2);
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, dataBytes);
    b.resize(b.size() + dataBytes, 0);

    // Through the program's own output file: complete or not there at all.
    try {
        tph::OutFile out(argv[1]);
        out.Write(b.data(), b.size());
        out.Commit();
    } catch (const tph::InOutError& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
