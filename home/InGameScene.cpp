#include "home/InGameScene.h"

#include "audio_text/SoundManager.h"
#include "engine/core/Template.h"
#include "engine/loop/Engine.h"
#include "engine/util/Log.h"
#include "home/TapFeedback.h"
#include "home/UIHomePageWindow.h"
#include "pages/GameModeWindow.h"
#include "tiles/TripleTileMode.h"
#include "ui/UIFirstWindow.h"
#include "ui/UIKeys.h"
#include "ui/UILayerManager.h"
#include "ui/UIManager.h"
#include "ui/UINavigation.h"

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
  // The framework opens the home tab's bottom page; the page lies above it, so the scene names it.
  UINavigation::Get().homePage = [] { return UIManager::OpenUI<UIHomePageWindow>(); };
  RegisterTripleTileDriverState();
  RegisterDriverKeys();
  // The back keys no pop-up takes go to the mode window on top; refused taps on tiles shake them.
  GameModeWindow::ListenToBackKey(uiRoot);
  ShakeCoveredTilesOnTap(uiRoot);
  UILayerManager::AttachTo(uiRoot);
  uiRoot->add<UIFirstWindow>();
  UIManager::AddTo(uiRoot);
  eng::Log::Info("InGame: scene started");
}
