/*
 * Builds waveform files in memory before handing them to OutFile, and parses them from a buffer
 * filled through one descriptor. ReadTWF sorts each outcome into a status; LoadTWFWave turns a
 * failure into an error, while LoadCustomOrTWFWave turns it into false or falls back to the raw
 * format. Both loaders read into a scratch table and copy it over only on Loaded, which keeps the
 * caller's table intact on failure.
 */
#include "files/twf_file.h"

#include "files/custom_wave.h"
#include "files/out_file.h"
#include "files/posix_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tph {

namespace {

// Foreign means no signature was found, Damaged that the signature is there but the size or
// caption length is wrong. The difference matters: only Foreign lets LoadCustomOrTWFWave try the
// file as raw data.
enum class TWFStatus { Loaded, Foreign, Damaged, Unsupported, IoError };

// Starts as IoError, so a return that sets nothing but `err` reports a failed read.
struct TWFRead {
    TWFStatus status = TWFStatus::IoError;
    int err = 0;          // IoError: the errno
    unsigned version = 0; // Unsupported
};

std::uint32_t Le32(const unsigned char* p)
{
    // Widened before the shift, since a byte of 0x80 or more moved up 24 bits would not fit an
    // int. FE FF FF FF gives 0xFFFFFFFE, which becomes the entry -2.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutLe32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Reads the whole file aside and fills table and caption only when every
// check has passed. Never raises: the build of a custom waveform needs the
// outcome without an error, the menu command turns it into one.
TWFRead ReadTWF(const std::string& name, std::string& caption, WaveTable& table)
{
    TWFRead r;
    if (name.empty()) {
        r.err = ENOENT;
        return r;
    }
    InFile f = OpenRegularFile(name);
    if (f.notRegular) {
        // A folder stays an IoError with its own errno; a device, pipe or socket counts as Foreign
        // and so still reaches LoadCustomWave in the custom build.
        if (S_ISDIR(f.st.st_mode))
            r.err = EISDIR;
        else
            r.status = TWFStatus::Foreign;
        return r;
    }
    if (!f.ok()) {
        r.err = f.error;
        return r;
    }
    // One byte more than a whole file, so that a longer one shows.
    std::vector<unsigned char> bytes(TWFFileSize + 1);
    std::size_t got = 0;
    if ((r.err = ReadUpTo(f.fd, bytes.data(), bytes.size(), got)) != 0)
        return r;

    // A file shorter than the signature is Foreign too, not Damaged.
    if (got < sizeof TWFSignature || std::memcmp(bytes.data(), TWFSignature, sizeof TWFSignature) != 0) {
        r.status = TWFStatus::Foreign;
        return r;
    }
    // With 8 or 9 bytes the signature is whole but the version is not.
    if (got < 10) {
        r.status = TWFStatus::Damaged;
        return r;
    }
    // Low byte first: 01 00 is 1, 00 01 is 256. Tested before the size, so that a file of another
    // version and length is reported as unsupported and not as damaged.
    const unsigned version = bytes[8] | bytes[9] << 8;
    if (version != TWFVersion) {
        r.status = TWFStatus::Unsupported;
        r.version = version;
        return r;
    }
    // Readable even when only 10 bytes came, because the buffer has its full size and starts as
    // zeros; the size test below then refuses the file.
    const std::size_t length = bytes[10];
    if (got != TWFFileSize || length > TWFCaptionMax) {
        r.status = TWFStatus::Damaged;
        return r;
    }
    for (int i = 0; i < WaveTableLength; ++i)
        table[i] = static_cast<std::int32_t>(Le32(&bytes[TWFDataOffset + 4 * static_cast<std::size_t>(i)]));
    caption.assign(reinterpret_cast<const char*>(&bytes[12]), length);
    r.status = TWFStatus::Loaded;
    return r;
}

} // namespace

std::string TWFVersionText(unsigned version)
{
    return "Unsupported Tessaphon waveform file version " + std::to_string(version);
}

void SaveTWFWave(const std::string& path, const WaveTable& table, const std::string& caption)
{
    // The zero fill also supplies the reserved byte and the unused end of the caption.
    std::vector<unsigned char> bytes(TWFFileSize, 0);
    std::memcpy(bytes.data(), TWFSignature, sizeof TWFSignature);
    bytes[8] = static_cast<unsigned char>(TWFVersion & 0xFF);
    bytes[9] = static_cast<unsigned char>(TWFVersion >> 8);
    const std::size_t length = std::min(caption.size(), TWFCaptionMax);
    bytes[10] = static_cast<unsigned char>(length);
    std::memcpy(&bytes[12], caption.data(), length);
    for (int i = 0; i < WaveTableLength; ++i)
        PutLe32(&bytes[TWFDataOffset + 4 * static_cast<std::size_t>(i)], static_cast<std::uint32_t>(table[i]));
    OutFile out(path);
    out.Write(bytes.data(), bytes.size());
    out.Commit();
}

void LoadTWFWave(const std::string& FileName, std::string& Caption, WaveTable& table)
{
    WaveTable scratch;
    std::string caption;
    const TWFRead r = ReadTWF(FileName, caption, scratch);
    switch (r.status) {
    case TWFStatus::Loaded:
        table = scratch;
        Caption = std::move(caption);
        return;
    case TWFStatus::Foreign: throw WaveFileError(TWFForeignText);
    case TWFStatus::Damaged: throw WaveFileError(TWFDamagedText);
    case TWFStatus::Unsupported: throw WaveFileError(TWFVersionText(r.version));
    // Leaves the switch for the throw below, with the errno ReadTWF stored.
    case TWFStatus::IoError: break;
    }
    ThrowIoFromErrno(r.err);
}

void SaveRawWave(const std::string& path, const WaveTable& table)
{
    unsigned char bytes[2 * WaveTableLength];
    for (int i = 0; i < WaveTableLength; ++i) {
        // Clamped before narrowing: 40000 is stored as 32767 (FF 7F), where a bare cast would wrap
        // it to -25536.
        const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(table[i], -32768, 32767)));
        bytes[2 * i] = static_cast<unsigned char>(v & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
    OutFile out(path);
    out.Write(bytes, sizeof bytes);
    out.Commit();
}

bool LoadCustomOrTWFWave(WaveTable& table, const std::string& fileName)
{
    // Only a name holding ".TWF" is looked into: before this reader existed
    // such names were never stored (choosing one left the field alone), so
    // older instruments load exactly as they always did.
    if (fileName.find(".TWF") == std::string::npos)
        return LoadCustomWave(table, fileName);
    WaveTable scratch;
    std::string caption;
    // A raw file whose name merely contains ".TWF" comes back as Foreign and is loaded as raw.
    // Damaged, Unsupported and IoError share the default, so a broken waveform file is never
    // played as raw samples.
    switch (ReadTWF(fileName, caption, scratch).status) {
    case TWFStatus::Loaded: table = scratch; return true;
    case TWFStatus::Foreign: return LoadCustomWave(table, fileName);
    default: return false;
    }
}

} // namespace tph
