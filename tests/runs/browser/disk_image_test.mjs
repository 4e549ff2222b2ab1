// A disk image as drive C: in the page: a floppy made by mkfs.fat and filled
// by mcopy, changed in Chromium, then read back by mtools and checked by
// fsck.fat; its DUSKVEIL.CFG must hold the native program's bytes for the
// same keys and clock.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  axeViolations, demoFile, exitStatusOf, launchChromium, native, openPage, runNative, serveSite, tempDir,
  waitForKeysFocused,
} from './support.mjs';

let server;
let browser;

before(async () => {
  server = await serveSite();
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const mtoolsEnv = { ...process.env, MTOOLS_SKIP_CHECK: '1' };
const otherFile = Buffer.from('Another file on the floppy, never touched.\r\n'.repeat(40), 'latin1');

function mustRun(command, args, options = {}) {
  const result = spawnSync(command, args, { env: mtoolsEnv, ...options });
  if (result.error) throw result.error;
  assert.equal(result.status, 0, `${command} ${args.join(' ')}: ${result.stderr}`);
  return result.stdout;
}

// A 1.44 MB floppy holding the demo DUSKVEIL.CFG and another file.
function floppyImage() {
  const dir = tempDir('floppy');
  const image = path.join(dir, 'fd.img');
  mustRun('mkfs.fat', ['-C', image, '1440']);
  fs.writeFileSync(path.join(dir, 'DUSKVEIL.CFG'), demoFile);
  fs.writeFileSync(path.join(dir, 'OTHER.TXT'), otherFile);
  mustRun('mcopy', ['-i', image, path.join(dir, 'DUSKVEIL.CFG'), path.join(dir, 'OTHER.TXT'), '::']);
  return fs.readFileSync(image);
}

// Writes `bytes` as an image file and reads one file of it with mtype.
function mtype(bytes, name) {
  const image = path.join(tempDir('read'), 'image.img');
  fs.writeFileSync(image, bytes);
  return mustRun('mtype', ['-i', image, '::' + name]);
}

// fsck.fat -n finds nothing to mend.
function assertVolumeClean(bytes) {
  const image = path.join(tempDir('check'), 'image.img');
  fs.writeFileSync(image, bytes);
  const result = spawnSync('fsck.fat', ['-n', image]);
  assert.equal(result.status, 0, `fsck.fat: ${result.stdout}${result.stderr}`);
}

// The sectors where two images of one size differ.
function differingSectors(a, b) {
  const sectors = [];
  for (let start = 0; start < a.length; start += 512) {
    if (a.compare(b, start, start + 512, start, start + 512) !== 0) sectors.push(start / 512);
  }
  return sectors;
}

async function typeKeys(page, keys) {
  for (const key of keys) {
    if (key.length === 1) await page.keyboard.type(key);
    else await page.keyboard.press(key);
  }
}

const kKeys = ['D', 'U', 'S', 'K', 'N', 'E', 'W', 'P', 'W', 'Enter'];

// What the changed image must hold: the native program's file for the same keys and clock.
function assertChangedAsNative(before, after) {
  assert.equal(after.length, before.length, 'the image keeps its size');
  const nativeRun = runNative(demoFile, 'DUSKNEWPW\r');
  assert.equal(nativeRun.status, 0, nativeRun.stderr);
  assert.deepEqual(mtype(after, 'DUSKVEIL.CFG'), nativeRun.file);
  assert.notDeepEqual(nativeRun.file, demoFile);
  assert.deepEqual(mtype(after, 'OTHER.TXT'), otherFile);
  assertVolumeClean(after);
}

describe('a disk image as drive C:', () => {
  test('a floppy chosen is changed and downloaded whole, as the native program writes the file', async () => {
    const before = floppyImage();
    assertVolumeClean(before);
    const { page, context } = await openPage(browser, server.origin);
    await page.setInputFiles('#disk-image', { name: 'fd.img', mimeType: 'application/octet-stream', buffer: before });
    await waitForKeysFocused(page);
    await typeKeys(page, kKeys);
    assert.equal(await exitStatusOf(page), 0, await page.textContent('#status'));
    assert.match(await page.textContent('#status'), /disk image/);
    assert.equal(await page.textContent('#download'), 'Download the changed disk image fd.img');
    assert.deepEqual(await axeViolations(page), []);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    assert.equal(download.suggestedFilename(), 'fd.img');
    const after = fs.readFileSync(await download.path());
    assertChangedAsNative(before, after);
    // The status counts the sectors the save changed.
    const changed = differingSectors(before, after);
    assert.match(await page.textContent('#status'), new RegExp(`\\(${changed.length} sectors changed\\)`));
    await context.close();
  });

  test('an image opened with write access gets only its changed sectors written back', async () => {
    const before = floppyImage();
    const { page, context } = await openPage(browser, server.origin);
    // The picker stands in for a person choosing: a real file handle of the
    // page's private file system, whose writes in place are recorded.
    await page.evaluate(async (bytes) => {
      const root = await navigator.storage.getDirectory();
      const handle = await root.getFileHandle('fd.img', { create: true });
      const writable = await handle.createWritable();
      await writable.write(new Uint8Array(bytes));
      await writable.close();
      window.recordedWrites = [];
      const createWritable = handle.createWritable.bind(handle);
      handle.createWritable = async (options) => {
        const opened = await createWritable(options);
        window.recordedWrites.push({ keepExistingData: Boolean(options && options.keepExistingData) });
        const write = opened.write.bind(opened);
        opened.write = (chunk) => {
          window.recordedWrites.push({ position: chunk.position, size: chunk.data.byteLength });
          return write(chunk);
        };
        return opened;
      };
      window.showOpenFilePicker = async () => [handle];
    }, Array.from(before));
    await page.click('#image-in-place');
    await waitForKeysFocused(page);
    await typeKeys(page, kKeys);
    assert.equal(await exitStatusOf(page), 0, await page.textContent('#status'));
    await page.waitForSelector('#saved-in-place:not([hidden])');
    assert.match(await page.textContent('#status'), /written into the disk image you opened/);
    const inPlace = Buffer.from(await page.evaluate(async () => {
      const root = await navigator.storage.getDirectory();
      const file = await (await root.getFileHandle('fd.img')).getFile();
      return Array.from(new Uint8Array(await file.arrayBuffer()));
    }));
    assertChangedAsNative(before, inPlace);

    // The writes covered exactly the sectors that differ, in one writable
    // that kept the rest of the file.
    const [opened, ...writes] = await page.evaluate(() => window.recordedWrites);
    assert.deepEqual(opened, { keepExistingData: true });
    const written = new Set();
    for (const { position, size } of writes) {
      assert.equal(position % 512, 0);
      assert.equal(size % 512, 0);
      for (let sector = position / 512; sector < (position + size) / 512; ++sector) written.add(sector);
    }
    const changed = differingSectors(before, inPlace);
    assert.ok(changed.length > 0 && changed.length < 16, `changed sectors: ${changed}`);
    assert.deepEqual([...written].sort((a, b) => a - b), changed);

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    assert.deepEqual(fs.readFileSync(await download.path()), inPlace);
    await context.close();
  });

  test('an image changed on disk during the run is not written over, and the download stays', async () => {
    const before = floppyImage();
    const { page, context } = await openPage(browser, server.origin);
    await page.evaluate(async (bytes) => {
      const root = await navigator.storage.getDirectory();
      const handle = await root.getFileHandle('fd.img', { create: true });
      const writable = await handle.createWritable();
      await writable.write(new Uint8Array(bytes));
      await writable.close();
      window.showOpenFilePicker = async () => [handle];
      window.imageHandle = handle;
    }, Array.from(before));
    await page.click('#image-in-place');
    await waitForKeysFocused(page);
    await typeKeys(page, kKeys.slice(0, 6));
    // Another program writes the image meanwhile.
    await page.evaluate(async () => {
      await new Promise((resolve) => setTimeout(resolve, 20));
      const writable = await window.imageHandle.createWritable({ keepExistingData: true });
      await writable.write({ type: 'write', position: 0x4200, data: new Uint8Array([1, 2, 3]) });
      await writable.close();
    });
    await page.focus('#keys');
    await typeKeys(page, kKeys.slice(6));
    assert.equal(await exitStatusOf(page), 0, await page.textContent('#status'));
    assert.match(await page.textContent('#status'), /Not saved in place: the image was changed meanwhile/);
    assert.equal(await page.isVisible('#saved-in-place'), false);
    const onDisk = Buffer.from(await page.evaluate(async () => {
      const file = await window.imageHandle.getFile();
      return Array.from(new Uint8Array(await file.arrayBuffer()));
    }));
    assert.deepEqual(differingSectors(before, onDisk), [0x4200 / 512], 'only the other program\'s change');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    assertChangedAsNative(before, fs.readFileSync(await download.path()));
    await context.close();
  });

  test('a file that is no disk image fails with the native note naming it', async () => {
    const notAnImage = Buffer.alloc(4096, 0x5a);
    const dir = tempDir('bad');
    const image = path.join(dir, 'junk.img');
    fs.writeFileSync(image, notAnImage);
    const nativeRun = spawnSync(native, [], {
      env: { PATH: process.env.PATH, NOCTIVOR_DISPLAY: 'headless', NOCTIVOR_DRIVE_C: image },
      input: Buffer.from(' '),
    });
    assert.equal(nativeRun.status, 1, nativeRun.stderr.toString());
    const nativeNote = nativeRun.stderr.toString('latin1').trim().replaceAll(dir + '/', '');
    assert.match(nativeNote, /^noctivor: junk\.img: /);

    const { page, context } = await openPage(browser, server.origin);
    await page.setInputFiles('#disk-image', { name: 'junk.img', mimeType: 'application/octet-stream', buffer: notAnImage });
    await page.waitForSelector('#run-note:not([hidden])');
    assert.equal(await page.textContent('#run-note'), nativeNote);
    // The report's own key, once it is awaited (keys typed during its pause are dropped).
    await page.waitForFunction(() => /press a key/.test(document.getElementById('status').textContent));
    await page.waitForSelector('#keys[data-awaiting]', { state: 'attached' });
    await page.focus('#keys');
    await page.keyboard.press('Space');
    assert.equal(await exitStatusOf(page), 1);
    assert.equal(await page.isVisible('#download'), false);
    assert.deepEqual(await axeViolations(page), []);
    await context.close();
  });
});
