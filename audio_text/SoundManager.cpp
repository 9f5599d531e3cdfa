#include "audio_text/SoundManager.h"

#include <iterator>

#include "engine/util/Log.h"
#include "foundation/UserData.h"

namespace {
constexpr const char* kAudioNames[] = {
    "ButtonClick", "composite",     "addAmount",      "ClosePop",       "BGM",         "Amazing",
    "Cool",        "Excellent",     "Good",           "Batter1",        "Batter2",     "Batter3",
    "Batter4",     "Batter5",       "ClassicLevelUp", "ClickPiece",     "Compositing", "Error",
    "Move",        "OrganizeBoard", "SendCard",       "UnlockContainer"};
static_assert(std::size(kAudioNames) == static_cast<std::size_t>(GameAudio::UnlockContainer) + 1);
}  // namespace

const char* GameAudioName(GameAudio id) {
  auto i = static_cast<std::size_t>(id);
  return i < std::size(kAudioNames) ? kAudioNames[i] : "?";
}

const char* SoundTypeName(SoundType type) { return type == SoundType::Music ? "Music" : "SoundEffect"; }

void SoundManager::PlaySound(GameAudio gameAudio, bool loop) {
  eng::Log::Infof("sound: play {0}{1}", GameAudioName(gameAudio), loop ? " (loop)" : "");
}

void SoundManager::StopSoundsOfType(SoundType type) {
  eng::Log::Infof("sound: stop every {0}", SoundTypeName(type));
}

void SoundManager::Awake() {
  SoundSwitchHooks h;
  h.stopSoundEffects = [] {
    if (auto* m = Instance()) m->StopSoundsOfType(SoundType::SoundEffect);
  };
  h.playMusic = [] {
    if (auto* m = Instance()) m->PlaySound(GameAudio::BGM, true);
  };
  h.stopMusic = [] {
    if (auto* m = Instance()) m->StopSoundsOfType(SoundType::Music);
  };
  UserData::SetSoundHooks(std::move(h));
}
