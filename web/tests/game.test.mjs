// The browser build in Debian's chromium (headless, swiftshader) in a phone's viewport,
// driven by touch only; the page's hook (window.bwHook) says what the game shows.
// Needs build/web (scripts/build-web.sh) and is started by scripts/test-web.sh, which
// serves the page (BW_WEB_URL).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const url = process.env.BW_WEB_URL || 'http://127.0.0.1:8091/';
const Status = { menu: 0, start: 1, play: 2, pause: 3, over: 5 };
const RoomState = { disconnected: 0, inLobby: 3, inRoom: 5 };
let browser;

before(async () => {
  browser = await chromium.launch({
    executablePath: process.env.BW_CHROMIUM || '/usr/bin/chromium', headless: true,
    args: ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
  });
});
after(async () => { await browser?.close(); });

async function phone() {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript(() => { window.bwNoFullscreen = true; });
  return { context, page, errors };
}

const hook = (page) => page.evaluate(() => window.bwHook());
// A shipped interface object by its path of names (see window.bwFind).
const find = (page, path) => page.evaluate((p) => window.bwFind(p), path);

async function until(page, what, ok, seconds) {
  const end = Date.now() + seconds * 1000;
  let h;
  while (Date.now() < end) {
    h = await hook(page);
    if (ok(h)) return h;
    await page.waitForTimeout(50);
  }
  assert.fail(`${what} within ${seconds} s; last ${JSON.stringify(h)}`);
}

// The main page's PLAY button, where the portrait layout puts it on this phone.
const playButton = { x: 195, y: 600 };

// A finger's tap: down, held a tenth of a second (a few frames), up.
async function tap(page, x, y) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
  await page.waitForTimeout(100);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// A tap on a shipped button, found by its path of names.
async function tapOn(page, path) {
  const b = await find(page, path);
  assert.ok(b && b.pressable, `${path} is on view and pressable: ${JSON.stringify(b)}`);
  await tap(page, b.x + b.w / 2, b.y + b.h / 2);
}

// Two quick taps on the play area.
async function doubleTap(page) {
  const cdp = await page.context().newCDPSession(page);
  for (let i = 0; i < 2; ++i) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 195, y: 500, id: 1 }] });
    await page.waitForTimeout(20);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForTimeout(40);
  }
  await cdp.detach();
}

