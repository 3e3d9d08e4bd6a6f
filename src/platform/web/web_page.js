// The page's side of the web backend (an Emscripten --js-library): the canvas,
// keys, waits that a key or an animation frame ends early, sound through the
// audio worklet, the end of the program and libraries the player opens.
mergeInto(LibraryManager.library, {
  $VextrelPage: {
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
    restartFolder: null,
    restartWaiter: null,
    librariesOpened: 0,
    audio: null,
    synth: null,
    soundQuietTimer: null,
    keysRead: [],
    events: [],
    soundsPlayed: [],
    presents: 0,
    lastPresentMs: null,
    firstFrameMs: null,
    // Keys the page keeps waiting while the program is busy; a flood beyond is dropped.
    keysHeld: 64,
    // What the tests and the benchmark can look back on.
    keysReadHeld: 256,
    eventsHeld: 4096,
    quietSoundMs: 2000,

    open: function() {
      var page = VextrelPage;
      page.canvas = document.getElementById('screen');
      page.context = page.canvas.getContext('2d', {alpha: false});
      page.image = page.context.createImageData(640, 480);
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
      window.addEventListener('keydown', page.onKey, true);
      page.canvas.addEventListener('mousedown', page.onClick);
      var button = document.getElementById('fullscreen');
      if (button) button.addEventListener('click', page.toggleFullscreen);
      ['library-folder', 'library-files'].forEach(function(id) {
        var input = document.getElementById(id);
        if (input) input.addEventListener('change', function() { page.openLibrary(input); });
      });
      window.addEventListener('resize', page.fit);
      document.addEventListener('fullscreenchange', page.fit);
      page.fit();
      page.canvas.focus();
      window.vextrel = {
        state: function() { return page.restartWaiter ? 'ended' : 'running'; },
        keysRead: page.keysRead,
        events: page.events,
        lastPresentMs: function() { return page.lastPresentMs; },
        screenText: page.screenText,
        firstFrameMs: function() { return page.firstFrameMs; },
        presents: function() { return page.presents; },
        soundsPlayed: page.soundsPlayed,
        soundRunning: function() { return !!page.synth && page.audio.state === 'running'; },
      };
    },

    // The largest whole multiple of the screen in device pixels that fits.
    fit: function() {
      var page = VextrelPage;
      var ratio = window.devicePixelRatio || 1;
      var box = page.canvas.parentElement.getBoundingClientRect();
      var scale = Math.max(1, Math.floor(Math.min(box.width * ratio / 640, box.height * ratio / 480)));
      page.canvas.style.width = (640 * scale / ratio) + 'px';
      page.canvas.style.height = (480 * scale / ratio) + 'px';
    },

    toggleFullscreen: function() {
      var page = VextrelPage;
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else {
        page.canvas.parentElement.requestFullscreen().catch(function() {});
      }
      page.canvas.focus();
    },

    onKey: function(event) {
      var page = VextrelPage;
      if (event.target && event.target.tagName === 'INPUT') return;
      page.startSound();
      if (event.key === 'Enter' && event.altKey) {
        event.preventDefault();
        if (!event.repeat) page.toggleFullscreen();
        return;
      }
      // Browser and system shortcuts stay theirs; AltGr characters are typed text.
      var altGraph = event.getModifierState && event.getModifierState('AltGraph');
      if (event.metaKey || ((event.ctrlKey || event.altKey) && !altGraph)) return;
      event.preventDefault();
      if (page.restartWaiter) {
        if (!event.repeat) page.restart(page.folder);
        return;
      }
      if (page.keys.length < page.keysHeld) page.keys.push(event.key);
      if (page.sleeper && (page.sleeper.wakeOn & 1)) page.post({id: page.sleeper.id, wake: true});
    },

    onClick: function() {
      var page = VextrelPage;
      page.canvas.focus();
      page.startSound();
      if (page.restartWaiter) page.restart(page.folder);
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
      for (var i = 0; i < count; i++) {
        var x = HEAP32[(rects >> 2) + 4 * i], y = HEAP32[(rects >> 2) + 4 * i + 1];
        var width = HEAP32[(rects >> 2) + 4 * i + 2], height = HEAP32[(rects >> 2) + 4 * i + 3];
        var from = rgba + 4 * 640 * y, to = from + 4 * 640 * height;
        page.image.data.set(HEAPU8.subarray(from, to), 4 * 640 * y);
        page.context.putImageData(page.image, 0, 0, x, y, width, height);
      }
      page.presents++;
      page.lastPresentMs = performance.now();
      if (page.firstFrameMs === null) page.firstFrameMs = page.lastPresentMs;
      page.frameReady = false;
      page.requestFrame();
    },

    // The canvas as palette indices, read back as text by the program's own reader.
    screenText: function() {
      var page = VextrelPage;
      var shown = page.context.getImageData(0, 0, 640, 480).data;
      var colours = {};
      [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
          .forEach(function(rgb, index) { colours[rgb] = index; });
      var indices = _malloc(640 * 480);
      for (var i = 0; i < 640 * 480; i++) {
        var rgb = (shown[4 * i] << 16) | (shown[4 * i + 1] << 8) | shown[4 * i + 2];
        HEAPU8[indices + i] = rgb in colours ? colours[rgb] : 0;
      }
      var text = UTF8ToString(_vextrel_read_back(indices));
      _free(indices);
      return text;
    },

    // Browsers let sound start only from a key or a click.
    startSound: function() {
      var page = VextrelPage;
      if (page.audio) return;
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context || !window.AudioWorkletNode) return;
      page.audio = new Context();
      Promise.all([fetch('synth.wasm').then(function(r) { return r.arrayBuffer(); }),
                   page.audio.audioWorklet.addModule('synth_worklet.js')])
          .then(function(loaded) {
            var node = new AudioWorkletNode(page.audio, 'vextrel-synth',
                                            {numberOfInputs: 0, outputChannelCount: [1]});
            node.port.postMessage({module: loaded[0], rateHz: page.audio.sampleRate});
            node.port.onmessage = function(event) {
              if (!event.data.quiet) return;
              page.soundsPlayed.push({loudest: event.data.loudest, rateHz: page.audio.sampleRate});
              page.soundQuiet();
            };
            node.connect(page.audio.destination);
            page.synth = node;
            page.soundQuiet();
            var hint = document.getElementById('hint');
            if (hint) hint.hidden = true;
          })
          .catch(function(error) { console.error('vextrel: no sound, playing silently: ' + error); });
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

    openLibrary: function(input) {
      var page = VextrelPage;
      var files = Array.prototype.slice.call(input.files);
      input.blur();
      page.canvas.focus();
      if (!files.length) return;
      Promise.all(files.map(function(file) { return file.arrayBuffer(); })).then(function(contents) {
        var folder = '/opened' + (++page.librariesOpened);
        FS.mkdir(folder);
        // A folder's files are read by their names alone, as the index names them.
        files.forEach(function(file, i) {
          FS.writeFile(folder + '/' + file.name, new Uint8Array(contents[i]));
        });
        input.value = '';
        page.restart(folder);
      });
    },

    restart: function(folder) {
      var page = VextrelPage;
      page.folder = folder;
      var ended = document.getElementById('ended');
      if (ended) ended.hidden = true;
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
  vextrel_frame_ready: function() { return document.hidden || VextrelPage.frameReady ? 1 : 0; },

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
        stringToUTF8(chosen, folder, size);
        wakeUp();
      };
      if (page.restartFolder !== null) {
        var chosen = page.restartFolder;
        page.restartFolder = null;
        setTimeout(function() { deliver(chosen); }, 0);
        return;
      }
      var ended = document.getElementById('ended');
      if (ended) {
        ended.textContent = status === 0 ? 'The game has ended. Press a key or click to play again.'
                                         : 'The game ended on an error. Press a key or click to play again.';
        ended.hidden = false;
      }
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
    var name = ['print', 'clear', 'music', 'key', 'fatal', 'end'][kind];
    if (name === 'key') {
      page.keysRead.push(Array.from(HEAPU8.subarray(text, text + length)));
      if (page.keysRead.length > page.keysReadHeld) page.keysRead.shift();
    } else {
      page.events.push({kind: name, text: UTF8ToString(text, length), seconds: seconds});
      if (page.events.length > page.eventsHeld) page.events.shift();
    }
  },
});
