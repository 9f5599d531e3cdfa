#pragma once
// 16-bit PCM RIFF/WAVE files, the form the synth hands its sounds to the encoder in.
//
// WriteWav writes a mono file with the plain 44-byte header and reports whether the whole file was
// written. ParseWav reads 16-bit PCM (any channel count; the first channel is returned) and skips
// chunks it does not know; anything else, or a header that does not add up, gives none.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace sfx {

bool WriteWav(const std::filesystem::path& file, const std::vector<std::int16_t>& pcm, int sampleRate);

struct WavData {
  int sampleRate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;  // the first channel
};
std::optional<WavData> ParseWav(std::string_view bytes);

}  // namespace sfx
