#include "engine/sdl/TextRender.h"

#include <fontconfig/fontconfig.h>
#include <fribidi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <unordered_map>

#include "engine/core/Node.h"
#include "engine/util/Log.h"

namespace eng::sdl {

// ---------------------------------------------------------------------------------------------------
// UTF-8 and character classes

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int len;
    if (c < 0x80)
      cp = c, len = 1;
    else if ((c >> 5) == 6)
      cp = c & 0x1F, len = 2;
    else if ((c >> 4) == 14)
      cp = c & 0x0F, len = 3;
    else if ((c >> 3) == 30)
      cp = c & 0x07, len = 4;
    else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (i + len > s.size()) {
      out.push_back(0xFFFD);
      break;
    }
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t cp : s) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

namespace {

struct Range {
  char32_t lo, hi;
  const char* tag;
};

// Scripts the game's languages use, plus neighbours that turn up in names. Sorted by lo.
constexpr Range kScripts[] = {
    {0x0041, 0x005A, "Latn"}, {0x0061, 0x007A, "Latn"}, {0x00AA, 0x00AA, "Latn"}, {0x00BA, 0x00BA, "Latn"},
    {0x00C0, 0x00D6, "Latn"}, {0x00D8, 0x00F6, "Latn"}, {0x00F8, 0x024F, "Latn"}, {0x0370, 0x03FF, "Grek"},
    {0x0400, 0x052F, "Cyrl"}, {0x0531, 0x058F, "Armn"}, {0x0591, 0x05FF, "Hebr"}, {0x0600, 0x06FF, "Arab"},
    {0x0750, 0x077F, "Arab"}, {0x08A0, 0x08FF, "Arab"}, {0x0900, 0x097F, "Deva"}, {0x0980, 0x09FF, "Beng"},
    {0x0A00, 0x0A7F, "Guru"}, {0x0A80, 0x0AFF, "Gujr"}, {0x0B00, 0x0B7F, "Orya"}, {0x0B80, 0x0BFF, "Taml"},
    {0x0C00, 0x0C7F, "Telu"}, {0x0C80, 0x0CFF, "Knda"}, {0x0D00, 0x0D7F, "Mlym"}, {0x0D80, 0x0DFF, "Sinh"},
    {0x0E00, 0x0E7F, "Thai"}, {0x0E80, 0x0EFF, "Laoo"}, {0x1000, 0x109F, "Mymr"}, {0x10A0, 0x10FF, "Geor"},
    {0x1100, 0x11FF, "Hang"}, {0x1200, 0x139F, "Ethi"}, {0x1780, 0x17FF, "Khmr"}, {0x1E00, 0x1EFF, "Latn"},
    {0x1F00, 0x1FFF, "Grek"}, {0x2C60, 0x2C7F, "Latn"}, {0x2D00, 0x2D2F, "Geor"}, {0x2E80, 0x2FDF, "Hani"},
    {0x3005, 0x3007, "Hani"}, {0x3021, 0x3029, "Hani"}, {0x3038, 0x303B, "Hani"}, {0x3041, 0x309F, "Hira"},
    {0x30A0, 0x30FF, "Kana"}, {0x3130, 0x318F, "Hang"}, {0x31F0, 0x31FF, "Kana"}, {0x3400, 0x4DBF, "Hani"},
    {0x4E00, 0x9FFF, "Hani"}, {0xA640, 0xA69F, "Cyrl"}, {0xA720, 0xA7FF, "Latn"}, {0xA980, 0xA9DF, "Java"},
    {0xAA60, 0xAA7F, "Mymr"}, {0xAC00, 0xD7AF, "Hang"}, {0xF900, 0xFAFF, "Hani"}, {0xFB00, 0xFB06, "Latn"},
    {0xFB1D, 0xFB4F, "Hebr"}, {0xFB50, 0xFDFF, "Arab"}, {0xFE70, 0xFEFF, "Arab"}, {0xFF21, 0xFF3A, "Latn"},
    {0xFF41, 0xFF5A, "Latn"}, {0xFF66, 0xFF9F, "Kana"}, {0xFFA0, 0xFFDC, "Hang"}, {0x20000, 0x323AF, "Hani"},
};

bool inRanges(char32_t cp, std::initializer_list<std::pair<char32_t, char32_t>> rs) {
  for (auto& r : rs)
    if (cp >= r.first && cp <= r.second) return true;
  return false;
}

// Combining marks and vowel signs: they belong to the character before and never start a line.
bool isMark(char32_t cp) {
  return inRanges(cp,
                  {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05C7}, {0x0610, 0x061A},
                   {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06ED}, {0x08D3, 0x08FF}, {0x0900, 0x0903},
                   {0x093A, 0x094F}, {0x0951, 0x0957}, {0x0962, 0x0963}, {0x0981, 0x0983}, {0x09BC, 0x09D7},
                   {0x09E2, 0x09E3}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x0EB1, 0x0EB1},
                   {0x0EB4, 0x0EBC}, {0x0EC8, 0x0ECD}, {0x102B, 0x103E}, {0x1056, 0x1059}, {0x105E, 0x1060},
                   {0x1062, 0x1064}, {0x1067, 0x106D}, {0x1071, 0x1074}, {0x1082, 0x108D}, {0x108F, 0x108F},
                   {0x109A, 0x109D}, {0x17B4, 0x17D3}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF},
                   {0x302A, 0x302F}, {0x3099, 0x309A}, {0xFE20, 0xFE2F}});
}

