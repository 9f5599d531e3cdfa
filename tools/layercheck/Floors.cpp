// The floors of this tree, as docs/ARCHITECTURE.md draws them; "below" mirrors each library's link
// list, so what a folder may include is what its library links.
#include "tools/layercheck/LayerCheck.h"

namespace layercheck {
namespace {

using Names = std::vector<std::string>;

Floor F(std::string name, Names folders, Names below, Names files = {}) {
  return Floor{std::move(name), std::move(folders), std::move(below), std::move(files)};
}

}  // namespace

const Floors& TreeFloors() {
  // clang-format off
  static const Floors floors{
      {
          // The engine: two floors without SDL, the SDL presentation above them.
          F("engine core",
            {"engine/core", "engine/tween", "engine/timer", "engine/store", "engine/util", "engine/res"}, {}),
          F("engine", {"engine/loop", "engine/audio", "engine/device", "engine/driver"}, {"engine core"}),
          F("engine/sdl", {"engine/sdl"}, {"engine"}),

          // The game. No floor of it stands on engine/sdl: the game logic runs headless.
          F("sdk", {"sdk"}, {"engine"}),
          F("foundation", {"foundation"}, {"engine"}),
          F("audio_text", {"audio_text"}, {"foundation"}),
          F("ui", {"ui", "ui/widgets"}, {"audio_text"}),
          F("app", {"app"}, {"ui", "sdk"}),
          F("pages", {"pages"}, {"app"}),
          F("wallet", {"wallet", "wallet/rank", "wallet/ticker"}, {"app"}),
          F("merge/board", {"merge/board"}, {"app"}),
          F("merge/flow", {"merge/flow"}, {"merge/board", "wallet", "pages"}),
          // The rules link nothing of the engine: only its header-only JSON readers.
          F("tiles/rules", {"tiles/rules"}, {}, {"engine/util/Json.h"}),
          F("tiles", {"tiles"}, {"tiles/rules", "wallet", "pages"}),
          F("home", {"home"}, {"tiles", "merge/flow"}),
          F("program", {"program"}, {"home", "engine/sdl"}),

          // Beside the floors: each may include what the libraries it links hold.
          F("tests/engine", {"tests/engine"}, {"engine"}),
          F("tests/sdl", {"tests/sdl"}, {"engine/sdl"}),
          F("tests/game", {"tests/game"}, {"home", "engine/sdl"}),
          F("tests/tools", {"tests/tools"}, {"tools/langcheck", "tools/sfx"}),
          F("tests/layers", {"tests/layers"}, {}),
          F("bench/engine", {"bench/engine"}, {"engine"}),
          F("bench/sdl", {"bench/sdl"}, {"engine/sdl"}),
          F("bench/game", {"bench/game"}, {"home", "engine/sdl"}),
          F("bench/startup", {"bench/startup"}, {}),  // the bare SDL program, nothing of ours
          F("fuzz", {"fuzz"}, {"home", "engine/sdl"}),
          F("tools/langcheck", {"tools/langcheck"}, {"audio_text", "engine/sdl"}),
          F("tools/levelcheck", {"tools/levelcheck"}, {"tiles/rules"}),
          F("tools/sfx", {"tools/sfx"}, {"audio_text"}),
          F("tools/layercheck", {"tools/layercheck"}, {}),
          F("packaging", {"packaging"}, {}),  // the icon renderer, on SDL alone
      },
      {"tests/fixtures"},
  };
  // clang-format on
  return floors;
}

}  // namespace layercheck
