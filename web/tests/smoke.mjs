import { chromium } from 'playwright-core';
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'] });
const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
const page = await context.newPage();
page.on('console', m => console.log('console:', m.text()));
page.on('pageerror', e => console.log('pageerror:', e.message));
const t0 = Date.now();
await page.goto('http://127.0.0.1:8091/');
for (let i = 0; i < 100; i++) {
  const h = await page.evaluate(() => window.bwHook && window.bwHook());
  if (h && h.ready) { console.log('ready after', Date.now() - t0, 'ms', JSON.stringify(h)); break; }
  await page.waitForTimeout(100);
}
await page.waitForTimeout(4000);
await page.screenshot({ path: '/tmp/web-shot.png' });
console.log(JSON.stringify(await page.evaluate(() => window.bwHook())));
await browser.close();
