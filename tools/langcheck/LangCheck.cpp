// The checks in the order a table is read: keys.json and where each key is shown, the code's keys, the
// tables' keys and placeholders, then every text laid out in every label of every language.
#include "tools/langcheck/LangCheck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <type_traits>

#include "audio_text/LanguageManager.h"
#include "engine/core/Layout.h"
#include "engine/core/Mirror.h"
#include "engine/core/Node.h"
#include "engine/core/Template.h"
#include "engine/res/Resources.h"
#include "engine/sdl/Sdl.h"
#include "engine/sdl/TextRender.h"
#include "engine/util/Json.h"
#include "tools/langcheck/LabelChecks.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace langcheck {

namespace {

// Size of the root node under which ReadTemplates builds the screens, so the rects of their labels
// come out in these units.
constexpr float kCanvasW = 1080, kCanvasH = 1920;

// Gives nullopt only when the file does not open, so callers can tell a missing file from an empty
// one.
std::optional<std::string> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Stands in for the game's text components in templates: langcheck reads their keys, nothing else.
class KeyProbe : public eng::Component {
 public:
  std::string type, key, prefix, suffix;
  std::unique_ptr<eng::Component> Clone() const override { return std::make_unique<KeyProbe>(*this); }
};

// All four component names build the same probe; its type keeps the name, by which readLabel tells
// them apart. A field that is absent or not a string reads as empty.
void registerProbes() {
  for (const char* type : {"LocalizedText", "LocalizedAffixText", "ForAndroidText", "LocalizedImage"})
    eng::ComponentFactory::Register(type, [type](const json& j) {
      auto p = std::make_unique<KeyProbe>();
      p->type = type;
      auto str = [&](const char* f) {
        auto it = j.find(f);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
      };
      p->key = str("key");
      p->prefix = str("prefix");
      p->suffix = str("suffix");
      return p;
    });
}

// One key of keys.json. ReadKeys fills all but the slots, which come later from the templates and
// from the entry's own "labels" and "box".
struct KeyEntry {
  std::string key;
  std::vector<std::string> placeholders;
  // Value put in for each placeholder when a text is laid out; ReadKeys sees to it that none of
  // the key's placeholders lacks one.
  std::map<std::string, std::string> samples;
  std::string shown = "{text}";
  std::vector<Slot> slots;
};

// Builds the path from the node upwards and leaves out the root's own name, so a Title in a Panel
// of the screen gives "Panel/Title" and the root itself an empty path.
std::string pathOf(const eng::Node* n, const eng::Node* root) {
  std::string p;
  for (; n && n != root; n = n->parent()) p = n->name() + (p.empty() ? "" : "/" + p);
  return p;
}

void forEach(eng::Node* n, const std::function<void(eng::Node*)>& fn) {
  fn(n);
  for (std::size_t i = 0; i < n->childCount(); ++i) forEach(n->child(i), fn);
}

// Layout groups place their children; innermost first, as the frame does.
void applyLayouts(eng::Node* n) {
  for (std::size_t i = 0; i < n->childCount(); ++i) applyLayouts(n->child(i));
  if (auto* v = n->get<eng::VerticalLayoutGroup>()) v->Apply();
}

// Text and size are copied once, so the layout groups must have been applied before. The node is
// kept as well, for its alignment and surroundings, which change as the screens are mirrored.
Slot slotOf(eng::Node* label, const std::string& where) {
  Slot s;
  s.where = where;
  s.text = *label->get<eng::Text>();
  eng::Vec2 size = label->size();
  s.w = size.x;
  s.h = size.y;
  s.node = label;
  return s;
}

std::string hex(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// replaced again. Ranges are half-open offsets into the string as it stands after the call.
std::u32string replaceAll(std::u32string s, const std::u32string& from, const std::u32string& to,
                          std::vector<std::pair<std::size_t, std::size_t>>* ranges) {
  for (std::size_t at = s.find(from); at != std::u32string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
    // Only ranges from earlier calls can lie further on. Replacing "{0}" by "7" moves a range
    // 10..13 to 8..11; the unsigned difference wraps, but the sum still comes out right.
    if (ranges) {
      // Earlier ranges after this point move with the replacement.
      for (auto& r : *ranges)
        if (r.first > at) r.first += to.size() - from.size(), r.second += to.size() - from.size();
      ranges->push_back({at, at + to.size()});
    }
  }
  return s;
}

}  // namespace

// Collects "{digits}" in order of appearance, repeats included: "{0}" and "{12}" count, "{}" and
// "{text}" do not.
std::vector<std::string> PlaceholdersOf(std::string_view text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') continue;
    std::size_t j = i + 1;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    // The first test demands at least one digit. On a mismatch the scan resumes at the next
    // character, so "{{0}" still yields "{0}".
    if (j > i + 1 && j < text.size() && text[j] == '}') out.emplace_back(text.substr(i, j - i + 1));
  }
  return out;
}

