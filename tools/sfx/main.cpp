// sfx: renders every game sound into a folder. Usage: sfx OUT_DIR
//
// Writes OUT_DIR/<id>.wav for every GameAudio id (uncompressed, for the encoder) and
// OUT_DIR/sounds.json, the sound list. On standard output one line per sound, "<id>.wav <clip>
// <type>", names the file the sound is stored under in data/Audio and its sound type (Music or
// SoundEffect); make_sounds.sh encodes them.
// Lengths and levels go to standard error. Exit code 0 when every file was written.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/sfx/SoundSet.h"
#include "tools/sfx/Wav.h"

namespace fs = std::filesystem;

namespace {

double Db(double v) { return v > 0 ? 20 * std::log10(v) : -999; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sfx OUT_DIR\n");
    return 2;
  }
  fs::path out = argv[1];
  std::error_code ec;
  fs::create_directories(out, ec);
  bool ok = true;
  for (const sfx::SoundDef& d : sfx::Sounds()) {
    std::string wav = std::string(GameAudioName(d.id)) + ".wav";
    sfx::Samples s = sfx::RenderSound(d.id);
    if (!sfx::WriteWav(out / wav, sfx::ToPcm(s), sfx::kSampleRate)) {
      std::fprintf(stderr, "sfx: cannot write %s\n", (out / wav).c_str());
      ok = false;
      continue;
    }
    std::printf("%s %s %s\n", wav.c_str(), sfx::ClipFile(d).c_str(), SoundTypeName(d.soundType));
    std::fprintf(stderr, "%-16s %6.3f s  peak %6.1f dBFS  rms %6.1f dBFS  loudest %6.1f dBFS\n",
                 GameAudioName(d.id), static_cast<double>(s.size()) / sfx::kSampleRate, Db(sfx::Peak(s)),
                 Db(sfx::Rms(s)), Db(sfx::LoudestRms(s, sfx::kLoudnessWindow)));
  }
  std::ofstream list(out / "sounds.json");
  list << sfx::SoundList().dump(2) << "\n";
  if (!list.flush()) {
    std::fprintf(stderr, "sfx: cannot write %s\n", (out / "sounds.json").c_str());
    ok = false;
  }
  return ok ? 0 : 1;
}
