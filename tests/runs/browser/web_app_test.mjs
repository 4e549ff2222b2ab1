// The page as a web app: what it shows first, a phone's keyboard, the keyboard
// and screen-reader paths, a first password file, and the offline copy.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  axeViolations, choosePasswordFile, demoFile, downloadedBytes, exitStatusOf, launchChromium, openPage, runNative,
  serveSite, site, sourceDir, spokenAfter, tempDir, waitForKeysFocused,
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

const kPhone = { viewport: { width: 390, height: 844 }, contextOptions: { isMobile: true, hasTouch: true, deviceScaleFactor: 3 } };

// True when the native program, given `file`, takes `password` as the stored one.
function nativeAccepts(file, password) {
  return runNative(file, password + 'QRS\r').status === 0;
}

async function noViolations(page, when) {
  assert.deepEqual(await axeViolations(page), [], `axe-core ${when}`);
}

describe('the first screen', () => {
  for (const { name, options } of [
    { name: 'a 1280 x 720 window', options: { viewport: { width: 1280, height: 720 } } },
    { name: 'a phone of 390 x 844', options: kPhone },
  ]) {
    test(`in ${name} the heading, the screen and the file choice are in view without scrolling`, async () => {
      const { page, context } = await open(options);
      const boxes = await page.evaluate(() => {
        const box = (selector) => {
          const r = document.querySelector(selector).getBoundingClientRect();
          return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, width: r.width };
        };
        return { heading: box('h1'), still: box('#still'), choice: box('label[for="password-file"]'),
                 makeNew: box('#make-new'), height: innerHeight, width: innerWidth, scrolled: scrollY };
      });
      for (const [what, box] of Object.entries({ heading: boxes.heading, still: boxes.still, choice: boxes.choice,
                                                 makeNew: boxes.makeNew })) {
        assert.ok(box.width > 0 && box.top >= 0 && box.bottom <= boxes.height && box.left >= 0 && box.right <= boxes.width,
                  `${what} ${JSON.stringify(box)} in ${boxes.width} x ${boxes.height}`);
      }
      assert.equal(boxes.scrolled, 0);
      // The file choice stands on the screen itself.
      assert.ok(boxes.choice.top >= boxes.still.top && boxes.choice.bottom <= boxes.still.bottom);
      // The still picture is the program's own first screen, before any file.
      assert.equal(await page.getAttribute('#still', 'src'), 'first-screen.png');
      assert.equal(await page.isVisible('#screen'), false);
      assert.match(await page.getAttribute('#still', 'alt'), /framed screen/);
      await noViolations(page, 'at first load');
      await context.close();
    });
  }

  test('a screen reader meets each choice once, by its name', async () => {
    const { page, context } = await open();
    // The accessibility tree as Chromium gives it to a screen reader.
    const tree = await page.locator('#choices').ariaSnapshot();
    const lines = tree.split('\n').map((line) => line.trim());
    assert.deepEqual(lines.filter((line) => line.includes('Choose DUSKVEIL.CFG')), ['- button "Choose DUSKVEIL.CFG…"'],
                     tree);
    for (const name of ['Open with write access…', 'Make a new password file']) {
      assert.ok(lines.filter((line) => line.includes(name)).length <= 1, tree);
    }
    await context.close();
  });
});

async function open(options) {
  return openPage(browser, server.origin, options);
}

