/*
 * Hands a sound id to the shared manager.
 */
#include "audio_text/SoundEffect.h"

#include "audio_text/SoundManager.h"

// False means no looping, so callers need not stop it.
void PlaySound(GameAudio id) {
  if (auto* s = SoundManager::GetOrCreate()) s->PlaySound(id, false);
}
