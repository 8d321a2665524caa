// The browser build's figures: what a phone downloads (gzip, as web/serve.py serves it), the
// time from opening the page to the main page, and frame times in headless chromium with
// swiftshader at 390 x 844 (device pixel ratio 1, as the desktop figure is taken), on the main
// page and in the guided run. Targets: download at most 12 MB, start at most 3 s, median frame
// at most 16.7 ms.
//   node bench_web.mjs URL BUILD_WEB_FOLDER      (playwright-core from web/tests)
import { readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { createRequire } from 'node:module';
const require = createRequire(new URL('../../web/tests/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [url = 'http://127.0.0.1:8091/', folder = 'build/web'] = process.argv.slice(2);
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

async function open(scale) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: scale,
                                             isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await page.addInitScript(() => { window.bwNoFullscreen = true; });
  const t0 = Date.now();
  await page.goto(url);
  for (;;) {
    const h = await page.evaluate(() => window.bwHook());
    if (h.ready && h.status === 0) break;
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
const stats = (d) => { const s = [...d].sort((a, b) => a - b); return { median: s[s.length >> 1], p99: s[Math.floor(s.length * 0.99)] }; };

const starts = [];
for (let i = 0; i < 3; ++i) { const o = await open(3); starts.push(o.startMs); await o.context.close(); }
starts.sort((a, b) => a - b);
console.log(`start to main page: median ${starts[1]} ms of 3 (${starts.join(', ')}); target <= 3000 ms`);

for (const scale of [1, 3]) {
  const { context, page } = await open(scale);
  await page.waitForTimeout(2000);
  const menu = stats(await frames(page, 240));
  const cdp = await context.newCDPSession(page);
  for (let i = 0; i < 8 && (await page.evaluate(() => window.bwHook())).status === 0; ++i) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 195, y: 600, id: 1 }] });
    await page.waitForTimeout(100);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForTimeout(500);
  }
  const run = stats(await frames(page, 240));
  console.log(`frames at 390 x 844, pixel ratio ${scale}: main page median ${menu.median.toFixed(1)} ms, ` +
              `p99 ${menu.p99.toFixed(1)} ms; run median ${run.median.toFixed(1)} ms, p99 ${run.p99.toFixed(1)} ms; ` +
              'target median <= 16.7 ms');
  await context.close();
}
await browser.close();
