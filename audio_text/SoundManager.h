#pragma once
#include "audio_text/GameAudio.h"
#include "foundation/MonoSingleton.h"

// The game's sound player. For now it only reports what it is asked to do in the log; the clips and
// audio sources come later.
class SoundManager : public MonoSingleton<SoundManager> {
 public:
  static constexpr const char* kNodeName = "SoundManager";

  void PlaySound(GameAudio gameAudio, bool loop);
  void StopSoundsOfType(SoundType type);

 protected:
  // Plugs the user's sound switches into this manager.
  void Awake() override;
};
