#pragma once
// What every harness shares: a data folder of its own, a silent log, text from the fuzzer's bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/res/Resources.h"
#include "engine/util/Log.h"

namespace fuzz {

// A fresh data folder for this process, made the data folder of the game. Harnesses write the file
// they test into it.
inline const std::filesystem::path& DataDir() {
  static const std::filesystem::path dir = [] {
    // In memory when it can be: the settings harness syncs its file on every input.
    std::error_code ec;
    auto base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                              : std::filesystem::temp_directory_path();
    std::string t = (base / "tm_fuzz_XXXXXX").string();
    if (!mkdtemp(t.data())) abort();
    std::filesystem::path d = t;
    std::ofstream(d / "tilemerge.data") << "";
    static const pid_t owner = getpid();
    static const std::string path = d.string();
    atexit([] {
      std::error_code ec;
      if (getpid() == owner) std::filesystem::remove_all(path, ec);
    });
    return d;
  }();
  return dir;
}

// Once per process: the data folder and a log that writes nothing (the fuzzer prints enough).
inline void Setup() {
  eng::Log::SetStderrLevel(static_cast<eng::LogLevel>(static_cast<int>(eng::LogLevel::Error) + 1));
  eng::Log::SetLineCap(64);
  eng::Resources::Get().SetDataDir(DataDir());
}

inline void WriteAt(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline void Write(const std::string& key, std::string_view text) { WriteAt(DataDir() / key, text); }

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz

// Each harness defines Init() (once) and Run(text) (per input).
#define TM_FUZZ_HARNESS(INIT, RUN)                                          \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {                      \
    fuzz::Setup();                                                          \
    INIT();                                                                 \
    return 0;                                                               \
  }                                                                         \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    RUN(fuzz::Text(data, size));                                            \
    eng::Log::TakeLines();                                                  \
    return 0;                                                               \
  }
