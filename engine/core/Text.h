#pragma once
// A label drawn in its node's rect, and the language texts are shaped for.
//
//   auto* t = node->add<eng::Text>();
//   t->text = "Level 3";
//   t->fontSize = 48;
//   t->bestFit = true;   // shrinks until it fits the rect
//
// Plain data: the painter lays the text out when it draws. A text catches no taps unless its
// raycastTarget is set. TextSettings is main-thread state: changing the language tells its listeners
// at once, and only when the language really changes.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Graphic.h"

namespace eng {

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }
  std::string text;
  float fontSize = 40.f;  // reference px
  TextAlign alignment = TextAlign::Center;
  bool bold = false;
  bool wrap = true;
  float lineSpacing = 1.f;
  // Shrinks the font, down to minSize, until the text fits the node's rect (wrapping where it wraps);
  // at minSize a word wider than the rect is cut, and lines that still do not fit end in "…".
  // Templates' labels fit unless they say otherwise.
  bool bestFit = false;
  float minSize = 0;  // reference px; 0: 60% of fontSize, but not below 28 (or fontSize when smaller)
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Text>(*this); }
};

// The language texts are shaped and broken into lines for (fonts for Han text, digits, where a line
// may break) and its reading direction, with the words of it that a line never breaks inside though the
// line breaker's dictionary would (compounds, loanwords). The presenter follows it, and the live screens
// mirror when the direction changes; the localization sets it when it picks the game's language. A
// change of either tells the listeners.
struct TextSettings {
  static void SetLanguage(const std::string& code, std::vector<std::string> unbrokenWords = {});
  static const std::string& Language();
  // Whether the language reads right to left, from its locale's script (ICU's likely subtags): "ar",
  // "he", "fa" and "ur_PK" do, "en" and codes no locale knows do not.
  static bool RightToLeft();
  static bool RightToLeft(const std::string& code);
  static const std::vector<std::string>& UnbrokenWords();
  static Event<const std::string&>& LanguageChanged();
};

}  // namespace eng
