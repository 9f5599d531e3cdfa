// The page's saves (put before the game's script with --pre-js).
//
// The game plays in the profile /profile (the page passes --profile): its data, config and state
// folders live on IndexedDB file systems, its cache in memory. Before the game starts, the page
//   1. takes the profile's lock (navigator.locks; where there is none, it asks the other tabs): a
//      second tab on the same profile is refused, told so through Module.onProfileInUse(), and starts
//      by itself once the other tab has closed;
//   2. mounts the three folders and loads them from IndexedDB.
// While it plays, a write under those folders (a frame's commit of the settings store, a service
// stand-in's file, a replay) is written back to IndexedDB at most kWriteBackMs later, several
// writes in one go. When the page is hidden or left, the game gets its pause notice there and then
// (it saves), and the write-back starts at once. The log file rides along with the other writes but
// starts none.
//
// For tests and the curious: window.tilemergeSaves.state() says what is pending, how many write-backs
// ended and what started the last one; flush() writes back now and resolves once IndexedDB holds it.
// Without IndexedDB (some private windows) the game plays with nothing kept, and
// Module.onSaveProblem(text) says so.
(function () {
  var kProfile = "/profile";
  var kKept = ["data", "config", "state"];
  var kWriteBackMs = 250;
  // How long a reload may take to release the lock of the page it replaces.
  var kLockTries = 8, kLockRetryMs = 250;
  // How long a tab without the lock waits for the one that plays to answer.
  var kAskMs = 300, kAskAgainMs = 2000;

  Module.arguments = ["--profile", kProfile].concat(Module.arguments || []);

  var loaded = false, dirty = false, writing = 0, timer = null;
  var syncs = 0, cause = null, lastError = null, waiters = [];
  // A failing write-back is tried again, less and less often, and said once until one succeeds.
  var retryMs = kWriteBackMs, kMostRetryMs = 8000;

  function problem(text) {
    lastError = text;
    if (Module.onSaveProblem) Module.onSaveProblem(text);
    else console.warn(text);
  }

  function kept(path) {
    return typeof path === "string" && kKept.some(function (d) {
      return path.lastIndexOf(kProfile + "/" + d + "/", 0) === 0;
    });
  }

  function changed(path) {
    if (!loaded || /\.log$/.test(path)) return;
    dirty = true;
    if (!timer && !writing) timer = setTimeout(writeBack, kWriteBackMs, "a change");
  }

  function settle() {
    var w = waiters;
    waiters = [];
    w.forEach(function (f) { f(); });
  }

  // What IndexedDB holds of each folder (its files' times), as the load or the last write-back left it.
  // Against it the changes are written without asking the database first: every write is handed to
  // it in the same turn of the page, so a page that is being closed still gets them in.
  var held = {};

  function keptMounts() {
    return FS.getMounts(FS.root.mount).filter(function (m) { return m.type === IDBFS; });
  }

  // The folder's files and their times, and when they were read: a file written later in that same
  // millisecond shows the same time, so a file of that time or later counts as changed next time.
  function localEntries(m) {
    var now = null, at = Date.now();
    IDBFS.getLocalSet(m, function (err, local) { if (!err) now = { entries: local.entries, at: at }; });  // at once
    return now;
  }

  function writeMount(m, done) {
    var known = held[m.mountpoint], db = IDBFS.dbs[m.mountpoint], now = localEntries(m);
    if (!now) return done("the folder " + m.mountpoint + " cannot be read");
    function written(err) {
      if (err) {
        // Ask the database itself next time, on a new connection.
        delete held[m.mountpoint];
        delete IDBFS.dbs[m.mountpoint];
      } else {
        held[m.mountpoint] = now;
      }
      done(err);
    }
    if (!known || !db) return IDBFS.syncfs(m, false, written);
    try {
      writeChanges(db, now, known, written);
    } catch (e) {
      written(e);  // a connection the browser has closed
    }
  }

  // One transaction with every file changed since `known` and every file gone, committed at once
  // rather than when the page's turn ends: a page being closed has no next turn.
  function writeChanges(db, now, known, done) {
    var changed = Object.keys(now.entries).filter(function (p) {
      var t = now.entries[p].timestamp.getTime();
      return !known.entries[p] || known.entries[p].timestamp.getTime() !== t || t >= known.at;
    });
    var gone = Object.keys(known.entries).filter(function (p) { return !now.entries[p]; });
    if (!changed.length && !gone.length) return done(null);
    var tx = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
    var files = tx.objectStore(IDBFS.DB_STORE_NAME);
    var failure = null, answered = false;
    function answer(err) {
      if (answered) return;
      answered = true;
      done(err);
    }
    tx.oncomplete = function () { answer(failure); };
    tx.onabort = function () { answer(failure || tx.error || "the write was abandoned"); };
    changed.sort().forEach(function (p) {
      IDBFS.loadLocalEntry(p, function (err, entry) {
        if (err) failure = failure || err;
        else files.put(entry, p);
      });
    });
    gone.sort().reverse().forEach(function (p) { files.delete(p); });
    if (tx.commit) tx.commit();
  }

  // One write-back at a time, but for the pause notice's: that one cannot wait for the page's next turn.
  // Two at once cost no more than files written twice.
  function writeBack(why) {
    timer = null;
    if (!loaded) return settle();
    if (writing && why !== "the pause notice") return;  // the running one starts the next when it ends
    dirty = false;
    writing++;
    cause = why;
    var mounts = keptMounts(), left = mounts.length, failure = null;
    if (!left) return finished(null);
    mounts.forEach(function (m) {
      writeMount(m, function (err) {
        failure = failure || err;
        if (--left === 0) finished(failure);
      });
    });
  }

  function finished(err) {
    writing--;
    syncs++;
    var wait = kWriteBackMs;
    if (err) {
      if (!lastError) problem("The game could not save in this browser (" + err + "); it keeps trying.");
      lastError = String(err);
      dirty = true;
      wait = retryMs;
      retryMs = Math.min(2 * retryMs, kMostRetryMs);
    } else {
      lastError = null;
      retryMs = kWriteBackMs;
    }
    if (writing) return;
    if (dirty) timer = setTimeout(writeBack, wait, "a change");
    else settle();
  }

  // At the pause notice the write-back goes whether or not a change was seen: the page may not get
  // another chance.
  function writeBackNow(why) {
    if (timer) clearTimeout(timer);
    timer = null;
    if (dirty || why === "the pause notice") writeBack(why);
  }

  // Every change under the profile passes through these; the mode flags of an open tell a create or
  // a truncation from a read.
  function watchWrites() {
    function wrap(name, pathOf) {
      var real = FS[name];
      FS[name] = function () {
        var result = real.apply(this, arguments);
        var path = pathOf.apply(null, arguments);
        if (kept(path)) changed(path);
        return result;
      };
    }
    function first(p) { return p; }
    function ofStream(s) { return s && s.path; }
    function ofFd(fd) { var s = FS.getStream(fd); return s && s.path; }
    wrap("write", ofStream);
    wrap("ftruncate", ofFd);
    ["truncate", "unlink", "rmdir", "mkdir", "utime", "symlink", "chmod"].forEach(function (n) {
      wrap(n, first);
    });
    wrap("rename", function (from, to) { return kept(from) ? from : to; });
    wrap("open", function (path, flags) {
      var creates = typeof flags === "string" ? /[wa+]/.test(flags) : (flags & (64 | 512)) !== 0;  // O_CREAT, O_TRUNC
      return creates ? path : null;
    });
  }

  function inUse() {
    if (Module.onProfileInUse) Module.onProfileInUse();
  }
  function free() {
    if (Module.onProfileFree) Module.onProfileFree();
  }

  function takeProfile(then) {
    if (!navigator.locks) return askTheOtherTabs(then);
    var tries = 0;
    function attempt() {
      navigator.locks.request("tilemerge-profile", { ifAvailable: true }, function (lock) {
        if (lock) return hold(then);
        if (++tries < kLockTries) return void setTimeout(attempt, kLockRetryMs);
        inUse();
        // Waits for the other tab to close, then plays here.
        navigator.locks.request("tilemerge-profile", function () {
          free();
          return hold(then);
        });
      });
    }
    attempt();
  }

  // Without navigator.locks (a page served over plain http from another machine) the tabs ask each
  // other: the one that plays answers every newcomer and says when it leaves, and a refused one asks
  // again now and then (a tab closed at once may not get to say it). Two tabs opened in the same
  // instant may both play; so may one beside a tab the browser has frozen.
  function askTheOtherTabs(then) {
    if (typeof BroadcastChannel !== "function") return then();  // nothing keeps a second tab out
    var channel = new BroadcastChannel("tilemerge-profile");
    var playing = false, asking = false, answered = false, refused = false, again = null;
    channel.onmessage = function (e) {
      if (e.data === "who plays?" && playing) channel.postMessage("I play");
      else if (e.data === "I play") answered = true;
      else if (e.data === "I left" && refused) ask();
    };
    function ask() {
      if (asking || playing) return;
      clearTimeout(again);
      asking = true;
      answered = false;
      channel.postMessage("who plays?");
      // Tabs waiting for the same one to leave do not ask as one.
      setTimeout(heard, kAskMs + Math.random() * kAskMs);
    }
    function heard() {
      asking = false;
      if (answered) {
        if (!refused) inUse();
        refused = true;
        again = setTimeout(ask, kAskAgainMs);
        return;
      }
      if (refused) free();
      playing = true;
      window.addEventListener("pagehide", function () { channel.postMessage("I left"); });
      then();
    }
    ask();
  }

  // The lock is held while the page lives: its promise never settles.
  function hold(then) {
    then();
    return new Promise(function () {});
  }

  function mountAndLoad(done) {
    try {
      kKept.forEach(function (d) {
        var dir = kProfile + "/" + d;
        FS.mkdirTree(dir);
        FS.mount(IDBFS, {}, dir);
      });
    } catch (e) {
      problem("The game cannot keep its saves in this browser (" + e + ").");
      return done();
    }
    FS.syncfs(true, function (err) {
      if (err) {
        problem("The game's saves could not be read in this browser (" + err + "); it plays without them.");
      } else {
        loaded = true;
        keptMounts().forEach(function (m) { held[m.mountpoint] = localEntries(m); });
      }
      done();
    });
  }

  Module.preRun = [].concat(Module.preRun || []);
  Module.preRun.push(function () {
    addRunDependency("tilemerge-saves");
    takeProfile(function () {
      mountAndLoad(function () {
        watchWrites();
        removeRunDependency("tilemerge-saves");
      });
    });
  });

  function pauseNotice(hidden) {
    if (Module.calledRun && Module._tilemerge_page_hidden) Module._tilemerge_page_hidden(hidden ? 1 : 0);
    if (hidden) writeBackNow("the pause notice");
  }
  document.addEventListener("visibilitychange", function () {
    pauseNotice(document.visibilityState === "hidden");
  });
  window.addEventListener("pagehide", function () { pauseNotice(true); });
  window.addEventListener("pageshow", function (e) { if (e.persisted) pauseNotice(false); });

  window.tilemergeSaves = {
    state: function () {
      return { loaded: loaded, pending: dirty || writing > 0 || timer !== null, syncs: syncs, cause: cause,
               error: lastError };
    },
    flush: function () {
      return new Promise(function (resolve) {
        if (!dirty && !writing && !timer) return resolve();
        waiters.push(resolve);
        writeBackNow("a flush");
      });
    },
  };
})();
