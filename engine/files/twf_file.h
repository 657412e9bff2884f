// Tessaphon waveform files (*.TWF): one wavetable kept losslessly with the
// caption of its oscillator's label, and the 16-bit export of a wavetable.
//
// Layout of a .TWF file, 17716 bytes, every number little-endian:
//   0   8 bytes   signature "TPHWAVE" followed by 0x1A
//   8   u16       version, 1
//   10  u8        caption length, 0..64
//   11  u8        reserved, written 0, ignored when read
//   12  64 bytes  caption (Latin-1), the first `length` bytes used, rest 0
//   76  4410 x i32  the wavetable entries, entry 0 first
// A file of any other size, or with a caption length above 64, is damaged.
#pragma once

#include "core/errors.h"
#include "core/wavetable.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tph {

inline constexpr char TWFSignature[8] = {'T', 'P', 'H', 'W', 'A', 'V', 'E', '\x1A'};
inline constexpr std::uint16_t TWFVersion = 1;
inline constexpr std::size_t TWFCaptionMax = 64;
inline constexpr std::size_t TWFDataOffset = 76;
inline constexpr std::size_t TWFFileSize = TWFDataOffset + 4 * WaveTableLength;

// A file that is not what it was taken for: shown in the error box like the
// run-time library's input/output errors.
class WaveFileError : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
};

// Texts of WaveFileError.
inline constexpr const char* TWFForeignText = "Not a Tessaphon waveform file";
inline constexpr const char* TWFDamagedText = "Damaged Tessaphon waveform file";
std::string TWFVersionText(unsigned version); // "Unsupported Tessaphon waveform file version N"

// Writes the file atomically (see OutFile); a caption longer than 64 bytes
// is cut to its first 64. Raises InOutError.
void SaveTWFWave(const std::string& path, const WaveTable& table, const std::string& caption);

// Reads a .TWF file into `table` and its caption into `Caption`. On any
// failure both are left as they were and an error is raised: InOutError when
// the file cannot be read ("File not found", "File access denied"...),
// WaveFileError when it is not a version 1 waveform file of the right size.
void LoadTWFWave(const std::string& FileName, std::string& Caption, WaveTable& table);

// Writes 4410 signed 16-bit samples, low byte first, each entry clamped to
// -32768..32767: a custom waveform file as "Custom..." reads it. Atomic;
// raises InOutError.
void SaveRawWave(const std::string& path, const WaveTable& table);

// The build of a custom waveform from its stored file name: a name holding
// ".TWF" whose file starts with the signature is read as a .TWF file, any
// other file as headerless 16-bit data (LoadCustomWave). Returns false,
// leaving the table as it was, when the file cannot be read or is a damaged
// .TWF file; like any unreadable custom file this is not reported.
bool LoadCustomOrTWFWave(WaveTable& table, const std::string& fileName);

} // namespace tph
