#pragma once
#include <any>

enum class UILayer { None = 0, Normal = 1, Tip = 2, Window = 3, Window2 = 4 };

enum class UIWindowStatus { Shown = 0, Hidden = 1, Closed = 2 };

// Whatever the opener hands to OnOpen/OnClose: nothing, a bool, the opening window, ...
using UIParams = std::any;
