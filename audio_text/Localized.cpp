/*
 * Puts translated texts and images onto the label or image of a component's own node. Templates
 * create the components through the factory, and Refresh then finds the target, asks
 * LanguageManager for the current content and marks the tree changed. The target pointer is cached
 * per component and left out of clones, so a copy looks up the one on its new node.
 */
#include "audio_text/Localized.h"

#include <vector>

#include "audio_text/LanguageManager.h"
#include "engine/core/Template.h"

namespace {

// Retries while nothing has been found, so a label added after the first refresh is still picked
// up. Once set, the pointer is not checked again.
template <class T>
T* own(eng::Component& c, T*& cached) {
  if (!cached && c.node()) cached = c.node()->get<T>();
  return cached;
}

// A missing field and one of the wrong type both read as empty.
std::string field(const nlohmann::json& j, const char* name) {
  auto it = j.find(name);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The name an image shows: the last segment of its sprite key, without an extension.
std::string imageName(const std::string& sprite) {
  // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole string is
  // kept. "Textures/LangImages/ja/title.png" becomes "title".
  std::string name = sprite.substr(sprite.find_last_of('/') + 1);
  if (auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

void LocalizedText::Refresh() {
  eng::Text* label = own(*this, text);
  if (!label) return;
  // The key has to be taken before the label is overwritten; otherwise a later refresh would look
  // up the translated text as if it were a key.
  if (key.empty()) key = label->text;
  if (key.empty()) return;
  std::string shown = LanguageManager::GetText(key, label->text);
  if (shown != label->text) {
    label->text = std::move(shown);
    eng::Node::markChanged();
  }
}

std::unique_ptr<eng::Component> LocalizedText::Clone() const {
  auto c = std::make_unique<LocalizedText>();
  c->key = key;
  return c;
}

// Components that have not started are passed over because their Start refreshes them anyway. The
// affix, Android and image components are not reached from here.
void LocalizedText::RefreshAll(eng::Node* root) {
  if (!root) return;
  std::vector<LocalizedText*> all;
  root->getInChildren(all);
  for (auto* t : all)
    if (t->started()) t->Refresh();
}

// Builds the text afresh from its parts, so repeated refreshes do not pile up affixes. A missing
// key shows as prefix, key and suffix.
void LocalizedAffixText::Refresh() {
  if (eng::Text* label = own(*this, text)) {
    label->text = prefix + LanguageManager::GetText(key) + suffix;
    eng::Node::markChanged();
  }
}

std::unique_ptr<eng::Component> LocalizedAffixText::Clone() const {
  auto c = std::make_unique<LocalizedAffixText>();
  c->key = key;
  c->prefix = prefix;
  c->suffix = suffix;
  return c;
}

void ForAndroidText::Refresh() {
  if (eng::Text* label = own(*this, text)) {
    label->text = LanguageManager::GetText("for Android");
    eng::Node::markChanged();
  }
}

std::unique_ptr<eng::Component> ForAndroidText::Clone() const { return std::make_unique<ForAndroidText>(); }

// The first listed sprite with the same name wins, whatever its folder. The name survives the
// swap, so a later language can be matched from the image shown now. No match leaves the image
// alone.
void LocalizedImage::Refresh() {
  eng::Image* img = own(*this, image);
  if (!img || img->sprite.empty()) return;
  const std::string shown = imageName(img->sprite);
  for (const std::string& sprite : LanguageManager::LangSprites)
    if (imageName(sprite) == shown) {
      if (img->sprite != sprite) {
        img->sprite = sprite;
        eng::Node::markChanged();
      }
      return;
    }
}

std::unique_ptr<eng::Component> LocalizedImage::Clone() const { return std::make_unique<LocalizedImage>(); }

// Called by the initialiser of kRegistered at the end of the file. An omitted "key" stays empty,
// which makes LocalizedText adopt its label's text.
void RegisterLocalizedComponents() {
  eng::ComponentFactory::Register("LocalizedText", [](const nlohmann::json& j) {
    auto c = std::make_unique<LocalizedText>();
    c->key = field(j, "key");
    return c;
  });
  eng::ComponentFactory::Register("LocalizedAffixText", [](const nlohmann::json& j) {
    auto c = std::make_unique<LocalizedAffixText>();
    c->key = field(j, "key");
    c->prefix = field(j, "prefix");
    c->suffix = field(j, "suffix");
    return c;
  });
  eng::ComponentFactory::Register("ForAndroidText",
                                  [](const nlohmann::json&) { return std::make_unique<ForAndroidText>(); });
  eng::ComponentFactory::Register("LocalizedImage",
                                  [](const nlohmann::json&) { return std::make_unique<LocalizedImage>(); });
}

namespace {
// The components are known to every template, including those built before the manager exists.
const bool kRegistered = (RegisterLocalizedComponents(), true);
}  // namespace
