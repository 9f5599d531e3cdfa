#pragma once
// What lies over the page and holds the keys while it shows: a pop-up, a window, an overlay, an ad.
//
//   eng::Modal::Declare(popup, eng::BackKey::Press({closeButton}));  // the back key closes it
//   eng::Modal::Declare(adPopup, eng::BackKey::Swallow());          // the back key does nothing
//   eng::Modal::DeclareCoach(tutorialLayer);                        // gives way to every other
//
// Order: the modals showing are ordered as they are drawn (Stack), and the topmost one answers the
// back key (Input::KeyDown); nothing under it hears the key. With none showing, the key goes to the
// page below (Input::onBack). The focus ring (Focus.h) and the key listeners stay inside the topmost
// modal that holds the keys. Showing means the node is active and every canvas above it is on, so the
// pop-ups of a hidden window do not count.
//
// The answer: Press presses the first of its buttons that shows and takes taps now (active, its button
// interactable, no group above it refusing input), as its tap would; when none does, the key is kept
// and does nothing (a countdown before an ad's close button shows). Swallow always keeps it.
//
// A coach layer (a tutorial's caption, finger and mask) yields: while any other modal shows it is not
// drawn (its canvas is off) and takes no keys, and it comes back, unchanged, when they close. It keeps
// the back key from the page but leaves the focus ring to what lies below it.
//
// A declaration stays on its node: hiding the node ends the modal, showing it again brings it back with
// the same answer; a new Declare replaces the answer. It dies with its node. Main thread only.
#include <initializer_list>
#include <vector>

#include "engine/core/Button.h"
#include "engine/core/Node.h"

namespace eng {

struct DrawItem;

struct BackKey {
  // The buttons the key presses, first shown first; none: it is kept.
  std::vector<NodeHandle> buttons;

  static BackKey Press(std::initializer_list<const Button*> buttons);
  static BackKey Swallow() { return {}; }
};

class Modal : public Component {
 public:
  BackKey back;
  // False: the focus ring and the key listeners reach what lies below.
  bool holdsKeys = true;
  // A coach layer: hidden and passed over while another modal shows.
  bool yields = false;

  Modal();
  ~Modal() override;
  Modal(const Modal&) = delete;
  Modal& operator=(const Modal&) = delete;

  // Makes n a modal with this answer (or gives the one it is the new answer).
  static Modal* Declare(Node* n, BackKey back);
  static Modal* DeclareCoach(Node* n);

  // The modals showing under root, topmost first; coach layers only while no other shows. With list
  // (root's draw list, already built) the order is read from it.
  static std::vector<Modal*> Stack(Node* root, const std::vector<DrawItem>* list = nullptr);
  static Modal* Top(Node* root);
  // The topmost showing modal that holds the keys, or null (the page has them).
  static Modal* KeyHolder(Node* root, const std::vector<DrawItem>* list = nullptr);

  bool Showing() const;
  // The button the back key presses now, or null when the modal keeps the key.
  Button* BackButton() const;
  // Whether another modal that does not yield shows under the same root.
  bool Covered() const;

  void Update(float) override;
  void OnEnable() override;
  bool WantsUpdate() const override { return yields; }

 private:
  // A coach layer's canvas on or off.
  void Conceal(bool hidden);
};

}  // namespace eng
