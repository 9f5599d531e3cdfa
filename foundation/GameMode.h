#pragma once

// Which game mode is showing; the mode windows tell the wallet overlay.
enum class GameMode { Mystery = 0, Classic = 1, None = 2 };
