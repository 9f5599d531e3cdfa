#pragma once
// The driver's keys, as a player presses them (docs/DRIVER.md):
//   {"cmd":"key","key":"back"|"down"|"up"|"left"|"right"|"backspace"|"return"} ->
//   {"ok":true,"took":PATH|null}
//   {"cmd":"key","text":"typed"}                                                  -> {"ok":true}
// "took" is the button the back key pressed, null when it went to the page below.
void RegisterDriverKeys();