// Invisible characters that steer the glyph before them: joiners, variation selectors, emoji modifiers.
bool isJoiner(char32_t cp) {
  return inRanges(
      cp, {{0x200C, 0x200D}, {0xFE00, 0xFE0F}, {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF}});
}

bool isSpace(char32_t cp) {
  return cp == ' ' || cp == 0x3000 || cp == 0x00A0 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F;
}

// Characters with emoji presentation by default (the common ones; others need U+FE0F).
bool isEmojiPresentation(char32_t cp) {
  if (cp >= 0x1F300 && cp <= 0x1F64F) return true;
  if (cp >= 0x1F680 && cp <= 0x1F6FF) return true;
  if (cp >= 0x1F900 && cp <= 0x1F9FF) return true;
  if (cp >= 0x1FA70 && cp <= 0x1FAFF) return true;
  if (cp >= 0x1F1E6 && cp <= 0x1F1FF) return true;
  return inRanges(
      cp, {{0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x231A, 0x231B},
           {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
           {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},
           {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},
           {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},
           {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
           {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},
           {0x2B50, 0x2B50},   {0x2B55, 0x2B55}});
}

// Scripts written without spaces between words where a line may break between any two characters.
bool isIdeographic(char32_t cp) {
  return inRanges(cp, {{0x2E80, 0x2FDF},
                       {0x3000, 0x30FF},
                       {0x31F0, 0x31FF},
                       {0x3400, 0x4DBF},
                       {0x4E00, 0x9FFF},
                       {0xF900, 0xFAFF},
                       {0xFF00, 0xFFEF},
                       {0x20000, 0x323AF}});
}

// Punctuation that must not start a line, and that must not end one.
bool noBreakBefore(char32_t cp) {
  static const std::u32string s =
      U"、。，．・：；？！）」』】〉》〕ー…‥ぁぃぅぇぉっゃゅょァィゥェォッャュョ"
      U"!),.:;?]}%、。";
  return s.find(cp) != std::u32string::npos;
}
bool noBreakAfter(char32_t cp) {
  static const std::u32string s = U"（「『【〈《〔([{";
  return s.find(cp) != std::u32string::npos;
}

// A line may not start here without splitting a cluster (Thai leading vowels stay with the consonant).
bool clusterBoundary(std::u32string_view t, std::size_t i) {
  if (i == 0 || i >= t.size()) return true;
  if (isMark(t[i]) || isJoiner(t[i]) || t[i] == 0x20E3) return false;
  if (t[i - 1] == 0x200D) return false;
  if (t[i - 1] >= 0x0E40 && t[i - 1] <= 0x0E44) return false;
  if (t[i - 1] >= 0x0EC0 && t[i - 1] <= 0x0EC4) return false;
  if (t[i] >= 0x1F1E6 && t[i] <= 0x1F1FF && t[i - 1] >= 0x1F1E6 && t[i - 1] <= 0x1F1FF) return false;
  return true;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

const char* ScriptOf(char32_t cp) {
  std::size_t lo = 0, hi = std::size(kScripts);
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (cp < kScripts[mid].lo)
      hi = mid;
    else if (cp > kScripts[mid].hi)
      lo = mid + 1;
    else
      return kScripts[mid].tag;
  }
  return nullptr;
}

bool IsRtlLanguage(const std::string& code) {
  std::string l = lower(code.substr(0, code.find_first_of("-_")));
  return l == "ar" || l == "fa" || l == "ur" || l == "he" || l == "iw" || l == "yi" || l == "ps" ||
         l == "sd" || l == "ug" || l == "ckb";
}

// ---------------------------------------------------------------------------------------------------
// Fonts

namespace {

// The family that reads best for the language's own script.
std::vector<std::string> languageFamilies(const std::string& code) {
  std::string l = lower(code);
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

std::string cjkFamily(const std::string& code) {
  std::string l = lower(code);
  if (l.rfind("ja", 0) == 0) return "Noto Sans CJK JP";
  if (l.rfind("ko", 0) == 0) return "Noto Sans CJK KR";
  if (l == "zh-tw" || l == "zh-hant") return "Noto Sans CJK TC";
  if (l == "zh-hk") return "Noto Sans CJK HK";
  return "Noto Sans CJK SC";
}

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
  bool fcOk = false;
  std::map<std::string, std::vector<int>> chains;  // (language, weight) -> faces in order
  std::unordered_map<std::uint64_t, bool> provides;
  std::unordered_map<std::uint64_t, int> faceFor;  // for the current language
  std::vector<TTF_Font*> probes;                   // one small font per face for glyph checks
  struct Open {
    TTF_Font* font;
    std::list<std::uint64_t>::iterator lru;
  };
  std::unordered_map<std::uint64_t, Open> open;
  std::list<std::uint64_t> lru;
  int emoji = -2;  // -2: not looked up yet
};

Fonts& Fonts::Get() {
  static Fonts f;
  return f;
}

Fonts::Fonts() : impl_(std::make_unique<Impl>()) {
  if (!TTF_WasInit() && TTF_Init() != 0) Log::Error(std::string("text: TTF_Init failed: ") + TTF_GetError());
  impl_->fcOk = FcInit() == FcTrue;
  if (!impl_->fcOk) Log::Warn("text: fontconfig did not start; using the fonts in their Debian places");
}

// The cache lives for the whole run; closing its fonts at exit keeps leak checkers quiet about them.
Fonts::~Fonts() {
  if (!TTF_WasInit()) return;
  for (auto& [key, o] : impl_->open) TTF_CloseFont(o.font);
  for (TTF_Font* p : impl_->probes)
    if (p) TTF_CloseFont(p);
}

void Fonts::SetLanguage(const std::string& code) {
  if (code == lang_) return;
  lang_ = code.empty() ? "en" : code;
  impl_->faceFor.clear();
  Node::markChanged();
}

int Fonts::addFace(const FontFace& f, void* charset) {
  for (std::size_t i = 0; i < faces_.size(); ++i)
    if (faces_[i].file == f.file && faces_[i].index == f.index) {
      if (charset) FcCharSetDestroy(static_cast<FcCharSet*>(charset));
      return static_cast<int>(i);
    }
  faces_.push_back(f);
  charsets_.push_back(charset);
  impl_->probes.push_back(nullptr);
  return static_cast<int>(faces_.size() - 1);
}

namespace {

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
  if (f.color && FcPatternGetDouble(m, FC_PIXEL_SIZE, 0, &px) == FcResultMatch && px > 0)
    f.fixedSize = static_cast<int>(std::lround(px));
  FcCharSet* c = nullptr;
  *cs = FcPatternGetCharSet(m, FC_CHARSET, 0, &c) == FcResultMatch ? FcCharSetCopy(c) : nullptr;
  return f;
}

bool hasFamily(FcPattern* m, const std::string& family) {
  FcChar8* s = nullptr;
  for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &s) == FcResultMatch; ++i)
    if (lower(reinterpret_cast<char*>(s)) == lower(family)) return true;
  return false;
}

FcPattern* basePattern(const char* family, const std::string& lang, bool bold) {
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  std::string fl = lower(lang);
  FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(fl.c_str()));
  FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  return p;
}

}  // namespace

