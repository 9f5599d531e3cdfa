#pragma once
// The driver's keys, as a player presses them (docs/DRIVER.md):
//   {"cmd":"key","key":"back"|"down"|"up"|"left"|"right"|"backspace"|"return"
//                     |"Left"|"Right"|"Up"|"Down"|"Enter"|"Space"|"Escape"|"Tab"|"Shift+Tab"} ->
//   {"ok":true,"took":PATH|null,"focused":PATH|null}
//   {"cmd":"key","text":"typed"}                                                  -> {"ok":true}
// "took" is what the back key went to: the button it pressed, or the pop-up that kept it; null when it
// went to the page below. "focused" is what the focus ring surrounds after the key (null while it is
// hidden).
void RegisterDriverKeys();