describe('a phone', () => {
  test('tapping the screen opens an empty editable field, and its text input makes the native bytes', async () => {
    const { page, context } = await open(kPhone);
    await choosePasswordFile(page, demoFile);
    // Away from the field, as after scrolling the page; a tap on the screen brings it back.
    await page.evaluate(() => document.activeElement.blur());
    await page.tap('#screen');
    const field = await page.evaluate(() => {
      const element = document.activeElement;
      return { id: element.id, tag: element.tagName, type: element.type, disabled: element.disabled,
               readOnly: element.readOnly, editable: element.isContentEditable,
               attributes: Object.fromEntries(['autocomplete', 'autocorrect', 'autocapitalize', 'spellcheck', 'inputmode',
                                               'enterkeyhint'].map((name) => [name, element.getAttribute(name)])) };
    });
    assert.equal(field.id, 'keys');
    assert.ok(field.tag === 'INPUT' && field.type === 'text' && !field.disabled && !field.readOnly, JSON.stringify(field));
    assert.deepEqual(field.attributes, { autocomplete: 'off', autocorrect: 'off', autocapitalize: 'off',
                                         spellcheck: 'false', inputmode: 'text', enterkeyhint: 'done' });

    // Text as a phone's keyboard sends it, and keys pressed one by one.
    await page.keyboard.insertText('du');
    await page.keyboard.press('S');
    await page.keyboard.insertText('k');
    assert.equal(await spokenAfter(page, 4), 'Enter new password');
    await page.keyboard.insertText('ab');
    await page.keyboard.press('Backspace');
    await page.keyboard.insertText('new');
    await page.keyboard.press('P');
    await page.keyboard.insertText('w');
    assert.equal(await spokenAfter(page, 12), '5 characters typed');
    assert.equal(await page.inputValue('#keys'), '', 'the field never holds the keys');
    await page.keyboard.press('Enter');
    assert.equal(await exitStatusOf(page), 0, await page.textContent('#status'));
    const downloaded = await downloadedBytes(page);
    const nativeRun = runNative(demoFile, 'DUSKAB\bNEWPW\r');
    assert.equal(nativeRun.status, 0, nativeRun.stderr);
    assert.deepEqual(downloaded, nativeRun.file);
    await context.close();
  });
  test('a keyboard that sends only input events (keydown 229, then the text): digits, punctuation, deletion and a new line', async () => {
    const { page, context } = await open(kPhone);
    await choosePasswordFile(page, demoFile);
    await page.tap('#screen');
    const cdp = await context.newCDPSession(page);
    // As Android's keyboards type: an unidentified key first, then the text as an input event.
    const typeAsAndroid = async (text) => {
      for (const character of text) {
        await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Unidentified', windowsVirtualKeyCode: 229 });
        await cdp.send('Input.insertText', { text: character });
        await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Unidentified', windowsVirtualKeyCode: 229 });
      }
    };
    // Deletion and a new line come as input events of their own kinds.
    const inputEvent = (inputType) => page.evaluate((type) => {
      document.getElementById('keys').dispatchEvent(new InputEvent('beforeinput', { inputType: type, cancelable: true, bubbles: true }));
    }, inputType);
    await typeAsAndroid('dusk');
    assert.equal(await spokenAfter(page, 4), 'Enter new password', 'only the four characters reached the dialogue');
    await typeAsAndroid('n(7');
    await inputEvent('deleteContentBackward');
    assert.equal(await spokenAfter(page, 8), 'Enter new password');
    await typeAsAndroid('a1.');
    assert.equal(await spokenAfter(page, 11), '3 characters typed');
    assert.equal(await page.inputValue('#keys'), '');
    await inputEvent('insertLineBreak');
    assert.equal(await exitStatusOf(page), 0, await page.textContent('#status'));
    const nativeRun = runNative(demoFile, 'DUSKN(7\bA1.\r');
    assert.equal(nativeRun.status, 0, nativeRun.stderr);
    assert.deepEqual(await downloadedBytes(page), nativeRun.file);
    await context.close();
  });
});