const std::vector<int>& Fonts::chain(bool bold) {
  std::string key = lang_ + (bold ? "|b" : "|r");
  auto it = impl_->chains.find(key);
  if (it != impl_->chains.end()) return it->second;
  std::vector<int> order;
  auto push = [&](int f) {
    if (f >= 0 && std::find(order.begin(), order.end(), f) == order.end()) order.push_back(f);
  };
  if (impl_->fcOk) {
    auto byFamily = [&](const std::string& family) {
      FcPattern* p = basePattern(family.c_str(), lang_, bold);
      FcResult r;
      FcPattern* m = FcFontMatch(nullptr, p, &r);
      FcPatternDestroy(p);
      if (!m) return;
      if (hasFamily(m, family)) {
        FcCharSet* cs = nullptr;
        FontFace f = faceOf(m, &cs);
        if (!f.file.empty())
          push(addFace(f, cs));
        else if (cs)
          FcCharSetDestroy(cs);
      }
      FcPatternDestroy(m);
    };
    for (auto& fam : languageFamilies(lang_)) byFamily(fam);
    byFamily("Noto Sans");
    byFamily(cjkFamily(lang_));
    for (const char* fam : kScriptFamilies) byFamily(fam);
    byFamily("Noto Color Emoji");
    // Whatever else fontconfig has for the language: Noto first, then the rest.
    FcPattern* p = basePattern("sans-serif", lang_, bold);
    FcResult r;
    FcFontSet* set = FcFontSort(nullptr, p, FcTrue, nullptr, &r);
    FcPatternDestroy(p);
    if (set) {
      std::vector<int> noto, other;
      for (int i = 0; i < set->nfont; ++i) {
        FcCharSet* cs = nullptr;
        FontFace f = faceOf(set->fonts[i], &cs);
        if (f.file.empty()) {
          if (cs) FcCharSetDestroy(cs);
          continue;
        }
        int id = addFace(f, cs);
        (f.family.rfind("Noto", 0) == 0 ? noto : other).push_back(id);
      }
      FcFontSetDestroy(set);
      for (int id : noto) push(id);
      for (int id : other) push(id);
    }
  }
  if (order.empty()) {
    for (const char* file : kFallbackFiles) {
      if (!std::filesystem::exists(file)) continue;
      FontFace f;
      f.file = file;
      f.family = std::filesystem::path(file).stem().string();
      f.color = f.family.find("ColorEmoji") != std::string::npos;
      if (f.color) f.fixedSize = 109;
      f.bold = false;
      push(addFace(f, nullptr));
    }
    if (order.empty()) Log::Error("text: no fonts found; labels will be empty");
  }
  return impl_->chains[key] = std::move(order);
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
    if (impl_->fcOk) {
      FcPattern* p = basePattern(family.c_str(), "en", false);
      FcResult r;
      FcPattern* m = FcFontMatch(nullptr, p, &r);
      FcPatternDestroy(p);
      if (m && hasFamily(m, family)) {
        FcCharSet* cs = nullptr;
        FontFace f = faceOf(m, &cs);
        if (!f.file.empty())
          found = addFace(f, cs);
        else if (cs)
          FcCharSetDestroy(cs);
      }
      if (m) FcPatternDestroy(m);
    }
    if (found < 0)
      for (int i = 0; i < FaceCount(); ++i)
        if (lower(faces_[i].family) == lower(family)) found = i;
  }
  if (found < 0) Log::Warn("text: no font \"" + name + "\" on this system");
  return byName_[name] = found;
}

