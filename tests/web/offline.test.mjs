// The browser build as an app on a phone's home screen: installable, and after
// one visit it loads and plays to the result screen with the network off.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
  Fingers, artefacts, built, launchPhone, loadGame, serve, site, tapControl, waitFor, watchConsole,
} from './phone.mjs';

// Width and height from a PNG's header.
function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

describe('The installed web app', () => {
  let server, browser, page, consoleLog, fingers;

  before(async () => {
    fs.mkdirSync(artefacts, { recursive: true });
    server = await serve();
    browser = await launchPhone();
    page = browser.page;
    consoleLog = watchConsole(page);
    fingers = await Fingers.on(page);
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('is installable: a valid manifest with its icons, and a service worker in control of the page', async () => {
    await loadGame(page, `${server.url}?seed=53`);
    // The worker caches the whole build before it takes the page over.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 120000 });

    const cdp = await browser.context.newCDPSession(page);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    assert.match(manifest.url, /manifest\.webmanifest$/);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);

    const parsed = JSON.parse(manifest.data);
    assert.equal(parsed.display, 'fullscreen');
    assert.equal(parsed.orientation, 'portrait');
    const wanted = [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']];
    for (const [sizes, purpose] of wanted) {
      const icon = parsed.icons.find((i) => i.sizes === sizes && i.purpose === purpose);
      assert.ok(icon, `an icon ${sizes} for ${purpose}`);
      const bytes = fs.readFileSync(path.join(site, icon.src));
      assert.deepEqual(pngSize(bytes), sizes.split('x').map(Number), icon.src);
    }
    const favicon = await page.evaluate(() => document.querySelector('link[rel=icon]').href);
    assert.deepEqual(pngSize(fs.readFileSync(path.join(site, new URL(favicon).pathname))), [32, 32]);
    assert.deepEqual(consoleLog.errors(), []);
  });

  it('loads and plays to the result screen with the network off', async () => {
    await browser.context.setOffline(true);
    try {
      const failed = [];
      page.on('requestfailed', (r) => failed.push(r.url()));
      const menu = await loadGame(page, `${server.url}?seed=53&autoplay=1`);
      assert.equal(menu.scene, 0);
      await tapControl(page, fingers, 'StartLevel');
      // A level lasts about a minute of game time; a loaded machine's software GL may draw only a few frames a second.
      const finished = await waitFor(page, 'the result screen', (s) => s.result !== 'running', 360000);
      await waitFor(page, 'the result control', (s) => s.controls.some((c) => c.operation === 'Restart'));
      await page.screenshot({ path: path.join(artefacts, `offline-result-${finished.result}.png`) });
      assert.deepEqual(failed, []);
      assert.deepEqual(consoleLog.errors(), []);
    } finally {
      await browser.context.setOffline(false);
    }
  });
});

describe('A new build of the installed web app', () => {
  it('replaces the old one whole at the next load, and the old files are deleted', async () => {
    // What the page runs and what the worker keeps, by their paths on the server.
    const script = (page) => page.evaluate(() => new URL(document.querySelector('script[src]').src).pathname);
    const kept = (page) => page.evaluate(async () => {
      const keys = await caches.keys();
      return keys.length === 1 ? (await (await caches.open(keys[0])).keys()).map((r) => new URL(r.url).pathname) : keys;
    });
    // A copy of the build, so the test can publish a "new" one over it.
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'throng-site-'));
    fs.cpSync(site, root, { recursive: true });
    const server = await serve(root);
    const browser = await launchPhone();
    try {
      const { page } = browser;
      const consoleLog = watchConsole(page);
      const cached = () => page.evaluate(() => caches.keys());
      const marker = () => page.evaluate(() => document.querySelector('meta[name=build]')?.content ?? null);
      await loadGame(page, server.url);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 120000 });
      const [first] = await cached();
      assert.match(first, /^throng-[0-9a-f]{16}$/);

      const oldScript = `/${built('throng.js', root)}`;
      assert.equal(await script(page), oldScript);

      // The new build: another page and therefore another version, and another
      // throng.js under its new name, the old one gone from the server as the build deletes it.
      const newScript = '/throng.0123abcd.js';
      fs.writeFileSync(path.join(root, newScript), `${fs.readFileSync(path.join(root, oldScript), 'utf8')}\n// new build\n`);
      for (const copy of ['', '.gz', '.br']) fs.rmSync(path.join(root, oldScript + copy));
      const rename = (text) => text.replaceAll(oldScript.slice(1), newScript.slice(1));
      const index = path.join(root, 'index.html');
      fs.writeFileSync(index, rename(fs.readFileSync(index, 'utf8')).replace('<title>', '<meta name="build" content="new">\n<title>'));
      const worker = path.join(root, 'sw.js');
      const newWorker = rename(fs.readFileSync(worker, 'utf8')).replace(/const VERSION = '[0-9a-f]+'/, "const VERSION = '0123456789abcdef'");
      fs.writeFileSync(worker, newWorker);
      const newFiles = JSON.parse(newWorker.match(/const FILES = (\[.*\]);/)[1]).map((f) => (f === './' ? '/' : `/${f}`));
      assert.ok(newFiles.includes(newScript) && !newFiles.includes(oldScript));

      // This load finds the new worker, which caches the new build while the old one serves the old page.
      // The old build plays whole, its throng.js from its own cache: the server has it no more.
      await loadGame(page, server.url);
      assert.equal(await marker(), null);
      assert.equal(await script(page), oldScript);
      const waiting = () => page.evaluate(async () => !!(await navigator.serviceWorker.getRegistration())?.waiting);
      for (const until = Date.now() + 120000; !(await waiting());) {
        assert.ok(Date.now() < until, 'the new build cached and waiting');
        await page.waitForTimeout(200);
      }
      // The next load is the new build's, from its cache alone.
      await page.goto(server.url);
      await page.waitForFunction(() => document.querySelector('meta[name=build]') !== null, null, { timeout: 30000 });
      await loadGame(page, server.url);
      assert.equal(await marker(), 'new');
      assert.equal(await script(page), newScript);
      assert.deepEqual(await cached(), ['throng-0123456789abcdef']);
      // The new cache holds the new build's files, exactly: none of the old names.
      assert.deepEqual((await kept(page)).sort(), newFiles.sort());
      assert.deepEqual(consoleLog.errors(), []);
    } finally {
      await browser.close();
      await server.close();
      fs.rmSync(root, { recursive: true, force: true });
    }
  });
});
