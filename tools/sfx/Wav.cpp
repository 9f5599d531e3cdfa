/*
 * Converts between 16-bit samples and RIFF/WAVE bytes, with Put and Get handling the little-endian
 * integers for the two directions. WriteWav builds the whole file in memory before writing it
 * once. ParseWav walks the chunks and returns at the first data chunk, which must come after the
 * format chunk.
 */
#include "tools/sfx/Wav.h"

#include <fstream>
#include <string>

namespace sfx {
namespace {

void Put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t Get(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  // The step through unsigned char keeps bytes of 0x80 and above from sign-extending over the
  // higher bits.
  for (int i = 0; i < bytes; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

}  // namespace

bool WriteWav(const std::filesystem::path& file, const std::vector<std::int16_t>& pcm, int sampleRate) {
  auto dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
  std::string out = "RIFF";
  // The size counts what follows this field: 4 for WAVE, 24 for the format chunk and 8 for the
  // data header. 100 samples give 236.
  Put(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  Put(out, 16, 4);
  Put(out, 1, 2);  // PCM
  Put(out, 1, 2);  // mono
  Put(out, static_cast<std::uint32_t>(sampleRate), 4);
  Put(out, static_cast<std::uint32_t>(sampleRate) * 2, 4);
  Put(out, 2, 2);
  Put(out, 16, 2);
  out += "data";
  Put(out, dataBytes, 4);
  for (std::int16_t s : pcm) Put(out, static_cast<std::uint16_t>(s), 2);
  std::ofstream f(file, std::ios::binary);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  // Buffered bytes may fail only when flushed, so the result is taken afterwards; a failed open
  // shows here too.
  return static_cast<bool>(f.flush());
}

std::optional<WavData> ParseWav(std::string_view b) {
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return std::nullopt;
  WavData w;
  bool haveFmt = false;
  std::size_t pos = 12;
  while (pos + 8 <= b.size()) {
    std::string_view id = b.substr(pos, 4);
    std::size_t size = Get(b, pos + 4, 4), body = pos + 8;
    // Subtracting is safe from wrap-around because the loop condition keeps body within the
    // buffer.
    if (size > b.size() - body) return std::nullopt;
    if (id == "fmt ") {
      if (size < 16 || Get(b, body, 2) != 1 || Get(b, body + 14, 2) != 16) return std::nullopt;
      w.channels = static_cast<int>(Get(b, body + 2, 2));
      w.sampleRate = static_cast<int>(Get(b, body + 4, 4));
      if (w.channels < 1 || w.sampleRate < 1) return std::nullopt;
      haveFmt = true;
    } else if (id == "data") {
      if (!haveFmt) return std::nullopt;
      std::size_t frame = 2 * static_cast<std::size_t>(w.channels);
      // A stereo frame is 4 bytes, so 10 data bytes give two samples and the incomplete last frame
      // is dropped.
      for (std::size_t at = body; at + frame <= body + size; at += frame)
        w.samples.push_back(static_cast<std::int16_t>(Get(b, at, 2)));
      return w;
    }
    pos = body + size + (size & 1);  // chunks are padded to an even size
  }
  return std::nullopt;
}

}  // namespace sfx
