#pragma once
// Fonts from the font catalogue (FontCatalog.h: fontconfig on the desktop, the bundled fonts in a browser):
// per language a chain of faces (its own families, then by script, colour emoji and the catalogue's sort),
// and the face that draws each code point. One process-wide instance, not thread-safe. The chain is
// followed only as far as text needs (the catalogue itself starts on the first look-up): a Latin label
// finds every glyph in the first face, so the first frame waits for one match, not forty.
#include <SDL2/SDL_ttf.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng::sdl {

struct FontFace {
  std::string file;
  int index = 0;  // face in a collection (.ttc)
  std::string family;
  bool color = false;  // colour glyphs (emoji): rendered unpainted
  bool bold = false;   // the face itself is bold; otherwise bold labels are emboldened by SDL_ttf
  int fixedSize = 0;   // bitmap strike in px (colour emoji), 0 for outline fonts
};

class Fonts {
 public:
  static Fonts& Get();

  // The language that orders the font choice; a change gives labels new cache keys.
  void SetLanguage(const std::string& code);
  const std::string& language() const { return lang_; }

  // The face that draws cp for the current language, or -1 when no font has it. previous is the face of
  // the character before: spaces, marks and joiners stay with it so clusters are not split.
  int FaceFor(char32_t cp, bool bold, int previous, bool emojiStyle = false);
  // Whether the face has a glyph for cp (the catalogue's character set, confirmed by SDL_ttf).
  bool Provides(int face, char32_t cp);
  const FontFace& face(int i) const { return faces_[i]; }
  // The font of a face at a pixel size (fixed-size faces open at their strike). Owned by Fonts, which
  // closes the least recently used one past 64 open fonts.
  TTF_Font* Open(int face, int px, bool bold);
  // The first face of the chain (the language's text font), for line metrics.
  int PrimaryFace(bool bold);
  int FaceCount() const { return static_cast<int>(faces_.size()); }
  // A face by family ("Noto Sans Symbols2"), or by the short names "emoji", "symbols2" and
  // "sans"; -1 when the system has no such family.
  int FaceByName(const std::string& name);

 private:
  Fonts();
  ~Fonts();
  // The i-th face of the chain for the current language and weight, looked up on first need; -1 past
  // its end.
  int chainFace(bool bold, std::size_t i);
  bool catalogue();
  int addFace(const FontFace& f, void* charset);
  int emojiFace();
  std::map<std::string, int> byName_;

  std::string lang_ = "en";
  std::vector<FontFace> faces_;
  std::vector<void*> charsets_;  // the catalogue's, owned
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng::sdl