// The tab hidden or shown again. Headless chromium keeps every page visible (a second tab
// in front or a minimised window change nothing), so the page is told as a browser tells
// it: document.hidden and visibilityState, then the visibilitychange event.
async function setHidden(page, hidden) {
  await page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

async function swipe(page, dx, dy) {
  const cdp = await page.context().newCDPSession(page);
  const x = 195, y = 500;
  const at = (f) => [{ x: x + dx * f, y: y + dy * f, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(0) });
  for (const f of [0.25, 0.5, 0.75, 1]) {
    await page.waitForTimeout(16);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(f) });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

async function loadToMain(page) {
  const t0 = Date.now();
  await page.goto(url);
  const h = await until(page, 'the main page', (h) => h.ready && h.status === Status.menu, 5);
  return { h, ms: Date.now() - t0 };
}

test('the page loads to the main page within 5 s', async () => {
  const { context, page, errors } = await phone();
  await loadToMain(page);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the game reads our leaderboard server from the page (fetch, CORS)', { skip: !process.env.BW_SERVER_URL && 'no server (BW_SERVER_URL)' }, async () => {
  const { context, page, errors } = await phone();
  const answered = [], failed = [];
  page.on('response', (r) => { if (r.url().startsWith(process.env.BW_SERVER_URL)) answered.push(`${r.status()} ${r.url()}`); });
  page.on('requestfailed', (r) => { if (r.url().startsWith(process.env.BW_SERVER_URL)) failed.push(r.url()); });
  await loadToMain(page);
  // Start-up asks the server for the day's missions and challenges.
  const end = Date.now() + 10000;
  while (Date.now() < end && !answered.some((a) => a.includes('/GetMissions.php'))) await page.waitForTimeout(50);
  assert.ok(answered.some((a) => a.startsWith('200 ') && a.includes('/GetMissions.php')), `answered: ${answered.join(', ')}; failed: ${failed.join(', ')}`);
  assert.deepEqual(failed, []);
  // Any answer is readable by the page (here the 404 of a GET on a POST route): the browser
  // keeps an answer without CORS from it, and the fetch fails with a TypeError.
  const read = await page.evaluate(async (u) => { const r = await fetch(u + '/GetMissions.php'); return [r.status, await r.text()]; },
                                   process.env.BW_SERVER_URL);
  assert.deepEqual(read, [404, 'Not Found']);

  assert.deepEqual(errors, []);
  await context.close();
});

test('a tap on Play starts the guided run and swipes change lanes, jump and roll', async () => {
  const { context, page, errors } = await phone();
  await loadToMain(page);
  // The main page fades in after loading and takes taps once it is shown: tap until it does.
  for (let i = 0; i < 8 && (await hook(page)).status === Status.menu; ++i) {
    await tap(page, playButton.x, playButton.y);
    await page.waitForTimeout(500);
  }
  await until(page, 'the run under way', (h) => h.status === Status.play, 10);
  // A first run is the guided one: left, right, up, down, each step shown once done.
  assert.ok((await hook(page)).guide);
  await swipe(page, -120, 0);
  await until(page, 'the left lane', (h) => h.lane === -1 && h.guideStep === 1, 3);
  await swipe(page, 120, 0);
  await until(page, 'the middle lane', (h) => h.lane === 0 && h.guideStep === 2, 3);
  await page.waitForTimeout(400);
  await swipe(page, 0, -150);
  await until(page, 'a jump', (h) => h.guideStep === 3, 3);
  await page.waitForTimeout(1500);
  await swipe(page, 0, 150);
  await until(page, 'a roll', (h) => h.guideStep === 4, 3);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the saved state survives a reload through IndexedDB', async () => {
  const { context, page, errors } = await phone();
  const { h: first } = await loadToMain(page);
  // Every start counts itself in the store: the count read back after a reload shows the
  // store went to IndexedDB and came back, with the coins and the best score beside it.
  await page.waitForTimeout(500);
  await page.reload();
  const again = await until(page, 'the main page after a reload', (h) => h.ready && h.status === Status.menu, 5);
  assert.equal(again.starts, first.starts + 1);
  assert.equal(again.coins, first.coins);
  assert.equal(again.bestScore, first.bestScore);
  assert.deepEqual(errors, []);
  await context.close();
});

// From the main page to a run under way: taps on Play until it starts (the main page fades in
// after loading and takes taps once it is shown).
async function startRun(page) {
  for (let i = 0; i < 8 && (await hook(page)).status === Status.menu; ++i) {
    const b = await find(page, 'ContainMainGame/UIMenu/ButtonPlay');
    if (b && b.pressable) await tap(page, b.x + b.w / 2, b.y + b.h / 2);
    await page.waitForTimeout(500);
  }
  await until(page, 'the run under way', (h) => h.status === Status.play, 10);
}

test('a hidden tab pauses the run and stops the frames; shown again, the pause box resumes it', async () => {
  const { context, page, errors } = await phone();
  await loadToMain(page);
  await startRun(page);
  await page.waitForTimeout(1500);
  assert.equal((await hook(page)).timeScale, 1);
  await setHidden(page, true);
  const hidden = await hook(page);
  assert.equal(hidden.timeScale, 0, 'the run is paused');
  assert.ok((await find(page, 'Boxes/MesPauseGame')).shown, 'the pause box is open');
  await page.waitForTimeout(500);
  assert.equal((await hook(page)).frame, hidden.frame, 'no frame is drawn while hidden');

  await setHidden(page, false);
  await until(page, 'frames again', (h) => h.frame > hidden.frame + 5, 3);
  assert.equal((await hook(page)).timeScale, 0, 'the run waits for the player');
  await tapOn(page, 'Boxes/MesPauseGame/Window/ButtonResume');
  // The resume counts down, then the clock runs again.
  await until(page, 'the run going again', (h) => h.timeScale === 1 && h.status === Status.play, 8);
  assert.deepEqual(errors, []);
  await context.close();
});

// One run to its end, played by touch from the guided first run; its best score goes to the
// leaderboard server and comes back on the leaderboard page. The second test reads the page
// the first one leaves.
let ended = null;

test('a run ends: the guided run, then straight on into a crash, the save-me box runs out', async () => {
  const { context, page, errors } = await phone();
  await loadToMain(page);
  await startRun(page);
  // The guide: left, right, up, down, a double tap for the hoverboard, the head start's button.
  await swipe(page, -120, 0);
  await until(page, 'the left lane', (h) => h.guideStep === 1, 3);
  await swipe(page, 120, 0);
  await until(page, 'the middle lane', (h) => h.guideStep === 2, 3);
  await page.waitForTimeout(400);
  await swipe(page, 0, -150);
  await until(page, 'a jump', (h) => h.guideStep === 3, 3);
  await page.waitForTimeout(1500);
  await swipe(page, 0, 150);
  await until(page, 'a roll', (h) => h.guideStep === 4, 3);
  await page.waitForTimeout(1000);
  await doubleTap(page);
  await until(page, 'the hoverboard', (h) => h.guideStep === 5, 3);
  await page.waitForTimeout(500);
  await tapOn(page, 'ContainMainGame/UIPlay/ContainButtonBuy/#0');
  await until(page, 'the guide done', (h) => !h.guide, 5);

  // Straight on, the middle lane leads into something (the board takes the first crash).
  await until(page, 'a crash', (h) => h.status === Status.over, 150);
  const shownBoxes = new Set();
  const end = Date.now() + 20000;
  let h = await hook(page);
  while (Date.now() < end && !(h.runEnded && (await find(page, 'ContainHighScore')).shown)) {
    for (const box of ['Boxes/MesSaveMe', 'Boxes/BonusFirstBox']) if ((await find(page, box)).shown) shownBoxes.add(box);
    const bonus = await find(page, 'Boxes/BonusFirstBox/Window/ButtonClose');
    if (bonus && bonus.pressable) await tap(page, bonus.x + bonus.w / 2, bonus.y + bonus.h / 2);
    await page.waitForTimeout(200);
    h = await hook(page);
  }
  assert.ok(shownBoxes.has('Boxes/MesSaveMe'), 'the save-me box was offered');
  assert.ok(h.runEnded, `the run ended: ${JSON.stringify(h)}`);
  // The page counts its score up to the run's (which the run's last frames may still add to).
  let shown;
  const counted = Date.now() + 8000;
  do {
    await page.waitForTimeout(200);
    h = await hook(page);
    shown = await find(page, 'ContainHighScore');
  } while (Date.now() < counted && !shown.texts.includes(String(h.runScore)));
  assert.ok(h.runScore > 0);
  assert.equal(h.bestScore, h.runScore, 'the first run sets the best');
  assert.ok(shown.shown && shown.texts.includes(String(h.runScore)), `the high-score page shows ${h.runScore}: ${JSON.stringify(shown.texts)}`);
  assert.deepEqual(errors, []);
  ended = { context, page, errors, score: h.runScore };
});

test('the leaderboard page shows the score the browser posted to the server', { skip: !process.env.BW_SERVER_URL && 'no server (BW_SERVER_URL)' }, async () => {
  assert.ok(ended, 'the run of the test before ended');
  const { context, page, errors, score } = ended;
  // The back key leaves the high-score page for the leaderboard, which posts the best first.
  await page.keyboard.press('Escape');
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline && !(await find(page, 'ContainAchievement/MainCamera/TabWorld'))?.pressable) await page.waitForTimeout(100);
  await tapOn(page, 'ContainAchievement/MainCamera/TabWorld');
  let area;
  const end = Date.now() + 10000;
  do {
    await page.waitForTimeout(200);
    area = await find(page, 'ContainAchievement/MainCamera/AreaWorld');
  } while (Date.now() < end && !area.texts.includes(String(score)));
  // A row of the world board: name, score, rank.
  const at = area.texts.indexOf(String(score));
  assert.ok(at > 0, `the world board shows ${score}: ${JSON.stringify(area.texts)}`);
  // The board is the server's: it holds the same score.
  const answer = await (await fetch(`${process.env.BW_SERVER_URL}/GetScoreKx.php`, {
    method: 'POST', headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body: 'table=useBrindlewick&limit=30',
  })).text();
  assert.ok(answer.split(/\r?\n/).some((line) => line.includes(String(score))), `the server's world board: ${answer}`);
  assert.deepEqual(errors, []);
  await context.close();
});

