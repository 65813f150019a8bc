// How long a phone on a slow 4G link waits for the menu: the build served by
// scripts/serve (compressed when the copies are there, as it is otherwise) to
// headless Chromium with the network at 150 ms latency and 1.6 Mbit/s down and
// the CPU slowed 4x. Prints, per run, the time from navigation to the first
// menu frame and each file's arrival, then the median. A measurement, not a test:
//
//   node tests/web/load-time.mjs [DIR] [--runs N] [--gzip]      (DIR: build/web, N: 3)
//
// --gzip: the browser asks for gzip only, as over plain HTTP from elsewhere.
import path from 'node:path';

import { launchPhone, serveCompressed, site } from './phone.mjs';

const args = process.argv.slice(2);
const runsAt = args.indexOf('--runs');
const runs = runsAt >= 0 ? Number(args.splice(runsAt, 2)[1]) : 3;
const gzipOnly = args.includes('--gzip');
const dir = path.resolve(args.filter((a) => a !== '--gzip')[0] ?? site);

const slow4g = { offline: false, latency: 150, downloadThroughput: (1.6e6 / 8), uploadThroughput: (750e3 / 8) };
const cpuSlowdown = 4;

async function once(url) {
  const browser = await launchPhone();
  try {
    const { page } = browser;
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Network.emulateNetworkConditions', slow4g);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpuSlowdown });
    if (gzipOnly) await cdp.send('Network.setExtraHTTPHeaders', { headers: { 'Accept-Encoding': 'gzip' } });
    const encodings = {};
    page.on('response', async (r) => {
      encodings[path.basename(new URL(r.url()).pathname) || 'index.html'] = (await r.allHeaders())['content-encoding'] ?? '-';
    });
    await page.goto(url, { waitUntil: 'commit', timeout: 120000 });
    // The first frame the menu scene has drawn, in the page's clock (0: navigation).
    const menuMs = await page.waitForFunction(() => {
      try {
        const s = JSON.parse(Module.ccall('throng_snapshot', 'string', [], []));
        return s.scene === 0 && s.frames >= 1 ? performance.now() : false;
      } catch (e) {
        return false;
      }
    }, null, { polling: 20, timeout: 120000 }).then((h) => h.jsonValue());
    const files = await page.evaluate(() => performance.getEntriesByType('resource').map(
      (e) => ({ name: e.name.split('/').pop(), end: e.responseEnd, bytes: e.transferSize })));
    const nav = await page.evaluate(() => performance.getEntriesByType('navigation')[0].responseEnd);
    files.unshift({ name: 'index.html', end: nav, bytes: 0 });
    // Where each stage of the game's start began (WebMain's Enter).
    const stages = await page.evaluate(() => performance.getEntriesByType('mark')
      .filter((m) => m.name.startsWith('throng-stage-')).map((m) => [m.name.slice(13), m.startTime]));
    return { menuMs, files, encodings, stages };
  } finally {
    await browser.close();
  }
}

const server = await serveCompressed(dir);
try {
  console.log(`${dir}: slow 4G (150 ms, 1.6 Mbit/s), CPU ${cpuSlowdown}x slower${gzipOnly ? ', gzip only' : ''}`);
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const r = await once(server.url);
    times.push(r.menuMs);
    const arrivals = r.files.filter((f) => /^(index\.html|throng\.([0-9a-f]{8}\.)?(js|wasm|data))$/.test(f.name))
      .map((f) => `${f.name} ${(f.end / 1000).toFixed(2)} s (${r.encodings[f.name] ?? '?'})`).join(', ');
    console.log(`run ${i + 1}: first menu frame ${(r.menuMs / 1000).toFixed(2)} s; ${arrivals}`);
    console.log(`  stages from: ${r.stages.map(([name, at]) => `${name} ${(at / 1000).toFixed(2)} s`).join(', ')}`);
  }
  times.sort((a, b) => a - b);
  console.log(`median: ${(times[Math.floor(times.length / 2)] / 1000).toFixed(2)} s`);
} finally {
  server.close();
}
