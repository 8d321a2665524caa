import { chromium } from 'playwright-core';
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'] });
const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
const page = await context.newPage();
page.on('pageerror', e => console.log('pageerror:', e.message));
await page.goto('http://127.0.0.1:8091/');
await page.waitForTimeout(2500);
console.log(await page.evaluate(() => JSON.stringify({cw: canvas.width, ch: canvas.height, w: canvas.clientWidth, h: canvas.clientHeight, st: canvas.style.cssText})));
await page.mouse.click(195, 600); await page.waitForTimeout(1500); console.log('mouse', JSON.stringify(await page.evaluate(() => window.bwHook())));
const cdp = await context.newCDPSession(page);
await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 195, y: 600, id: 1 }] });
await page.waitForTimeout(100);
await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
await page.waitForTimeout(1500);
console.log(JSON.stringify(await page.evaluate(() => window.bwHook())));
await page.screenshot({ path: '/tmp/web-shot2.png' });
await browser.close();
