/*
 * Replaces the current scene with the in-game UI and attaches the layer manager, first-window
 * component and UI manager to its root. The old scene is cleared before the template loads, so a
 * missing template leaves no UI.
 */
#include "ui/InGameScene.h"

#include "audio_text/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "engine/util/Log.h"
#include "ui/UIFirstWindow.h"
#include "ui/UILayerManager.h"
#include "ui/UIManager.h"

void StartInGameScene() {
  auto& engine = eng::Engine::Get();
  engine.ClearScene();
  SoundManager::GetOrCreate();
  auto t = eng::Templates::Load("UIPrefab/InGame");
  if (!t) {
    eng::Log::Error("InGame: the scene template is missing");
    return;
  }
  eng::Node* uiRoot = eng::Templates::Instantiate(*t, engine.root());
  UILayerManager::AttachTo(uiRoot);
  uiRoot->add<UIFirstWindow>();
  UIManager::AddTo(uiRoot);
  eng::Log::Info("InGame: scene started");
}
