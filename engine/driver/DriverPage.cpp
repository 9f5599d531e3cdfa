#include "engine/driver/DriverPage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <string>

#include "engine/driver/Driver.h"

// The page's end of the driver: the answer stays alive until the next line, long enough for the
// page's script to copy it into a string of its own.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tilemerge_drive(const char* line) {
  static std::string answer;
  answer = eng::Driver::Get().HandleLine(line ? line : "");
  return answer.c_str();
}

// Both functions go through the page's own copies of the strings: ccall hands the line in as UTF-8 on
// the stack and reads the answer back into a string of the page's.
// clang-format off
EM_JS(void, tilemerge_define_page_driver, (), {
  window.tilemergeDrive = function(line) {
    return Module.ccall("tilemerge_drive", "string", ["string"], [String(line)]);
  };
  window.tilemergeFile = function(path) {
    var bytes;
    try { bytes = FS.readFile(String(path)); } catch (e) { return null; }
    var text = "";
    for (var i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  };
});
// clang-format on

namespace eng {

void InstallPageDriver() { tilemerge_define_page_driver(); }

}  // namespace eng
#endif  // __EMSCRIPTEN__
