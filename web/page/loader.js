// The page's glue around the game's module: the canvas sized to the screen in device
// pixels, the save folder on IndexedDB, full screen on the first tap, and a test hook.
(function () {
  'use strict';
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');

  // The drawing buffer follows the canvas's size on screen times the pixel ratio.
  function fit() {
    const r = window.devicePixelRatio || 1;
    const w = Math.round(canvas.clientWidth * r), h = Math.round(canvas.clientHeight * r);
    if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; }
  }
  window.addEventListener('resize', fit);
  fit();

  let syncing = false, again = false;
  function syncSave() {
    if (syncing) { again = true; return; }
    syncing = true;
    Module.FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('brindlewick: saving to IndexedDB failed', err);
      if (again) { again = false; syncSave(); }
    });
  }

  // Full screen (portrait where the browser allows it) on the first tap.
  function firstTap() {
    window.removeEventListener('touchend', firstTap);
    const el = document.documentElement;
    if (el.requestFullscreen && !document.fullscreenElement && !window.bwNoFullscreen) {
      el.requestFullscreen().then(function () {
        if (screen.orientation && screen.orientation.lock) screen.orientation.lock('portrait').catch(function () {});
      }).catch(function () {});
    }
  }
  window.addEventListener('touchend', firstTap);

  window.Module = {
    canvas: canvas,
    bwSyncSave: syncSave,
    preRun: [function () {
      const FS = Module.FS;
      FS.mkdir('/save');
      FS.mount(FS.filesystems.IDBFS, {}, '/save');
      Module.addRunDependency('bw-save');
      FS.syncfs(true, function (err) {
        if (err) console.error('brindlewick: reading the save from IndexedDB failed', err);
        Module.removeRunDependency('bw-save');
      });
      // The leaderboard server: ?server=URL, else the one beside the page's own host.
      const q = new URLSearchParams(location.search);
      Module.ENV.BRINDLEWICK_HOST = q.get('server') || (location.protocol + '//' + location.hostname + ':8765');
      // The room relay's WebSocket listener: ?rooms=ws://HOST:PORT, else the one beside the page's host.
      Module.ENV.BRINDLEWICK_ROOMS = q.get('rooms') || ((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.hostname + ':5056');
      // ?bot: the built-in player plays (the frame-time benchmark).
      if (q.has('bot')) Module.ENV.BRINDLEWICK_BOT = '1';
    }],
    onRuntimeInitialized: function () { status.style.display = 'none'; window.bwStarted = performance.now(); },
    print: function (t) { console.log(t); },
    printErr: function (t) { console.error(t); },
    setStatus: function (t) { if (t) status.textContent = t; },
  };

  // What the game shows, for tests: {ready, coins, bestScore, inRun, ...}.
  window.bwHook = function () {
    if (!window.bwStarted) return { ready: false };
    return JSON.parse(Module.ccall('bw_web_hook', 'string', [], []));
  };
  // The frames' times in the game's code since the last call (milliseconds).
  window.bwTakeFrameTimes = function () {
    return window.bwStarted ? JSON.parse(Module.ccall('bw_web_take_frame_times', 'string', [], [])) : [];
  };
  // An interface object by its path of names: {shown, pressable, texts, x, y, w, h}, the
  // rectangle in the page's pixels (null when there is no such object).
  window.bwFind = function (path) {
    if (!window.bwStarted) return null;
    const o = JSON.parse(Module.ccall('bw_web_find', 'string', ['string'], [path]));
    if (!o) return null;
    const b = canvas.getBoundingClientRect();
    const k = b.width / canvas.width;
    return Object.assign(o, { x: b.left + o.x * k, y: b.top + o.y * k, w: o.w * k, h: o.h * k });
  };
})();
