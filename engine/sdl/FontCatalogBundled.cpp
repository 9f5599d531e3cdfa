// The browser's font catalogue: the Noto faces shipped with the game's data (scripts/web-fonts.py
// writes them into TM_BUNDLED_FONTS_DIR), named here as fontconfig would name them. A face the build
// did not ship is skipped; a weight it did not ship is drawn from the regular face, emboldened.
#include <filesystem>

#include "engine/sdl/FontCatalog.h"
#include "engine/sdl/UnicodeClass.h"

#ifndef TM_BUNDLED_FONTS_DIR
#define TM_BUNDLED_FONTS_DIR "/fonts"
#endif

namespace eng::sdl::catalog {
namespace {

struct Entry {
  const char* family;
  const char* regular;
  const char* bold;  // null: none shipped
  bool color = false;
  int fixedSize = 0;
};

// In the order of preference of Sorted: Noto Sans first, the scripts of the game's languages, CJK,
// symbols and emoji. Noto Sans Hebrew and Arabic have no Latin digits, which Noto Sans brings.
const Entry kEntries[] = {
    {"Noto Sans", "NotoSans-Regular.ttf", "NotoSans-Bold.ttf"},
    {"Noto Sans Arabic", "NotoSansArabic-Regular.ttf", "NotoSansArabic-Bold.ttf"},
    {"Noto Sans Hebrew", "NotoSansHebrew-Regular.ttf", "NotoSansHebrew-Bold.ttf"},
    {"Noto Sans Thai", "NotoSansThai-Regular.ttf", "NotoSansThai-Bold.ttf"},
    {"Noto Sans Devanagari", "NotoSansDevanagari-Regular.ttf", "NotoSansDevanagari-Bold.ttf"},
    {"Noto Sans Bengali", "NotoSansBengali-Regular.ttf", "NotoSansBengali-Bold.ttf"},
    {"Noto Sans Myanmar", "NotoSansMyanmar-Regular.ttf", "NotoSansMyanmar-Bold.ttf"},
    {"Noto Sans CJK SC", "NotoSansCJKsc-Regular.otf", nullptr},
    {"Noto Sans CJK JP", "NotoSansCJKjp-Regular.otf", nullptr},
    {"Noto Sans CJK KR", "NotoSansCJKkr-Regular.otf", nullptr},
    {"Noto Sans CJK HK", "NotoSansCJKhk-Regular.otf", nullptr},
    {"Noto Sans Symbols2", "NotoSansSymbols2-Regular.ttf", nullptr},
    {"Noto Color Emoji", "NotoColorEmoji.ttf", nullptr, true, 109},
};

std::optional<Found> FaceOf(const Entry& e, bool bold) {
  const std::filesystem::path dir = TM_BUNDLED_FONTS_DIR;
  std::error_code ec;
  const bool boldShipped = bold && e.bold && std::filesystem::exists(dir / e.bold, ec);
  const std::filesystem::path file = dir / (boldShipped ? e.bold : e.regular);
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  Found f;
  f.face.file = file.string();
  f.face.family = e.family;
  f.face.bold = boldShipped;
  f.face.color = e.color;
  f.face.fixedSize = e.fixedSize;
  return f;
}

}  // namespace

bool Start() { return true; }

std::optional<Found> Match(const std::string& family, const std::string&, bool bold) {
  for (const Entry& e : kEntries)
    if (AsciiLower(e.family) == AsciiLower(family)) return FaceOf(e, bold);
  return std::nullopt;
}

std::vector<Found> Sorted(const std::string&, bool bold) {
  std::vector<Found> out;
  for (const Entry& e : kEntries)
    if (auto f = FaceOf(e, bold)) out.push_back(*f);
  return out;
}

bool CharsetHas(void*, char32_t) { return true; }
void FreeCharset(void*) {}

}  // namespace eng::sdl::catalog
