// Fonts::Get() and its caches: the catalogue's matches per family, the chain per (language, weight),
// glyph checks per face and code point, and the open TTF_Font cache.
#include "engine/sdl/FontChain.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <list>
#include <unordered_map>

#include "engine/core/Node.h"
#include "engine/sdl/FontCatalog.h"
#include "engine/sdl/UnicodeClass.h"
#include "engine/util/Log.h"

namespace eng::sdl {

namespace {

// A language code as fontconfig and the tables below read it: lower case, '-' between parts, and the
// game's own codes for Hindi, Finnish and Chinese ("Hindi", "fu", "zh-Hant-HK") as their standard tags.
std::string languageTag(const std::string& code) {
  // Lower case and dashes first, as the tests below expect them: zh_Hant_HK becomes zh-hant-hk and
  // returns zh-hk, while zh-Hant alone returns zh-tw. Other codes pass through, so pt_BR gives
  // pt-br.
  std::string l = AsciiLower(code);
  std::replace(l.begin(), l.end(), '_', '-');
  if (l == "hindi") return "hi";
  if (l == "fu") return "fi";
  if (l.rfind("zh-hant", 0) == 0) return l.find("-hk") != std::string::npos ? "zh-hk" : "zh-tw";
  if (l.rfind("zh-hans", 0) == 0) return "zh-cn";
  return l;
}

// The family that reads best for the language's own script.
std::vector<std::string> languageFamilies(const std::string& code) {
  std::string l = AsciiLower(code);
  // The part before the first separator picks the script: fa-ir gives fa and so the Arabic family.
  // Without a separator find_first_of returns npos and substr keeps the whole code.
  std::string base = l.substr(0, l.find_first_of("-_"));
  if (base == "ar" || base == "fa" || base == "ur" || base == "ps" || base == "sd" || base == "ug" ||
      base == "ckb")
    return {"Noto Sans Arabic"};
  if (base == "he" || base == "iw" || base == "yi") return {"Noto Sans Hebrew"};
  if (base == "th") return {"Noto Sans Thai"};
  if (base == "hi" || base == "mr" || base == "ne") return {"Noto Sans Devanagari"};
  if (base == "bn" || base == "as") return {"Noto Sans Bengali"};
  if (base == "my") return {"Noto Sans Myanmar"};
  if (base == "ja") return {"Noto Sans CJK JP"};
  if (base == "ko") return {"Noto Sans CJK KR"};
  if (base == "zh") {
    if (l == "zh-tw" || l == "zh-hant" || l == "zh_tw") return {"Noto Sans CJK TC"};
    if (l == "zh-hk" || l == "zh_hk") return {"Noto Sans CJK HK"};
    return {"Noto Sans CJK SC"};
  }
  return {"Noto Sans"};
}

// Chinese, Japanese and Korean share code points for characters they draw differently, so the
// language decides which family comes first. A language that is none of these gets the Simplified
// Chinese one.
std::string cjkFamily(const std::string& code) {
  std::string l = AsciiLower(code);
  if (l.rfind("ja", 0) == 0) return "Noto Sans CJK JP";
  if (l.rfind("ko", 0) == 0) return "Noto Sans CJK KR";
  if (l == "zh-tw" || l == "zh-hant") return "Noto Sans CJK TC";
  if (l == "zh-hk") return "Noto Sans CJK HK";
  return "Noto Sans CJK SC";
}

// chainFace tries these in order, one per step, and works out its later steps from the array's
// size, so a family can be added without renumbering.
const char* const kScriptFamilies[] = {
    "Noto Sans Arabic",    "Noto Sans Hebrew",   "Noto Sans Thai",     "Noto Sans Devanagari",
    "Noto Sans Bengali",   "Noto Sans Myanmar",  "Noto Sans Armenian", "Noto Sans Georgian",
    "Noto Sans Ethiopic",  "Noto Sans Tamil",    "Noto Sans Telugu",   "Noto Sans Kannada",
    "Noto Sans Malayalam", "Noto Sans Gujarati", "Noto Sans Gurmukhi", "Noto Sans Oriya",
    "Noto Sans Sinhala",   "Noto Sans Khmer",    "Noto Sans Lao",      "Noto Sans Symbols",
    "Noto Sans Symbols2",  "Noto Sans Math"};

// Where Debian puts the Noto fonts, for a system whose fontconfig finds nothing.
const char* const kFallbackFiles[] = {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                      "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                                      "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf",
                                      "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",
                                      "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
                                      "/usr/share/fonts/truetype/noto/NotoSansBengali-Regular.ttf",
                                      "/usr/share/fonts/truetype/noto/NotoSansMyanmar-Regular.ttf",
                                      "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                                      "/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf",
                                      "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
                                      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};

constexpr std::size_t kOpenFontCap = 64;

}  // namespace

struct Fonts::Impl {
  bool catalogueStarted = false, catalogueOk = false;
  // (language, weight) -> the faces in order, found one step at a time as text asks for them: most
  // text is drawn by the first face, so most of the catalogue's look-ups never run.
  struct Chain {
    std::vector<int> faces;
    std::size_t step = 0;  // the next look-up (see Fonts::chainFace)
    bool done = false;
  };
  // The key is the language plus |b or |r, as in ar|b for bold Arabic.
  std::map<std::string, Chain> chains;
  std::unordered_map<std::uint64_t, bool> provides;
  std::unordered_map<std::uint64_t, int> faceFor;  // for the current language
  std::vector<TTF_Font*> probes;                   // one small font per face for glyph checks
  struct Open {
    TTF_Font* font;
    std::list<std::uint64_t>::iterator lru;
  };
  std::unordered_map<std::uint64_t, Open> open;
  // Most recently used first. An Open entry holds its own position here, so a hit moves to the
  // front without a search.
  std::list<std::uint64_t> lru;
  int emoji = -2;  // -2: not looked up yet
};

Fonts& Fonts::Get() {
  static Fonts f;
  return f;
}

Fonts::Fonts() : impl_(std::make_unique<Impl>()) {
  if (!TTF_WasInit() && TTF_Init() != 0) Log::Error(std::string("text: TTF_Init failed: ") + TTF_GetError());
}

// The catalogue starts (fontconfig reads its configuration and caches) when the first face is looked
// up, not before.
bool Fonts::catalogue() {
  if (!impl_->catalogueStarted) {
    impl_->catalogueStarted = true;
    impl_->catalogueOk = catalog::Start();
    if (!impl_->catalogueOk)
      Log::Warn("text: the font catalogue did not start; using the fonts in their Debian places");
  }
  return impl_->catalogueOk;
}

// The cache lives for the whole run; closing its fonts at exit keeps leak checkers quiet about them.
Fonts::~Fonts() {
  // After TTF_Quit the fonts can no longer be closed, because the FreeType library behind them has
  // gone.
  if (!TTF_WasInit()) return;
  for (auto& [key, o] : impl_->open) TTF_CloseFont(o.font);
  for (TTF_Font* p : impl_->probes)
    if (p) TTF_CloseFont(p);
}

void Fonts::SetLanguage(const std::string& code) {
  if (code == lang_) return;
  lang_ = code.empty() ? "en" : code;
  // faceFor has no language in its key, so it must be emptied. The chains carry the language in
  // theirs and provides depends on the face alone, so both are kept.
  impl_->faceFor.clear();
  Node::markChanged();
}

int Fonts::addFace(const FontFace& f, void* charset) {
  for (std::size_t i = 0; i < faces_.size(); ++i)
    if (faces_[i].file == f.file && faces_[i].index == f.index) {
      catalog::FreeCharset(charset);
      return static_cast<int>(i);
    }
  faces_.push_back(f);
  charsets_.push_back(charset);
  impl_->probes.push_back(nullptr);
  return static_cast<int>(faces_.size() - 1);
}

int Fonts::chainFace(bool bold, std::size_t i) {
  Impl::Chain& c = impl_->chains[lang_ + (bold ? "|b" : "|r")];
  const std::string tag = languageTag(lang_);
  auto push = [&](int f) {
    if (f >= 0 && std::find(c.faces.begin(), c.faces.end(), f) == c.faces.end()) c.faces.push_back(f);
  };
  auto byFamily = [&](const std::string& family) {
    if (auto m = catalog::Match(family, tag, bold)) push(addFace(m->face, m->charset));
  };
  // The steps, in order: the language's own families, Noto Sans, the language's CJK family, the
  // script families, colour emoji, then whatever else the catalogue sorts for the language (Noto first).
  const std::vector<std::string> own = languageFamilies(tag);
  const std::size_t kScripts = std::size(kScriptFamilies);
  while (c.faces.size() <= i && !c.done) {
    std::size_t k = c.step++;
    if (!catalogue()) {
      k = ~std::size_t{0};  // straight to the fallback
    } else if (k < own.size()) {
      byFamily(own[k]);
      continue;
    } else if ((k -= own.size()) == 0) {
      byFamily("Noto Sans");
      continue;
    } else if (k == 1) {
      byFamily(cjkFamily(tag));
      continue;
    } else if (k - 2 < kScripts) {
      byFamily(kScriptFamilies[k - 2]);
      continue;
    } else if (k - 2 == kScripts) {
      byFamily("Noto Color Emoji");
      continue;
    } else if (k - 2 == kScripts + 1) {
      std::vector<int> noto, other;
      for (const catalog::Found& m : catalog::Sorted(tag, bold)) {
        int id = addFace(m.face, m.charset);
        (m.face.family.rfind("Noto", 0) == 0 ? noto : other).push_back(id);
      }
      for (int id : noto) push(id);
      for (int id : other) push(id);
      continue;
    }
    // The end of the steps: with nothing found at all, the fonts in their Debian places.
    c.done = true;
    if (!c.faces.empty()) break;
    for (const char* file : kFallbackFiles) {
      std::error_code ec;
      if (!std::filesystem::exists(file, ec)) continue;
      FontFace f;
      f.file = file;
      f.family = std::filesystem::path(file).stem().string();
      f.color = f.family.find("ColorEmoji") != std::string::npos;
      if (f.color) f.fixedSize = 109;
      f.bold = false;
      push(addFace(f, nullptr));
    }
    if (c.faces.empty()) Log::Error("text: no fonts found; labels will be empty");
  }
  return i < c.faces.size() ? c.faces[i] : -1;
}

int Fonts::FaceByName(const std::string& name) {
  if (auto it = byName_.find(name); it != byName_.end()) return it->second;
  int found = -1;
  if (name == "emoji")
    found = emojiFace();
  else if (name == "sans")
    found = PrimaryFace(false);
  else {
    std::string family = name == "symbols2" ? "Noto Sans Symbols2" : name;
    if (catalogue())
      if (auto m = catalog::Match(family, "en", false)) found = addFace(m->face, m->charset);
    if (found < 0)
      for (int i = 0; i < FaceCount(); ++i)
        if (AsciiLower(faces_[i].family) == AsciiLower(family)) found = i;
  }
  if (found < 0) Log::Warn("text: no font \"" + name + "\" on this system");
  return byName_[name] = found;
}

int Fonts::PrimaryFace(bool bold) { return chainFace(bold, 0); }

// Walks the regular chain to its first colour face, so the first call may run all the look-ups
// that come before the emoji step. The answer is kept, -1 included.
int Fonts::emojiFace() {
  if (impl_->emoji != -2) return impl_->emoji;
  impl_->emoji = -1;
  for (int i = 0, f; (f = chainFace(false, i)) >= 0; ++i)
    if (faces_[f].color) {
      impl_->emoji = f;
      break;
    }
  return impl_->emoji;
}

bool Fonts::Provides(int face, char32_t cp) {
  if (face < 0 || face >= FaceCount()) return false;
  std::uint64_t key = (static_cast<std::uint64_t>(face) << 32) | cp;
  auto it = impl_->provides.find(key);
  if (it != impl_->provides.end()) return it->second;
  bool ok = true;
  if (void* cs = charsets_[face]) ok = catalog::CharsetHas(cs, cp);
  if (ok) {
    TTF_Font*& probe = impl_->probes[face];
    if (!probe) {
      const FontFace& f = faces_[face];
      probe = TTF_OpenFontIndex(f.file.c_str(), f.fixedSize ? f.fixedSize : 16, f.index);
    }
    ok = probe && TTF_GlyphIsProvided32(probe, cp) != 0;
  }
  impl_->provides[key] = ok;
  return ok;
}

int Fonts::FaceFor(char32_t cp, bool bold, int previous, bool emojiStyle) {
  if (previous >= 0 && (IsJoiner(cp) || IsMark(cp) || cp == 0x20E3)) return previous;
  // Spaces stay with the text around them, but not with colour emoji, whose space is over an em wide.
  if (previous >= 0 && IsSpace(cp) && !faces_[previous].color && Provides(previous, cp)) return previous;
  // previous is not in the key because the returns that depend on it come earlier. A bold A
  // (U+0041) gives 0x41 << 2 | 1 = 0x105.
  std::uint64_t key = (static_cast<std::uint64_t>(cp) << 2) | (bold ? 1 : 0) | (emojiStyle ? 2 : 0);
  if (auto it = impl_->faceFor.find(key); it != impl_->faceFor.end()) return it->second;
  int found = -1;
  if (emojiStyle || IsEmojiPresentation(cp)) {
    int e = emojiFace();
    if (e >= 0 && Provides(e, cp)) found = e;
  }
  if (found < 0)
    for (int i = 0, f; (f = chainFace(bold, i)) >= 0; ++i)
      if (!faces_[f].color && Provides(f, cp)) {
        found = f;
        break;
      }
  if (found < 0) {
    int e = emojiFace();
    if (e >= 0 && Provides(e, cp)) found = e;
  }
  // Text faces were tried before the colour one, so a digit that both contain stays plain unless
  // emoji style was asked for. A character found nowhere walks the chain to its end once; after
  // that the stored -1 answers.
  impl_->faceFor[key] = found;
  return found;
}

// The cache owns the font, and a later Open with another key may close it, so a caller must not
// hold the pointer across such calls.
TTF_Font* Fonts::Open(int face, int px, bool bold) {
  if (face < 0 || face >= FaceCount()) return nullptr;
  const FontFace& f = faces_[face];
  if (f.fixedSize) px = f.fixedSize, bold = false;
  px = std::clamp(px, 1, 2000);
  // Face 3 at 20 pixels in bold gives 3 << 24 | 20 << 1 | 1 = 50331689. The clamp to 2000 keeps
  // the size well below the face's bits.
  std::uint64_t key =
      (static_cast<std::uint64_t>(face) << 24) | (static_cast<std::uint64_t>(px) << 1) | (bold ? 1 : 0);
  auto& open = impl_->open;
  if (auto it = open.find(key); it != open.end()) {
    // splice moves the node itself, so the iterator stored in the entry stays valid.
    impl_->lru.splice(impl_->lru.begin(), impl_->lru, it->second.lru);
    return it->second.font;
  }
  TTF_Font* font = TTF_OpenFontIndex(f.file.c_str(), px, f.index);
  if (!font) {
    Log::Warn("text: cannot open " + f.file + ": " + TTF_GetError());
    return nullptr;
  }
  if (bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
  impl_->lru.push_front(key);
  open[key] = {font, impl_->lru.begin()};
  // The new font sits at the front, so the one closed from the back is never the one returned.
  if (open.size() > kOpenFontCap) {
    std::uint64_t old = impl_->lru.back();
    impl_->lru.pop_back();
    TTF_CloseFont(open[old].font);
    open.erase(old);
  }
  return font;
}

}  // namespace eng::sdl
