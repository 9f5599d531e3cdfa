#pragma once
#include <string>

// Small calls every part of the triple-tile mode makes.
namespace tiles {

// "Level 3": the localized "Level" and the level number shown to the player.
std::string LevelLabel(int levelNumber);
// The two level-end events, their names carrying the level.
void SendLevelEndEvents(int levelIndex);

}  // namespace tiles
