// The page's side of the web backend (an Emscripten --js-library): the canvas
// and its size, keys from a keyboard, a phone's keyboard, the key panel and taps,
// waits that a key or an animation frame ends early, sound through the audio
// worklet, the screen's text for screen readers, the end of the program and
// libraries the player opens.
mergeInto(LibraryManager.library, {
  $VextrelPage: {
    // The screen's size, palette and event kinds, from the program.
    screen: null,
    canvas: null,
    context: null,
    image: null,
    frameReady: true,
    framePending: false,
    keys: [],
    sleeper: null,
    channel: null,
    fixedTimeOfDay: null,
    folder: '/library',
    openedFolder: null,
    restartFolder: null,
    restartWaiter: null,
    librariesOpened: 0,
    hiddenMs: 0,
    hiddenSinceMs: null,
    starts: 1,
    audio: null,
    synth: null,
    synthFiles: null,
    soundQuietTimer: null,
    keysRead: [],
    events: [],
    soundsPlayed: [],
    presents: 0,
    lastPresentMs: null,
    firstFrameMs: null,
    spoken: '',
    spokenTimer: null,
    spokenDueMs: null,
    announced: null,
    barTimer: null,
    // Keys the page keeps waiting while the program is busy; a flood beyond is dropped.
    keysHeld: 64,
    // What the tests and the benchmark can look back on.
    keysReadHeld: 256,
    eventsHeld: 4096,
    quietSoundMs: 2000,
    // The screen's text is read again this long after the picture last changed,
    // and at least this often while it keeps changing.
    spokenSettleMs: 250,
    spokenLongestMs: 1000,
    barShownMs: 3000,
    // The text field a phone's keyboard types into holds this, so that a
    // Backspace always has something to delete.
    typingBaseline: ' ',
    // Keys that stay the browser's although the game could read them: moving
    // the focus, reloading, the browser's fullscreen and its tools.
    browserKeys: ['Tab', 'F5', 'F11', 'F12'],
    // A tap where the game waits for any key; the round and the prompts drop it.
    tapKey: ' ',

    open: function() {
      var page = VextrelPage;
      page.screen = JSON.parse(UTF8ToString(_vextrel_page_constants()));
      page.announced = new Set();
      page.canvas = document.getElementById('screen');
      page.canvas.width = page.screen.width;
      page.canvas.height = page.screen.height;
      page.context = page.canvas.getContext('2d', {alpha: false});
      page.image = page.context.createImageData(page.screen.width, page.screen.height);
      var clock = /^(\d\d):(\d\d):(\d\d(?:\.\d+)?)$/.exec(
          new URLSearchParams(location.search).get('clock') || '');
      if (clock) page.fixedTimeOfDay = +clock[1] * 3600 + +clock[2] * 60 + +clock[3];
      // Timers set from a message task are not nested, so the browser's 4 ms
      // floor for nested timers never applies to a wait.
      page.channel = new MessageChannel();
      page.channel.port1.onmessage = function(event) {
        var sleeper = page.sleeper;
        if (!sleeper || sleeper.id !== event.data.id) return;
        if (event.data.wake) {
          page.wakeSleeper();
        } else {
          sleeper.timer = setTimeout(page.wakeSleeper, event.data.milliseconds);
        }
      };
      window.addEventListener('keydown', page.onKey);
      page.canvas.addEventListener('pointerdown', page.onTap);
      document.addEventListener('pointerdown', page.onAnyPointer, true);
      document.addEventListener('pointermove', function(event) {
        if (event.pointerType === 'mouse') page.showBar();
      });
      document.addEventListener('focusin', page.showBar);
      page.control('fullscreen', page.toggleFullscreen);
      page.control('open-folder', function() { document.getElementById('library-folder').click(); });
      page.control('open-files', function() { document.getElementById('library-files').click(); });
      page.control('keypad-toggle', page.toggleKeypad);
      page.control('typing-toggle', page.startTyping);
      ['library-folder', 'library-files'].forEach(function(id) {
        var input = document.getElementById(id);
        input.addEventListener('change', function() { page.openLibrary(input); });
      });
      page.openTyping();
      page.openKeypad();
      document.addEventListener('visibilitychange', page.onVisibility);
      if (document.hidden) page.hiddenSinceMs = performance.now();
      window.addEventListener('resize', page.fit);
      // The room changes with the key panel and the toolbar's lines too.
      new ResizeObserver(page.fit).observe(page.canvas.parentElement);
      page.watchPixelRatio();
      if (window.visualViewport) window.visualViewport.addEventListener('resize', page.fit);
      document.addEventListener('fullscreenchange', page.fit);
      page.fit();
      page.canvas.focus();
      page.prefetchSound();
      page.showBar();
      if (window.vextrelLoaded) window.vextrelLoaded();
      window.vextrel = {
        state: function() { return page.restartWaiter ? 'ended' : 'running'; },
        keysRead: page.keysRead,
        events: page.events,
        lastPresentMs: function() { return page.lastPresentMs; },
        screenText: page.screenText,
        spokenText: function() { return page.spoken; },
        firstFrameMs: function() { return page.firstFrameMs; },
        presents: function() { return page.presents; },
        soundsPlayed: page.soundsPlayed,
        soundRunning: function() { return !!page.synth && page.audio.state === 'running'; },
        soundLoaded: function() { return !!page.synth; },
        librariesOpened: function() { return page.librariesOpened; },
        starts: function() { return page.starts; },
        palette: page.screen.palette,
      };
    },

    // A button of the page: a click, Enter or Space runs it, and the game has
    // the keys again afterwards.
    control: function(id, action) {
      var button = document.getElementById(id);
      button.addEventListener('click', function(event) {
        action(event);
        if (id !== 'typing-toggle') VextrelPage.canvas.focus();
      });
    },

    // The screen fills the space it has: a whole multiple of device pixels
    // where one of 2 or more fits, else the largest size that fits.
    fit: function() {
      var page = VextrelPage;
      var ratio = window.devicePixelRatio || 1;
      var box = page.canvas.parentElement.getBoundingClientRect();
      var height = box.height;
      // A phone's keyboard covers the bottom of the page without resizing it.
      var view = window.visualViewport;
      if (view && view.height < window.innerHeight) height = Math.min(height, view.height - box.top);
      var width = page.screen.width, tall = page.screen.height;
      var scale = Math.floor(Math.min(box.width * ratio / width, height * ratio / tall));
      var devicePixels = scale >= 2 ? width * scale
                                    : Math.floor(Math.min(box.width * ratio, height * ratio * width / tall));
      var cssWidth = Math.max(devicePixels, 1) / ratio;
      page.canvas.style.width = cssWidth + 'px';
      page.canvas.style.height = (cssWidth * tall / width) + 'px';
    },

    // A window moved to another screen, or zoomed, changes the pixel ratio alone.
    watchPixelRatio: function() {
      var page = VextrelPage;
      if (!window.matchMedia) return;
      var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      query.addEventListener('change', function() {
        page.fit();
        page.watchPixelRatio();
      }, {once: true});
    },

    toggleFullscreen: function() {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else {
        document.documentElement.requestFullscreen().catch(function() {});
      }
    },

    // The toolbar lies over the screen's edge and goes once the player plays,
    // unless it has the focus or something to say.
    showBar: function() {
      var page = VextrelPage;
      var bar = document.getElementById('bar');
      bar.classList.remove('quiet');
      clearTimeout(page.barTimer);
      page.barTimer = setTimeout(function() {
        var speaking = Array.prototype.some.call(bar.querySelectorAll('.message'),
                                                 function(m) { return !m.hidden; });
        if (!bar.contains(document.activeElement) && !speaking) bar.classList.add('quiet');
      }, page.barShownMs);
    },

    // Keys aimed at a control, the browser's shortcuts and keys the game does
    // not read stay the browser's.
    onKey: function(event) {
      var page = VextrelPage;
      var target = event.target;
      var typing = target && target.id === 'typing';
      if (target && target !== page.canvas && !typing && target !== document.body &&
          target !== document.documentElement) {
        return;
      }
      if (event.key === 'Enter' && event.altKey) {
        event.preventDefault();
        if (!event.repeat) page.toggleFullscreen();
        return;
      }
      var altGraph = event.getModifierState && event.getModifierState('AltGraph');
      if (event.metaKey || ((event.ctrlKey || event.altKey) && !altGraph)) return;
      // A phone's keyboard says "Unidentified" (229) and sends the text as input.
      if (event.isComposing || event.keyCode === 229) return;
      if (page.browserKeys.indexOf(event.key) >= 0 || !page.takesKey(event.key)) return;
      event.preventDefault();
      page.startSound();
      if (!event.repeat || !page.restartWaiter) page.give(event.key);
    },

    takesKey: function(name) {
      var bytes = lengthBytesUTF8(name) + 1;
      var at = _malloc(bytes);
      stringToUTF8(name, at, bytes);
      var taken = _vextrel_takes_key(at);
      _free(at);
      return taken !== 0;
    },

    // One key for the game by its DOM name, from any source; after the end it
    // starts the game again.
    give: function(name) {
      var page = VextrelPage;
      if (page.restartWaiter) {
        page.restart(page.folder);
        return;
      }
      if (page.keys.length < page.keysHeld) page.keys.push(name);
      if (page.sleeper && (page.sleeper.wakeOn & 1)) page.post({id: page.sleeper.id, wake: true});
    },

    // A tap or a click on the screen is a key where the game waits for any key;
    // where it reads a line it brings up a keyboard instead.
    onTap: function(event) {
      var page = VextrelPage;
      event.preventDefault();
      page.canvas.focus();
      page.startSound();
      if (page.restartWaiter) {
        page.restart(page.folder);
      } else if (!_vextrel_reading_line()) {
        page.give(page.tapKey);
      } else if (event.pointerType !== 'mouse' && document.getElementById('keypad').hidden) {
        page.startTyping();
      }
    },

    // Any tap starts the sound; one beside the screen and the keys shows the toolbar.
    onAnyPointer: function(event) {
      var page = VextrelPage;
      page.startSound();
      if (event.target !== page.canvas && !document.getElementById('keypad').contains(event.target)) {
        page.showBar();
      }
    },

    // The field a phone's system keyboard types into: what arrives there goes
    // to the game through the same key names as a desktop's keys.
    openTyping: function() {
      var page = VextrelPage;
      var field = document.getElementById('typing');
      field.value = page.typingBaseline;
      field.addEventListener('beforeinput', function(event) {
        if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
          event.preventDefault();
          page.startSound();
          page.give('Enter');
        }
      });
      field.addEventListener('input', function(event) {
        if (event.isComposing) return;
        page.takeTyped(field);
      });
      field.addEventListener('compositionend', function() { page.takeTyped(field); });
    },

    takeTyped: function(field) {
      var page = VextrelPage;
      var value = field.value;
      page.startSound();
      if (value.length < page.typingBaseline.length) {
        page.give('Backspace');
      } else {
        Array.from(value.slice(page.typingBaseline.length)).forEach(function(character) {
          page.give(character === '\n' ? 'Enter' : character);
        });
      }
      field.value = page.typingBaseline;
      field.setSelectionRange(field.value.length, field.value.length);
    },

    startTyping: function() {
      var field = document.getElementById('typing');
      field.focus({preventScroll: true});
      field.setSelectionRange(field.value.length, field.value.length);
    },

    // The key panel for thumbs: shown at the start on a touch screen, hideable.
    openKeypad: function() {
      var page = VextrelPage;
      var keypad = document.getElementById('keypad');
      var shifted = false;
      var shift = null;
      var rows = ['1234567890', 'qwertyuiop', 'asdfghjkl', '\u21e7zxcvbnm\u232b', 'Esc \u21b5'];
      var names = {'\u21e7': 'Shift', '\u232b': 'Backspace', 'Esc': 'Escape', ' ': ' ', '\u21b5': 'Enter'};
      var labels = {'\u21e7': 'Shift', '\u232b': 'Backspace', 'Esc': 'Escape', ' ': 'Space',
                    '\u21b5': 'Enter'};
      rows.forEach(function(row) {
        var line = document.createElement('div');
        line.className = 'keyrow';
        var keys = row === 'Esc \u21b5' ? ['Esc', ' ', '\u21b5'] : Array.from(row);
        keys.forEach(function(key) {
          var button = document.createElement('button');
          button.type = 'button';
          button.textContent = key === ' ' ? 'space' : key;
          button.dataset.key = names[key] || key;
          if (labels[key]) button.setAttribute('aria-label', labels[key]);
          if (names[key]) button.className = 'wide';
          if (key === '\u21e7') shift = button;
          // The panel never takes the focus, so a phone's keyboard does not come up.
          button.addEventListener('pointerdown', function(event) { event.preventDefault(); });
          button.addEventListener('click', function() {
            var name = button.dataset.key;
            if (name === 'Shift') {
              shifted = !shifted;
              shift.setAttribute('aria-pressed', String(shifted));
              keypad.classList.toggle('shifted', shifted);
              return;
            }
            page.startSound();
            page.give(shifted && name.length === 1 ? name.toUpperCase() : name);
            if (shifted && name.length === 1) {
              shifted = false;
              shift.setAttribute('aria-pressed', 'false');
              keypad.classList.remove('shifted');
            }
          });
          line.appendChild(button);
        });
        keypad.appendChild(line);
      });
      shift.setAttribute('aria-pressed', 'false');
      var touch = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
      page.showKeypad(touch);
    },

    showKeypad: function(shown) {
      document.getElementById('keypad').hidden = !shown;
      document.getElementById('stage').classList.toggle('with-keys', shown);
      document.getElementById('keypad-toggle').setAttribute('aria-pressed', String(shown));
      VextrelPage.fit();
    },

    toggleKeypad: function() { VextrelPage.showKeypad(document.getElementById('keypad').hidden); },

    onVisibility: function() {
      var page = VextrelPage;
      if (document.hidden) {
        page.hiddenSinceMs = performance.now();
        return;
      }
      if (page.hiddenSinceMs !== null) page.hiddenMs += performance.now() - page.hiddenSinceMs;
      page.hiddenSinceMs = null;
      // Back in sight: the game goes on and the picture is made current at the next frame.
      if (page.sleeper) page.post({id: page.sleeper.id, wake: true});
    },

    post: function(message) { VextrelPage.channel.port2.postMessage(message); },

    sleep: function(milliseconds, wakeOn, wakeUp) {
      var page = VextrelPage;
      var id = (page.sleeper ? page.sleeper.id : 0) + 1;
      page.sleeper = {id: id, wakeOn: wakeOn, wakeUp: wakeUp, timer: null};
      if (page.restartFolder !== null || ((wakeOn & 1) && page.keys.length)) {
        page.post({id: id, wake: true});
        return;
      }
      if (wakeOn & 2) page.requestFrame();
      if (milliseconds > 0) {
        page.post({id: id, milliseconds: milliseconds});
      } else if (!(wakeOn & 2)) {
        page.post({id: id, wake: true});
      }
    },

    wakeSleeper: function() {
      var page = VextrelPage;
      var sleeper = page.sleeper;
      if (!sleeper) return;
      page.sleeper = null;
      clearTimeout(sleeper.timer);
      sleeper.wakeUp();
    },

    requestFrame: function() {
      var page = VextrelPage;
      if (page.framePending) return;
      page.framePending = true;
      requestAnimationFrame(function() {
        page.framePending = false;
        page.frameReady = true;
        // Presenting inside the frame's callback shows the picture in this frame.
        if (page.sleeper && (page.sleeper.wakeOn & 2)) page.wakeSleeper();
      });
    },

    present: function(rgba, rects, count) {
      var page = VextrelPage;
      var rowBytes = 4 * page.screen.width;
      for (var i = 0; i < count; i++) {
        var x = HEAP32[(rects >> 2) + 4 * i], y = HEAP32[(rects >> 2) + 4 * i + 1];
        var width = HEAP32[(rects >> 2) + 4 * i + 2], height = HEAP32[(rects >> 2) + 4 * i + 3];
        var from = rgba + rowBytes * y, to = from + rowBytes * height;
        page.image.data.set(HEAPU8.subarray(from, to), rowBytes * y);
        page.context.putImageData(page.image, 0, 0, x, y, width, height);
      }
      page.presents++;
      page.lastPresentMs = performance.now();
      if (page.firstFrameMs === null) {
        page.firstFrameMs = page.lastPresentMs;
        document.documentElement.classList.add('playing');
      }
      page.frameReady = false;
      page.requestFrame();
      page.speakSoon();
    },

    // The screen's text in the mirror, read once the picture settles (the
    // title's animation never does, so at least once a second).
    speakSoon: function() {
      var page = VextrelPage;
      var now = performance.now();
      if (page.spokenDueMs === null) page.spokenDueMs = now + page.spokenLongestMs;
      clearTimeout(page.spokenTimer);
      page.spokenTimer = setTimeout(page.speak, Math.min(page.spokenSettleMs, page.spokenDueMs - now));
    },

    // Lines new on this screen go to the live region; a cleared screen starts afresh.
    speak: function() {
      var page = VextrelPage;
      page.spokenDueMs = null;
      var text = UTF8ToString(_vextrel_spoken_screen());
      if (text === page.spoken) return;
      page.spoken = text;
      var lines = text.split('\n').filter(function(line) { return line; });
      var mirror = document.getElementById('mirror');
      mirror.replaceChildren.apply(mirror, lines.map(function(line) {
        var row = document.createElement('p');
        row.textContent = line;
        return row;
      }));
      var fresh = lines.filter(function(line) {
        return line !== '(picture)' && !page.announced.has(line);
      });
      fresh.forEach(function(line) { page.announced.add(line); });
      if (fresh.length) document.getElementById('announce').textContent = fresh.join('. ');
    },

    // The canvas as palette indices, read back as text by the program's own reader.
    screenText: function() {
      var page = VextrelPage;
      var pixels = page.screen.width * page.screen.height;
      var shown = page.context.getImageData(0, 0, page.screen.width, page.screen.height).data;
      var colours = {};
      page.screen.palette.forEach(function(rgb, index) { colours[rgb] = index; });
      var indices = _malloc(pixels);
      for (var i = 0; i < pixels; i++) {
        var rgb = (shown[4 * i] << 16) | (shown[4 * i + 1] << 8) | shown[4 * i + 2];
        HEAPU8[indices + i] = rgb in colours ? colours[rgb] : 0;
      }
      var text = UTF8ToString(_vextrel_read_back(indices));
      _free(indices);
      return text;
    },

    // The sound's two files come at once, so a page that loses its connection
    // after loading still plays.
    prefetchSound: function() {
      var page = VextrelPage;
      var worklet = window.AudioContext && window.AudioWorkletNode;
      if (!worklet) {
        page.say('no-sound', 'This browser has no audio worklet: the game plays silently.');
        return;
      }
      page.synthFiles = Promise.all([
        fetch('synth.wasm').then(page.loaded),
        fetch('synth_worklet.js').then(page.loaded).then(function(code) {
          return URL.createObjectURL(new Blob([code], {type: 'text/javascript'}));
        }),
      ]);
      page.synthFiles.catch(function(error) {
        page.say('no-sound', 'The sound could not be loaded (' + error.message + '): the game plays silently.');
      });
    },

    loaded: function(response) {
      if (!response.ok) throw new Error(response.url + ': ' + response.status + ' ' + response.statusText);
      return response.arrayBuffer();
    },

    // A line of the toolbar that stays until it is taken back (text '').
    say: function(id, text) {
      var line = document.getElementById(id);
      line.textContent = text;
      line.hidden = !text;
      VextrelPage.showBar();
    },

    // Browsers let sound start only from a key, a tap or a click.
    startSound: function() {
      var page = VextrelPage;
      if (page.audio || !page.synthFiles) return;
      page.audio = new AudioContext();
      page.synthFiles
          .then(function(files) {
            return page.audio.audioWorklet.addModule(files[1]).then(function() { return files[0]; });
          })
          .then(function(module) {
            var node = new AudioWorkletNode(page.audio, 'vextrel-synth',
                                            {numberOfInputs: 0, outputChannelCount: [1]});
            node.port.postMessage({module: module, rateHz: page.audio.sampleRate});
            node.port.onmessage = function(event) {
              if (!event.data.quiet) return;
              page.soundsPlayed.push({loudest: event.data.loudest, rateHz: page.audio.sampleRate});
              page.soundQuiet();
            };
            node.connect(page.audio.destination);
            page.synth = node;
            page.soundQuiet();
            page.say('hint', '');
          })
          .catch(function(error) {
            page.say('hint', '');
            page.say('no-sound', 'The sound could not start (' + error.message + '): the game plays silently.');
          });
    },

    // A running audio device keeps a thread busy; a quiet game lets it rest.
    soundQuiet: function() {
      var page = VextrelPage;
      clearTimeout(page.soundQuietTimer);
      page.soundQuietTimer = setTimeout(function() { page.audio.suspend(); }, page.quietSoundMs);
    },

    tone: function(hz, seconds) {
      var page = VextrelPage;
      if (!page.synth) return;
      clearTimeout(page.soundQuietTimer);
      if (page.audio.state !== 'running') page.audio.resume();
      page.synth.port.postMessage({tone: [hz, seconds]});
    },

    // A folder keeps its subfolders, as the index may name files in them; the
    // library opened before is removed, so its memory goes back.
    openLibrary: function(input) {
      var page = VextrelPage;
      var files = Array.prototype.slice.call(input.files);
      input.value = '';
      page.canvas.focus();
      if (!files.length) return;
      Promise.all(files.map(function(file) { return file.arrayBuffer(); })).then(function(contents) {
        if (page.openedFolder) {
          // The program is about to start again in the new folder; it may not
          // remove the one it stands in.
          FS.chdir('/');
          page.removeTree(page.openedFolder);
        }
        var folder = '/opened' + (++page.librariesOpened);
        FS.mkdir(folder);
        files.forEach(function(file, i) {
          // The chosen folder's own name comes first in a relative path.
          var parts = (file.webkitRelativePath || file.name).split('/');
          if (parts.length > 1) parts.shift();
          var at = folder;
          parts.slice(0, -1).forEach(function(part) {
            at += '/' + part;
            if (!FS.analyzePath(at).exists) FS.mkdir(at);
          });
          FS.writeFile(at + '/' + parts[parts.length - 1], new Uint8Array(contents[i]));
        });
        page.openedFolder = folder;
        page.say('findings-text', '');
        document.getElementById('findings').hidden = true;
        page.restart(folder);
      });
    },

    removeTree: function(path) {
      FS.readdir(path).forEach(function(name) {
        if (name === '.' || name === '..') return;
        var child = path + '/' + name;
        if (FS.isDir(FS.stat(child).mode)) {
          VextrelPage.removeTree(child);
        } else {
          FS.unlink(child);
        }
      });
      FS.rmdir(path);
    },

    restart: function(folder) {
      var page = VextrelPage;
      page.folder = folder;
      page.say('ended', '');
      if (page.restartWaiter) {
        var waiter = page.restartWaiter;
        page.restartWaiter = null;
        waiter(folder);
      } else {
        page.restartFolder = folder;
        if (page.sleeper) page.post({id: page.sleeper.id, wake: true});
      }
    },
  },

  vextrel_page_open__deps: ['$VextrelPage'],
  vextrel_page_open: function() { VextrelPage.open(); },

  vextrel_time_of_day__deps: ['$VextrelPage'],
  vextrel_time_of_day: function() {
    if (VextrelPage.fixedTimeOfDay !== null) return VextrelPage.fixedTimeOfDay;
    var now = new Date();
    return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() +
           now.getMilliseconds() / 1000;
  },

  vextrel_frame_ready__deps: ['$VextrelPage'],
  vextrel_frame_ready: function() { return !document.hidden && VextrelPage.frameReady ? 1 : 0; },

  vextrel_page_hidden: function() { return document.hidden ? 1 : 0; },

  vextrel_hidden_seconds__deps: ['$VextrelPage'],
  vextrel_hidden_seconds: function() {
    var page = VextrelPage;
    var now = page.hiddenSinceMs === null ? 0 : performance.now() - page.hiddenSinceMs;
    return (page.hiddenMs + now) / 1000;
  },

  vextrel_present__deps: ['$VextrelPage'],
  vextrel_present: function(rgba, rects, count) { VextrelPage.present(rgba, rects, count); },

  vextrel_wait__deps: ['$VextrelPage'],
  vextrel_wait: function(milliseconds, wakeOn) {
    return Asyncify.handleSleep(function(wakeUp) {
      VextrelPage.sleep(milliseconds, wakeOn, wakeUp);
    });
  },

  vextrel_take_key__deps: ['$VextrelPage'],
  vextrel_take_key: function(name, size) {
    if (!VextrelPage.keys.length) return -1;
    return stringToUTF8(VextrelPage.keys.shift(), name, size);
  },

  vextrel_restart_wanted__deps: ['$VextrelPage'],
  vextrel_restart_wanted: function() { return VextrelPage.restartFolder !== null ? 1 : 0; },

  vextrel_wait_for_restart__deps: ['$VextrelPage'],
  vextrel_wait_for_restart: function(status, folder, size) {
    return Asyncify.handleSleep(function(wakeUp) {
      var page = VextrelPage;
      page.keys.length = 0;
      var deliver = function(chosen) {
        page.starts++;
        stringToUTF8(chosen, folder, size);
        wakeUp();
      };
      if (page.restartFolder !== null) {
        var chosen = page.restartFolder;
        page.restartFolder = null;
        setTimeout(function() { deliver(chosen); }, 0);
        return;
      }
      page.say('ended', status === 0 ? 'The game has ended. Press a key or tap the screen to play again.'
                                     : 'The game ended on an error. Press a key or tap the screen to play again.');
      document.getElementById('announce').textContent = document.getElementById('ended').textContent;
      page.restartWaiter = deliver;
    });
  },

  vextrel_tone__deps: ['$VextrelPage'],
  vextrel_tone: function(hz, seconds) { VextrelPage.tone(hz, seconds); },

  vextrel_stop_sound__deps: ['$VextrelPage'],
  vextrel_stop_sound: function() {
    if (VextrelPage.synth) VextrelPage.synth.port.postMessage({fade: true});
  },

  vextrel_record__deps: ['$VextrelPage'],
  vextrel_record: function(kind, text, length, seconds) {
    var page = VextrelPage;
    var name = page.screen.events[kind];
    if (name === 'key') {
      page.keysRead.push(Array.from(HEAPU8.subarray(text, text + length)));
      if (page.keysRead.length > page.keysReadHeld) page.keysRead.shift();
    } else {
      if (name === 'clear') page.announced.clear();
      page.events.push({kind: name, text: UTF8ToString(text, length), seconds: seconds});
      if (page.events.length > page.eventsHeld) page.events.shift();
    }
  },

  vextrel_library_stop__deps: ['$VextrelPage'],
  vextrel_library_stop: function(text) {
    VextrelPage.say('findings-text', UTF8ToString(text));
    document.getElementById('findings').hidden = false;
  },
});