// Scans the raw text without parsing it, so a call inside a comment counts too. Keys come out once
// per call, those of GetText before those of Localized.
std::vector<std::string> CodeKeys(std::string_view src) {
  std::vector<std::string> out;
  auto ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  auto skipSpace = [&](std::size_t i) {
    while (i < src.size() && std::isspace(static_cast<unsigned char>(src[i]))) ++i;
    return i;
  };
  for (std::string_view name : {"GetText", "Localized"}) {
    for (std::size_t at = src.find(name); at != std::string_view::npos; at = src.find(name, at + 1)) {
      // The name must be a whole identifier: GetTextFor or MyLocalized does not match.
      if ((at > 0 && ident(src[at - 1])) || (at + name.size() < src.size() && ident(src[at + name.size()])))
        continue;
      std::size_t i = skipSpace(at + name.size());
      if (i >= src.size() || src[i] != '(') continue;
      i = skipSpace(i + 1);
      // A key that is passed in a variable cannot be read from the text, so the call is passed
      // over.
      if (i >= src.size() || src[i] != '"') continue;
      // Adjacent literals are one string, as the compiler joins them.
      std::string key;
      while (i < src.size() && src[i] == '"') {
        for (++i; i < src.size() && src[i] != '"'; ++i) {
          // Taking the escaped character here keeps an escaped quote from ending the literal; it
          // and an escaped backslash stand for themselves.
          if (src[i] == '\\' && i + 1 < src.size()) {
            char e = src[++i];
            key += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          } else {
            key += src[i];
          }
        }
        i = skipSpace(i + 1);
      }
      out.push_back(std::move(key));
    }
  }
  return out;
}

// Puts the translation into its frame first and fills the samples into the whole after that, so
// placeholders in the frame are filled too and the ranges count from the start of the final text.
// "Level {0}" in the frame "{text}!" with the sample 100 gives "Level 100!" and the range 6..9.
std::u32string ShownText(const std::string& translation, const std::string& shown,
                         const std::map<std::string, std::string>& samples,
                         std::vector<std::pair<std::size_t, std::size_t>>* sampleRanges) {
  using eng::sdl::DecodeUtf8;
  std::u32string s = replaceAll(DecodeUtf8(shown), U"{text}", DecodeUtf8(translation), nullptr);
  if (sampleRanges) sampleRanges->clear();
  for (auto& [ph, value] : samples) s = replaceAll(s, DecodeUtf8(ph), DecodeUtf8(value), sampleRanges);
  return s;
}

namespace {

// One run of the check; each step below reads one source and adds its issues.
class Checker {
 public:
  // Both references are kept, so the options and the report must outlive the checker.
  Checker(const Options& o, Report& rep) : o_(o), rep_(rep) {}

