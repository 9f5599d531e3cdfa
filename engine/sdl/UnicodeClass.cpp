// Tables of code point ranges for scripts, marks, joiners, emoji and ideographs; a binary search for
// scripts, linear scans for the short class lists.
#include "engine/sdl/UnicodeClass.h"

#include <cctype>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace eng::sdl {

namespace {

// Classifies code points by looking them up in constant tables. Scripts are found by binary
// search, so the script ranges must stay sorted and must not overlap; the other classes scan short
// lists whose order does not matter. The cluster test builds on the mark and joiner classes and
// adds rules about the character before. Line breaking combines several of these answers, so a
// range added to one class can move line breaks in labels.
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

// Both ends of a range belong to it.
bool inRanges(char32_t cp, std::initializer_list<std::pair<char32_t, char32_t>> rs) {
  for (auto& r : rs)
    if (cp >= r.first && cp <= r.second) return true;
  return false;
}

}  // namespace

// Searches the half-open span [lo, hi) of the table. A code point in a gap ends with lo == hi and
// gives null: U+00D7, the multiplication sign, lies between the Latin ranges ending at 0x00D6 and
// starting at 0x00D8. The tag is a string literal, so it needs no freeing.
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

// Only the part before the first '-' or '_' counts, in either case: "ar-EG" and "AR_eg" both give
// "ar". Without a separator the whole code is compared. Hebrew is listed under both of its codes,
// "he" and the older "iw".
bool IsRtlLanguage(const std::string& code) {
  std::string l = AsciiLower(code.substr(0, code.find_first_of("-_")));
  return l == "ar" || l == "fa" || l == "ur" || l == "he" || l == "iw" || l == "yi" || l == "ps" ||
         l == "sd" || l == "ug" || l == "ckb";
}

std::string AsciiLower(std::string s) {
  // The cast matters: std::tolower is undefined for negative values, which a plain char may hold
  // for bytes above 0x7F.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Vowel signs count as well as accents. The Thai and Lao vowels written before their consonant are
// not listed, as they start a cluster; IsClusterBoundary deals with them.
bool IsMark(char32_t cp) {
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

// Skin tones (U+1F3FB to U+1F3FF) are visible when alone but count here because they modify the
// emoji before them. The tag characters from U+E0020 spell out some flags.
bool IsJoiner(char32_t cp) {
  return inRanges(
      cp, {{0x200C, 0x200D}, {0xFE00, 0xFE0F}, {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF}});
}

// '\n' and tabs are not spaces here: WrapText splits at '\n' itself, and LabelText has already
// turned tabs into spaces.
bool IsSpace(char32_t cp) {
  return cp == ' ' || cp == 0x3000 || cp == 0x00A0 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F;
}

// Whole blocks are tested first, then single symbols from older blocks. U+2B50, the star, is
// listed; U+2764, the heart, is not and counts as text by default.
bool IsEmojiPresentation(char32_t cp) {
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

// Wider than Han: kana, CJK punctuation and fullwidth forms are in, so WrapText must also ask
// NoBreakBefore and NoBreakAfter. Hangul syllables are left out, so Korean breaks at its spaces.
bool IsIdeographic(char32_t cp) {
  return inRanges(cp, {{0x2E80, 0x2FDF},
                       {0x3000, 0x30FF},
                       {0x31F0, 0x31FF},
                       {0x3400, 0x4DBF},
                       {0x4E00, 0x9FFF},
                       {0xF900, 0xFAFF},
                       {0xFF00, 0xFFEF},
                       {0x20000, 0x323AF}});
}

// Covers closing brackets, stops, small kana and the long vowel mark. WrapText asks this only
// where a neighbour is ideographic: between あ and 。 it leaves no break, so the stop stays with its
// character.
bool NoBreakBefore(char32_t cp) {
  static const std::u32string s =
      U"、。，．・：；？！）」』】〉》〕ー…‥ぁぃぅぇぉっゃゅょァィゥェォッャュョ"
      U"!),.:;?]}%、。";
  return s.find(cp) != std::u32string::npos;
}
// Opening brackets, which would otherwise be left at a line's end, away from the text they open.
bool NoBreakAfter(char32_t cp) {
  static const std::u32string s = U"（「『【〈《〔([{";
  return s.find(cp) != std::u32string::npos;
}

bool IsClusterBoundary(std::u32string_view t, std::size_t i) {
  // This test also guards the reads of t[i] and t[i - 1] below.
  if (i == 0 || i >= t.size()) return true;
  if (IsMark(t[i]) || IsJoiner(t[i]) || t[i] == 0x20E3) return false;
  // A zero width joiner binds both sides: the check above keeps it with the emoji before, this one
  // keeps the next emoji with it.
  if (t[i - 1] == 0x200D) return false;
  // Thai stores these vowels before the consonant they are read after, so the consonant must not
  // be parted from them. The next check does the same for Lao.
  if (t[i - 1] >= 0x0E40 && t[i - 1] <= 0x0E44) return false;
  if (t[i - 1] >= 0x0EC0 && t[i - 1] <= 0x0EC4) return false;
  // Two regional indicators form one flag; cut apart, they would show as letters.
  if (t[i] >= 0x1F1E6 && t[i] <= 0x1F1FF && t[i - 1] >= 0x1F1E6 && t[i - 1] <= 0x1F1FF) return false;
  return true;
}

}  // namespace eng::sdl
