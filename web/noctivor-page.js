// The page around the program: it chooses the password file, runs the
// dialogue on the canvas, and offers the new file when the run has saved it.
'use strict';

(() => {
  const kDriveC = '/drive-c';
  const kFileName = 'DUSKVEIL.CFG';

  // Test-only: ?test-clock=SECONDS fixes the clock at that many seconds since
  // midnight, so the page paints the colours of a native run under a frozen
  // clock. Never needed by a person.
  const params = new URLSearchParams(location.search);
  const testClock = params.has('test-clock') ? Number(params.get('test-clock')) : -1;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const status = document.getElementById('status');
  const fileInput = document.getElementById('password-file');
  const openInPlace = document.getElementById('open-in-place');
  const startAgain = document.getElementById('start-again');
  const download = document.getElementById('download');
  const savedInPlace = document.getElementById('saved-in-place');
  const permutationField = document.getElementById('permutation-text');
  const permutationProblem = document.getElementById('permutation-problem');

  // The canvas keeps 320 x 200 pixels; it is shown 4:3, at whole factors where they fit.
  function fitCanvas() {
    const width = document.getElementById('screen-area').clientWidth - 16;
    const height = window.innerHeight - 24;
    const factor = Math.floor(Math.min(width / 320, height / 240));
    let shownWidth, shownHeight;
    if (factor >= 1) {
      shownWidth = 320 * factor;
      shownHeight = 240 * factor;
    } else {
      shownWidth = Math.max(4, Math.min(width, height * 4 / 3));
      shownHeight = shownWidth * 3 / 4;
    }
    canvas.style.width = shownWidth + 'px';
    canvas.style.height = shownHeight + 'px';
  }
  window.addEventListener('resize', fitCanvas);
  fitCanvas();

  let module = null;
  let running = null;  // the promise of the run going on
  let source = null;   // { bytes, handle }: the file chosen, and where to save it back

  // Keys typed on the canvas while a run goes on, in order; the program takes
  // them one wait at a time. Nothing polls: a wait is a promise that the next
  // keydown resolves.
  const keyQueue = [];
  let keyWaiter = null;
  let abandoning = false;
  let reportText = '';

  canvas.addEventListener('keydown', (event) => {
    if (!running || event.metaKey || event.isComposing) return;
    event.preventDefault();
    const key = {
      key: event.key,
      code: event.code,
      shift: event.shiftKey,
      ctrl: event.ctrlKey,
      alt: event.altKey,
      altGraph: event.getModifierState('AltGraph'),
    };
    if (keyWaiter) {
      const wake = keyWaiter;
      keyWaiter = null;
      wake(key);
    } else {
      keyQueue.push(key);
    }
  });

  let painted = false;
  const noctivorPage = {
    paint(rgba) {
      context.putImageData(new ImageData(new Uint8ClampedArray(rgba), 320, 200), 0, 0);
      if (!painted) {
        painted = true;
        // When the first picture reaches the screen, for the benchmark.
        requestAnimationFrame(() => performance.mark('noctivor-first-frame'));
      }
    },
    nextKeyEvent() {
      if (abandoning) return Promise.resolve(null);
      if (keyQueue.length > 0) return Promise.resolve(keyQueue.shift());
      return new Promise((resolve) => { keyWaiter = resolve; });
    },
    discardKeys() {
      keyQueue.length = 0;
    },
    report(text) {
      if (reportText === '') setStatus('Fatal report: ' + firstLine(text) + ' (press a key on the screen)');
      reportText += text;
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

  function clearDriveC() {
    const fs = module.FS;
    if (!fs.analyzePath(kDriveC).exists) fs.mkdir(kDriveC);
    for (const name of fs.readdir(kDriveC)) {
      if (name !== '.' && name !== '..') fs.unlink(kDriveC + '/' + name);
    }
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

  function offerDownload(bytes) {
    if (download.href) URL.revokeObjectURL(download.href);
    download.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    download.hidden = false;
  }

  async function saveInPlace(handle, bytes) {
    try {
      if ((await handle.queryPermission({ mode: 'readwrite' })) !== 'granted' &&
          (await handle.requestPermission({ mode: 'readwrite' })) !== 'granted') {
        return 'write access was not granted; use the download';
      }
      // The browser writes a copy and puts it in place when it is closed.
      const writable = await handle.createWritable();
      await writable.write(bytes);
      await writable.close();
      return '';
    } catch (error) {
      return String(error && error.message ? error.message : error) + '; use the download';
    }
  }

  async function finish(exitStatus) {
    if (exitStatus === 0) {
      const bytes = savedBytes();
      offerDownload(bytes);
      let text = 'Saved: the new password is in the DUSKVEIL.CFG offered below.';
      if (source.handle) {
        const problem = await saveInPlace(source.handle, bytes);
        if (problem) text += ' Not saved in place: ' + problem + '.';
        else savedInPlace.hidden = false;
      }
      setStatus(text, 0);
    } else if (exitStatus === 1) {
      setStatus('Fatal report: ' + firstLine(reportText), 1);
    } else if (exitStatus === 2) {
      setStatus('Five wrong keys: nothing was changed.', 2);
    } else {
      setStatus('The run ended (status ' + exitStatus + '): nothing was changed.', exitStatus);
    }
  }

  async function run() {
    await abandonRun();
    const refusal = checkPermutationText();
    download.hidden = true;
    savedInPlace.hidden = true;
    if (refusal) {
      setStatus(refusal, 5);
      return;
    }
    if (source.handle) source.bytes = new Uint8Array(await (await source.handle.getFile()).arrayBuffer());
    clearDriveC();
    module.FS.writeFile(kDriveC + '/' + kFileName, source.bytes);
    keyQueue.length = 0;
    abandoning = false;
    reportText = '';
    startAgain.disabled = false;
    setStatus('Type on the screen: first the current password, then the new one (3 to 8 characters).');
    canvas.focus();
    const thisRun = module.ccall('noctivor_run', 'number', ['string', 'number'],
                                 [permutationField.value, testClock], { async: true });
    running = thisRun;
    const exitStatus = await thisRun;
    running = null;
    if (!abandoning) await finish(exitStatus);
  }

  fileInput.addEventListener('change', async () => {
    const file = fileInput.files[0];
    if (!file) return;
    performance.mark('noctivor-file-chosen');
    source = { bytes: new Uint8Array(await file.arrayBuffer()), handle: null };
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
      source = { bytes: null, handle };
      await run();
    });
  }

  startAgain.addEventListener('click', () => { if (source) run(); });
  permutationField.addEventListener('change', () => { if (module) checkPermutationText(); });

  createNoctivor({ noctivorPage }).then((instance) => {
    module = instance;
    performance.mark('noctivor-ready');
    fileInput.disabled = false;
    setStatus("Choose your DUSKVEIL.CFG to change the screen saver's password.");
    document.body.dataset.ready = 'true';
  }, (error) => {
    // A page opened from file:// cannot load its WebAssembly: it must be served.
    setStatus('The program could not be loaded (' + error + '). Serve this directory over HTTP.');
  });
})();
