#pragma once
// Where font faces come from: fontconfig on the desktop (FontCatalogFontconfig.cpp), the fonts
// shipped with the game in a browser (FontCatalogBundled.cpp), one of them per build. Fonts
// (FontChain.h) orders the faces into chains; a catalogue only answers for one family, or sorts every
// face it has. Not thread-safe, as Fonts is not.
#include <optional>
#include <string>
#include <vector>

#include "engine/sdl/FontChain.h"

namespace eng::sdl::catalog {

// A face, with the catalogue's own character set for it (null when it has none: SDL_ttf alone then
// says which glyphs the face has). Whoever keeps the face keeps the set, or frees it with FreeCharset.
struct Found {
  FontFace face;
  void* charset = nullptr;
};

// Starts the catalogue; false when there is none to ask.
bool Start();
// The face of that family for the language (a lower-case tag) and weight; none when the catalogue
// has no such family.
std::optional<Found> Match(const std::string& family, const std::string& lang, bool bold);
// Every face, best first for the language and weight.
std::vector<Found> Sorted(const std::string& lang, bool bold);
bool CharsetHas(void* charset, char32_t cp);
void FreeCharset(void* charset);

}  // namespace eng::sdl::catalog
