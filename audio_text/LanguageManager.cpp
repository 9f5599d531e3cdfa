#include "audio_text/LanguageManager.h"

std::string LanguageManager::GetText(const std::string& key, const std::string& fallback) {
  return fallback.empty() ? key : fallback;
}
