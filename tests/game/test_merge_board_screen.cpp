// The merge board drawn: a busy board in the host screen, its pieces in their palette colours.
#include "test_merge_board_support.h"

#ifdef TM_HAVE_SDL
#include <SDL.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/sdl/Sdl.h"
#include "engine/sdl/Sprites.h"

namespace mergetest {
namespace {

// The colour of the drawn pixel at a canvas point.
eng::Color PixelAt(SDL_Surface* s, eng::Vec2 canvas) {
  const eng::Vec2 px = eng::CanvasToScreenTopLeft(canvas);
  Uint32 value = 0;
  SDL_LockSurface(s);
  const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<int>(px.y) * s->pitch;
  std::memcpy(&value, row + static_cast<int>(px.x) * s->format->BytesPerPixel, s->format->BytesPerPixel);
  SDL_UnlockSurface(s);
  Uint8 r, g, b, a;
  SDL_GetRGBA(value, s->format, &r, &g, &b, &a);
  return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
}

class MergeBoardScreen : public MergeBoardTest {
 protected:
  void SetUp() override {
    MergeBoardTest::SetUp();
    eng::Resources::Get().SetDataDir(TM_SOURCE_DATA_DIR);
    eng::sdl::SpriteCatalog::Get().Reload();
  }
};

TEST_F(MergeBoardScreen, ABusyBoardDrawsEveryPieceInItsColour) {
  Lay({{Normal, {{1, 3}, {2, 2, true}, {3, 4}}},
       {Active, {{2, 10}}},
       {Normal, {{4, 2}, {5, 1}, {6, 3}}},
       {Full, {{7, 5}, {8, 5}}},
       {WaitOpen, {}},
       {Normal, {{9, 4}, {10, 2}}},
       {Close, {}},
       {Close, {}},
       {Normal, {{1, 1}, {6, 2}}},
       {WaitOpen, {}}});
  Tap(2);  // a lifted group
  Seconds(0.3);
  const auto shot = std::filesystem::path(TM_BINARY_DIR) / "merge_board_busy.png";
  ASSERT_TRUE(eng::sdl::Screenshot(eng::Engine::Get().root(), shot.string()));
  eng::sdl::SurfacePtr s = eng::sdl::RenderOffscreen(eng::Engine::Get().root());
  ASSERT_TRUE(s);
  // The left end of every piece that is not lifted or covered by another shows its slab colour:
  // the palette colour of its group, or the face-down slab.
  auto slabOf = [](const std::string& file) {
    std::ifstream in(std::string(TM_SOURCE_DATA_DIR) + "/Textures/merge/" + file + ".svg");
    std::stringstream text;
    text << in.rdbuf();
    const std::string svg = text.str();
    const auto fill = svg.find("fill=\"#");
    return eng::ParseColor(nlohmann::json(svg.substr(fill + 6, 7)));
  };
  int checked = 0;
  for (ContainerPieces* c : Board()->ListContainerPiece())
    for (ContainerPiecesGroup* g : c->ListGroup()) {
      if (g->IgnoresLayout() || g->IsPlaceholder()) continue;
      // A face-down group lies under its cover's veil (#10182B at 28 %).
      const eng::Color veil = eng::ParseColor(nlohmann::json("#10182B"));
      const eng::Color want =
          g->StatusEnum() == GroupStatusEnum::Hide
              ? eng::Lerp(slabOf("piece_hide"), veil, 0.28f)
              : slabOf("piece_" + g->ColorSprite.substr(std::string("pieceColor").size()));
      for (Piece* p : g->pieces) {
        const eng::Color got =
            PixelAt(s.get(), p->node()->canvasMatrix().apply({-Piece::kWidth / 2 + 8.f, 12.f}));
        EXPECT_NEAR(got.r, want.r, 0.06f) << g->ColorSprite << " in container " << c->index;
        EXPECT_NEAR(got.g, want.g, 0.06f) << g->ColorSprite << " in container " << c->index;
        EXPECT_NEAR(got.b, want.b, 0.06f) << g->ColorSprite << " in container " << c->index;
        ++checked;
      }
    }
  EXPECT_GT(checked, 20);
}

}  // namespace
}  // namespace mergetest
#endif
