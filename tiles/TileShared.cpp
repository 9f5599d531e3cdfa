/*
 * Builds the level caption and reports a finished level to the tracker, whether it was won or
 * lost.
 */
#include "tiles/TileShared.h"

#include "app/GameLauncher.h"
#include "app/TrackerManager.h"
#include "audio_text/LanguageManager.h"
#include "engine/util/Log.h"

namespace tiles {

std::string LevelLabel(int levelNumber) {
  return eng::Log::Format("{0} {1}", LanguageManager::GetText("Level"), levelNumber);
}

void SendLevelEndEvents(int levelIndex) {
  std::string suffix = ReportConditions::eventLevelSeparator;
  suffix += std::to_string(levelIndex);
  auto rules = GameLauncher::logReportingUtil;
  // Only this event depends on the reporting rules, and without rules it is skipped; the second
  // goes out regardless.
  if (rules && rules->CanReport("ClassicTripleTileComplete_d0"))
    TrackerManager::SendEvent("ClassicTripleTileComplete_d0" + suffix);
  TrackerManager::SendEvent("ClassicTripleTileCompleteAll" + suffix);
}

}  // namespace tiles
