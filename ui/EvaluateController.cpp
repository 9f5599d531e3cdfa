/*
 * Builds the rating dialog once from its template, binds its buttons and moves it between the
 * star, feedback and thank-you panels. ShowIn reuses the dialog whose handle is held in
 * dialogNode, or makes one, and Show binds before it activates the node. The click handlers then
 * switch panels, keep the choice in selectedIndex and, on the paths that finish the rating, call
 * Rated. Children missing from the template are logged and left null, so uses of them are guarded.
 */
#include "ui/EvaluateController.h"

#include "audio_text/SoundEffect.h"
#include "engine/core/Image.h"
#include "engine/core/Modal.h"
#include "engine/core/Template.h"
#include "engine/util/Log.h"
#include "foundation/UserData.h"
#include "ui/BuildSettings.h"
#include "ui/widgets/StarSequence.h"
#include "ui/widgets/TextField.h"
#include "ui/widgets/Widgets.h"

namespace {

// Holds the handle of the single dialog. Instance looks it up, ShowIn sets it and OnDestroy clears
// it; an empty handle is what makes ShowIn build a dialog.
eng::NodeHandle& dialogNode() {
  static eng::NodeHandle h;
  return h;
}

void SetActive(eng::Node* n, bool on) {
  if (n) n->setActive(on);
}

// Logs only a missing child. A child that exists but lacks the component gives null without a
// message.
template <class E>
E* At(eng::Node* root, const std::string& path) {
  eng::Node* n = root->find(path);
  if (!n) eng::Log::Errorf("rating dialog: no \"{0}\"", path);
  return n ? n->get<E>() : nullptr;
}

eng::Node* NodeAt(eng::Node* root, const std::string& path) {
  eng::Node* n = root->find(path);
  if (!n) eng::Log::Errorf("rating dialog: no \"{0}\"", path);
  return n;
}

}  // namespace

EvaluateController* EvaluateController::Instance() {
  eng::Node* n = dialogNode().get();
  return n ? n->get<EvaluateController>() : nullptr;
}

// The host matters only when a dialog has to be made: an existing one stays under its first parent
// and is just shown. With no dialog and a null host the result is null.
EvaluateController* EvaluateController::ShowIn(eng::Node* host) {
  EvaluateController* dialog = Instance();
  if (!dialog && host) {
    RegisterWidgetComponents();
    auto t = eng::Templates::Load(kTemplate);
    eng::Node* n = t ? eng::Templates::Instantiate(*t, host) : nullptr;
    if (!n) {
      eng::Log::Errorf("rating dialog: the template {0} is missing", kTemplate);
      return nullptr;
    }
    // Under the host's own screen, so a toast still shows above it.
    n->setAsFirstSibling();
    n->stretchToParent();
    dialog = n->getOrAdd<EvaluateController>();
    dialogNode() = n->handle();
  }
  if (dialog) dialog->Show();
  return dialog;
}

// Reached from both Show and Start, whichever comes first. The bound_ guard keeps handlers from
// being added twice, which would run each click twice, and keeps the panels from being reset on
// later showings.
void EvaluateController::Bind() {
  if (bound_) return;
  bound_ = true;
  eng::Node* root = node();
  popStart = NodeAt(root, "go_Dialog/popStart");
  popInput = NodeAt(root, "go_Dialog/popInput");
  popEnd = NodeAt(root, "go_Dialog/popEnd");
  closeButton = At<eng::Button>(root, "go_Dialog/closeButton");
  confirmButton = At<eng::Button>(root, "go_Dialog/confirmButton");
  okButton = At<eng::Button>(root, "go_Dialog/popEnd/okButton");
  selectedBefore = At<eng::Button>(root, "go_Dialog/popStart/selectedBefore");
  fingerFiveToShop = At<eng::Button>(root, "go_Dialog/popStart/fingerFiveToShop");
  evaluateContent = At<TextField>(root, "go_Dialog/popInput/evaluateContent");
  list.clear();
  // A missing star is still pushed, as null, so that list[i] stays star i for the handlers and for
  // the lighting loop.
  for (int i = 0; i < kStars; ++i)
    list.push_back(At<eng::Button>(root, "go_Dialog/popStart/go_Stars/Star" + std::to_string(i)));

  SetActive(popStart, true);
  SetActive(popInput, false);
  SetActive(popEnd, false);
  for (int i = 0; i < kStars; ++i)
    if (list[i]) list[i]->onClick.Add([this, i] { OnStarClicked(i); }, root);
  if (fingerFiveToShop)
    fingerFiveToShop->onClick.Add(
        [this] {
          PlaySound(GameAudio::ButtonClick);
          OpenStorePage();
          ShowOnly(popEnd);
          Rated();
        },
        root);
  if (selectedBefore)
    selectedBefore->onClick.Add(
        [this] {
          PlaySound(GameAudio::ButtonClick);
          SetActive(popStart, false);
          SetActive(popInput, true);
          RefreshConfirm();
        },
        root);
  if (confirmButton) confirmButton->onClick.Add([this] { OnConfirm(); }, root);
  if (okButton)
    okButton->onClick.Add(
        [this] {
          PlaySound(GameAudio::ButtonClick);
          ShowOnly(nullptr);
          Hide();
          Rated();
        },
        root);
  if (closeButton)
    closeButton->onClick.Add(
        [this] {
          PlaySound(GameAudio::ClosePop);
          Hide();
          Rated();
        },
        root);
  eng::Modal::Declare(node(), eng::BackKey::Press({closeButton}));
  RefreshConfirm();
}

