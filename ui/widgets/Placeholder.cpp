/*
 * Finds a button, a text and an image below its node when it starts and deactivates those it
 * found.
 */
#include "ui/widgets/Placeholder.h"

namespace {

template <class E>
E* Find(eng::Node* from, const std::string& path) {
  eng::Node* n = path.empty() ? nullptr : from->find(path);
  return n ? n->get<E>() : nullptr;
}

void Hide(eng::Component* c) {
  if (c && c->node()) c->node()->setActive(false);
}

}  // namespace

void testaa::Start() {
  // A pointer set beforehand wins over its path.
  if (!teaaa) teaaa = Find<eng::Button>(node(), buttonPath);
  if (!textaassd) textaassd = Find<eng::Text>(node(), textPath);
  if (!imageaassd) imageaassd = Find<eng::Image>(node(), imagePath);
  Hide(teaaa);
  Hide(textaassd);
  Hide(imageaassd);
}

// Only the paths are copied, so the clone hides its own children, not the original's.
std::unique_ptr<eng::Component> testaa::Clone() const {
  auto c = std::make_unique<testaa>();
  c->buttonPath = buttonPath;
  c->textPath = textPath;
  c->imagePath = imagePath;
  return c;
}
