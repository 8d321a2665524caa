// The browser build's figures: what a phone downloads (gzip, as web/serve.py serves it), the
// time from opening the page to the main page (its Play button pressable), and frame times in
// headless chromium with swiftshader at 390 x 844: on the main page and in the built-in
// player's run (?bot: a fixed 1/60 s a frame), at device pixel ratios 1 and 3. Two figures a
// frame: the time between animation frames (what a person sees, held to the display's 60 Hz)
// and the time spent in the game's code (update and draw calls; WebGL finishes the drawing
// after it). With a desktop build given, its window plays the same built-in run at the same
// size (--phone 390x844, under Xvfb with Mesa's llvmpipe) for the figures beside them.
// Targets: download at most 12 MB, start at most 3 s, median frame at most 16.7 ms.
//   node bench_web.mjs URL BUILD_WEB_FOLDER [DESKTOP_BRINDLEWICK]   (playwright-core from web/tests)
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { createRequire } from 'node:module';
const require = createRequire(new URL('../../web/tests/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [url = 'http://127.0.0.1:8091/', folder = 'build/web', desktop] = process.argv.slice(2);
const files = ['brindlewick.wasm', 'brindlewick.data', 'brindlewick.js', 'index.html', 'loader.js'];
let raw = 0, packed = 0;
for (const f of files) {
  const b = readFileSync(`${folder}/${f}`);
  raw += b.length;
  packed += gzipSync(b, { level: 6 }).length;
}
const mb = (n) => (n / 1e6).toFixed(2);
console.log(`download: ${mb(packed)} MB gzip (${mb(raw)} MB raw); target <= 12 MB`);

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'] });

async function open(scale, query = '') {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: scale,
                                             isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await page.addInitScript(() => { window.bwNoFullscreen = true; });
  const t0 = Date.now();
  await page.goto(url + (query ? (url.includes('?') ? '&' : '?') + query : ''));
  for (;;) {
    const play = await page.evaluate(() => window.bwFind('ContainMainGame/UIMenu/ButtonPlay'));
    if (play && play.pressable) break;
    await page.waitForTimeout(10);
  }
  return { context, page, startMs: Date.now() - t0 };
}

// Milliseconds between n animation frames.
const frames = (page, n) => page.evaluate((n) => new Promise((done) => {
  const t = [];
  const f = (now) => { t.push(now); if (t.length > n) done(t.slice(1).map((x, i) => x - t[i])); else requestAnimationFrame(f); };
  requestAnimationFrame(f);
}), n);
const pct = (s, p) => s[Math.min(s.length - 1, Math.round(p / 100 * (s.length - 1)))];
const stats = (d) => { const s = [...d].sort((a, b) => a - b); return { median: pct(s, 50), p99: pct(s, 99), n: s.length }; };
const line = (what, st) => `${what} median ${st.median.toFixed(1)} ms, p99 ${st.p99.toFixed(1)} ms (${st.n} frames)`;

const starts = [];
for (let i = 0; i < 3; ++i) { const o = await open(3); starts.push(o.startMs); await o.context.close(); }
starts.sort((a, b) => a - b);
console.log(`start to main page: median ${starts[1]} ms of 3 (${starts.join(', ')}); target <= 3000 ms`);

const runFrames = 1200;  // 20 s of the run at 60 frames a second
for (const scale of [1, 3]) {
  const { context, page } = await open(scale, 'bot');
  const menu = stats(await frames(page, 120));
  // The built-in player taps Play itself; the run's frames are counted from its start.
  while ((await page.evaluate(() => window.bwHook())).status !== 2) await page.waitForTimeout(20);
  await page.evaluate(() => window.bwTakeFrameTimes());
  const shown = stats(await frames(page, runFrames));
  const work = stats(await page.evaluate(() => window.bwTakeFrameTimes()));
  console.log(`browser at 390 x 844, pixel ratio ${scale}: main page ${line('between frames', menu)}; ` +
              `the built-in player's run ${line('between frames', shown)}, ${line('in the game', work)}; ` +
              'target median <= 16.7 ms');
  await context.close();
}
await browser.close();

if (desktop) {
  // The desktop window at the same size: the same built-in player from a fresh start (seed 1),
  // its frames' update, draw and swap times, the run's frames after the first ten seconds.
  const work = mkdtempSync(join(tmpdir(), 'bw-bench-'));
  try {
    const times = join(work, 'times.json');
    execFileSync('xvfb-run', ['-a', '-s', '-screen 0 390x844x24', desktop, '--data-dir', join(work, 'home'), '--seed', '1',
                              '--bot', '--phone', '390x844', '--frames', String(600 + runFrames), '--frame-times', times],
                 { env: { ...process.env, LIBGL_ALWAYS_SOFTWARE: '1', ALSOFT_DRIVERS: 'null', LP_NUM_THREADS: '2' }, stdio: ['ignore', 'ignore', 'pipe'] });
    const d = JSON.parse(readFileSync(times, 'utf8'));
    const ms = d.updateMs.slice(600).map((u, i) => u + d.drawMs[600 + i]);
    console.log(`desktop at 390 x 844 (llvmpipe, 2 threads): the built-in player's run ${line('update, draw and swap', stats(ms))}`);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}
