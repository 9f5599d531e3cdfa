/*
 * Builds a piece's node with its slab image, number label and spark effect, and later updates what
 * they show. A piece has no value field: SetNumber writes the value as label text and PrintedValue
 * parses it back, which is how dealt pieces are sorted into groups. The methods that touch the
 * image or label skip a part that is null.
 */
#include "merge/board/Piece.h"

#include <algorithm>
#include <charconv>

namespace {

// The label sits in the lower 22 px of the slab, the part a piece above leaves visible.
constexpr float kLabelWidth = 64.f;
constexpr float kLabelHeight = 18.f;
constexpr float kLabelCentreY = 14.f;

}  // namespace

Piece* Piece::Build(eng::Node* parent, int id) {
  eng::Node* n = parent->createChild("Piece_" + std::to_string(id));
  // Anchor and pivot are both bottom-centre, so a piece's position is the middle of its lower
  // edge.
  n->rt.anchorMin = n->rt.anchorMax = {0.5f, 0.f};
  n->rt.pivot = {0.5f, 0.f};
  n->rt.sizeDelta = {kWidth, kHeight};
  auto* piece = n->add<Piece>();
  piece->id = id;
  piece->rectTransform = n;
  piece->PieceImage = n->add<eng::Image>();
  piece->PieceImage->raycastTarget = false;
  piece->layoutElement = n->add<eng::LayoutElement>();

  eng::Node* label = n->createChild("tx_Number");
  label->rt.anchorMin = label->rt.anchorMax = {0.5f, 0.f};
  label->rt.pivot = {0.5f, 0.5f};
  label->rt.anchoredPosition = {0.f, kLabelCentreY};
  label->rt.sizeDelta = {kLabelWidth, kLabelHeight};
  piece->GroupIndexText = label->add<eng::Text>();
  piece->GroupIndexText->fontSize = 16.f;
  piece->GroupIndexText->bold = true;
  piece->GroupIndexText->wrap = false;

  eng::Node* fx = n->createChild("go_CompositingEffect");
  fx->rt.anchorMin = fx->rt.anchorMax = {0.5f, 0.f};
  fx->rt.anchoredPosition = {0.f, kHeight / 2};
  piece->CompositingEffect = fx->add<eng::ParticleEffect>();
  auto* e = piece->CompositingEffect;
  e->sprite = "merge/spark";
  e->burst = 14;
  e->rate = 0;
  e->duration = 0.2f;
  e->lifetime = 0.45f;
  e->speedMin = 120;
  e->speedMax = 320;
  e->sizeStart = 22;
  e->sizeEnd = 4;
  e->startColor = {1.f, 0.95f, 0.7f, 1.f};
  e->endColor = {1.f, 0.8f, 0.3f, 0.f};
  return piece;
}

void Piece::SetNumber(int value, eng::Color color) {
  if (!GroupIndexText) return;
  GroupIndexText->text = std::to_string(value);
  // The label keeps its own alpha, so renumbering a faded piece does not make it visible again;
  // ResetAlpha does that.
  color.a = GroupIndexText->color.a;
  GroupIndexText->color = color;
  eng::Node::markChanged();
}

bool Piece::PrintedValue(int* out) const {
  if (!GroupIndexText || GroupIndexText->text.empty()) return false;
  const std::string& t = GroupIndexText->text;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), *out);
  // The whole text must be a number. Text such as 12a returns false although out already holds 12,
  // while an empty label returns earlier and leaves out as the caller set it.
  return ec == std::errc() && end == t.data() + t.size();
}

void Piece::ShowImageAndNumber(bool shown) {
  if (PieceImage) PieceImage->enabled = shown;
  if (GroupIndexText) GroupIndexText->enabled = shown;
  eng::Node::markChanged();
}

void Piece::ResetAlpha() {
  if (PieceImage) PieceImage->color.a = 1.f;
  if (GroupIndexText) GroupIndexText->color.a = 1.f;
  eng::Node::markChanged();
}

bool ContainsPiece(const std::vector<Piece*>& list, const Piece* piece) {
  if (!piece) return false;
  // Compares ids rather than pointers and passes over null entries in the list.
  return std::any_of(list.begin(), list.end(), [piece](const Piece* p) { return p && p->id == piece->id; });
}
