#pragma once
// The merge board's enumerations and the numbers every board class shares. Enumerations keep the
// integer values the saved board stores.

enum class ContainerStatusEnum {
  Close = 0,     // locked and covered; taps do nothing
  Normal = 1,    // open and playable
  Full = 2,      // 10 pieces or more that are not one group of 10
  Active = 3,    // exactly one group of exactly 10 pieces: ready to combine
  WaitOpen = 4,  // locked, ready to open: a tap (base) or a rewarded ad (disposable)
};

enum class ContainerTypeEnum {
  Base = 1,        // stays open for the level once opened
  Disposable = 2,  // opened by a rewarded ad, closes again once emptied
};

enum class GroupStatusEnum {
  Active = 0,  // face up
  Hide = 1,    // face down
};

const char* ContainerStatusName(ContainerStatusEnum s);
const char* ContainerTypeName(ContainerTypeEnum t);
// The status a stored integer names, or false when it names none.
bool ContainerStatusFromInt(int value, ContainerStatusEnum* out);

namespace merge {

inline constexpr int kMaximumCapacity = 10;
// The placeholder group's value.
inline constexpr int kPlaceholderValue = -1;

// Vertical pitch of one piece, in world units, and the floor of a container (the placeholder's
// height) in the container's own px.
inline constexpr float kOffsetY = 0.11515f;
inline constexpr float kBaseEmptyY = -36.f;
// The pitch in the board's own px (1 world unit is 192 reference px).
inline constexpr float kPitchPx = kOffsetY * 192.f;

// Animation times and sizes, in seconds and px.
inline constexpr float kBaseMoveTime = 0.25f;
inline constexpr float kFlightSeconds = 0.1f;
inline constexpr float kFlightStagger = 0.02f;
inline constexpr float kPlaceholderFlightDelay = 0.1f;
inline constexpr float kPlaceholderStepUnits = 0.12f;
inline constexpr float kPartialFirstStart = 0.1f;
inline constexpr float kPartialFirstStartUpward = 0.12f;
inline constexpr float kDealFlightSeconds = 0.25f;
inline constexpr float kDealStagger = 0.01f;
inline constexpr float kMoveSettleSeconds = 0.15f;
inline constexpr float kLiftScale = 1.05f;
inline constexpr float kLiftHeight = 25.f;
inline constexpr float kLiftSeconds = 0.1f;
inline constexpr float kFloatDepth = 10.f;
inline constexpr float kFloatSeconds = 0.4f;
inline constexpr float kShakeSeconds = 0.5f;
inline constexpr float kShakeStrength = 15.f;
inline constexpr int kShakeVibrato = 15;
inline constexpr float kShakeRandomness = 90.f;
inline constexpr float kRevealHalfSeconds = 0.05f;
inline constexpr float kCoverSlideSeconds = 1.f;
inline constexpr float kCoverSlideTop = 200.f;
inline constexpr float kHideImageColorTime = 0.2f;
inline constexpr float kOrganizeDealDelay = 0.1f;
inline constexpr float kOrganizeSettleSeconds = 0.2f;
inline constexpr float kPopInSeconds = 0.25f;
inline constexpr float kPopInStagger = 0.02f;
inline constexpr float kPopInDelay = 0.5f;
inline constexpr float kOrganizeCheckDelay = 1.f;
inline constexpr float kStayReportSeconds = 60.f;
// Moves since the last combination after which the combo count drops.
inline constexpr int kComboSteps = 5;

// Combination timeline (the board's part of the merge window's compositing).
inline constexpr float kCompositeSlideSeconds = 0.3f;
inline constexpr float kCompositeShrinkSeconds = 0.2f;
inline constexpr float kCompositeGrowSeconds = 0.1f;

}  // namespace merge
