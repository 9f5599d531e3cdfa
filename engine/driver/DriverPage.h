#pragma once
// The driver in a browser page. A page opened with ?drive runs the game as --drive does, on the
// virtual clock, and its script drives it through one global function instead of stdin and stdout:
//
//   eng::InstallPageDriver();   // once the game is up; defines the two functions below
//
//   // In the page (or over the DevTools protocol):
//   tilemergeDrive('{"cmd":"state","of":"tiles"}')   // -> '{"ok":true,...}', at once
//   tilemergeDrive('{"cmd":"screenshot","file":"/tmp/home.png"}')
//   tilemergeFile('/tmp/home.png')                    // -> the PNG as base64, or null
//
// tilemergeDrive takes one command line (docs/DRIVER.md) and returns its answer line, both strings;
// every line gets its answer, as on stdin. A screenshot is written to the page's memory file system,
// where tilemergeFile reads it back. The functions exist once the game has started, so a script can
// wait for them to know it may begin. They are defined in the browser build only.
namespace eng {

void InstallPageDriver();

}  // namespace eng
