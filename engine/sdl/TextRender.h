#pragma once
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Text in every script on top of SDL_ttf. SDL_ttf shapes one run with HarfBuzz but picks neither fonts
// nor direction, so a label is cut into runs here: paragraphs into lines (wrapping), lines into runs of
// one bidi level, one font and one script, and the runs are put in visual order before rendering.
// Fonts come from fontconfig: first the families that suit the current language, then families by
// script, colour emoji, and whatever fontconfig sorts for the language.
namespace eng::sdl {

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

std::u32string DecodeUtf8(std::string_view s);
std::string EncodeUtf8(std::u32string_view s);

// ISO 15924 tag of the code point's script ("Arab", "Thai", ...), or null for common and inherited
// characters (digits, punctuation, spaces, combining marks), which take the script of their neighbours.
const char* ScriptOf(char32_t cp);
bool IsRtlLanguage(const std::string& code);

struct FontFace {
  std::string file;
  int index = 0;  // face in a collection (.ttc)
  std::string family;
  bool color = false;  // colour glyphs (emoji): rendered unpainted
  bool bold = false;   // the face itself is bold; otherwise bold labels are emboldened by SDL_ttf
  int fixedSize = 0;   // bitmap strike in px (colour emoji), 0 for outline fonts
};

// A piece of one line with one direction, font and script. text is in logical order; SDL_ttf lays out
// RTL runs from right to left itself.
struct TextRun {
  std::u32string text;
  int face = -1;
  bool rtl = false;
  std::string script;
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
  // Whether the face has a glyph for cp (fontconfig's character set, confirmed by SDL_ttf).
  bool Provides(int face, char32_t cp);
  const FontFace& face(int i) const { return faces_[i]; }
  // The font of a face at a pixel size (fixed-size faces open at their strike). Owned by Fonts.
  TTF_Font* Open(int face, int px, bool bold);
  // The first face of the chain (the language's text font), for line metrics.
  int PrimaryFace(bool bold);
  int FaceCount() const { return static_cast<int>(faces_.size()); }
  // A face by fontconfig family ("Noto Sans Symbols2"), or by the short names "emoji", "symbols2" and
  // "sans"; -1 when the system has no such family.
  int FaceByName(const std::string& name);

 private:
  Fonts();
  ~Fonts();
  const std::vector<int>& chain(bool bold);
  int addFace(const FontFace& f, void* charset);
  int emojiFace();
  std::map<std::string, int> byName_;

  std::string lang_ = "en";
  std::vector<FontFace> faces_;
  std::vector<void*> charsets_;  // FcCharSet*, owned
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One line of text (no line breaks) as runs in visual order, left to right. baseRtl: the paragraph
// direction, or -1 to take it from the first strong character (falling back to the language).
std::vector<TextRun> SplitRuns(std::u32string_view line, bool bold, int baseRtl = -1);

enum class HAlign { Left, Center, Right };

struct LabelStyle {
  int px = 40;  // font size in pixels
  SDL_Color color{0, 0, 0, 255};
  bool bold = false;
  int wrapWidth = 0;  // pixels; 0: lines break only at '\n'
  HAlign align = HAlign::Center;
  float lineSpacing = 1.f;
};

// The lines a text breaks into at '\n' and at wrapWidth (logical order, spaces at the breaks dropped);
// dirs, when given, gets each line's paragraph direction (1 right to left).
std::vector<std::u32string> WrapLines(std::u32string_view text, const LabelStyle& style,
                                      std::vector<int>* dirs = nullptr);
// Width in pixels of one line as SplitRuns and SDL_ttf lay it out.
int MeasureLine(std::u32string_view line, const LabelStyle& style, int baseRtl = -1);

// A rendered label, ARGB8888 with straight alpha; null when there is nothing to draw.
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
