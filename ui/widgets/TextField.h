#pragma once
// A one-box text input: a tap gives it the keyboard, typed text goes in, Backspace takes the last
// character back, Return (or hiding the box) lets the keyboard go.
//
//   "components": [{"type": "TextField", "label": "tx_Input", "placeholder": "Tell us what we can do
//   better"}]
//
// The label shows the value, or the placeholder (in the player's language, dimmed) while it is empty;
// a caret follows the text while the box has the keyboard. Only one box has it at a time.
#include <string>

#include "engine/core/Text.h"

class TextField : public eng::Component {
 public:
  static constexpr std::size_t kMaxBytes = 400;
  static constexpr float kPlaceholderAlpha = 0.45f;

  eng::Text* label = nullptr;
  std::string labelPath = "tx_Input";
  std::string placeholder;
  std::string value;

  bool focused() const { return focused_ == this; }
  void Focus();
  void Blur();
  // Shows the value or the placeholder.
  void Refresh();

  ~TextField() override { OnDestroy(); }
  void Start() override;
  void OnDestroy() override;
  std::unique_ptr<eng::Component> Clone() const override;

 private:
  void Type(const std::string& utf8);
  void Key(int key);
  inline static TextField* focused_ = nullptr;
  eng::Color textColor_ = eng::Color::Black();
  bool bound_ = false;
};
