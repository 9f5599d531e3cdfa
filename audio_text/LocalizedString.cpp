/*
 * Passes the text twice, so a miss returns it unchanged.
 */
#include "audio_text/LocalizedString.h"

#include "audio_text/LanguageManager.h"

std::string Localized(const std::string& english) { return LanguageManager::GetText(english, english); }
