#pragma once
// Text in every script on top of SDL_ttf: labels and glyph sprites rendered into surfaces. This header is
// the whole text API; each concern below has its own header, included here.
//
// SDL_ttf shapes one run with HarfBuzz but picks neither fonts nor direction, so a label is cut into runs
// here: paragraphs into lines where the language breaks them (TextWrap.h, LineBreaks.h), lines into runs
// of one bidi level, one font and one script (BidiRuns.h, FontChain.h, UnicodeClass.h), and the runs are
// put in visual order before rendering.
// Labels shrink to fit their rects (TextFit.h).
// Fonts come from fontconfig: first the families that suit the current language, then families by
// script, colour emoji, and whatever fontconfig sorts for the language.
#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/sdl/BidiRuns.h"
#include "engine/sdl/FontChain.h"
#include "engine/sdl/LabelLayout.h"
#include "engine/sdl/LabelStyle.h"
#include "engine/sdl/LineBreaks.h"
#include "engine/sdl/TextFit.h"
#include "engine/sdl/TextWrap.h"
#include "engine/sdl/UnicodeClass.h"
#include "engine/sdl/Utf8.h"

namespace eng::sdl {

// A rendered label, ARGB8888 with straight alpha; null when there is nothing to draw. With a box and a
// minimum size it is fitted (TextFit.h); a right-to-left label aligned to a side is as wide as its box,
// and one fitted by its ink is as tall as its box.
SurfacePtr RenderLabel(std::string_view utf8, const LabelStyle& style);
// Labels rendered so far (each one a full shaping pass); caches are judged by it.
std::uint64_t LabelRenderCount();

// The text in one face, white (colour glyphs keep their colours), cropped to its ink; for glyph sprites.
SurfacePtr RenderGlyphs(std::string_view utf8, int face, int px);

// ARGB8888 pixels to premultiplied alpha (forward) and back.
void Premultiply(SDL_Surface* s, bool forward);
// Scales a 32-bit surface with box-filtered halving steps, so large emoji strikes shrink smoothly.
SurfacePtr ScaleSurface(SDL_Surface* src, int w, int h);

}  // namespace eng::sdl