int Fonts::PrimaryFace(bool bold) {
  auto& c = chain(bold);
  return c.empty() ? -1 : c.front();
}

int Fonts::emojiFace() {
  if (impl_->emoji != -2) return impl_->emoji;
  impl_->emoji = -1;
  for (int f : chain(false))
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
  if (auto* cs = static_cast<FcCharSet*>(charsets_[face])) ok = FcCharSetHasChar(cs, cp) == FcTrue;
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
  if (previous >= 0 && (isJoiner(cp) || isMark(cp) || cp == 0x20E3)) return previous;
  // Spaces stay with the text around them, but not with colour emoji, whose space is over an em wide.
  if (previous >= 0 && isSpace(cp) && !faces_[previous].color && Provides(previous, cp)) return previous;
  std::uint64_t key = (static_cast<std::uint64_t>(cp) << 2) | (bold ? 1 : 0) | (emojiStyle ? 2 : 0);
  if (auto it = impl_->faceFor.find(key); it != impl_->faceFor.end()) return it->second;
  int found = -1;
  if (emojiStyle || isEmojiPresentation(cp)) {
    int e = emojiFace();
    if (e >= 0 && Provides(e, cp)) found = e;
  }
  if (found < 0)
    for (int f : chain(bold))
      if (!faces_[f].color && Provides(f, cp)) {
        found = f;
        break;
      }
  if (found < 0) {
    int e = emojiFace();
    if (e >= 0 && Provides(e, cp)) found = e;
  }
  impl_->faceFor[key] = found;
  return found;
}

