// The page around the program: it chooses the password file (or the disk
// image that is drive C:), runs the dialogue on the canvas, tells a screen
// reader what the screen asks, and offers the new file or image when the run
// has saved it.
'use strict';

(() => {
  const kDriveC = '/drive-c';
  const kImageFolder = '/disk';  // a chosen disk image, as drive C:
  const kSectorBytes = 512;
  const kFileName = 'DUSKVEIL.CFG';

  // Test-only: ?test-clock=SECONDS fixes the clock at that many seconds since
  // midnight, so the page paints the colours of a native run under a frozen
  // clock. Never needed by a person.
  const params = new URLSearchParams(location.search);
  const testClock = params.has('test-clock') ? Number(params.get('test-clock')) : -1;

  const byId = (id) => document.getElementById(id);
  const header = document.querySelector('header');
  const screenBox = byId('screen-box');
  const still = byId('still');
  const canvas = byId('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const keysField = byId('keys');
  const cover = byId('cover');
  const coverText = byId('cover-text');
  const status = byId('status');
  const spoken = byId('spoken');
  const runNote = byId('run-note');
  const fileInput = byId('password-file');
  const openInPlace = byId('open-in-place');
  const imageInput = byId('disk-image');
  const imageInPlace = byId('image-in-place');
  const makeNew = byId('make-new');
  const startAgain = byId('start-again');
  const download = byId('download');
  const saveAs = byId('save-as');
  const savedInPlace = byId('saved-in-place');
  const permutationField = byId('permutation-text');
  const permutationProblem = byId('permutation-problem');

  // The screen keeps 320 x 200 pixels; it is shown 4:3, at whole factors where
  // they fit below the heading with a line of room for the status.
  function fitScreen() {
    const width = byId('screen-area').clientWidth - 16;
    const height = window.innerHeight - header.offsetHeight - 16 - 32;
    const factor = Math.floor(Math.min(width / 320, height / 240));
    let shownWidth, shownHeight;
    if (factor >= 1) {
      shownWidth = 320 * factor;
      shownHeight = 240 * factor;
    } else {
      shownWidth = Math.max(4, Math.min(width, Math.max(height, 3) * 4 / 3));
      shownHeight = shownWidth * 3 / 4;
    }
    screenBox.style.width = shownWidth + 'px';
    screenBox.style.height = shownHeight + 'px';
  }
  window.addEventListener('resize', fitScreen);
  fitScreen();

  let module = null;
  let running = null;  // the promise of the run going on
  // { bytes, handle, firstFile, image }: what the run starts from, and where to
  // save it back; `image` is the disk image's name, null for a DUSKVEIL.CFG.
  let source = null;

  // Keys typed on the screen while a run goes on, in order; the program takes
  // them one wait at a time. Nothing polls: a wait is a promise that the next
  // key resolves.
  const keyQueue = [];
  let keyWaiter = null;
  let abandoning = false;
  let reportText = '';

  function deliver(key) {
    if (!running) return;
    if (keyWaiter) {
      const wake = keyWaiter;
      keyWaiter = null;
      wake(key);
    } else {
      keyQueue.push(key);
    }
  }

  const kModifiers = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock', 'ScrollLock', 'Fn']);
  const plainKey = (key) => ({ key, code: '', shift: false, ctrl: false, alt: false, altGraph: false });

  keysField.addEventListener('keydown', (event) => {
    if (!running) return;
    // Tab and Shift+Tab move on to the page's other controls: they are no
    // keys of the dialogue. Phones' keyboards send their text as input events.
    if (event.key === 'Tab' || event.metaKey || event.isComposing) return;
    if (event.key === 'Unidentified' || event.key === 'Process' || event.keyCode === 229) return;
    // A modifier alone gives the BIOS no key.
    if (kModifiers.has(event.key)) return;
    event.preventDefault();
    deliver({
      key: event.key,
      code: event.code,
      shift: event.shiftKey,
      ctrl: event.ctrlKey,
      alt: event.altKey,
      altGraph: event.getModifierState('AltGraph'),
    });
  });

  // A phone's keyboard, handwriting, dictation and pasted text: the text as
  // keys of its characters, deletion as Backspace, a new line as Enter.
  function keysOfInput(inputType, data) {
    if (inputType.startsWith('delete')) return [plainKey('Backspace')];
    if (inputType === 'insertLineBreak' || inputType === 'insertParagraph') return [plainKey('Enter')];
    return Array.from(data || '', (character) => plainKey(character === '\n' ? 'Enter' : character));
  }
  keysField.addEventListener('beforeinput', (event) => {
    if (!event.cancelable) return;  // a composition: its text is taken from the field below
    event.preventDefault();
    if (running) keysOfInput(event.inputType, event.data).forEach(deliver);
  });
  keysField.addEventListener('input', () => {
    const text = keysField.value;
    keysField.value = '';
    if (running) keysOfInput('insertText', text).forEach(deliver);
  });

  // Touching the screen gives the keys' field the focus, and a phone its keyboard.
  canvas.addEventListener('click', () => { if (running) keysField.focus(); });

  // What the screen asks, in words: the prompt when it is written, then after
  // each key the count of characters taken (never the characters).
  let prompt = '';
  let promptFresh = false;
  let taken = 0;
  let keysDelivered = 0;

  function asSentence(text) {
    const words = text.trim().toLowerCase();
    return words.charAt(0).toUpperCase() + words.slice(1);
  }

  function countWords(count) {
    return count === 1 ? '1 character typed' : `${count} characters typed`;
  }

  function sayWhatTheScreenAsks() {
    const words = promptFresh ? prompt : countWords(taken);
    promptFresh = false;
    spoken.textContent = words;
    spoken.dataset.keys = String(keysDelivered);
    canvas.setAttribute('aria-label', `noctivor's screen: ${prompt}, ${countWords(taken)}`);
  }

  // Leaving the page while the new password is being typed would lose the run.
  function askBeforeLeaving(event) {
    event.preventDefault();
    event.returnValue = '';
  }
  let leavingGuarded = false;
  function guardLeaving(on) {
    if (on === leavingGuarded) return;
    leavingGuarded = on;
    if (on) window.addEventListener('beforeunload', askBeforeLeaving);
    else window.removeEventListener('beforeunload', askBeforeLeaving);
  }

  let painted = false;
  const noctivorPage = {
    paint(rgba) {
      context.putImageData(new ImageData(new Uint8ClampedArray(rgba), 320, 200), 0, 0);
      canvas.hidden = false;
      still.hidden = true;
      if (!painted) {
        painted = true;
        // When the dialogue's first picture reaches the screen, for the benchmark.
        requestAnimationFrame(() => performance.mark('noctivor-dialogue-frame'));
      }
    },
    nextKeyEvent() {
      if (abandoning) return Promise.resolve(null);
      if (reportText === '') sayWhatTheScreenAsks();
      const next = keyQueue.length > 0 ? Promise.resolve(keyQueue.shift())
                                       : new Promise((resolve) => { keyWaiter = resolve; });
      keysField.dataset.awaiting = 'true';  // a key is awaited (the fatal report's too), for the tests
      return next.then((key) => {
        delete keysField.dataset.awaiting;
        if (key) ++keysDelivered;
        return key;
      });
    },
    discardKeys() {
      keyQueue.length = 0;
    },
    report(text) {
      if (reportText === '') setStatus('Fatal report: ' + firstLine(text) + ' (press a key on the screen)');
      reportText += text;
    },
    // Why the run failed, in words, as soon as it failed: the report on the
    // screen waits for a key, and a person should not have to press one to learn why.
    note(text) {
      runNote.textContent = text;
      runNote.hidden = text === '';
      spoken.textContent = text;
    },
    // The text the program writes on its screen: a prompt has letters, the
    // slots are underscores, each key taken is a star.
    text(text) {
      if (/[A-Za-z]/.test(text)) {
        prompt = asSentence(text);
        promptFresh = true;
        taken = 0;
        guardLeaving(/\bnew\b/i.test(text));
      } else if (text.includes('*')) {
        ++taken;
      }
    },
  };

  function firstLine(text) {
    return text.split('\n').map((line) => line.trim()).find((line) => line !== '') || '';
  }

  function setStatus(text, exitStatus) {
    status.textContent = text;
    if (exitStatus === undefined) delete status.dataset.exitStatus;
    else status.dataset.exitStatus = String(exitStatus);
  }

  function checkPermutationText() {
    const refusal = module.ccall('noctivor_check_permutation_text', 'string', ['string'], [permutationField.value]);
    permutationProblem.textContent = refusal;
    return refusal;
  }

  function emptyFolder(folder) {
    const fs = module.FS;
    if (!fs.analyzePath(folder).exists) fs.mkdir(folder);
    for (const name of fs.readdir(folder)) {
      if (name !== '.' && name !== '..') fs.unlink(folder + '/' + name);
    }
  }

  // A name the module's file system takes: no slash, never empty.
  const imageName = (name) => name.replace(/[/\0]/g, '_').replace(/^\.*$/, 'disk.img');
  const imagePath = () => kImageFolder + '/' + source.image;

  // The runs of sectors that differ between the image as chosen and as saved,
  // as [start, end) byte offsets: all that a write in place needs to touch.
  function changedSectors(before, after) {
    const runs = [];
    for (let start = 0; start < after.length; start += kSectorBytes) {
      const end = Math.min(start + kSectorBytes, after.length);
      let same = end <= before.length;
      for (let i = start; same && i < end; ++i) same = before[i] === after[i];
      if (same) continue;
      const last = runs[runs.length - 1];
      if (last && last[1] === start) last[1] = end;
      else runs.push([start, end]);
    }
    return runs;
  }

  // The file the run saved, whatever the case of its name.
  function savedBytes() {
    const fs = module.FS;
    const name = fs.readdir(kDriveC).find((entry) => entry.toUpperCase() === kFileName);
    return name ? fs.readFile(kDriveC + '/' + name) : null;
  }

  async function abandonRun() {
    if (!running) return;
    abandoning = true;
    if (keyWaiter) {
      const wake = keyWaiter;
      keyWaiter = null;
      wake(null);
    }
    await running;
  }

  let savedFile = null;
  function offerDownload(bytes) {
    if (download.href) URL.revokeObjectURL(download.href);
    savedFile = bytes;
    download.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    download.download = source.image || kFileName;
    download.textContent = source.image ? 'Download the changed disk image ' + source.image
                                        : 'Download the new DUSKVEIL.CFG';
    download.hidden = false;
    saveAs.hidden = source.image !== null || typeof window.showSaveFilePicker !== 'function';
  }

  async function writeInto(handle, bytes) {
    // The browser writes a copy and puts it in place when it is closed.
    const writable = await handle.createWritable();
    await writable.write(bytes);
    await writable.close();
  }

  // Only the sectors the save changed, into the image itself; and only if it
  // still holds the bytes the run read, or another program's change would be
  // mixed with this one. Its time of change is no proof: it may not move.
  async function writeSectorsInto(handle, bytes, runs) {
    const now = new Uint8Array(await (await handle.getFile()).arrayBuffer());
    if (now.length !== source.bytes.length || now.some((byte, i) => byte !== source.bytes[i])) {
      throw new Error('the image was changed meanwhile by another program, so it was left as it is');
    }
    const writable = await handle.createWritable({ keepExistingData: true });
    for (const [start, end] of runs) {
      await writable.write({ type: 'write', position: start, data: bytes.subarray(start, end) });
    }
    await writable.close();
  }

  async function saveInPlace(handle, bytes, runs) {
    try {
      if ((await handle.queryPermission({ mode: 'readwrite' })) !== 'granted' &&
          (await handle.requestPermission({ mode: 'readwrite' })) !== 'granted') {
        return 'write access was not granted; use the download';
      }
      if (runs) await writeSectorsInto(handle, bytes, runs);
      else await writeInto(handle, bytes);
      return '';
    } catch (error) {
      return String(error && error.message ? error.message : error) + '; use the download';
    }
  }

  // The screen shows that the run is over: the last picture dimmed, the end in words over it.
  function showEnd(words) {
    document.body.dataset.run = 'ended';
    coverText.textContent = 'The run has ended: ' + words;
    cover.hidden = false;
    canvas.setAttribute('aria-label', `noctivor's screen, the run has ended: ${words}`);
  }

  async function finish(exitStatus) {
    const note = module.ccall('noctivor_run_note', 'string', [], []);
    if (exitStatus === 0 && source.image) {
      const bytes = module.FS.readFile(imagePath());
      const runs = changedSectors(source.bytes, bytes);
      const sectors = runs.reduce((sum, [start, end]) => sum + Math.ceil((end - start) / kSectorBytes), 0);
      offerDownload(bytes);
      let text = `Saved: the new password is in the changed disk image below (${sectors} sectors changed). ` +
        'Put it in place of the old image, with the emulator closed.';
      if (source.handle) {
        const problem = await saveInPlace(source.handle, bytes, runs);
        if (problem) text += ' Not saved in place: ' + problem + '.';
        else {
          savedInPlace.hidden = false;
          text = `Saved: the new password is written into the disk image you opened (${sectors} sectors changed); ` +
            'nothing more to do.';
        }
      }
      setStatus(text, 0);
      showEnd('the new password is saved');
    } else if (exitStatus === 0) {
      const bytes = savedBytes();
      offerDownload(bytes);
      let text = source.firstFile
        ? 'Saved: a new password file. Download it as DUSKVEIL.CFG and put it on drive C:, where the screen saver reads it.'
        : 'Saved: the new password is in the new DUSKVEIL.CFG below. Put it in place of the old one on drive C:, ' +
          'where the screen saver reads it, under the same name.';
      if (source.handle) {
        const problem = await saveInPlace(source.handle, bytes);
        if (problem) text += ' Not saved in place: ' + problem + '.';
        else {
          savedInPlace.hidden = false;
          text = 'Saved: the new password is written back into the DUSKVEIL.CFG you opened; nothing more to do.';
        }
      }
      setStatus(text, 0);
      showEnd('the new password is saved');
    } else if (exitStatus === 1) {
      setStatus('Fatal report: ' + firstLine(reportText), 1);
      runNote.textContent = note;
      runNote.hidden = note === '';
      showEnd('it failed; nothing was changed');
    } else if (exitStatus === 2) {
      setStatus('Five wrong keys: nothing was changed. Start again to try once more.', 2);
      showEnd('five wrong keys; nothing was changed');
    } else {
      setStatus('The run ended (status ' + exitStatus + '): nothing was changed.', exitStatus);
      showEnd('nothing was changed');
    }
    spoken.textContent = '';
    (download.hidden ? startAgain : download).focus();
  }

  async function run() {
    await abandonRun();
    const refusal = checkPermutationText();
    download.hidden = true;
    saveAs.hidden = true;
    savedInPlace.hidden = true;
    runNote.hidden = true;
    runNote.textContent = '';
    if (refusal) {
      setStatus(refusal, 5);
      return;
    }
    if (source.handle && !source.firstFile) {
      source.bytes = new Uint8Array(await (await source.handle.getFile()).arrayBuffer());
    }
    emptyFolder(kDriveC);
    emptyFolder(kImageFolder);
    source.bytes = await source.bytes;
    if (source.image) module.FS.writeFile(imagePath(), source.bytes);
    else if (!source.firstFile) module.FS.writeFile(kDriveC + '/' + kFileName, source.bytes);
    keyQueue.length = 0;
    abandoning = false;
    reportText = '';
    prompt = '';
    taken = 0;
    keysDelivered = 0;
    spoken.textContent = '';
    delete document.body.dataset.run;
    cover.hidden = true;
    startAgain.disabled = false;
    setStatus(source.firstFile
      ? 'Type the new password on the screen: 3 to 8 characters, then Enter.'
      : 'Type on the screen: first the current password, then the new one (3 to 8 characters) and Enter.');
    const thisRun = module.ccall('noctivor_run', 'number', ['string', 'number', 'number', 'string'],
                                 [permutationField.value, testClock, source.firstFile ? 1 : 0, source.image || ''],
                                 { async: true });
    running = thisRun;
    keysField.disabled = false;
    keysField.focus();
    const exitStatus = await thisRun;
    running = null;
    guardLeaving(false);
    if (!abandoning) {
      keysField.disabled = true;
      await finish(exitStatus);
    }
  }

  fileInput.addEventListener('change', async () => {
    const file = fileInput.files[0];
    if (!file) return;
    performance.mark('noctivor-file-chosen');
    // Read while the run gets ready; the run takes the bytes when it writes drive C:.
    source = { bytes: file.arrayBuffer().then((bytes) => new Uint8Array(bytes)), handle: null, firstFile: false, image: null };
    fileInput.value = '';  // the same file chosen again starts again
    await run();
  });

  imageInput.addEventListener('change', async () => {
    const file = imageInput.files[0];
    if (!file) return;
    imageInput.value = '';
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      setStatus('The disk image could not be read (' + (error && error.message ? error.message : error) + ').');
      return;
    }
    source = { bytes, handle: null, firstFile: false, image: imageName(file.name) };
    await run();
  });

  if (typeof window.showOpenFilePicker === 'function') {
    openInPlace.hidden = false;
    openInPlace.addEventListener('click', async () => {
      if (!module) return;
      let handle;
      try {
        [handle] = await window.showOpenFilePicker({
          types: [{ description: kFileName, accept: { 'application/octet-stream': ['.cfg', '.CFG'] } }],
        });
        await handle.requestPermission({ mode: 'readwrite' });
      } catch (error) {
        if (!handle) return;  // the picker was closed
      }
      source = { bytes: null, handle, firstFile: false, image: null };
      await run();
    });
    imageInPlace.hidden = false;
    imageInPlace.addEventListener('click', async () => {
      if (!module) return;
      let handle;
      try {
        [handle] = await window.showOpenFilePicker();
        await handle.requestPermission({ mode: 'readwrite' });
      } catch (error) {
        if (!handle) return;  // the picker was closed
      }
      source = { bytes: null, handle, firstFile: false, image: imageName(handle.name) };
      await run();
    });
  }

  makeNew.addEventListener('click', () => {
    source = { bytes: null, handle: null, firstFile: true, image: null };
    run();
  });

  saveAs.addEventListener('click', async () => {
    let handle;
    try {
      handle = await window.showSaveFilePicker({ suggestedName: kFileName });
    } catch (error) {
      return;  // the picker was closed
    }
    try {
      await writeInto(handle, savedFile);
      setStatus('Saved as ' + handle.name + '. Put it on drive C: as DUSKVEIL.CFG, where the screen saver reads it.', 0);
    } catch (error) {
      setStatus('Not saved (' + (error && error.message ? error.message : error) + '); use the download.', 0);
    }
  });

  startAgain.addEventListener('click', () => { if (source) run(); });
  permutationField.addEventListener('change', () => { if (module) checkPermutationText(); });

  // Offline after the first visit, and installable. The first visit's
  // caching of every file waits until the page is idle, so that it does not
  // race the program's start.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', () => (window.requestIdleCallback || setTimeout)(() => {
      navigator.serviceWorker.register('service-worker.js').catch(() => {});
    }));
  }

  // The page's first script compiles the WebAssembly as it arrives; the
  // module only instantiates it.
  function startModule() {
    createNoctivor({
      noctivorPage,
      instantiateWasm(imports, receive) {
        noctivorWasm.then((wasm) => WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm)))
          .catch(failedToStart);
        return {};
      },
    }).then((instance) => {
      module = instance;
      performance.mark('noctivor-ready');
      fileInput.disabled = false;
      openInPlace.disabled = false;
      imageInput.disabled = false;
      imageInPlace.disabled = false;
      makeNew.disabled = false;
      setStatus("Choose your DUSKVEIL.CFG, or the disk image that is drive C:, to change the screen saver's " +
                'password, or make a new password file.');
      document.body.dataset.ready = 'true';
    }, failedToStart);
  }

  // A page opened from file:// cannot load its WebAssembly: it must be served.
  function failedToStart(error) {
    setStatus('The program could not be loaded (' + error + '). Serve this directory over HTTP.');
  }

  // The program's script ran just before this one: the program starts at once.
  if (typeof createNoctivor === 'function') startModule();
  else failedToStart('noctivor_web.js did not load');
})();
