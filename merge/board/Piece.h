#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Image.h"
#include "engine/core/Layout.h"
#include "engine/core/ParticleEffect.h"
#include "engine/core/Text.h"

// One tile of the merge board: a coloured slab with its value printed on a light label. Its node is
// built by Piece::Build (the board's piece template) and lives in the board's piece pool when idle.
// Pieces are never destroyed during play; a recycled piece keeps its id.
class Piece : public eng::Component {
 public:
  static constexpr float kWidth = 160.f;
  static constexpr float kHeight = 28.f;

  eng::Image* PieceImage = nullptr;
  eng::Text* GroupIndexText = nullptr;
  eng::LayoutElement* layoutElement = nullptr;
  eng::Node* rectTransform = nullptr;
  eng::ParticleEffect* CompositingEffect = nullptr;
  int id = 0;
  int ID() const { return id; }

  // A new piece node with its parts, under parent, numbered id.
  static Piece* Build(eng::Node* parent, int id);

  // The printed number and its colour.
  void SetNumber(int value, eng::Color color);
  // The number currently printed, or none when the label is empty.
  bool PrintedValue(int* out) const;
  void ShowImageAndNumber(bool shown);
  // Colour and number alpha back to 1, colour kept.
  void ResetAlpha();

  // Pieces are the same piece when their ids are.
  bool operator==(const Piece& o) const { return id == o.id; }
};

// Membership by piece id, for every list of pieces.
bool ContainsPiece(const std::vector<Piece*>& list, const Piece* piece);

struct PieceHash {
  std::size_t operator()(const Piece* p) const { return p ? std::hash<int>()(p->id) : 0; }
};
