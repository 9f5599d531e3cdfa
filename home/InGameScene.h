#pragma once

// The game scene: clears the scene, builds the UI root with its four layer holders from
// "UIPrefab/InGame" and starts the UI manager, which opens the home tab with the home page shown.
// A UI manager that survived an earlier scene keeps its windows; the new root then removes itself.
void StartInGameScene();