TTF_Font* Fonts::Open(int face, int px, bool bold) {
  if (face < 0 || face >= FaceCount()) return nullptr;
  const FontFace& f = faces_[face];
  if (f.fixedSize) px = f.fixedSize, bold = false;
  px = std::clamp(px, 1, 2000);
  std::uint64_t key =
      (static_cast<std::uint64_t>(face) << 24) | (static_cast<std::uint64_t>(px) << 1) | (bold ? 1 : 0);
  auto& open = impl_->open;
  if (auto it = open.find(key); it != open.end()) {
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
  if (open.size() > kOpenFontCap) {
    std::uint64_t old = impl_->lru.back();
    impl_->lru.pop_back();
    TTF_CloseFont(open[old].font);
    open.erase(old);
  }
  return font;
}

// ---------------------------------------------------------------------------------------------------
// Runs

namespace {

struct LineShape {
  struct Run {
    TTF_Font* font = nullptr;
    std::string utf8;
    float scale = 1;  // fixed-size faces are drawn scaled to the label's size
    int w = 0, h = 0, ascent = 0;
    bool color = false, rtl = false;
    std::string script;
  };
  std::vector<Run> runs;
  int width = 0, ascent = 0, descent = 0, skip = 0;
};

int parDirection(std::u32string_view line, int baseRtl) {
  if (baseRtl >= 0) return baseRtl;
  std::vector<FriBidiCharType> types(line.size());
  fribidi_get_bidi_types(reinterpret_cast<const FriBidiChar*>(line.data()),
                         static_cast<FriBidiStrIndex>(line.size()), types.data());
  FriBidiParType d = fribidi_get_par_direction(types.data(), static_cast<FriBidiStrIndex>(types.size()));
  if (d == FRIBIDI_PAR_RTL) return 1;
  if (d == FRIBIDI_PAR_LTR) return 0;
  return IsRtlLanguage(Fonts::Get().language()) ? 1 : 0;
}

}  // namespace

std::vector<TextRun> SplitRuns(std::u32string_view line, bool bold, int baseRtl) {
  std::vector<TextRun> runs;
  const std::size_t n = line.size();
  if (n == 0) return runs;
  Fonts& fonts = Fonts::Get();

  // Bidi levels of the line.
  auto len = static_cast<FriBidiStrIndex>(n);
  const auto* str = reinterpret_cast<const FriBidiChar*>(line.data());
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  std::vector<FriBidiLevel> levels(n, 0);
  fribidi_get_bidi_types(str, len, types.data());
  fribidi_get_bracket_types(str, len, types.data(), brackets.data());
  FriBidiParType par = parDirection(line, baseRtl) ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &par, levels.data()) == 0)
    std::fill(levels.begin(), levels.end(), par == FRIBIDI_PAR_RTL ? 1 : 0);

  // Font per character.
  std::vector<int> face(n);
  int prev = -1;
  for (std::size_t i = 0; i < n; ++i) {
    char32_t cp = line[i];
    bool emojiStyle = i + 1 < n && line[i + 1] == 0xFE0F;
    if (i + 1 < n && line[i + 1] == 0xFE0E) emojiStyle = false;
    int f = fonts.FaceFor(cp, bold, prev, emojiStyle);
    if (f < 0) f = prev >= 0 ? prev : fonts.PrimaryFace(bold);
    face[i] = prev = f;
  }

  // Script per character; common and inherited ones take their neighbours'.
  std::vector<const char*> script(n);
  for (std::size_t i = 0; i < n; ++i) script[i] = ScriptOf(line[i]);
  const char* last = nullptr;
  for (std::size_t i = 0; i < n; ++i) {
    if (script[i])
      last = script[i];
    else
      script[i] = last;
  }
  const char* next = nullptr;
  for (std::size_t i = n; i-- > 0;) {
    if (script[i])
      next = script[i];
    else
      script[i] = next ? next : "Zyyy";
  }

  // Runs in logical order.
  std::vector<FriBidiLevel> runLevel;
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && levels[j] == levels[i] && face[j] == face[i] && std::strcmp(script[j], script[i]) == 0)
      ++j;
    TextRun r;
    r.text = std::u32string(line.substr(i, j - i));
    r.face = face[i];
    r.rtl = levels[i] & 1;
    r.script = script[i];
    runs.push_back(std::move(r));
    runLevel.push_back(levels[i]);
    i = j;
  }

  // Visual order: from the highest level down to the lowest odd one, reverse every sequence of runs at
  // that level or above.
  FriBidiLevel maxLevel = *std::max_element(runLevel.begin(), runLevel.end());
  FriBidiLevel minOdd = 255;
  for (auto l : runLevel)
    if (l & 1) minOdd = std::min(minOdd, l);
  for (int lev = maxLevel; lev >= minOdd && lev > 0; --lev) {
    for (std::size_t i = 0; i < runs.size();) {
      if (runLevel[i] < lev) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < runs.size() && runLevel[j] >= lev) ++j;
      std::reverse(runs.begin() + i, runs.begin() + j);
      std::reverse(runLevel.begin() + i, runLevel.begin() + j);
      i = j;
    }
  }
  return runs;
}

