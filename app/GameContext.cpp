/*
 * Builds the screen that lies over the whole app and runs its toast. Awake finds or creates the
 * toast and loading nodes, so that the other methods have something to work on even when the
 * template is missing. ShowToast raises a toast and Update times it out; toastShowing links the
 * two and also makes ShowToast drop a second request.
 */
#include "app/GameContext.h"

#include "engine/core/Canvas.h"
#include "engine/core/Modal.h"
#include "engine/core/Template.h"
#include "engine/util/Log.h"
#include "ui/EvaluateController.h"

void GameContext::Awake() {
  configs = {{"config_0", 60}, {"config_1", 25}, {"config_2", 2}, {"config_3", 180}};
  eng::Node* self = node();
  self->stretchToParent();
  // Above every layer of the UI, the tutorial's tip layer included.
  auto* canvas = self->getOrAdd<eng::Canvas>();
  canvas->overrideSorting = true;
  canvas->sortingLayerName = "Tip";
  canvas->sortingOrder = 100;
  auto t = eng::Templates::Load("UIPrefab/GameContext");
  eng::Node* screen = t ? eng::Templates::Instantiate(*t, self) : nullptr;
  if (!screen) {
    eng::Log::Error("GameContext: the screen template is missing");
    // The toast made under this bare screen has no text node, so toastText stays null and
    // ShowToast shows the node without words.
    screen = self->createChild("GameContextScreen");
  }
  screen->stretchToParent();
  toast = screen->find("go_Toast");
  if (!toast) toast = screen->createChild("go_Toast");
  if (eng::Node* tx = toast->find("tx_Toast")) toastText = tx->get<eng::Text>();
  toast->setActive(false);
  eng::Node* loading = screen->find("go_GameLoading");
  if (!loading) loading = screen->createChild("go_GameLoading");
  gameLoading = loading->getOrAdd<GameLoading>();
  // While it shows, the back key waits with the player.
  eng::Modal::Declare(loading, eng::BackKey::Swallow());
  if (eng::Node* sp = loading->find("spr_Spinner")) gameLoading->image = sp->get<eng::Image>();
  loading->setActive(false);
}

void GameContext::ShowToast(const std::string& text) {
  if (toastShowing) return;
  if (toastText) toastText->text = text;
  toastShowing = true;
  if (toast) {
    toast->setActive(true);
    toast->setAsLastSibling();
  }
  eng::Log::Infof("toast: {0}", text);
  eng::Node::markChanged();
}

void GameContext::ShowRatingDialog() {
  eng::Log::Info("GameContext: the rating dialog is asked for");
  EvaluateController::ShowIn(node());
}

void GameContext::Update(float dt) {
  if (!toastShowing) {
    toastElapsed = 0.f;
    return;
  }
  toastElapsed += dt;
  // The comparison is strict: with frames of 0.5 s the sum is exactly 3 after six of them, and the
  // toast goes on the seventh.
  if (toastElapsed > kToastSeconds) {
    if (toast) toast->setActive(false);
    toastElapsed = 0.f;
    toastShowing = false;
    eng::Node::markChanged();
  }
}
