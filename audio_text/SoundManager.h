#pragma once
// The game's one sound player. Screens ask for a sound by its id:
//
//   SoundManager::GetOrCreate()->PlaySound(GameAudio::ButtonClick, false);
//
// Each play makes a fresh audio source on its own child node ("sound_ButtonClick"); a one-shot
// source is removed on the first frame after it stopped, a looping one stays until stopped by id or
// type. The sound list is data ("Audio/sounds", read when the manager is made); the first entry of
// an id wins. Effects obey the effects switch when they start; music plays whatever the music switch
// says, and the switches themselves start or stop it (UserData calls in). An id without an entry
// logs an error and plays nothing. Timing follows the engine's frame clock, so headless runs and
// tests see the same lengths as the window.
#include <string>
#include <vector>

#include "audio_text/GameAudio.h"
#include "engine/audio/Audio.h"
#include "engine/driver/Driver.h"
#include "foundation/MonoSingleton.h"

struct SoundInfo {
  GameAudio gameAudio = GameAudio::ButtonClick;
  eng::AudioClipPtr audioClip;
  SoundType soundType = SoundType::SoundEffect;
  bool autoPlay = false;
  float volume = 1.f;  // kept from the list; every source plays at volume 1
};

struct PlayingSound {
  SoundInfo soundInfo;
  eng::AudioSource* audioSource = nullptr;
  eng::NodeHandle node;
};

class SoundManager : public MonoSingleton<SoundManager> {
 public:
  static constexpr const char* kNodeName = "SoundManager";
  static constexpr const char* kSoundListKey = "Audio/sounds";

  std::vector<SoundInfo> soundInfos;
  std::vector<PlayingSound> playingAudioSources;
  std::vector<PlayingSound> loopingAudioSources;

  void PlaySound(GameAudio gameAudio, bool loop) { PlaySound(gameAudio, loop, 0.f); }
  void PlaySound(GameAudio gameAudio, bool loop, float delay);
  void StopSoundsOfType(SoundType type);
  void StopSound(GameAudio gameAudio);
  void PlayAutoSoundsOfType(SoundType type);
  const SoundInfo* GetSoundInfo(GameAudio gameAudio) const;
  eng::AudioSource* CreateAudioSource(GameAudio gameAudio);
  static bool SoundEffectsOn();
  static bool MusicOn();

  // The list as data: [{"gameAudio","audioClip","soundType","autoPlay","volume"}...]. Entries with an
  // unknown id or type, or a clip that cannot be read, are logged and skipped.
  static std::vector<SoundInfo> ReadSoundInfos(const nlohmann::json& list, const std::string& file);

  // The driver's {"cmd":"state","of":"sound"}.
  eng::Driver::Json State() const;

  void Start() override;
  void Update(float dt) override;
  bool WantsUpdate() const override { return true; }

 protected:
  // Reads the sound list and plugs the user's switches into this manager.
  void Awake() override;

 private:
  void StopWhere(std::vector<PlayingSound>& list, auto&& matches);
};

// Looks a sound id up by its name ("BGM"); false when there is none.
bool GameAudioFromName(const std::string& name, GameAudio* out);