  // keys.json: the one list of keys, with how each is shown.
  bool ReadKeys() {
    // A file that does not open leaves list_ null, which fails the array test like any other
    // non-list. The false result makes Run stop there, since the later steps all look keys up in
    // index_.
    auto text = readFile(o_.data / "Langs" / "keys.json");
    list_ = text ? eng::ParseOrNull(*text) : json();
    if (!list_.is_array()) {
      issue("", "", "bad-table", "Langs/keys.json is not a JSON list");
      return false;
    }
    for (auto& e : list_) {
      if (!e.is_object() || !e.contains("key") || !e["key"].is_string()) {
        issue("", "", "bad-table", "keys.json: an entry without a \"key\"");
        continue;
      }
      KeyEntry k;
      k.key = e["key"].get<std::string>();
      // The first entry's samples and frame stand; a later one with the same key is reported and
      // does not replace them.
      if (index_.count(k.key)) {
        issue("", k.key, "bad-table", "keys.json lists the key twice");
        continue;
      }
      k.placeholders = PlaceholdersOf(k.key);
      if (auto s = e.find("samples"); s != e.end() && s->is_object())
        for (auto& [ph, v] : s->items())
          if (v.is_string()) k.samples[ph] = v.get<std::string>();
      // Placeholders without a usable sample are laid out as three digits, so they still take up
      // room in the label.
      for (auto& ph : k.placeholders)
        if (!k.samples.count(ph)) k.samples[ph] = "100";
      k.shown = field(e, "shown", std::string("{text}"));
      // Positions rather than pointers, as keys_ may move its elements while it grows.
      index_[k.key] = keys_.size();
      keys_.push_back(std::move(k));
    }
    rep_.keys = keys_.size();
    return true;
  }

  // The screen templates, built on the reference canvas: their LocalizedText labels are slots of their keys.
  void ReadTemplates() {
    // Comes after ReadKeys, because readLabel looks up the keys it finds in index_. The probes are
    // registered before the first template is loaded, so the text components turn into KeyProbes.
    eng::Resources::Get().SetDataDir(o_.data);
    registerProbes();
    root_.rt.sizeDelta = {kCanvasW, kCanvasH};
    std::vector<fs::path> files;
    std::error_code ec;
    // With an error code a folder that cannot be opened yields no files instead of throwing.
    for (auto& f : fs::directory_iterator(o_.data / "Resources" / "UIPrefab", ec))
      if (f.path().extension() == ".json") files.push_back(f.path());
    // Directory order is unspecified; sorting keeps the order of slots and issues the same from
    // run to run.
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
      std::string name = f.stem().string();
      auto t = eng::Templates::Load("UIPrefab/" + name);
      eng::Node* screen = t ? eng::Templates::Instantiate(*t, &root_) : nullptr;
      if (!screen) {
        issue("", "", "bad-label", "template " + name + " does not load");
        continue;
      }
      // Before readLabel, which takes the label sizes that the layout groups may have set.
      applyLayouts(screen);
      screens_[name] = screen;
      forEach(screen, [&](eng::Node* n) { readLabel(name, screen, n); });
    }
  }

  // The "labels" and "box" of every entry.
  void ReadEntrySlots() {
    // Runs after ReadTemplates: "labels" refer to the screens built there, and addLabelSlot must
    // see the slots the templates gave in order not to add one twice.
    for (auto& e : list_) {
      // Already reported by ReadKeys, so skipped without a second issue.
      if (!e.is_object() || !e.contains("key") || !e["key"].is_string()) continue;
      auto it = index_.find(e["key"].get<std::string>());
      if (it == index_.end()) continue;
      KeyEntry& k = keys_[it->second];
      // An element that is not a string becomes an empty reference, which has no colon and ends as
      // a "bad-label" issue.
      if (auto ls = e.find("labels"); ls != e.end() && ls->is_array())
        for (auto& l : *ls) addLabelSlot(k, l.is_string() ? l.get<std::string>() : "");
      if (auto b = e.find("box"); b != e.end()) addBoxSlot(k, e, *b);
      // Tested after all three sources have had their turn; a key without a slot would pass
      // through CheckTable without being laid out.
      if (k.slots.empty()) issue("", k.key, "no-label", "no template label, \"labels\" or \"box\" shows it");
      rep_.slots += k.slots.size();
    }
  }

