// The replay toast's file path: "~" for the home folder, and long paths shortened from the front so
// the path stands whole on one line of the toast.
#include <gtest/gtest.h>

#include "pages/ShortPath.h"

namespace {

// Folders are dropped from the front, just after the ~ or the leading slash, until the text fits
// in forty characters. With the default state folder, "~/…/replays/replay-20250101-120000.json"
// has 39 and stands; with "-12" in the name the same form would have 42, so "replays" goes as
// well. The file name is never cut, even when it is over the limit alone.
TEST(ShortPath, HomeReadsTildeAndLongPathsKeepTheirEnd) {
  struct Case {
    const char* what;
    const char* file;
    // May end in a slash. An empty one and "/" both count as no home, and the path then gets no ~.
    const char* home;
    const char* shown;
  };
  // Several cases sit on an edge: /home/anna must not match /home/ann, and 40 characters stay
  // while 41 lose a folder. The Japanese path has 32 characters but 76 bytes in UTF-8, so a limit
  // counted in bytes would wrongly shorten it.
  const Case cases[] = {
      {"under the home folder", "/home/ann/replays/r.json", "/home/ann", "~/replays/r.json"},
      {"a home given with its slash", "/home/ann/replays/r.json", "/home/ann/", "~/replays/r.json"},
      {"the home folder itself", "/home/ann", "/home/ann", "~"},
      {"a folder beside home that starts like it", "/home/anna/r.json", "/home/ann", "/home/anna/r.json"},
      {"outside the home folder", "/tmp/p/replays/r.json", "/home/ann", "/tmp/p/replays/r.json"},
      {"no home folder known", "/home/ann/r.json", "", "/home/ann/r.json"},
      {"a home of / is no home", "/tmp/r.json", "/", "/tmp/r.json"},
      {"dots in the path", "/home/ann/./x/../replays/r.json", "/home/ann", "~/replays/r.json"},
      {"the default state folder, long under home",
       "/home/player/.local/state/tilemerge/replays/replay-20250101-120000.json", "/home/player",
       "~/…/replays/replay-20250101-120000.json"},
      {"a long profile outside home",
       "/tmp/sf/home/.var/app/io.github.tilemerge.TileMerge/state/replays/replay-20270103-093329.json",
       "/home/player", "/…/replays/replay-20270103-093329.json"},
      {"a second save of the same second drops one more folder",
       "/home/player/.local/state/tilemerge/replays/replay-20250101-120000-12.json", "/home/player",
       "~/…/replay-20250101-120000-12.json"},
      {"a name longer than the limit stays whole",
       "/home/ann/replays/a-file-name-far-longer-than-any-toast-line-would-hold.json", "/home/ann",
       "~/…/a-file-name-far-longer-than-any-toast-line-would-hold.json"},
      {"forty characters stay as they are", "/home/ann/replays/abcdefghijkl-mnopqrstuvwx.json", "/home/ann",
       "~/replays/abcdefghijkl-mnopqrstuvwx.json"},
      {"forty-one do not", "/home/ann/replays/abcdefghijkl-mnopqrstuvwxy.json", "/home/ann",
       "~/…/abcdefghijkl-mnopqrstuvwxy.json"},
      {"folders with wide characters count as one each",
       "/home/ann/日本語のフォルダ/もう一つの長いフォルダの名前/r.json", "/home/ann",
       "~/日本語のフォルダ/もう一つの長いフォルダの名前/r.json"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortPath(c.file, c.home), c.shown) << c.what;
}

}  // namespace
