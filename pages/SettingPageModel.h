#pragma once

class PopupAnimation;

// The settings page's state for one opening: the pop-up motion of its panel.
struct SettingPageModel {
  PopupAnimation* _popAnimation = nullptr;
};
