// The desktop's font catalogue: fontconfig's matches and sort.
#include <fontconfig/fontconfig.h>

#include <cmath>

#include "engine/sdl/FontCatalog.h"
#include "engine/sdl/UnicodeClass.h"

namespace eng::sdl::catalog {
namespace {

// Reads one font pattern into a FontFace; a property the pattern lacks leaves the field's default.
// The strings belong to the pattern and are copied into f, so f outlives it.
FontFace faceOf(FcPattern* m, FcCharSet** cs) {
  FontFace f;
  FcChar8* s = nullptr;
  if (FcPatternGetString(m, FC_FILE, 0, &s) == FcResultMatch) f.file = reinterpret_cast<char*>(s);
  if (FcPatternGetString(m, FC_FAMILY, 0, &s) == FcResultMatch) f.family = reinterpret_cast<char*>(s);
  int v = 0;
  if (FcPatternGetInteger(m, FC_INDEX, 0, &v) == FcResultMatch) f.index = v;
  if (FcPatternGetInteger(m, FC_WEIGHT, 0, &v) == FcResultMatch) f.bold = v >= FC_WEIGHT_DEMIBOLD;
  FcBool b = FcFalse;
  if (FcPatternGetBool(m, FC_COLOR, 0, &b) == FcResultMatch) f.color = b == FcTrue;
  double px = 0;
  // Only a colour face with a positive pixel size gets a fixedSize, rounded to the nearest
  // integer: 108.6 gives 109. Fonts::Open then uses it in place of the requested size.
  if (f.color && FcPatternGetDouble(m, FC_PIXEL_SIZE, 0, &px) == FcResultMatch && px > 0)
    f.fixedSize = static_cast<int>(std::lround(px));
  // FcCharSetCopy takes a reference, so the set survives the pattern's destruction; whoever
  // receives *cs must release it.
  FcCharSet* c = nullptr;
  *cs = FcPatternGetCharSet(m, FC_CHARSET, 0, &c) == FcResultMatch ? FcCharSetCopy(c) : nullptr;
  return f;
}

// A font may list several family names, so each is compared, ignoring ASCII case.
bool hasFamily(FcPattern* m, const std::string& family) {
  FcChar8* s = nullptr;
  for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &s) == FcResultMatch; ++i)
    if (AsciiLower(reinterpret_cast<char*>(s)) == AsciiLower(family)) return true;
  return false;
}

FcPattern* basePattern(const char* family, const std::string& lang, bool bold) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  std::string fl = AsciiLower(lang);
  FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(fl.c_str()));
  FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ROMAN);
  // The configuration's rules run first; the defaults then fill in what is still unset.
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  return p;
}

}  // namespace

// fontconfig reads its configuration and caches here, on the first look-up.
bool Start() { return FcInit() == FcTrue; }

// Gives nullopt when nothing matches, the family differs or the face has no file. Otherwise the
// caller owns the charset in Found.
std::optional<Found> Match(const std::string& family, const std::string& lang, bool bold) {
  FcPattern* p = basePattern(family.c_str(), lang, bold);
  FcResult r;
  FcPattern* m = FcFontMatch(nullptr, p, &r);
  FcPatternDestroy(p);
  if (!m) return std::nullopt;
  std::optional<Found> found;
  // FcFontMatch returns the nearest font even when the family is not installed, so a substitute is
  // rejected here.
  if (hasFamily(m, family)) {
    FcCharSet* cs = nullptr;
    FontFace f = faceOf(m, &cs);
    if (!f.file.empty())
      found = Found{f, cs};
    else if (cs)
      FcCharSetDestroy(cs);
  }
  FcPatternDestroy(m);
  return found;
}

std::vector<Found> Sorted(const std::string& lang, bool bold) {
  std::vector<Found> out;
  FcPattern* p = basePattern("sans-serif", lang, bold);
  FcResult r;
  // FcTrue trims fonts that add no characters beyond those sorted before them.
  FcFontSet* set = FcFontSort(nullptr, p, FcTrue, nullptr, &r);
  FcPatternDestroy(p);
  if (!set) return out;
  for (int j = 0; j < set->nfont; ++j) {
    FcCharSet* cs = nullptr;
    FontFace f = faceOf(set->fonts[j], &cs);
    if (f.file.empty()) {
      if (cs) FcCharSetDestroy(cs);
      continue;
    }
    out.push_back({f, cs});
  }
  FcFontSetDestroy(set);
  return out;
}

// Needs a non-null charset; Fonts::Provides tests for null before calling.
bool CharsetHas(void* charset, char32_t cp) {
  return FcCharSetHasChar(static_cast<FcCharSet*>(charset), cp) == FcTrue;
}

void FreeCharset(void* charset) {
  if (charset) FcCharSetDestroy(static_cast<FcCharSet*>(charset));
}

}  // namespace eng::sdl::catalog
