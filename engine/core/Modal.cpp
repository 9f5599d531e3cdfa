#include "engine/core/Modal.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Canvas.h"
#include "engine/core/CanvasGroup.h"
#include "engine/core/DrawList.h"

namespace eng {

namespace {

// Every modal alive, in the order they were made. Never destroyed: a modal on a scene torn down at
// exit, after this file's statics, still takes itself out.
std::vector<Modal*>& registry() {
  static auto* all = new std::vector<Modal*>;
  return *all;
}

bool under(const Node* n, const Node* root) { return n == root || n->isDescendantOf(root); }

// Whether a tap could press b now: shown, interactable, and no group above refusing input.
bool pressable(const Button* b) {
  const Node* n = b ? b->node() : nullptr;
  if (!n || !b->enabled || !b->interactable || n->isDestroyed() || !n->activeInHierarchy()) return false;
  for (const Node* cur = n; cur; cur = cur->parent()) {
    if (auto* g = cur->hasKind(Component::kGroup) ? cur->get<CanvasGroup>() : nullptr;
        g && g->enabled && (!g->interactable || !g->blocksRaycasts))
      return false;
    if (auto* c = cur->hasKind(Component::kCanvas) ? cur->get<Canvas>() : nullptr; c && !c->isOn())
      return false;
  }
  return true;
}

}  // namespace

BackKey BackKey::Press(std::initializer_list<const Button*> buttons) {
  BackKey k;
  for (const Button* b : buttons)
    if (b && b->node()) k.buttons.push_back(b->node()->handle());
  return k;
}

Modal::Modal() { registry().push_back(this); }

Modal::~Modal() { std::erase(registry(), this); }

Modal* Modal::Declare(Node* n, BackKey back) {
  if (!n) return nullptr;
  auto* m = n->getOrAdd<Modal>();
  m->back = std::move(back);
  Node::markChanged();
  return m;
}

Modal* Modal::DeclareCoach(Node* n) {
  Modal* m = Declare(n, BackKey::Swallow());
  if (!m) return nullptr;
  m->holdsKeys = false;
  m->yields = true;
  // The switch it hides itself by; a plain canvas draws with its parent's batch.
  n->getOrAdd<Canvas>();
  m->Conceal(m->Covered());
  return m;
}

bool Modal::Showing() const {
  const Node* n = node();
  if (!enabled || !n || n->isDestroyed() || !n->activeInHierarchy()) return false;
  for (const Node* cur = n; cur; cur = cur->parent()) {
    // A coach layer's own canvas is what it hides itself by, not whether it is there.
    if (yields && cur == n) continue;
    if (auto* c = cur->hasKind(Component::kCanvas) ? cur->get<Canvas>() : nullptr; c && !c->isOn())
      return false;
  }
  return true;
}

bool Modal::Covered() const {
  const Node* n = node();
  if (!n) return false;
  const Node* root = const_cast<Node*>(n)->root();
  return std::any_of(registry().begin(), registry().end(), [&](const Modal* m) {
    return m != this && !m->yields && m->node() && m->Showing() && under(m->node(), root);
  });
}

std::vector<Modal*> Modal::Stack(Node* root, const std::vector<DrawItem>* list) {
  std::vector<Modal*> out;
  if (!root) return out;
  for (Modal* m : registry())
    if (m->Showing() && under(m->node(), root)) out.push_back(m);
  if (std::any_of(out.begin(), out.end(), [](const Modal* m) { return !m->yields; }))
    std::erase_if(out, [](const Modal* m) { return m->yields; });
  if (out.size() < 2) return out;

  // Each drawn item belongs to the innermost showing modal above it; a modal stands where its topmost
  // item is drawn.
  std::vector<DrawItem> built;
  if (!list) {
    BuildDrawList(root, built);
    list = &built;
  }
  std::unordered_map<const Node*, Modal*> owner;
  std::vector<const Node*> climbed;
  auto ownerOf = [&](const Node* n) -> Modal* {
    climbed.clear();
    Modal* found = nullptr;
    for (const Node* cur = n; cur; cur = cur->parent()) {
      if (auto it = owner.find(cur); it != owner.end()) {
        found = it->second;
        break;
      }
      climbed.push_back(cur);
      auto* m = cur->get<Modal>();
      if (m && std::find(out.begin(), out.end(), m) != out.end()) {
        found = m;
        break;
      }
    }
    for (const Node* c : climbed) owner[c] = found;
    return found;
  };
  std::unordered_map<const Modal*, long> rank;
  for (long i = static_cast<long>(list->size()) - 1; i >= 0 && rank.size() < out.size(); --i)
    if (Modal* m = ownerOf((*list)[static_cast<std::size_t>(i)].node); m && !rank.count(m)) rank[m] = i;
  auto rankOf = [&](const Modal* m) {
    auto it = rank.find(m);
    return it == rank.end() ? -1L : it->second;
  };
  std::stable_sort(out.begin(), out.end(),
                   [&](const Modal* a, const Modal* b) { return rankOf(a) > rankOf(b); });
  return out;
}

Modal* Modal::Top(Node* root) {
  auto stack = Stack(root);
  return stack.empty() ? nullptr : stack.front();
}

Modal* Modal::KeyHolder(Node* root, const std::vector<DrawItem>* list) {
  for (Modal* m : Stack(root, list))
    if (m->holdsKeys) return m;
  return nullptr;
}

Button* Modal::BackButton() const {
  for (const NodeHandle& h : back.buttons) {
    Node* n = h.get();
    auto* b = n ? n->get<Button>() : nullptr;
    if (pressable(b)) return b;
  }
  return nullptr;
}

void Modal::Update(float) {
  if (yields) Conceal(Covered());
}

void Modal::OnEnable() {
  if (yields) Conceal(Covered());
}

void Modal::Conceal(bool hidden) {
  auto* c = node() ? node()->get<Canvas>() : nullptr;
  if (!c || c->enabled == !hidden) return;
  c->enabled = !hidden;
  Node::markChanged();
}

}  // namespace eng
