#pragma once

// Sound ids, in the order of the sound table.
enum class GameAudio {
  ButtonClick = 0,
  composite,
  addAmount,
  ClosePop,
  BGM,
  Amazing,
  Cool,
  Excellent,
  Good,
  Batter1,
  Batter2,
  Batter3,
  Batter4,
  Batter5,
  ClassicLevelUp,
  ClickPiece,
  Compositing,
  Error,
  Move,
  OrganizeBoard,
  SendCard,
  UnlockContainer,
};

enum class SoundType { SoundEffect = 0, Music = 1 };

const char* GameAudioName(GameAudio id);
const char* SoundTypeName(SoundType type);
