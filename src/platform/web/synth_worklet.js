// The audio worklet that plays the game's tones: the project's synth, compiled
// to its own small WebAssembly module, rendering at the device's rate.
class VextrelSynth extends AudioWorkletProcessor {
  constructor() {
    super();
    this.synth = null;
    this.waiting = [];
    this.wasPlaying = false;
    this.loudest = 0;
    this.port.onmessage = (event) => {
      if (event.data.module) {
        this.load(event.data.module, event.data.rateHz);
      } else if (this.synth) {
        this.handle(event.data);
      } else {
        this.waiting.push(event.data);
      }
    };
  }

  load(bytes, rateHz) {
    // The module asks for nothing the game uses; every import is a stub.
    const module = new WebAssembly.Module(bytes);
    const imports = {};
    for (const wanted of WebAssembly.Module.imports(module)) {
      imports[wanted.module] = imports[wanted.module] || {};
      imports[wanted.module][wanted.name] = () => 0;
    }
    const instance = new WebAssembly.Instance(module, imports);
    this.synth = instance.exports;
    if (this.synth._initialize) this.synth._initialize();
    this.synth.vextrel_synth_open(rateHz);
    for (const message of this.waiting) this.handle(message);
    this.waiting = [];
  }

  handle(message) {
    if (message.tone) this.synth.vextrel_synth_tone(message.tone[0], message.tone[1]);
    if (message.fade) this.synth.vextrel_synth_fade();
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (!this.synth || !out) return true;
    const at = this.synth.vextrel_synth_render(out.length);
    const samples = new Int16Array(this.synth.memory.buffer, at, out.length);
    for (let i = 0; i < out.length; i++) {
      out[i] = samples[i] / 32768;
      this.loudest = Math.max(this.loudest, Math.abs(out[i]));
    }
    // The page lets the device rest once the tones are over; it learns how loud they were.
    const playing = this.synth.vextrel_synth_pending() > 0;
    if (this.wasPlaying && !playing) {
      this.port.postMessage({quiet: true, loudest: this.loudest});
      this.loudest = 0;
    }
    this.wasPlaying = playing;
    return true;
  }
}

registerProcessor('vextrel-synth', VextrelSynth);
