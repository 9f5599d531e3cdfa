/*
 * Edits a UTF-8 string from the engine's text and key events and redraws the label after each
 * change. Every started box listens, but the shared focused_ pointer picks the one that reacts.
 * Focus and Blur change that pointer and the input's typing handle together.
 */
#include "ui/widgets/TextField.h"

#include "audio_text/LanguageManager.h"
#include "engine/core/Input.h"

void TextField::Start() {
  // A second pass would add the listeners again, and each typed character would go in twice.
  if (bound_) return;
  bound_ = true;
  if (eng::Node* l = node()->find(labelPath)) label = l->get<eng::Text>();
  if (label) textColor_ = label->color;
  node()->getOrAdd<eng::Button>()->onClick.Add([this] { Focus(); }, node());
  auto& in = eng::Input::Get();
  in.onText.Add([this](const std::string& t) { Type(t); }, node());
  in.onKey.Add([this](eng::Key k) { Key(static_cast<int>(k)); }, node());
  Refresh();
}

void TextField::Focus() {
  TextField* before = focused_;
  // Moved before either Refresh, since Refresh draws the caret by asking focused().
  focused_ = this;
  eng::Input::Get().typing = node()->handle();
  if (before && before != this) before->Refresh();
  Refresh();
}

void TextField::Blur() {
  if (focused_ != this) return;
  focused_ = nullptr;
  eng::Input::Get().typing = eng::NodeHandle();
  Refresh();
}

void TextField::Type(const std::string& utf8) {
  // Typing under a pop-up or an ad reaches nothing.
  if (!focused() || !eng::Input::Get().KeysReach(node())) return;
  // A box that went out of sight lets the keyboard go.
  if (!node()->activeInHierarchy()) return Blur();
  // The limit counts bytes, and text that doesn't fit is dropped whole: at 398 bytes a three-byte
  // character is refused, not split.
  if (value.size() + utf8.size() > kMaxBytes) return;
  value += utf8;
  Refresh();
}

void TextField::Key(int key) {
  if (!focused() || !eng::Input::Get().KeysReach(node())) return;
  if (!node()->activeInHierarchy()) return Blur();
  if (key == static_cast<int>(eng::Key::Return)) return Blur();
  if (key != static_cast<int>(eng::Key::Backspace) || value.empty()) return;
  // Back over the continuation bytes to the start of the last character.
  std::size_t cut = value.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  // For "a" plus a two-byte character, cut goes from 2 to 1 and "a" is left.
  value.erase(cut);
  Refresh();
}

void TextField::Refresh() {
  if (!label) return;
  const bool empty = value.empty();
  label->text = empty ? LanguageManager::GetText(placeholder, placeholder) : value;
  if (focused()) label->text = empty ? "|" : value + "|";
  label->color = textColor_;
  if (empty && !focused()) label->color.a *= kPlaceholderAlpha;
  eng::Node::markChanged();
}

// Also called from the destructor, so focused_ can't point at a box that is gone.
void TextField::OnDestroy() {
  if (focused_ == this) {
    focused_ = nullptr;
    eng::Input::Get().typing = eng::NodeHandle();
  }
}

std::unique_ptr<eng::Component> TextField::Clone() const {
  auto c = std::make_unique<TextField>();
  c->labelPath = labelPath;
  c->placeholder = placeholder;
  return c;
}
