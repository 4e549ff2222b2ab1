// Whole runs of the web page in Debian's Chromium, checked against the native
// headless program run with the same file, keys and (frozen) clock.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  canvasPixels, choosePasswordFile, demoFile, exitStatusOf, kFixedClockSeconds, launchChromium, openPage, readPngRgba,
  runNative, serveSite, sourceDir, waitForKeysFocused,
} from './support.mjs';

let server;
let browser;
const allRequests = [];

before(async () => {
  server = await serveSite();
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function open(options) {
  const opened = await openPage(browser, server.origin, options);
  allRequests.push(opened.requests);
  return opened;
}

// Opens the settings and pastes a PermutationText, as a person would.
async function setPermutationText(page, text) {
  await page.click('#settings summary');
  await page.fill('#permutation-text', text);
  await page.press('#permutation-text', 'Tab');  // leaving the field checks it
}

// Types keys on the canvas: printable characters as text, the rest by name.
async function typeKeys(page, keys) {
  for (const key of keys) {
    if (key.length === 1) await page.keyboard.type(key);
    else await page.keyboard.press(key);
  }
}

// Types the keys, clicks the download and returns its bytes.
async function downloadAfter(page, keys) {
  await typeKeys(page, keys);
  assert.equal(await exitStatusOf(page), 0, await page.textContent('#status'));
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.equal(download.suggestedFilename(), 'DUSKVEIL.CFG');
  return fs.readFileSync(await download.path());
}

// True when the native program, given `file`, takes `password` as the stored one.
function nativeAccepts(file, password) {
  return runNative(file, password + 'QRS\r').status === 0;
}

// Another PermutationText under which the demo file still holds DUSK: its key
// number takes row 13, and row 1 gives the key offset, so those two stay and
// the other 33 rows come in reverse order. A save then picks its key row from
// a different table.
const kCustomPermutationText = (() => {
  const shipped = fs.readFileSync(new URL('../../../data/permutation-text.txt', import.meta.url), 'latin1').trim();
  const rows = [];
  for (let i = 0; i < shipped.length; i += 7) rows.push(shipped.slice(i, i + 7));
  const moved = rows.filter((_, index) => index !== 0 && index !== 12).reverse();
  return [rows[0], ...moved.slice(0, 11), rows[12], ...moved.slice(11)].join('');
})();

describe('a whole change', () => {
  for (const { name, permutationText } of [
    { name: 'with the shipped PermutationText', permutationText: '' },
    { name: 'with a PermutationText pasted in the settings', permutationText: kCustomPermutationText },
  ]) {
    test(`writes the very bytes of the native program ${name}`, async () => {
      const { page, context } = await open();
      if (permutationText) await setPermutationText(page, permutationText);
      await choosePasswordFile(page, demoFile);
      const downloaded = await downloadAfter(page, ['D', 'U', 'S', 'K', 'N', 'E', 'W', 'P', 'W', 'Enter']);

      const nativeRun = runNative(demoFile, 'DUSKNEWPW\r', permutationText ? { permutationText } : {});
      assert.equal(nativeRun.status, 0, nativeRun.stderr);
      assert.deepEqual(downloaded, nativeRun.file);
      assert.notDeepEqual(downloaded, demoFile);
      assert.match(downloaded.toString('latin1'), /^\d+\r\n[^\r\n]+\r\n$/);
      if (!permutationText) {
        assert.ok(nativeAccepts(downloaded, 'NEWPW'), 'the download holds the new password');
        assert.ok(!nativeAccepts(downloaded, 'DUSK'), 'the old password is gone');
      } else {
        assert.notDeepEqual(downloaded, runNative(demoFile, 'DUSKNEWPW\r').file, 'the pasted table was used');
      }
      await context.close();
    });
  }

  test('a file chosen in lower case is read, and the download is named DUSKVEIL.CFG', async () => {
    const { page, context } = await open();
    await choosePasswordFile(page, demoFile, 'duskveil.cfg');
    const downloaded = await downloadAfter(page, ['D', 'U', 'S', 'K', 'a', 'b', 'c', 'Enter']);
    assert.ok(nativeAccepts(downloaded, 'ABC'));
    await context.close();
  });

  test('Backspace starts the new password again', async () => {
    const { page, context } = await open();
    await choosePasswordFile(page, demoFile);
    const keys = ['D', 'U', 'S', 'K', 'A', 'B', 'Backspace', 'X', 'Y', 'Z', 'W', 'Enter'];
    const downloaded = await downloadAfter(page, keys);
    const nativeRun = runNative(demoFile, 'DUSKAB\bXYZW\r');
    assert.equal(nativeRun.status, 0, nativeRun.stderr);
    assert.deepEqual(downloaded, nativeRun.file);
    assert.ok(nativeAccepts(downloaded, 'XYZW'));
    await context.close();
  });

  test('a file opened with write access is saved back in place', async () => {
    const { page, context } = await open();
    // The browser's picker stands in for a person choosing: it hands over a
    // real file handle of the page's private file system holding the demo file.
    await page.evaluate(async (bytes) => {
      const root = await navigator.storage.getDirectory();
      const handle = await root.getFileHandle('DUSKVEIL.CFG', { create: true });
      const writable = await handle.createWritable();
      await writable.write(new Uint8Array(bytes));
      await writable.close();
      window.showOpenFilePicker = async () => [handle];
    }, Array.from(demoFile));
    await page.click('#open-in-place');
    await waitForKeysFocused(page);
    const downloaded = await downloadAfter(page, ['D', 'U', 'S', 'K', 'N', 'E', 'W', 'P', 'W', 'Enter']);
    await page.waitForSelector('#saved-in-place:not([hidden])');
    const inPlace = Buffer.from(await page.evaluate(async () => {
      const root = await navigator.storage.getDirectory();
      const file = await (await root.getFileHandle('DUSKVEIL.CFG')).getFile();
      return Array.from(new Uint8Array(await file.arrayBuffer()));
    }));
    assert.deepEqual(inPlace, downloaded);
    assert.deepEqual(inPlace, runNative(demoFile, 'DUSKNEWPW\r').file);
    await context.close();
  });
});

describe('runs that change nothing', () => {
  test('five wrong keys end the run with status 2 and no download', async () => {
    const { page, context } = await open();
    await choosePasswordFile(page, demoFile);
    assert.equal(runNative(demoFile, 'XQZJW').status, 2);
    await typeKeys(page, ['X', 'Q', 'Z', 'J', 'W']);
    assert.equal(await exitStatusOf(page), 2);
    assert.match(await page.textContent('#status'), /Five wrong keys/);
    assert.equal(await page.isVisible('#download'), false);
    await context.close();
  });

  test('a fatal report is drawn over the screen and stands in the status line', async () => {
    const badFile = Buffer.from('5\r\n\r\n', 'latin1');  // no password line
    const nativeRun = runNative(badFile, '');
    assert.equal(nativeRun.status, 1);
    const message = nativeRun.stdout.trim();
    assert.match(message, / in module NOCTIVOR at address /);

    // The note the native program writes on standard error, naming the file
    // alone where the native one names its folder.
    const nativeNote = nativeRun.stderr.trim().replaceAll(nativeRun.drive + '/', '');
    assert.match(nativeNote, /^noctivor: DUSKVEIL\.CFG: /);

    const { page, context } = await open();
    await choosePasswordFile(page, badFile);
    await page.waitForFunction(() => /press a key/.test(document.getElementById('status').textContent));
    // Said in words at once, while the report waits for its key.
    assert.equal(await page.isVisible('#run-note'), true);
    assert.equal(await page.textContent('#run-note'), nativeNote);
    const withReport = await canvasPixels(page);
    // The native program prints the report on standard output only; its last
    // picture is the same screen without the text.
    const screenOnly = readPngRgba(nativeRun.screenshots.at(-1)).rgba;
    const changedRows = new Set();
    for (let i = 0; i < withReport.length; i += 4) {
      if (withReport.compare(screenOnly, i, i + 4, i, i + 4) !== 0) changedRows.add(Math.floor(i / 4 / 320));
    }
    assert.ok(changedRows.size > 0, 'the report is drawn on the canvas');
    // From text row 2 (after the report's first line end): the message, two
    // rows long, then "Hit any key to return to system" after a blank row.
    assert.ok([...changedRows].every((row) => row >= 8 && row < 40), [...changedRows].join(','));
    assert.ok(changedRows.has(8) && changedRows.has(32), [...changedRows].join(','));

    // The report's own key, once it is awaited (keys typed during its pause are dropped).
    await page.waitForSelector('#keys[data-awaiting]', { state: 'attached' });
    await page.focus('#keys');
    await page.keyboard.press('Space');
    assert.equal(await exitStatusOf(page), 1);
    assert.equal(await page.textContent('#status'), 'Fatal report: ' + message);
    assert.equal(await page.textContent('#run-note'), nativeNote);
    assert.match(await page.textContent('#cover-text'), /run has ended/);
    assert.equal(await page.isVisible('#download'), false);
    await context.close();
  });

  test('a file of another kind is said in words at once, while its report waits for a key', async () => {
    // A picture chosen for the password file, as a hurried click does.
    const picture = fs.readFileSync(path.join(sourceDir, 'data/icons/hicolor/16x16/apps/noctivor.png'));
    const nativeRun = runNative(picture, '');
    assert.equal(nativeRun.status, 1);
    const nativeNote = nativeRun.stderr.trim().replaceAll(nativeRun.drive + '/', '');
    assert.match(nativeNote, /damaged/);
    const { page, context } = await open();
    await choosePasswordFile(page, picture);
    await page.waitForFunction(() => /press a key/.test(document.getElementById('status').textContent));
    assert.equal(await page.textContent('#run-note'), nativeNote);
    assert.equal(await page.isVisible('#run-note'), true);
    assert.equal(await page.textContent('#spoken'), nativeNote, 'a screen reader hears it too');
    assert.equal(await page.evaluate(() => document.getElementById('status').dataset.exitStatus), undefined,
                 'the run is not over yet');
    // The report's own key, once it is awaited (keys typed during its pause are dropped).
    await page.waitForSelector('#keys[data-awaiting]', { state: 'attached' });
    await page.focus('#keys');
    await page.keyboard.press('Space');
    assert.equal(await exitStatusOf(page), 1);
    assert.equal(await page.textContent('#run-note'), nativeNote);
    await context.close();
  });

  test('a refused PermutationText gives the native message and no run', async () => {
    for (const text of ['123', kCustomPermutationText.replace(/^./, 'x'), kCustomPermutationText.slice(7) + kCustomPermutationText.slice(7, 14)]) {
      const nativeRun = runNative(demoFile, '', { permutationText: text });
      assert.equal(nativeRun.status, 5);
      const { page, context } = await open();
      await setPermutationText(page, text);
      assert.equal(await page.textContent('#permutation-problem'), nativeRun.stderr.trim());
      await page.setInputFiles('#password-file', { name: 'DUSKVEIL.CFG', mimeType: 'application/octet-stream', buffer: demoFile });
      assert.equal(await exitStatusOf(page), 5);
      assert.equal(await page.textContent('#status'), nativeRun.stderr.trim());
      await context.close();
    }
  });
});

describe('the screen', () => {
  test('the first painting has the pixels of the native screenshot', async () => {
    const nativeRun = runNative(demoFile, '');
    assert.equal(nativeRun.status, 3);  // the input ran out at the first key
    const shot = readPngRgba(nativeRun.screenshots[0]);
    assert.equal(shot.width, 320);
    assert.equal(shot.height, 200);

    const { page, context } = await open();
    await choosePasswordFile(page, demoFile);
    const pixels = await canvasPixels(page);
    let differing = 0;
    for (let i = 0; i < pixels.length; ++i) if (pixels[i] !== shot.rgba[i]) ++differing;
    assert.equal(differing, 0, `${differing} of ${pixels.length} bytes differ`);
    // Many colours, not a blank picture that would match anything blank.
    const colours = new Set();
    for (let i = 0; i < pixels.length; i += 4) colours.add(pixels.readUInt32BE(i));
    assert.ok(colours.size > 50, `${colours.size} colours`);
    await context.close();

    // The colours follow the clock: an hour later the page paints others.
    const later = await open({ query: `?test-clock=${kFixedClockSeconds + 3600}` });
    await choosePasswordFile(later.page, demoFile);
    assert.notDeepEqual(await canvasPixels(later.page), pixels);
    await later.context.close();
  });

  test('Start again abandons the run and paints the first screen afresh', async () => {
    const { page, context } = await open();
    await choosePasswordFile(page, demoFile);
    const first = await canvasPixels(page);
    await typeKeys(page, ['D', 'U', 'S', 'K', 'A']);
    await page.click('#start-again');
    await waitForKeysFocused(page);
    assert.equal(await page.getAttribute('#status', 'data-exit-status'), null);
    assert.deepEqual(await canvasPixels(page), first);
    const downloaded = await downloadAfter(page, ['D', 'U', 'S', 'K', 'N', 'E', 'W', 'P', 'W', 'Enter']);
    assert.deepEqual(downloaded, runNative(demoFile, 'DUSKNEWPW\r').file);
    await context.close();
  });

  for (const viewport of [{ width: 1280, height: 1024 }, { width: 1920, height: 1080 }, { width: 700, height: 560 }, { width: 300, height: 400 }]) {
    test(`the canvas stands 4:3 in a ${viewport.width} x ${viewport.height} page`, async () => {
      const { page, context } = await open({ viewport });
      const shape = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const still = document.getElementById('still');
        const box = document.getElementById('screen-box').getBoundingClientRect();
        const stillBox = still.getBoundingClientRect();
        return { width: box.width, height: box.height, pixels: [canvas.width, canvas.height],
                 below: document.querySelector('header').getBoundingClientRect().bottom,
                 still: [still.naturalWidth, still.naturalHeight, stillBox.width, stillBox.height],
                 rendering: [getComputedStyle(canvas).imageRendering, getComputedStyle(still).imageRendering] };
      });
      assert.deepEqual(shape.pixels, [320, 200]);
      // Before a file is chosen the still picture fills the screen's box.
      assert.deepEqual(shape.still, [320, 200, shape.width, shape.height]);
      assert.deepEqual(shape.rendering, ['pixelated', 'pixelated']);
      assert.ok(Math.abs(shape.width * 3 - shape.height * 4) < 4, `${shape.width} x ${shape.height}`);
      assert.ok(shape.width <= viewport.width);
      if (viewport.width >= 360 && viewport.height >= 300) {
        assert.equal(shape.width % 320, 0, 'a whole factor where one fits');
        // The largest whole factor that fits below the heading, with a line of room for the status.
        assert.ok(shape.width + 320 > viewport.width - 16 || shape.height + 240 > viewport.height - shape.below - 48);
      }
      await context.close();
    });
  }
});

test('the page asks nothing of any other origin', () => {
  const urls = allRequests.flat();
  assert.ok(urls.some((url) => url.endsWith('/noctivor_web.wasm')), urls.join(' '));
  const foreign = urls.filter((url) => !url.startsWith(server.origin + '/') && !/^(data|blob):/.test(url));
  assert.deepEqual(foreign, []);
});
