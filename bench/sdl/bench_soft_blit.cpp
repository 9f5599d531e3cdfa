// The painter's own pixel operations (engine/sdl/SoftBlit.h), each against SDL's software blitter
// doing the same, per pixel drawn. Run: build/release/bench/sdl_bench --benchmark_filter=Soft
//
//   SoftBlit/<op>     ours: ns/px is the time per pixel drawn
//   SdlBlit/<op>      SDL_BlitSurface / SDL_BlitScaled with the same blending and modulation
//
// ops: 0 copy, 1 blend, 2 faded blend, 3 resampled blend, 4 resampled faded blend, 5 turned (two
// triangles).
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/sdl/SoftBlit.h"

namespace {

using namespace eng::sdl;

constexpr int kSize = 256;  // the picture; the target is twice as large

struct Fixture {
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, 2 * kSize, 2 * kSize, 32, SDL_PIXELFORMAT_RGB888);
  Fixture() {
    // A soft disc: opaque middle, translucent rim, transparent corners, as most pictures are.
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        float dx = (x + 0.5f) / kSize * 2 - 1, dy = (y + 0.5f) / kSize * 2 - 1;
        float k = std::clamp(1.2f - 1.2f * std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
        auto a = static_cast<Uint32>(255 * k);
        static_cast<Uint32*>(src->pixels)[y * kSize + x] = (a << 24) | 0x00C08040u;
      }
    SDL_FillRect(dst, nullptr, 0xFF204060u);
  }
  ~Fixture() {
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
  }
};

void SoftBlit(benchmark::State& state) {
  Fixture f;
  soft::Pixels d = soft::PixelsOf(f.dst), s = soft::PixelsOf(f.src);
  const SDL_Rect clip{0, 0, d.w, d.h};
  const int op = static_cast<int>(state.range(0));
  const soft::Mod plain{}, faded{255, 255, 255, 160};
  const SDL_Rect box{40, 40, 230, 230};  // resampled: about 10% smaller
  const SDL_FRect from{0, 0, kSize, kSize};
  // Turned by 30 degrees about the box's centre.
  SDL_Vertex v[4];
  const float c = std::cos(0.5236f), sn = std::sin(0.5236f), h = kSize / 2.f;
  const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}},
              uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k)
    v[k] = {{kSize + corners[k][0] * c - corners[k][1] * sn, kSize + corners[k][0] * sn + corners[k][1] * c},
            {255, 255, 255, 255},
            {uv[k][0], uv[k][1]}};
  double pixels = 0;
  for (auto _ : state) {
    switch (op) {
      case 0:
        soft::Blit(d, {10, 10, kSize, kSize}, s, 0, 0, plain, false);
        pixels += kSize * kSize;
        break;
      case 1:
        soft::Blit(d, {10, 10, kSize, kSize}, s, 0, 0, plain, true);
        pixels += kSize * kSize;
        break;
      case 2:
        soft::Blit(d, {10, 10, kSize, kSize}, s, 0, 0, faded, true);
        pixels += kSize * kSize;
        break;
      case 3:
        soft::BlitScaled(d, clip, box, s, from, plain, true);
        pixels += box.w * box.h;
        break;
      case 4:
        soft::BlitScaled(d, clip, box, s, from, faded, true);
        pixels += box.w * box.h;
        break;
      default:
        soft::Triangle(d, clip, v[0], v[1], v[2], &s, true);
        soft::Triangle(d, clip, v[0], v[2], v[3], &s, true);
        pixels += kSize * kSize;
        break;
    }
    benchmark::ClobberMemory();
  }
  state.counters["ns/px"] =
      benchmark::Counter(pixels / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SoftBlit)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void SdlBlit(benchmark::State& state) {
  Fixture f;
  const int op = static_cast<int>(state.range(0));
  if (op == 5) {
    state.SkipWithError("SDL's turned pictures go through its renderer");
    return;
  }
  SDL_SetSurfaceBlendMode(f.src, op == 0 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetSurfaceAlphaMod(f.src, op == 2 || op == 4 ? 160 : 255);
  double pixels = 0;
  for (auto _ : state) {
    SDL_Rect to{10, 10, kSize, kSize};
    if (op >= 3) {
      to = {40, 40, 230, 230};
      SDL_BlitScaled(f.src, nullptr, f.dst, &to);
      pixels += 230 * 230;
    } else {
      SDL_BlitSurface(f.src, nullptr, f.dst, &to);
      pixels += kSize * kSize;
    }
    benchmark::ClobberMemory();
  }
  state.counters["ns/px"] =
      benchmark::Counter(pixels / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SdlBlit)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