namespace {

// Fonts are shared between runs, so direction and script are set again before every use.
void prepare(const LineShape::Run& r) {
  TTF_SetFontDirection(r.font, r.rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
  TTF_SetFontScriptName(r.font, r.script.c_str());
}

LineShape shapeLine(std::u32string_view line, const LabelStyle& st, int baseRtl) {
  LineShape ls;
  Fonts& fonts = Fonts::Get();
  for (auto& r : SplitRuns(line, st.bold, baseRtl)) {
    const FontFace& f = fonts.face(r.face);
    LineShape::Run out;
    out.font = fonts.Open(r.face, st.px, st.bold && !f.bold);
    if (!out.font) continue;
    out.rtl = r.rtl;
    out.script = r.script;
    prepare(out);
    out.utf8 = EncodeUtf8(r.text);
    out.color = f.color;
    if (TTF_SizeUTF8(out.font, out.utf8.c_str(), &out.w, &out.h) != 0) continue;
    int asc = TTF_FontAscent(out.font);
    int skip = std::max(TTF_FontLineSkip(out.font), TTF_FontHeight(out.font));
    // SDL_ttf grows the surface for glyphs beyond the font's box; stacks of marks go up far more often
    // than down, so the extra is taken to be above the baseline.
    int extra = out.h - TTF_FontHeight(out.font);
    if (extra > 0) asc += extra;
    if (f.fixedSize) {
      // Colour strikes are a bit larger than the em; fit them to the line like the text around them.
      out.scale = static_cast<float>(st.px) / static_cast<float>(f.fixedSize);
      out.w = std::max(1, static_cast<int>(std::lround(out.w * out.scale)));
      out.h = std::max(1, static_cast<int>(std::lround(out.h * out.scale)));
      asc = static_cast<int>(std::lround(asc * out.scale));
      skip = static_cast<int>(std::lround(skip * out.scale));
    }
    ls.skip = std::max(ls.skip, skip);
    out.ascent = asc;
    ls.width += out.w;
    ls.ascent = std::max(ls.ascent, asc);
    ls.descent = std::max(ls.descent, out.h - asc);
    ls.runs.push_back(std::move(out));
  }
  return ls;
}

std::uint64_t& renderCount() {
  static std::uint64_t n = 0;
  return n;
}

// Straight-alpha "over" of src onto dst at (x, y); runs of one line may overlap a little.
void blendOver(SDL_Surface* dst, SDL_Surface* src, int x, int y) {
  for (int sy = 0; sy < src->h; ++sy) {
    int dy = y + sy;
    if (dy < 0 || dy >= dst->h) continue;
    auto* sp = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + sy * src->pitch);
    auto* dp = reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + dy * dst->pitch);
    for (int sx = 0; sx < src->w; ++sx) {
      int dx = x + sx;
      if (dx < 0 || dx >= dst->w) continue;
      Uint32 s = sp[sx];
      Uint32 sa = s >> 24;
      if (sa == 0) continue;
      Uint32 d = dp[dx];
      Uint32 da = d >> 24;
      if (sa == 255 || da == 0) {
        dp[dx] = s;
        continue;
      }
      Uint32 oa = sa + da * (255 - sa) / 255;
      auto ch = [&](int shift) {
        Uint32 sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        return ((sc * sa + dc * da * (255 - sa) / 255) / oa) & 0xFF;
      };
      dp[dx] = (oa << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
    }
  }
}

SurfacePtr toArgb(SDL_Surface* s) {
  if (!s) return nullptr;
  if (s->format->format == SDL_PIXELFORMAT_ARGB8888) return SurfacePtr(s);
  SurfacePtr conv(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0));
  SDL_FreeSurface(s);
  return conv;
}

}  // namespace

