// The browser build in Debian's chromium (headless, swiftshader) in a phone's viewport,
// driven by touch only; the page's hook (window.bwHook) says what the game shows.
// Needs build/web (scripts/build-web.sh) and is started by scripts/test-web.sh, which
// serves the page (BW_WEB_URL).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const url = process.env.BW_WEB_URL || 'http://127.0.0.1:8091/';
const Status = { menu: 0, start: 1, play: 2, pause: 3, over: 5 };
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