void EvaluateController::Show() {
  Bind();
  node()->setActive(true);
  eng::Node::markChanged();
}

void EvaluateController::Hide() {
  node()->setActive(false);
  eng::Node::markChanged();
}

bool EvaluateController::IsShowing() const { return node() && node()->activeInHierarchy(); }

void EvaluateController::OnStarClicked(int index) {
  // The method is public, so an index outside 0 to kStars - 1 is dropped before it can reach
  // selectedIndex.
  if (index < 0 || index >= kStars) return;
  PlaySound(GameAudio::ButtonClick);
  selectedIndex = index;
  // Every star is set again, so a lower choice also puts out the ones above it: index 2 lights
  // stars 0 to 2 and darkens 3 and 4.
  for (int i = 0; i < static_cast<int>(list.size()); ++i)
    if (auto* img = list[i] ? list[i]->node()->get<eng::Image>() : nullptr)
      img->sprite = i <= index ? selectedSprite : noSelectedSprite;
  eng::Node::markChanged();
  // The player is not marked as rated here; the OK or close button does that afterwards.
  if (index == kStars - 1) {
    OpenStorePage();
    ShowOnly(popEnd);
  }
}

void EvaluateController::OnConfirm() {
  PlaySound(GameAudio::ButtonClick);
  // -1 means that no star was chosen yet. Returning here leaves the panels as they are and does
  // not mark the player as rated.
  if (selectedIndex < 0) {
    eng::Log::Info(kNoStarLog);
    return;
  }
  SetActive(popStart, false);
  SetActive(popInput, false);
  if (selectedIndex == kStars - 1)
    ShowOnly(popEnd);
  else
    Hide();
  RefreshConfirm();
  Rated();
}

// Null matches none of the panels and so hides all three.
void EvaluateController::ShowOnly(eng::Node* panel) {
  for (eng::Node* p : {popStart, popInput, popEnd}) SetActive(p, p == panel);
  // The null test matters when popEnd is missing from the template: a null panel would then equal
  // popEnd, and the next lines would use it.
  if (panel && panel == popEnd) {
    std::vector<StarSequence*> stars;
    popEnd->getInChildren(stars);
    for (auto* s : stars) s->Reset();
  }
  RefreshConfirm();
}

// Works the button's state out from the panels' own switches, so it has to run after a panel
// change, not before.
void EvaluateController::RefreshConfirm() {
  bool asking = (popStart && popStart->activeSelf()) || (popInput && popInput->activeSelf());
  if (confirmButton) confirmButton->node()->setActive(asking);
}

void EvaluateController::OpenStorePage() { BuildSettings::OpenWebPage(BuildSettings::kStoreUrl); }

void EvaluateController::Rated() { UserData::SetHasRated(true); }

// The handle is cleared only if it still refers to this node, so destroying another instance does
// not lose the registered dialog.
void EvaluateController::OnDestroy() {
  if (dialogNode().get() == node()) dialogNode() = eng::NodeHandle();
}
