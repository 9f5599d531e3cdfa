#pragma once
// Lets screen templates place the UI's own components by type name: SlideSwitch, PopupAnimation,
// CanvasSortingSetter, ThemeImageColor, ThemeTextColor, ThemeImageSprite, TeaCupController,
// EndlessSpinner, StarSequence, testaa, TextField and EvaluateController. Each takes its fields
// from the entry (the names its header shows); a field of the wrong type keeps its default.
void RegisterWidgetComponents();