// A race through the room relay: the browser's player over WebSocket, a desktop player (the
// game's headless built-in player) over ENet. They are matched into one room, the race
// starts by itself, the browser's hero runs straight into a crash, and each side comes to
// its result: the desktop one prints it, the browser shows it in the result box.
test('a browser player and a desktop player race through the relay to a result on both sides',
  { skip: !(process.env.BW_ROOMS && process.env.BW_DESKTOP) && 'no relay or desktop game (BW_ROOMS, BW_DESKTOP)' }, async () => {
    const { context, page, errors } = await phone();
    await loadToMain(page);
    const home = mkdtempSync(join(tmpdir(), 'bw-race-'));
    const desktop = spawn(process.env.BW_DESKTOP, ['--headless', '--bot', '--online', '--rooms', process.env.BW_ROOMS,
                                                   '--data-dir', home, '--seconds', '10'],
                          { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' } });
    let out = '', err = '';
    desktop.stdout.on('data', (d) => { out += d; });
    desktop.stderr.on('data', (d) => { err += d; });
    const exited = new Promise((done) => desktop.on('exit', (code) => done(code)));
    try {
      // The desktop player goes first: two players looking at the same moment each make a
      // room of their own. Once it waits in its room (its log says so) the browser's finds it.
      const waiting = Date.now() + 60000;
      while (Date.now() < waiting && !(out + err).includes('join room')) await page.waitForTimeout(100);
      assert.ok((out + err).includes('join room'), `the desktop player waits in a room: ${out} ${err.slice(-2000)}`);
      // The main page fades in after loading and takes taps once it is shown.
      const shown = Date.now() + 15000;
      while (Date.now() < shown && !(await find(page, 'ContainMainGame/UIMenu/ButtonOnline'))?.pressable) await page.waitForTimeout(100);
      await page.waitForTimeout(500);
      await tapOn(page, 'ContainMainGame/UIMenu/ButtonOnline');
      await until(page, 'a room with the desktop player', (h) => h.roomState === RoomState.inRoom && h.roomPlayers === 2, 60);
      await until(page, 'the race under way', (h) => h.status === Status.play, 30);
      let box;
      const end = Date.now() + 90000;
      do {
        await page.waitForTimeout(250);
        box = await find(page, 'Boxes/ResultOnlineBox');
      } while (Date.now() < end && !(box && box.shown));
      assert.ok(box && box.shown, 'the result box opened');
      const code = await Promise.race([exited, new Promise((done) => setTimeout(() => done('still running'), 90000))]);
      assert.equal(code, 0, `the desktop player's race: ${out} ${err.slice(-2000)}`);
      const desk = JSON.parse(out.trim().split('\n').pop());
      assert.ok(['win', 'lose'].includes(desk.result), out);
      // One wins what the other loses.
      const said = box.texts.join(' ');
      assert.match(said, desk.result === 'win' ? /LOSE/ : /WIN/, `the browser shows "${said}"; the desktop ${desk.result}`);
      assert.deepEqual(errors, []);
    } finally {
      desktop.kill();
      rmSync(home, { recursive: true, force: true });
      await context.close();
    }
  });