  // String literals looked up by the game's code.
  void ScanCode() {
    std::error_code ec;
    // An empty source path, or one that is no directory, switches this step off without an issue.
    if (o_.source.empty() || !fs::is_directory(o_.source, ec)) return;
    static const std::set<std::string> skip = {"tests", "tools", "bench", "fuzz", "data", "docs", ".git"};
    for (auto it = fs::recursive_directory_iterator(o_.source, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      std::string name = it->path().filename().string();
      // Holds at any depth. The prefix test also takes in names such as build-debug, and turning
      // off the pending recursion keeps the walk from entering the directory.
      if (it->is_directory() && (skip.count(name) || name.rfind("build", 0) == 0)) {
        it.disable_recursion_pending();
        continue;
      }
      std::string ext = it->path().extension().string();
      if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      auto text = readFile(it->path());
      if (!text) continue;
      for (auto& key : CodeKeys(*text))
        if (!index_.count(key))
          issue("", key, "unlisted-key", fs::relative(it->path(), o_.source).string() + " looks it up");
    }
  }

  // One table: its keys and placeholders against keys.json, then every text laid out.
  void CheckTable(const std::string& code) {
    // Without a readable table nothing is laid out for the language, and it is not counted in
    // rep_.tables.
    auto text = readFile(o_.data / "Langs" / code / "content");
    if (!text) {
      issue(code, "", "missing-table", "no Langs/" + code + "/content");
      return;
    }
    json table = eng::ParseOrNull(*text);
    if (!table.is_object()) {
      issue(code, "", "bad-table", "Langs/" + code + "/content is not a JSON object");
      return;
    }
    ++rep_.tables;
    std::map<std::string, std::string> tr;
    for (auto& [k, v] : table.items()) {
      if (!index_.count(k)) issue(code, k, "unknown-key", "not in keys.json");
      // Such a key stays out of tr, so it is also reported as missing below and laid out in
      // English.
      if (!v.is_string()) {
        issue(code, k, "bad-table", "the translation is not a string");
        continue;
      }
      tr[k] = v.get<std::string>();
    }
    for (auto& k : keys_) {
      auto it = tr.find(k.key);
      if (it == tr.end()) {
        issue(code, k.key, "missing-key", "not in the table");
        continue;
      }
      // Compared sorted, so a translation may reorder placeholders but not drop or repeat them:
      // "{1}: {0}" matches "{0} of {1}", while "{0} {0}" does not match "{0}".
      auto want = k.placeholders, got = PlaceholdersOf(it->second);
      std::sort(want.begin(), want.end());
      std::sort(got.begin(), got.end());
      if (want != got) issue(code, k.key, "placeholder", "\"" + it->second + "\" breaks the placeholders");
    }
    // The language's words and the current language are global to the text layer, so both are set
    // before the first label of this table is laid out.
    readUnbrokenWords(code);
    eng::sdl::SetTextLanguage(code);
    // The screens as the language lays them out: mirrored for one that reads right to left.
    for (auto& [name, screen] : screens_) {
      // Called for left-to-right languages too: the tables share the screens, which may still be
      // mirrored from the table before. The layout groups are applied again afterwards to place
      // their children for the new direction.
      eng::ApplyLayoutDirection(screen, eng::TextSettings::RightToLeft(code));
      applyLayouts(screen);
    }
    for (auto& k : keys_) {
      auto it = tr.find(k.key);
      // A missing key shows in English, so that is what is laid out.
      const std::string& translation = it == tr.end() ? k.key : it->second;
      // Shared by all slots of the key, so a missing glyph is reported once per key and table
      // rather than once per label.
      bool glyphsReported = false;
      for (const Slot& s : k.slots) layOut(code, k, translation, s, glyphsReported);
    }
  }

 private:
  // An empty lang marks a problem that belongs to no single table, such as one in keys.json, a
  // template or the code.
  void issue(std::string lang, std::string key, std::string kind, std::string detail) {
    rep_.issues.push_back({std::move(lang), std::move(key), std::move(kind), std::move(detail)});
  }

  // Falls back to def both when the field is absent and when its JSON type does not match T,
  // without raising an issue. T is bool, float or std::string.
  template <class T>
  static T field(const json& e, const char* name, T def) {
    auto it = e.find(name);
    if (it == e.end()) return def;
    if constexpr (std::is_same_v<T, bool>) return it->is_boolean() ? it->get<bool>() : def;
    if constexpr (std::is_same_v<T, float>) return it->is_number() ? it->get<float>() : def;
    if constexpr (std::is_same_v<T, std::string>) return it->is_string() ? it->get<std::string>() : def;
  }

  // The words the language's line breaker must keep whole, as the game hands them to the text layer.
  void readUnbrokenWords(const std::string& code) {
    std::vector<std::u32string> words;
    const fs::path file = o_.data / "Langs" / code / "words";
    // A language without the file is no issue and gets an empty list. In a faulty list the strings
    // are still used and the list is reported once.
    if (auto text = readFile(file)) {
      json list = eng::ParseOrNull(*text);
      bool ok = list.is_array();
      if (ok)
        for (auto& w : list) {
          ok &= w.is_string();
          if (w.is_string()) words.push_back(eng::sdl::DecodeUtf8(w.get<std::string>()));
        }
      if (!ok) issue(code, "", "bad-table", "Langs/" + code + "/words is not a JSON list of words");
    }
    eng::sdl::SetUnbrokenWords(code, std::move(words));
  }

  void readLabel(const std::string& name, eng::Node* screen, eng::Node* n) {
    auto* tx = n->get<eng::Text>();
    auto* probe = n->get<KeyProbe>();
    // Only a node with both a text and a probe is a label to check; a LocalizedImage shows no
    // text.
    if (!tx || !probe || probe->type == "LocalizedImage") return;
    std::string key = probe->key, shown = "{text}";
    // A LocalizedText without a key of its own uses the text written in the template as the key.
    if (probe->type == "LocalizedText" && key.empty()) key = tx->text;
    if (probe->type == "ForAndroidText") key = "for Android";
    if (probe->type == "LocalizedAffixText") shown = probe->prefix + "{text}" + probe->suffix;
    if (key.empty()) return;
    const std::string where = name + ":" + pathOf(n, screen);
    auto it = index_.find(key);
    if (it == index_.end()) {
      issue("", key, "unlisted-key", "template " + where + " shows it");
      return;
    }
    Slot s = slotOf(n, where);
    // The frame comes from the component, not from the entry's "shown": a prefix "(" and suffix
    // ")" give "({text})".
    s.shown = shown;
    keys_[it->second].slots.push_back(std::move(s));
  }

  // A reference is the template's name, a colon and the path below its root: "Shop:Panel/Title"
  // looks for Panel/Title in the screen Shop.
  void addLabelSlot(KeyEntry& k, const std::string& ref) {
    std::size_t colon = ref.find(':');
    auto screen = colon == std::string::npos ? screens_.end() : screens_.find(ref.substr(0, colon));
    eng::Node* n = screen == screens_.end() ? nullptr : screen->second->find(ref.substr(colon + 1));
    if (!n || !n->get<eng::Text>()) {
      issue("", k.key, "bad-label", "no template label " + ref);
      return;
    }
    // The template already shows this key there, with a frame taken from its component; a second
    // slot would repeat its layouts and issues.
    if (std::any_of(k.slots.begin(), k.slots.end(), [&](const Slot& s) { return s.where == ref; })) return;
    Slot s = slotOf(n, ref);
    s.shown = k.shown;
    k.slots.push_back(std::move(s));
  }

  // For a text that is shown outside any template label: the entry gives the box and the font
  // size, and may set "bold", "wrap" and "minSize".
  void addBoxSlot(KeyEntry& k, const json& e, const json& b) {
    if (!b.is_array() || b.size() != 3 || !b[0].is_number() || !b[1].is_number() || !b[2].is_number()) {
      issue("", k.key, "bad-label", "\"box\" is not [w, h, size]");
      return;
    }
    Slot s;
    s.where = "box";
    s.w = b[0].get<float>();
    s.h = b[1].get<float>();
    s.text.fontSize = b[2].get<float>();
    s.text.bold = field(e, "bold", false);
    s.text.wrap = field(e, "wrap", true);
    // Fixed rather than read from the entry: the text may shrink from the given size down to
    // minSize.
    s.text.bestFit = true;
    s.text.minSize = field(e, "minSize", 0.f);
    s.shown = k.shown;
    k.slots.push_back(std::move(s));
  }

  // One text in one label, as the game draws it at the reference scale.
  void layOut(const std::string& code, const KeyEntry& k, const std::string& translation, const Slot& s,
              bool& glyphsReported) {
    std::vector<std::pair<std::size_t, std::size_t>> samples;
    std::u32string text =
        eng::sdl::LabelText(eng::sdl::EncodeUtf8(ShownText(translation, s.shown, k.samples, &samples)));
    ++rep_.layouts;
    // Reported but not a reason to stop: the fit and the breaks are still checked.
    std::u32string missing = eng::sdl::MissingGlyphs(text, s.text.bold);
    if (!missing.empty() && !glyphsReported) {
      glyphsReported = true;
      std::string d;
      for (char32_t c : missing)
        d += (d.empty() ? "" : ", ") + hex(c) + " '" + eng::sdl::EncodeUtf8(std::u32string(1, c)) + "'";
      issue(code, k.key, "missing-glyph", d);
    }
    // The label takes the side the screen gives it now: a right-to-left screen swaps it when it mirrors.
    eng::Text label = s.text;
    if (const auto* t = s.node ? s.node->get<eng::Text>() : nullptr) label.alignment = t->alignment;
    eng::sdl::LabelStyle st = eng::sdl::LabelStyleOf(label, s.w, s.h, 1.f);
    eng::sdl::FittedLabel f = eng::sdl::FitLabel(text, st);
    char geo[96];
    std::snprintf(geo, sizeof geo, " (%gx%g, %d px, min %d px)", s.w, s.h, st.px, st.minPx);
    if (std::find(o_.show.begin(), o_.show.end(), k.key) != o_.show.end()) {
      // Indexed by the value of f.fit, so the order of the names has to follow that of the
      // LabelFit enumerators.
      static const char* fits[] = {"whole", "cut words", "ellipsized"};
      std::string d = code + " " + s.where + geo + ": " + std::to_string(f.px) + " px, " +
                      fits[static_cast<int>(f.fit)] + ", " + std::to_string(f.width) + "x" +
                      std::to_string(f.height) + (f.inkHeight ? " ink " + std::to_string(f.inkHeight) : "");
      for (auto& l : f.lines) d += "\n    | " + eng::sdl::EncodeUtf8(l);
      rep_.layoutsShown.push_back(std::move(d));
    }
    // Ends here, since the breaks and the ink of a shortened text say nothing about the whole
    // translation.
    if (f.fit == eng::sdl::LabelFit::Ellipsized) {
      issue(code, k.key, "does-not-fit", s.where + geo + ": \"" + translation + "\"");
      return;
    }
    checkBreaks(code, k, translation, s, geo, text, f, samples);
    // A "box" has no node, and so no siblings to be measured against.
    if (s.node) checkNeighbours(code, k, s, st, text, f);
  }

  // Every line break of the label at the size it takes: between words, where the language allows one.
  void checkBreaks(const std::string& code, const KeyEntry& k, const std::string& translation, const Slot& s,
                   const char* geo, const std::u32string& text, const eng::sdl::FittedLabel& f,
                   const std::vector<std::pair<std::size_t, std::size_t>>& samples) {
    // A sample's range excuses only breaks strictly inside it: with 6..9 those at 7 and 8 are
    // passed over, while 6 and 9 border on the translation's own words and are reported.
    for (const BadBreak& b : BadBreaks(text, f.starts, code)) {
      // A file path in a placeholder may break anywhere; the translation's own words may not.
      if (std::any_of(samples.begin(), samples.end(),
                      [&](auto& r) { return b.at > r.first && b.at < r.second; }))
        continue;
      // A cut noted by the fitter goes before the other two reasons and gets its own kind of
      // issue; otherwise splitsWord decides between a broken word and a forbidden place.
      const bool cut = std::find(f.cuts.begin(), f.cuts.end(), b.at) != f.cuts.end();
      const std::string why = cut            ? "cut between clusters"
                              : b.splitsWord ? "inside the word"
                                             : "where no line may break";
      issue(code, k.key, cut ? "cuts-word" : "breaks-word",
            s.where + geo + ": \"" + b.left + "|" + b.right + "\" " + why + " in \"" + translation + "\"");
    }
  }

  // The drawn text stays in its rect and off its siblings.
  void checkNeighbours(const std::string& code, const KeyEntry& k, const Slot& s,
                       const eng::sdl::LabelStyle& st, const std::u32string& text,
                       const eng::sdl::FittedLabel& f) {
    const eng::Rect own = s.node->canvasBounds();
    const std::vector<Neighbour> neighbours = NeighboursOf(*s.node);
    // Most labels sit well inside their rect and away from everything: no need to draw them to know.
    const eng::Rect box = DrawnBox(*s.node, st, f);
    // The ink lies inside the box, so a box that keeps its distance proves that the ink does. A
    // box too near proves nothing yet, and only then is the text drawn and its ink measured.
    if (Outside(box, own) <= 1.f &&
        std::all_of(neighbours.begin(), neighbours.end(),
                    [&](const Neighbour& n) { return Clearance(box, n.rect) >= n.room; }))
      return;
    eng::Rect ink;
    if (!DrawnInk(*s.node, eng::sdl::EncodeUtf8(text), st, &ink)) return;
    char px[32];
    std::snprintf(px, sizeof px, " (%d px)", f.px);
    const std::string shown = ": \"" + eng::sdl::EncodeUtf8(text) + "\"";
    // A pixel of antialiasing either way is not touching.
    if (float out = Outside(ink, own); out > 1.f)
      issue(code, k.key, "overflows",
            s.where + px + shown + " leaves its rect by " + std::to_string(std::lround(out)) + " px");
    // The nearest part of each sibling, so a switch is one neighbour, not its track, fill and knob.
    std::map<std::string, std::pair<float, const Neighbour*>> nearest;
    for (const Neighbour& n : neighbours) {
      // Above 0 the ink is too near: with a room of 12, a gap of 5 gives 7 and an overlap of 3
      // gives 15.
      const float shortOf = n.room - Clearance(ink, n.rect);
      // Grouped by the first part of the path, the sibling itself; without a slash find gives npos
      // and the whole path is the key. The pointers stay valid because neighbours does not change.
      auto [it, added] = nearest.try_emplace(n.path.substr(0, n.path.find('/')), shortOf, &n);
      // Compares the shortfall, not the bare distance, as the rooms differ: a shape 5 px away is
      // short by 7 and outweighs a text 1 px away, short by 1.
      if (!added && shortOf > it->second.first) it->second = {shortOf, &n};
    }
    for (auto& [sibling, near] : nearest) {
      // A negative clearance is the depth of an overlap, hence the changed sign in the message.
      const float gap = Clearance(ink, near.second->rect);
      if (near.first > 0)
        issue(code, k.key, "overlaps",
              s.where + px + shown +
                  (gap < 0 ? " runs " + std::to_string(std::lround(-gap)) + " px into "
                           : " comes within " + std::to_string(std::lround(gap)) + " px of ") +
                  near.second->path);
    }
  }

  const Options& o_;
  Report& rep_;
  json list_;
  std::vector<KeyEntry> keys_;
  // Position in keys_ by key; also the test of whether a key found in a table, a template or the
  // code is listed.
  std::map<std::string, std::size_t> index_;
  eng::Node root_{"Canvas"};
  // By template file name without extension. The same nodes serve all tables, and slots point into
  // them.
  std::map<std::string, eng::Node*> screens_;
};

}  // namespace

Report Run(const Options& o) {
  Report rep;
  // Each table is laid out in its own language; the caller's comes back however the check ends.
  struct KeepLanguage {
    std::string code = eng::sdl::TextLanguage();
    ~KeepLanguage() { eng::sdl::SetTextLanguage(code); }
  } keep;
  Checker c(o, rep);
  // The steps depend on this order: keys first, then the templates that refer to them, then the
  // entries that refer to the templates. The tables come last, as they need all the slots.
  if (!c.ReadKeys()) return rep;
  c.ReadTemplates();
  c.ReadEntrySlots();
  c.ScanCode();
  // An empty list asks for all supported languages. They go one after another, since they share
  // the screens and the text layer's current language.
  for (const std::string& code : o.langs.empty() ? LanguageManager::SupportedCodes() : o.langs)
    c.CheckTable(code);
  return rep;
}

}  // namespace langcheck
