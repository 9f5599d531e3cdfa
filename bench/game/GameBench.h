#pragma once
// The game as the game benches start it (bench_level.cpp): headless on the virtual clock, in a
// throwaway profile on disk, driven through the driver's commands.
#include <string>

#include "engine/driver/Driver.h"

eng::Driver::Json Drive(const std::string& line);
// Level 4 open, its start banner gone; the first call starts the game, later ones do nothing.
void OpenLevel4();
// A tap that keeps level 4 going. 1: tapped; 0: the board is busy, try later; -1: nothing left to tap.
int TapNextTile();
struct GameClassicData;
// A merge level with every container open and a short stack in each: values 1 to 9 in runs of one
// to three, some face down.
GameClassicData BusyBoard();
