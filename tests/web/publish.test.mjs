// scripts/publish-web on a small fixture: the files under versioned names, the
// page, manifest and worker naming those, the copies beside them, and nothing
// of an earlier build left behind.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { after, before, describe, it } from 'node:test';

import { repo } from './phone.mjs';

const named = ['throng.js', 'throng.wasm', 'throng.data', 'icon.png'];
const page = `<link rel="icon" href="icon.png"><script>var f = { wasm: 'throng.wasm', data: "throng.data" };
// throng.js asks for throng.wasm by that name.
load('throng.js');</script>`;
const manifest = '{ "icons": [{ "src": "icon.png" }] }';
const worker = "const VERSION = '@VERSION@';\nconst FILES = @FILES@;\nconst PAGE = '<link href=\"icon.png\">';\n";

function versioned(name, data) {
  const ext = path.extname(name);
  return `${path.basename(name, ext)}.${crypto.createHash('sha256').update(data).digest('hex').slice(0, 8)}${ext}`;
}

describe('Publishing the browser build', () => {
  let dir, stage, src, site;
  const publish = (pages = ['index.html', 'manifest.webmanifest']) => spawnSync('python3', [
    path.join(repo, 'scripts', 'publish-web'), stage, site, '--named', ...named,
    '--pages', ...pages.map((p) => path.join(src, p)), '--worker', path.join(src, 'sw.js'),
    '--offline', 'index.html', 'manifest.webmanifest', ...named,
    '--compress', 'index.html', 'throng.js', 'throng.wasm', 'throng.data'], { encoding: 'utf8' });
  const stageFiles = (wasm) => {
    const files = { 'throng.js': 'the game', 'throng.wasm': wasm, 'throng.data': 'the data', 'icon.png': 'a picture' };
    for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(stage, name), text);
    return Object.fromEntries(Object.entries(files).map(([name, text]) => [name, versioned(name, text)]));
  };
  const read = (name) => fs.readFileSync(path.join(site, name), 'utf8');
  const withCopies = (names) => names.flatMap((n) => [n, `${n}.gz`, `${n}.br`]);

  before(() => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'throng-publish-'));
    [stage, src, site] = ['stage', 'src', 'site'].map((d) => path.join(dir, d));
    for (const d of [stage, src, site]) fs.mkdirSync(d);
    fs.writeFileSync(path.join(src, 'index.html'), page);
    fs.writeFileSync(path.join(src, 'manifest.webmanifest'), manifest);
    fs.writeFileSync(path.join(src, 'sw.js'), worker);
    // What an earlier build left, under the plain names and a version of its own, and a file of someone else's.
    for (const old of withCopies(['throng.js', 'throng.0badc0de.wasm']).concat(['icon.png', 'notes.txt']))
      fs.writeFileSync(path.join(site, old), 'old');
  });
  after(() => fs.rmSync(dir, { recursive: true, force: true }));

  it('writes each file under its versioned name, the pages naming those, and deletes what earlier builds left', () => {
    for (const [round, wasm] of [[1, 'the code'], [2, 'the code, changed']]) {
      const names = stageFiles(wasm);
      const before = round === 2 ? fs.statSync(path.join(site, names['throng.js'])).mtimeMs : 0;
      const done = publish();
      assert.equal(done.status, 0, done.stderr);

      const expected = [...withCopies(['index.html', names['throng.js'], names['throng.wasm'], names['throng.data']]),
                        names['icon.png'], 'manifest.webmanifest', 'sw.js', 'files.json', 'notes.txt'];
      assert.deepEqual(fs.readdirSync(site).sort(), expected.sort(), `round ${round}`);
      assert.deepEqual(JSON.parse(read('files.json')), names);
      for (const name of named) assert.equal(read(names[name]), fs.readFileSync(path.join(stage, name), 'utf8'));

      // Every quoted name is the versioned one; the comment's words stay as they are.
      assert.equal(read('index.html'), `<link rel="icon" href="${names['icon.png']}"><script>var f = { wasm: '${
        names['throng.wasm']}', data: "${names['throng.data']}" };
// throng.js asks for throng.wasm by that name.
load('${names['throng.js']}');</script>`);
      assert.equal(read('manifest.webmanifest'), `{ "icons": [{ "src": "${names['icon.png']}" }] }`);
      const sw = read('sw.js');
      assert.match(sw, new RegExp(`<link href="${names['icon.png']}">`));
      assert.deepEqual(JSON.parse(sw.match(/const FILES = (.*);/)[1]),
                       ['./', 'index.html', 'manifest.webmanifest', ...named.map((n) => names[n])]);
      assert.match(sw, /const VERSION = '[0-9a-f]{16}'/);
      for (const name of ['index.html', names['throng.wasm']]) {
        const raw = fs.readFileSync(path.join(site, name));
        assert.ok(zlib.gunzipSync(fs.readFileSync(path.join(site, `${name}.gz`))).equals(raw), `${name}.gz`);
        assert.ok(zlib.brotliDecompressSync(fs.readFileSync(path.join(site, `${name}.br`))).equals(raw), `${name}.br`);
      }
      // A file whose contents stayed is left alone, so its server's answers stay the same.
      if (round === 2) assert.equal(fs.statSync(path.join(site, names['throng.js'])).mtimeMs, before);
    }
  });

  it('refuses a build whose pages do not name one of its files, and a missing file, saying which', () => {
    stageFiles('the code');
    fs.writeFileSync(path.join(src, 'short.html'), "load('throng.js'); load('throng.wasm');");
    const unnamed = publish(['short.html']);
    assert.notEqual(unnamed.status, 0);
    assert.match(unnamed.stderr, /publish-web: .*short\.html: no page names throng\.data, icon\.png \(quoted\)/);

    fs.rmSync(path.join(stage, 'throng.data'));
    const missing = publish();
    assert.notEqual(missing.status, 0);
    assert.match(missing.stderr, /publish-web: .*stage\/throng\.data: No such file/);
  });
});
