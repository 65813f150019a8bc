// The browser build as `make serve` sends it: each file compressed when the
// browser accepts it, as it is otherwise; the versioned files kept for good and
// the rest revalidated; and the page still plays from it with a nickname
// outside ASCII set in the cut-down font.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, describe, it } from 'node:test';

import {
  Fingers, artefacts, built, control, launchPhone, loadGame, player, serveCompressed, site, tapControl, waitFor,
  watchConsole,
} from './phone.mjs';

function get(url, acceptEncoding, extra = {}) {
  const headers = { ...(acceptEncoding === undefined ? {} : { 'accept-encoding': acceptEncoding }), ...extra };
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

const decode = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, none: (b) => b };

describe('the build served compressed', () => {
  let server;
  before(async () => { server = await serveCompressed(); });
  after(() => server?.close());

  it('sends each file as brotli, gzip or as it is, as the request allows, with its type', async () => {
    const types = { 'index.html': /^text\/html/, [built('throng.js')]: /^text\/javascript/,
                    [built('throng.wasm')]: /^application\/wasm$/, [built('throng.data')]: /^application\/octet-stream$/ };
    const cases = [
      ['gzip, deflate, br', 'br'], ['br;q=1.0, gzip;q=0.5', 'br'], ['gzip, br;q=0', 'gzip'], ['gzip', 'gzip'],
      ['*', 'br'], ['identity', 'none'], ['', 'none'], [undefined, 'none'], ['br;q=0, gzip;q=0', 'none'],
    ];
    for (const [file, type] of Object.entries(types)) {
      const raw = fs.readFileSync(path.join(site, file));
      for (const [accept, expected] of cases) {
        const what = `${file} with Accept-Encoding ${JSON.stringify(accept)}`;
        const res = await get(server.url + file, accept);
        assert.equal(res.status, 200, what);
        assert.equal(res.headers['content-encoding'] ?? 'none', expected, what);
        assert.match(res.headers['content-type'], type, what);
        assert.equal(res.headers.vary, 'Accept-Encoding', what);
        assert.equal(Number(res.headers['content-length']), res.body.length, what);
        assert.ok(decode[expected](res.body).equals(raw), `${what}: the body is not the file`);
        if (expected !== 'none') assert.ok(res.body.length < raw.length, `${what}: not smaller`);
      }
    }
  });

  it('answers the folder with the page, and a missing file, a copy or a way out of the folder with 404', async () => {
    const page = await get(server.url, 'gzip');
    assert.equal(page.headers['content-encoding'], 'gzip');
    assert.ok(zlib.gunzipSync(page.body).equals(fs.readFileSync(path.join(site, 'index.html'))));
    // The plain names too: the build publishes only the versioned ones.
    const missing = ['missing.js', `${built('throng.wasm')}.br`, `${built('throng.js')}.gz`, 'throng.js', 'throng.wasm',
                     'throng.data', 'icon-192.png', '../../CMakeLists.txt', '%2e%2e/%2e%2e/Makefile'];
    for (const name of missing) assert.equal((await get(server.url + name, 'br')).status, 404, name);
  });

  it('lets a browser keep a versioned file for good, and has it revalidate the rest, answering 304 when unchanged', async () => {
    const forever = 'public, max-age=31536000, immutable';
    const cases = [
      [built('throng.js'), forever], [built('throng.wasm'), forever], [built('throng.data'), forever],
      [built('icon-192.png'), forever], ['', 'no-cache'], ['index.html', 'no-cache'], ['sw.js', 'no-cache'],
      ['manifest.webmanifest', 'no-cache'], ['files.json', 'no-cache'],
    ];
    for (const [name, cacheControl] of cases) {
      for (const accept of ['br', 'gzip', undefined]) {
        const what = `${name || '/'} with Accept-Encoding ${accept}`;
        const first = await get(server.url + name, accept);
        assert.equal(first.status, 200, what);
        assert.equal(first.headers['cache-control'], cacheControl, what);
        const { etag, 'last-modified': modified } = first.headers;
        assert.match(etag ?? '', /^"[^"]+"$/, what);
        assert.ok(modified, what);
        const cases304 = [
          [{ 'if-none-match': etag }, 304], [{ 'if-none-match': `"stale", W/${etag}` }, 304], [{ 'if-none-match': '*' }, 304],
          [{ 'if-modified-since': modified }, 304], [{ 'if-none-match': '"stale"' }, 200],
          // The tag decides when both are there.
          [{ 'if-none-match': '"stale"', 'if-modified-since': modified }, 200],
          [{ 'if-modified-since': new Date(Date.parse(modified) - 1000).toUTCString() }, 200],
        ];
        for (const [conditions, status] of cases304) {
          const again = await get(server.url + name, accept, conditions);
          const how = `${what}, ${JSON.stringify(conditions)}`;
          assert.equal(again.status, status, how);
          assert.equal(again.headers['cache-control'], cacheControl, how);
          assert.equal(again.headers.etag, etag, how);
          assert.equal(again.headers.vary, 'Accept-Encoding', how);
          assert.ok(again.body.equals(status === 304 ? Buffer.alloc(0) : first.body), `${how}: the body`);
        }
      }
      // Each coding is its own copy with its own tag, so a cache never takes one for the other.
      const tags = await Promise.all(['br', 'gzip', undefined].map(async (a) => (await get(server.url + name, a)).headers.etag));
      if (fs.existsSync(path.join(site, `${name || 'index.html'}.br`))) assert.equal(new Set(tags).size, 3, `${name || '/'}: ${tags}`);
    }
  });

  it('plays in the browser from the compressed files, with a nickname set in the cut-down font', async () => {
    const browser = await launchPhone();
    try {
      const { page } = browser;
      const consoleLog = watchConsole(page);
      const encodings = {};
      page.on('response', async (r) => {
        encodings[new URL(r.url()).pathname] = (await r.allHeaders())['content-encoding'] ?? 'none';
      });
      const fingers = await Fingers.on(page);
      await loadGame(page, `${server.url}?seed=3`);
      for (const file of ['throng.js', 'throng.wasm', 'throng.data'].map((f) => `/${built(f)}`))
        assert.match(encodings[file] ?? 'not asked for', /^(br|gzip)$/, `${file} arrived as ${encodings[file]}`);

      // Eight letters from Latin Extended-A and Cyrillic: boxes here mean the font lost them.
      const name = 'Łódź Жук';
      await tapControl(page, fingers, 'ToggleNicknameText');
      await page.waitForFunction(() => document.activeElement?.id === 'typing');
      await page.keyboard.type(name);
      await waitFor(page, 'the typed name', (s) => control(s, 'ToggleNicknameText').text === name);
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.activeElement?.id !== 'typing');
      await page.waitForTimeout(300);
      await page.screenshot({ path: path.join(artefacts, 'served-menu.png') });

      await tapControl(page, fingers, 'OpenSettings');
      await waitFor(page, 'the settings screen', (s) => s.controls.some((c) => c.operation === 'ChangeVibration'));
      await page.waitForTimeout(300);
      await page.screenshot({ path: path.join(artefacts, 'served-settings.png') });
      await tapControl(page, fingers, 'OpenMenu');
      await waitFor(page, 'the main screen', (s) => s.controls.some((c) => c.operation === 'StartLevel'));

      await tapControl(page, fingers, 'StartLevel');
      const start = await waitFor(page, 'the player crowd', (s) => s.scene === 1 && player(s)?.units > 0);
      const later = await waitFor(page, 'the match going on', (s) => s.gameSeconds > start.gameSeconds + 2);
      assert.ok(player(later).units > 0);
      await page.screenshot({ path: path.join(artefacts, 'served-game.png') });
      assert.deepEqual(consoleLog.errors(), []);
    } finally {
      await browser.close();
    }
  });
});