describe('keyboard and screen reader', () => {
  test('Tab and Shift+Tab leave the screen in both phases and are no keys of the dialogue', async () => {
    const { page, context } = await open();
    await choosePasswordFile(page, demoFile);
    const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
    const leaveAndComeBack = async () => {
      await page.keyboard.press('Tab');
      assert.notEqual(await focused(), 'keys', 'Tab leaves the screen');
      await page.click('#screen');
      await waitForKeysFocused(page);
      await page.keyboard.press('Shift+Tab');
      assert.notEqual(await focused(), 'keys', 'Shift+Tab leaves the screen');
      await page.click('#screen');
      await waitForKeysFocused(page);
    };
    await page.keyboard.type('DU');
    await leaveAndComeBack();
    await page.keyboard.type('SK');
    assert.equal(await spokenAfter(page, 4), 'Enter new password');
    await page.keyboard.type('NE');
    await leaveAndComeBack();
    await page.keyboard.type('WPW');
    await page.keyboard.press('Enter');
    assert.equal(await exitStatusOf(page), 0, await page.textContent('#status'));
    // Had Tab reached the dialogue, it would have been a wrong key of the first phase.
    assert.deepEqual(await downloadedBytes(page), runNative(demoFile, 'DUSKNEWPW\r').file);
    await context.close();
  });

  test('the live region says the prompts and, after each key, only the count; axe-core finds nothing at each step', async () => {
    const { page, context } = await open();
    await choosePasswordFile(page, demoFile);
    assert.equal(await page.getAttribute('#spoken', 'aria-live'), 'polite');
    assert.equal(await spokenAfter(page, 0), 'Enter current password');
    await noViolations(page, 'when the current password is asked');
    // A wrong key first: it takes nothing.
    const steps = [
      ['X', '0 characters typed'], ['d', '1 character typed'], ['U', '2 characters typed'], ['S', '3 characters typed'],
      ['K', 'Enter new password'], ['N', '1 character typed'], ['O', '2 characters typed'],
      ['Backspace', 'Enter new password'], ['Q', '1 character typed'], ['!', '1 character typed'],
      ['R', '2 characters typed'], ['S', '3 characters typed'],
    ];
    for (const [index, [key, words]] of steps.entries()) {
      await page.keyboard.press(key);
      const said = await spokenAfter(page, index + 1);
      assert.equal(said, words, `after ${key}`);
      assert.match(await page.getAttribute('#screen', 'aria-label'), /^noctivor's screen: Enter (current|new) password, \d+ characters? typed$/);
      if (key === 'K') await noViolations(page, 'when the new password is asked');
    }
    await page.keyboard.press('Enter');
    assert.equal(await exitStatusOf(page), 0);
    assert.match(await page.textContent('#status'), /Saved.*drive C:/);
    assert.match(await page.textContent('#cover-text'), /run has ended/);
    assert.equal(await page.evaluate(() => document.body.dataset.run), 'ended');
    assert.match(await page.getAttribute('#screen', 'aria-label'), /run has ended/);
    await noViolations(page, 'after the save');
    assert.deepEqual(await downloadedBytes(page), runNative(demoFile, 'XDUSKNO\bQ!RS\r').file);
    await context.close();
  });

  test('five wrong keys: the page says so in words, and axe-core finds nothing', async () => {
    const { page, context } = await open();
    await choosePasswordFile(page, demoFile);
    await page.keyboard.type('XQZJW');
    assert.equal(await exitStatusOf(page), 2);
    assert.match(await page.textContent('#status'), /Five wrong keys: nothing was changed/);
    assert.match(await page.textContent('#cover-text'), /run has ended: five wrong keys/);
    await noViolations(page, 'after five wrong keys');
    await context.close();
  });

  test('leaving asks first once the new password is being typed, and only then', async () => {
    const { page, context } = await open();
    await choosePasswordFile(page, demoFile);
    let dialogs = 0;
    page.on('dialog', (dialog) => {
      ++dialogs;
      assert.equal(dialog.type(), 'beforeunload');
      dialog.dismiss();
    });
    await page.keyboard.type('DUSK');
    assert.equal(await spokenAfter(page, 4), 'Enter new password');
    await page.close({ runBeforeUnload: true });
    await page.waitForFunction(() => true);  // the dialog answered, the page still there
    assert.equal(dialogs, 1);
    assert.equal(page.isClosed(), false);
    await page.keyboard.type('NEWPW');
    await page.keyboard.press('Enter');
    assert.equal(await exitStatusOf(page), 0);
    const closed = new Promise((resolve) => page.once('close', resolve));
    await page.close({ runBeforeUnload: true });
    await closed;
    assert.equal(dialogs, 1, 'no question once the run has ended');

    // While the current password is typed, nothing is lost by leaving.
    const second = await open();
    second.page.on('dialog', () => ++dialogs);
    await choosePasswordFile(second.page, demoFile);
    await second.page.keyboard.type('DU');
    assert.equal(await spokenAfter(second.page, 2), '2 characters typed');
    const secondClosed = new Promise((resolve) => second.page.once('close', resolve));
    await second.page.close({ runBeforeUnload: true });
    await secondClosed;
    assert.equal(dialogs, 1);
    await context.close();
    await second.context.close();
  });
});

describe('a first password file', () => {
  test('"Make a new password file" asks only for the new password and offers the file of the native --create', async () => {
    const { page, context } = await open();
    await page.click('#make-new');
    await waitForKeysFocused(page);
    assert.equal(await spokenAfter(page, 0), 'Enter new password');
    await page.keyboard.type('FIRST1');
    await page.keyboard.press('Enter');
    assert.equal(await exitStatusOf(page), 0, await page.textContent('#status'));
    assert.match(await page.textContent('#status'), /new password file/);
    const made = await downloadedBytes(page);
    assert.match(made.toString('latin1'), /^\d+\r\n[^\r\n]+\r\n$/);
    const nativeRun = runNative(null, 'FIRST1\r', { create: true });
    assert.equal(nativeRun.status, 0, nativeRun.stderr);
    assert.deepEqual(made, nativeRun.file, 'the bytes of the native --create');
    assert.ok(nativeAccepts(made, 'FIRST1'), 'the native program takes FIRST1 as its password');
    assert.ok(!nativeAccepts(made, 'FIRST'));
    await noViolations(page, 'after a first file');
    await context.close();
  });
});

describe('offline and installable', () => {
  test('the manifest names the app, its icons and how it opens', async () => {
    const manifest = JSON.parse(fs.readFileSync(path.join(site, 'noctivor.webmanifest'), 'utf8'));
    assert.equal(manifest.display, 'standalone');
    assert.ok(manifest.name && manifest.short_name && manifest.start_url);
    for (const icon of manifest.icons) {
      const bytes = fs.readFileSync(path.join(site, icon.src));
      assert.equal(bytes.toString('latin1', 1, 4), 'PNG');
      assert.equal(`${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`, icon.sizes);
    }
    assert.ok(manifest.icons.some((icon) => parseInt(icon.sizes, 10) >= 192), 'an icon large enough to install');
  });

  test('after a first visit the page opens with the network gone and runs a whole change', async () => {
    const copy = tempDir('site');
    fs.cpSync(site, copy, { recursive: true });
    const own = await serveSite(copy);
    const context = await browser.newContext({ acceptDownloads: true });
    const page = await context.newPage();
    await page.goto(own.origin + '/?test-clock=36000');
    await page.waitForSelector('body[data-ready]');
    await page.waitForFunction(async () => (await navigator.serviceWorker.ready) && navigator.serviceWorker.controller);
    const cacheName = fs.readFileSync(path.join(copy, 'service-worker.js'), 'utf8').match(/'(noctivor-[0-9a-f]{16})'/)[1];
    assert.deepEqual(await page.evaluate(() => caches.keys()), [cacheName]);

    own.offline();
    await context.setOffline(true);
    await page.reload();
    await page.waitForSelector('body[data-ready]');
    await choosePasswordFile(page, demoFile);
    await page.keyboard.type('DUSKNEWPW');
    await page.keyboard.press('Enter');
    assert.equal(await exitStatusOf(page), 0, await page.textContent('#status'));
    assert.deepEqual(await downloadedBytes(page), runNative(demoFile, 'DUSKNEWPW\r').file);
    await context.close();
    await own.close();
  });

  test('a build whose files differ names a new cache, and the old one goes', async () => {
    // The site made twice, with one file changed, by the build's own step.
    const make = (directory, css) => {
      const inputs = tempDir('inputs');
      const list = fs.readFileSync(path.join(site, '../src/site-files.txt'), 'utf8').trim().split('\n')
        .map((line) => {
          const [from, name] = line.split('=');
          if (name !== 'noctivor.css') return line;
          fs.writeFileSync(path.join(inputs, name), fs.readFileSync(from, 'utf8') + css);
          return `${path.join(inputs, name)}=${name}`;
        });
      fs.writeFileSync(path.join(inputs, 'list.txt'), list.join('\n') + '\n');
      const made = spawnSync('cmake', [`-DSITE=${directory}`, `-DWORKER=${path.join(sourceDir, 'web/service-worker.js')}`,
                                       `-DFILES=${path.join(inputs, 'list.txt')}`, '-P', path.join(sourceDir, 'web/make_site.cmake')]);
      assert.equal(made.status, 0, made.stderr.toString());
      return fs.readFileSync(path.join(directory, 'service-worker.js'), 'utf8').match(/'(noctivor-[0-9a-f]{16})'/)[1];
    };
    const served = tempDir('builds');
    const first = make(served, '');
    const own = await serveSite(served);
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(own.origin + '/');
    await page.waitForFunction(async () => (await navigator.serviceWorker.ready) && navigator.serviceWorker.controller);
    assert.deepEqual(await page.evaluate(() => caches.keys()), [first]);

    const second = make(served, '\n/* another build */\n');
    assert.notEqual(second, first);
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await page.waitForFunction(async (name) => {
      const names = await caches.keys();
      return names.length === 1 && names[0] === name;
    }, second);
    await context.close();
    await own.close();
  });
});

describe('the start', () => {
  test('the still picture is painted without waiting for the program, whose WebAssembly is compiled as it arrives and each of whose files is fetched once', async () => {
    const context = await browser.newContext();
    // Records how the program's module is compiled: from the response as it streams, or from a whole buffer.
    await context.addInitScript(() => {
      window.compiledBy = [];
      for (const name of ['compileStreaming', 'instantiateStreaming']) {
        const streaming = WebAssembly[name];
        WebAssembly[name] = (...args) => { window.compiledBy.push('streaming'); return streaming(...args); };
      }
      const compile = WebAssembly.compile;
      WebAssembly.compile = (...args) => { window.compiledBy.push('buffer'); return compile(...args); };
      const whole = WebAssembly.instantiate;
      WebAssembly.instantiate = (source, ...rest) => {
        if (!(source instanceof WebAssembly.Module)) window.compiledBy.push('buffer');
        return whole(source, ...rest);
      };
    });
    const page = await context.newPage();
    const fetched = [];
    page.on('request', (request) => fetched.push(new URL(request.url()).pathname));
    const unused = [];
    page.on('console', (message) => { if (/preload/i.test(message.text())) unused.push(message.text()); });
    // The program's WebAssembly is held back until the still picture has been painted: the picture
    // must not wait for the program (which of the two comes first otherwise depends on the load).
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await page.route('**/noctivor_web.wasm', async (route) => { await held; await route.continue(); });
    await page.goto(server.origin + '/', { waitUntil: 'commit' });
    await page.waitForFunction(() => performance.getEntriesByName('noctivor-first-frame').length > 0);
    const shown = await page.evaluate(() => {
      const still = document.getElementById('still');
      return { ready: document.body.hasAttribute('data-ready'), complete: still.complete, width: still.naturalWidth,
               hidden: still.hidden };
    });
    assert.deepEqual(shown, { ready: false, complete: true, width: 320, hidden: false });
    release();
    await page.waitForSelector('body[data-ready]');
    assert.deepEqual(await page.evaluate(() => window.compiledBy), ['streaming']);
    for (const file of ['/noctivor_web.wasm', '/noctivor_web.js']) {
      assert.equal(fetched.filter((name) => name === file).length, 1, `${file} fetched once: ${fetched.join(' ')}`);
    }
    // The stylesheet is in the page.
    assert.ok(!fetched.some((name) => name.endsWith('.css')), fetched.join(' '));
    assert.deepEqual(unused, []);
    await context.close();
  });

  test('served with the WebAssembly under another type, the page compiles it from the whole file and runs', async () => {
    const other = await serveSite(undefined, { types: { '.wasm': 'application/octet-stream' } });
    const context = await browser.newContext();
    await context.addInitScript(() => {
      window.compiledBy = [];
      const compile = WebAssembly.compile;
      WebAssembly.compile = (...args) => { window.compiledBy.push('buffer'); return compile(...args); };
    });
    const page = await context.newPage();
    await page.goto(other.origin + '/');
    await page.waitForSelector('body[data-ready]');
    assert.deepEqual(await page.evaluate(() => window.compiledBy), ['buffer']);
    await choosePasswordFile(page, demoFile);
    await page.keyboard.type('DUSKNEWPW');
    await page.keyboard.press('Enter');
    assert.equal(await exitStatusOf(page), 0, await page.textContent('#status'));
    await context.close();
    await other.close();
  });
});