void Premultiply(SDL_Surface* s, bool forward) {
  for (int y = 0; y < s->h; ++y) {
    auto* p = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      Uint32 a = p[x] >> 24;
      if (a == 255) continue;
      auto ch = [&](int shift) {
        Uint32 c = (p[x] >> shift) & 0xFF;
        if (forward) return (c * a + 127) / 255;
        return a ? std::min<Uint32>(255, (c * 255 + a / 2) / a) : 0;
      };
      p[x] = (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
    }
  }
}

SurfacePtr ScaleSurface(SDL_Surface* src, int w, int h) {
  w = std::max(1, w);
  h = std::max(1, h);
  SurfacePtr cur(SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0));
  if (!cur) return nullptr;
  // Premultiplied while filtering, so transparent texels do not bleed their colour into the edges.
  Premultiply(cur.get(), true);
  while (cur->w >= 2 * w && cur->h >= 2 * h) {
    SurfacePtr half(SDL_CreateRGBSurfaceWithFormat(0, cur->w / 2, cur->h / 2, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!half || SDL_SoftStretchLinear(cur.get(), nullptr, half.get(), nullptr) != 0) break;
    cur = std::move(half);
  }
  if (cur->w != w || cur->h != h) {
    SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (out && SDL_SoftStretchLinear(cur.get(), nullptr, out.get(), nullptr) == 0) cur = std::move(out);
  }
  Premultiply(cur.get(), false);
  return cur;
}

int MeasureLine(std::u32string_view line, const LabelStyle& style, int baseRtl) {
  return shapeLine(line, style, baseRtl).width;
}

std::vector<std::u32string> WrapLines(std::u32string_view text, const LabelStyle& st,
                                      std::vector<int>* dirs) {
  std::vector<std::u32string> lines;
  std::size_t pstart = 0;
  while (pstart <= text.size()) {
    std::size_t pend = text.find(U'\n', pstart);
    if (pend == std::u32string_view::npos) pend = text.size();
    std::u32string_view par = text.substr(pstart, pend - pstart);
    // Every line of a paragraph keeps the paragraph's direction, whatever word it starts with.
    int dir = parDirection(par, -1);
    if (st.wrapWidth <= 0 || par.empty()) {
      lines.emplace_back(par);
    } else {
      const std::size_t n = par.size();
      std::vector<bool> brk(n + 1, false);
      brk[n] = true;
      for (std::size_t i = 1; i < n; ++i) {
        char32_t a = par[i - 1], b = par[i];
        if (isSpace(a) && !isSpace(b))
          brk[i] = true;
        else if ((isIdeographic(a) || isIdeographic(b)) && !isSpace(b) && !noBreakBefore(b) &&
                 !noBreakAfter(a) && clusterBoundary(par, i))
          brk[i] = true;
      }
      auto trimmed = [&](std::size_t a, std::size_t b) {
        while (b > a && isSpace(par[b - 1])) --b;
        return par.substr(a, b - a);
      };
      auto fits = [&](std::size_t a, std::size_t b) {
        return MeasureLine(trimmed(a, b), st, dir) <= st.wrapWidth;
      };
      std::size_t start = 0;
      while (start < n) {
        if (!lines.empty() && start > 0)
          while (start < n && isSpace(par[start])) ++start;
        if (start >= n) break;
        std::size_t best = 0;
        for (std::size_t b = start + 1; b <= n; ++b) {
          if (!brk[b]) continue;
          if (fits(start, b))
            best = b;
          else
            break;
        }
        if (best == 0) {
          // One word wider than the box: cut it between clusters, at least one per line.
          std::size_t wordEnd = start + 1;
          while (wordEnd < n && !brk[wordEnd]) ++wordEnd;
          std::vector<std::size_t> cuts;
          for (std::size_t b = start + 1; b <= wordEnd; ++b)
            if (clusterBoundary(par, b)) cuts.push_back(b);
          std::size_t lo = 0, hi = cuts.size();  // the first cut always goes in
          while (hi - lo > 1) {
            std::size_t mid = (lo + hi) / 2;
            if (fits(start, cuts[mid]))
              lo = mid;
            else
              hi = mid;
          }
          best = cuts.empty() ? wordEnd : cuts[lo];
        }
        lines.emplace_back(trimmed(start, best));
        start = best;
      }
    }
    if (dirs) dirs->resize(lines.size(), dir);
    if (pend == text.size()) break;
    pstart = pend + 1;
  }
  return lines;
}

SurfacePtr RenderLabel(std::string_view utf8, const LabelStyle& st) {
  std::u32string text = DecodeUtf8(utf8);
  for (auto& c : text)
    if (c == U'\t') c = U' ';
  std::erase_if(text, [](char32_t c) { return c < 0x20 && c != U'\n'; });
  if (std::all_of(text.begin(), text.end(), [](char32_t c) { return isSpace(c) || c == U'\n'; }))
    return nullptr;
  ++renderCount();
  Fonts& fonts = Fonts::Get();
  TTF_Font* primary = fonts.Open(fonts.PrimaryFace(st.bold), st.px, false);
  if (!primary) return nullptr;
  const int asc0 = TTF_FontAscent(primary), desc0 = -TTF_FontDescent(primary);
  const int skip0 = std::max(TTF_FontLineSkip(primary), asc0 + desc0);

  struct Placed {
    LineShape shape;
    int top, ascent, height;
  };
  std::vector<Placed> placed;
  int y = 0, width = 1, bottom = 0;
  std::vector<int> dirs;
  auto lines = WrapLines(text, st, &dirs);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::u32string& line = lines[i];
    int dir = dirs[i];
    Placed p;
    p.shape = shapeLine(line, st, dir);
    // Lines take the metrics of the fonts they use, so a Latin label keeps its own spacing under an
    // Arabic or Thai interface; blank lines take the language's font.
    bool blank = p.shape.runs.empty();
    p.ascent = blank ? asc0 : p.shape.ascent;
    p.height = p.ascent + (blank ? desc0 : p.shape.descent);
    int skip = std::max(blank ? skip0 : p.shape.skip, p.height);
    p.top = y;
    width = std::max(width, p.shape.width);
    bottom = y + p.height;
    y += static_cast<int>(std::lround(skip * st.lineSpacing));
    placed.push_back(std::move(p));
  }
  int height = std::max(1, bottom);
  SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!out) return nullptr;
  SDL_FillRect(out.get(), nullptr, 0);
  SDL_Color fg{st.color.r, st.color.g, st.color.b, 255};
  SDL_Color white{255, 255, 255, 255};
  for (auto& p : placed) {
    int x = 0;
    if (st.align == HAlign::Center)
      x = (width - p.shape.width) / 2;
    else if (st.align == HAlign::Right)
      x = width - p.shape.width;
    int baseline = p.top + p.ascent;
    for (auto& r : p.shape.runs) {
      prepare(r);
      SurfacePtr s = toArgb(TTF_RenderUTF8_Blended(r.font, r.utf8.c_str(), r.color ? white : fg));
      if (s && r.scale != 1.f) s = ScaleSurface(s.get(), r.w, r.h);
      if (s) blendOver(out.get(), s.get(), x, baseline - r.ascent);
      x += r.w;
    }
  }
  return out;
}

std::uint64_t LabelRenderCount() { return renderCount(); }

SurfacePtr RenderGlyphs(std::string_view utf8, int face, int px) {
  Fonts& fonts = Fonts::Get();
  TTF_Font* font = fonts.Open(face, px, false);
  if (!font || utf8.empty()) return nullptr;
  std::u32string cps = DecodeUtf8(utf8);
  const char* script = nullptr;
  for (char32_t c : cps)
    if ((script = ScriptOf(c))) break;
  LineShape::Run r;
  r.font = font;
  r.script = script ? script : "Zyyy";
  r.rtl = parDirection(cps, -1) == 1;
  prepare(r);
  SDL_Color white{255, 255, 255, 255};
  std::string text(utf8);
  SurfacePtr s = toArgb(TTF_RenderUTF8_Blended(font, text.c_str(), white));
  if (!s) return nullptr;
  // Crop to the ink: glyph sprites are fitted by what shows, not by the line box.
  int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
  for (int y = 0; y < s->h; ++y) {
    auto* p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((p[x] >> 24) > 8) {
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  }
  if (x1 < 0) return nullptr;
  SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, x1 - x0 + 1, y1 - y0 + 1, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!out) return nullptr;
  SDL_Rect src{x0, y0, out->w, out->h};
  SDL_SetSurfaceBlendMode(s.get(), SDL_BLENDMODE_NONE);
  SDL_BlitSurface(s.get(), &src, out.get(), nullptr);
  return out;
}

}  // namespace eng::sdl
