// The browser's build of the core against the desktop's: the same requests
// go to the WebAssembly module and to hlv_core_reference (built from the
// desktop's library), and the answers must be the same.
//   HLV_BUILD_DIR      the desktop build (hlv_core_reference), default build/
//   HLV_WEB_BUILD_DIR  the browser build (core/hlv_core.mjs), default build-web/
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const nativeBuild = process.env.HLV_BUILD_DIR || path.join(repo, 'build');
const webBuild = process.env.HLV_WEB_BUILD_DIR || path.join(repo, 'build-web');
const reference = path.join(nativeBuild, 'tests/web/hlv_core_reference');

function native(request) {
  const out = execFileSync(reference, [], { input: JSON.stringify(request), maxBuffer: 1 << 28 });
  return JSON.parse(out.toString('utf8'));
}

// A module of its own: the settings and edits the core keeps start afresh.
async function freshCore() {
  const { createHlvCore } = await import(pathToFileURL(path.join(webBuild, 'core/hlv_core.mjs')));
  return createHlvCore({ wasmBinary: fs.readFileSync(path.join(webBuild, 'core/hlv_core_wasm.wasm')) });
}

let core;
before(async () => {
  core = await freshCore();
});

// A small deterministic generator, so a failure can be repeated.
function generator(seed) {
  let state = seed >>> 0;
  return (n) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % n;
  };
}

// The values where the curve's formulas change branch or round, and the ends.
const EDGES = [0, 1, 2, 63, 126, 127, 128, 129, 200, 252, 253, 254];

function curveParameterSets() {
  const sets = [];
  // Bending and symmetry at every edge against each other, with windows
  // that are full, narrow, reversed and empty.
  const windows = [[0, 254], [100, 101], [254, 0], [127, 127], [1, 253]];
  for (const bending of EDGES) {
    for (const symmetry of EDGES) {
      for (const [smin, smax] of windows) {
        for (const [mmin, mmax] of windows) sets.push([bending, symmetry, smin, smax, mmin, mmax, 0, 0]);
      }
    }
  }
  const next = generator(20270104);
  for (let i = 0; i < 20000; ++i) sets.push(Array.from({ length: 8 }, () => next(255)));
  return sets;
}

describe('curves', () => {
  test('the curve and its table are the same as the desktop\'s for every parameter set', () => {
    const sets = curveParameterSets();
    const expected = native({ curves: sets });
    const mismatches = [];
    sets.forEach((params, i) => {
      const curve = core.curve(params);
      if (JSON.stringify(curve.table) !== JSON.stringify(expected.tables[i]) ||
          JSON.stringify(curve.y) !== JSON.stringify(expected.y[i])) {
        mismatches.push(params);
      }
    });
    assert.equal(sets.length, expected.tables.length);
    assert.deepEqual(mismatches.slice(0, 5), [], `${mismatches.length} of ${sets.length} sets differ`);
  });

  test('a parameter outside the sliders is refused, not clamped', () => {
    assert.throws(() => core.curve([127, 127, 0, 255, 0, 254, 0, 0]), { name: 'HlvError', badArgument: true });
    assert.throws(() => core.curve([127, 127, 0, 254]), { name: 'HlvError' });
  });
});

function presetSlots(next) {
  return [0, 1, 2, 3].map((s) => ({
    midiChannel: next(17),
    midiCC: next(128),
    deviceOption: next(256),
    midiMessage: next(5),
    curveParams: Array.from({ length: 8 }, () => next(255)),
  }));
}

describe('presets', () => {
  const names = ['Breath', 'Bïte', 'Nod', ''];

  test('the two builds write the same files and each reads the other\'s', () => {
    const next = generator(7);
    for (let round = 0; round < 20; ++round) {
      const slots = presetSlots(next);
      const filler = Array.from({ length: 16 }, () => next(0x7fffffff));
      const expected = native({ encode: { slots, names, filler } });

      const hlv = core.encodePreset('hlv', slots, names, { filler });
      assert.deepEqual(Array.from(hlv), expected.hlv, `round ${round}: .hlv bytes`);
      const json = core.encodePreset('json', slots, names);
      assert.equal(json, expected.json, `round ${round}: .json text`);

      const readByWasm = core.decodePreset(Uint8Array.from(expected.hlv), 'hlv');
      assert.equal(readByWasm.status, 'ok');
      assert.deepEqual(readByWasm.slots, slots);
      const jsonReadByWasm = core.decodePreset(expected.json, 'json');
      assert.deepEqual([jsonReadByWasm.status, jsonReadByWasm.slots, jsonReadByWasm.names], ['ok', slots, names]);

      const readNatively = native({ decode: { bytes: Array.from(hlv), kind: 'hlv' } });
      assert.deepEqual([readNatively.status, readNatively.slots], ['ok', slots]);
      const jsonReadNatively = native({ decode: { bytes: Array.from(Buffer.from(json)), kind: 'json' } });
      assert.deepEqual([jsonReadNatively.status, jsonReadNatively.slots, jsonReadNatively.names], ['ok', slots, names]);
    }
  });

  test('damaged, foreign and newer presets get the same verdict from both builds', () => {
    const slots = [0, 1, 2, 3].map((s) => core.defaultSlotValues(s));
    const good = Array.from(core.encodePreset('hlv', slots));
    const text = core.encodePreset('json', slots);
    const newer = JSON.parse(text);
    newer.version = 2;
    const outOfRange = JSON.parse(text);
    outOfRange.slots[1].Bending = 300;
    const disagreeing = JSON.parse(text);
    disagreeing.slots[0]['MIDI CC'] = { number: 2, name: 'Modulation Wheel' };
    const flipped = good.slice();
    flipped[100] ^= 0x10;
    const cases = [
      ['truncated .hlv', good.slice(0, 200), 'hlv'],
      ['a flipped bit', flipped, 'hlv'],
      ['empty', [], null],
      ['text that is no preset', Array.from(Buffer.from('hello')), null],
      ['a newer readable preset', Array.from(Buffer.from(JSON.stringify(newer))), 'json'],
      ['a value out of range', Array.from(Buffer.from(JSON.stringify(outOfRange))), null],
      ['a number and a name that disagree', Array.from(Buffer.from(JSON.stringify(disagreeing))), 'json'],
      ['a .hlv told by its bytes', good, null],
    ];
    for (const [what, bytes, kind] of cases) {
      const expected = native({ decode: { bytes, kind } });
      const actual = core.decodePreset(Uint8Array.from(bytes), kind, 'x');
      assert.deepEqual(
        { status: actual.status, slots: actual.slots, warnings: actual.warnings },
        { status: expected.status, slots: expected.slots, warnings: expected.warnings },
        what,
      );
    }
  });

  test('a preset with a value no control can take is not written', () => {
    const slots = [0, 1, 2, 3].map((s) => core.defaultSlotValues(s));
    slots[2].midiChannel = 17;
    assert.throws(() => core.encodePreset('hlv', slots), { message: 'slot 2: "MIDI Channel" is 17, not in 0..16' });
  });
});

// The controller as tests/support/fake_transport.h plays it: one scripted
// exchange per request, the reply read by the wait that follows; a late
// reply waits in the queue for the next read.
function fakeController(script) {
  const requests = [];
  const waiting = [];
  let pending = null;
  return {
    requests,
    async sendReport(report) {
      requests.push(Array.from(report));
      const exchange = script.shift() ?? { kind: 'reply', reply: [0, 0, 0, 0, 0, 0, 0, 0] };
      if (exchange.kind === 'writeError') {
        pending = null;
        throw new Error(exchange.error);
      }
      pending = exchange;
      return report.length;
    },
    async receiveReport(timeoutMs) {
      if (waiting.length) return Uint8Array.from(waiting.shift());
      if (pending === null || timeoutMs === 0) return null;
      const exchange = pending;
      pending = null;
      if (exchange.kind === 'readError') throw new Error(exchange.error);
      if (exchange.kind === 'timeout') return null;
      if (exchange.kind === 'late') {
        waiting.push(exchange.reply);
        return null;
      }
      return Uint8Array.from(exchange.reply ?? [0, 0, 0, 0, 0, 0, 0, 0]);
    },
  };
}

async function uploadInWasm(slots, script) {
  const controller = fakeController(script.map((e) => ({ ...e })));
  const session = core.openSession(controller);
  await session.setSlots(slots);
  session.scheduleUpload();
  const progress = [];
  for (;;) {
    const tick = await session.uploadTick();
    progress.push(tick.error === undefined ? { progress: tick.progress, delayMs: tick.delayMs } : {
      progress: tick.progress, delayMs: tick.delayMs, error: tick.error,
    });
    if (tick.progress === 'finished' || tick.progress === 'gaveUp') break;
  }
  await session.close();
  return { requests: controller.requests, progress };
}

describe('upload', () => {
  const next = generator(99);
  const slots = presetSlots(next).map((s, i) => ({ ...s, present: i !== 2 }));
  const reply = (n) => Array.from({ length: n }, () => ({ kind: 'reply' }));
  const cases = [
    ['every request answered', []],
    ['a time-out in the middle of a table, then a retry', [...reply(5), { kind: 'timeout' }]],
    ['a late reply is drained before the next request', [...reply(3), { kind: 'late', reply: [9, 9, 9, 9, 9, 9, 9, 9] }]],
    ['a failed read, then a retry', [...reply(12), { kind: 'readError', error: 'read failed: broken pipe' }]],
    ['every attempt fails', [
      { kind: 'writeError', error: 'device unplugged' },
      { kind: 'writeError', error: 'device unplugged' },
      { kind: 'writeError', error: 'device unplugged' },
    ]],
  ];
  for (const [what, script] of cases) {
    test(`the core sends what the desktop sends: ${what}`, async () => {
      const expected = native({ upload: { slots, script } });
      const actual = await uploadInWasm(slots, script);
      assert.deepEqual(actual.progress, expected.progress);
      assert.deepEqual(actual.requests, expected.requests);
    });
  }

  test('a change made while a tick waits for the controller starts the upload over', async () => {
    let release;
    const controller = fakeController([]);
    const send = controller.sendReport;
    controller.sendReport = async (report) => {
      if (controller.requests.length === 0) await new Promise((resolve) => { release = resolve; });
      return send(report);
    };
    const session = core.openSession(controller);
    await session.setSlots(slots);
    session.scheduleUpload();
    const first = session.uploadTick();
    while (!release) await new Promise((resolve) => setImmediate(resolve));
    // The slot 0 MIDI group is on its way; the user changes slot 0 meanwhile.
    const changed = structuredClone(slots);
    changed[0].midiCC = (slots[0].midiCC + 1) % 128;
    const tables = session.setSlots(changed);
    session.scheduleUpload();
    release();
    await first;
    await tables;
    const second = await session.uploadTick();
    assert.equal(second.progress, 'next');
    // The restarted upload sends slot 0's new MIDI group first.
    assert.equal(controller.requests[1][1], 0x20);
    assert.equal(controller.requests[1][2], changed[0].midiCC);
    await session.close();
  });
});

describe('calls while a transaction waits', () => {
  test('a plain call made as a reply comes in does not take the transaction\'s answer', async () => {
    const controller = fakeController([{ kind: 'reply', reply: [7, 8, 9, 10, 1, 1, 1, 1] }]);
    const receive = controller.receiveReport;
    let curves = 0;
    controller.receiveReport = async (timeoutMs) => {
      const report = await receive(timeoutMs);
      if (timeoutMs > 0) {
        // Plain calls on every turn of the promise jobs that follow the reply.
        const again = (n) => {
          core.curve([n, 127, 0, 254, 0, 254, 0, 0]);
          ++curves;
          if (n < 40) queueMicrotask(() => again(n + 1));
        };
        queueMicrotask(() => again(0));
      }
      return report;
    };
    const session = core.openSession(controller);
    assert.deepEqual(await session.poll(), { value: [7, 8, 9, 10], fresh: [true, true, true, true] });
    await session.close();
    assert.ok(curves > 0);
  });
});

describe('connection', () => {
  before(async () => {
    core = await freshCore();
  });
  // A controller with Breath and Bite ("Bïte" in Latin-1, as it sends names)
  // and two absent slots, holding settings of its own.
  const name = (text) => [...Buffer.from(text, 'latin1'), 0, 0, 0, 0, 0, 0, 0].slice(0, 7);
  const readBack = () => [
    { kind: 'reply', reply: [0x03, ...name('Breath')] },
    { kind: 'reply', reply: [2, 0, 0, 9, 10, 20, 0, 0] },    // CC 2, channel 1, CC, option 9, filters 10, 20
    { kind: 'reply', reply: [200, 100, 4, 250, 6, 240, 0, 0] },
    { kind: 'reply', reply: [0x01, ...name('Bïte')] },
    { kind: 'reply', reply: [1, 1, 0, 9, 0, 0, 0, 0] },
    { kind: 'reply', reply: [127, 127, 0, 254, 0, 254, 0, 0] },
    { kind: 'reply', reply: [0, 0, 0, 0, 0, 0, 0, 0] },
    { kind: 'reply', reply: [0, 0, 0, 0, 0, 0, 0, 0] },
    { kind: 'reply', reply: [1, 0, 0, 0, 0, 0, 0, 0] },      // settings not made permanent
  ];

  // Reads the controller, bends Breath's curve while it is unplugged, lets
  // the controller get another Symmetry from elsewhere, and reconnects: the
  // requests after the reconnection and the finished upload's message.
  async function reconnectAfterOfflineEdit() {
    const first = core.openSession(fakeController(readBack()));
    const { slots } = await first.readAll();
    await first.close();
    const edited = structuredClone(slots);
    edited[0].curveParams[0] = 40;
    const offline = core.openSession(fakeController([]));
    await offline.setSlots(edited);
    await offline.close();
    const script = readBack();
    script[2].reply[1] = 90;
    const controller = fakeController(script);
    const session = core.openSession(controller);
    const connected = await session.readAll();
    const sentFrom = controller.requests.length;
    let delay = session.uploadAfterConnect();
    let tick;
    do {
      assert.ok(delay > 0);
      tick = await session.uploadTick();
      delay = tick.delayMs;
    } while (tick.progress === 'next');
    await session.close();
    return { slots, connected, tick, sent: controller.requests.slice(sentFrom) };
  }

  test('a connection keeps only what the user changed meanwhile and sends it', async () => {
    const { slots, connected, tick, sent } = await reconnectAfterOfflineEdit();
    assert.deepEqual(slots.map((s) => [s.present, s.canCalibrate, s.sensorName]),
      [[true, true, 'Breath'], [true, false, 'Bïte'], [false, false, ''], [false, false, '']]);
    assert.deepEqual(slots[0].curveParams, [200, 100, 4, 250, 6, 240, 10, 20]);
    assert.deepEqual(connected.slots[0].curveParams, [40, 90, 4, 250, 6, 240, 10, 20]);
    assert.deepEqual([connected.unsent, connected.unsaved, connected.messages], [true, true, []]);
    assert.equal(tick.progress, 'finished');
    assert.equal(tick.sentMessage, "Breath Bending -87 was sent; the other settings are the controller's");
    const curveRequest = sent.find((r) => r[1] === 0x24);
    assert.deepEqual(curveRequest.slice(2), [40, 90, 4, 250, 6, 240, 0]);
  });

  // The catalogues as the page gets them from build-site.js.
  function pageCatalogues() {
    const source = fs.readFileSync(path.join(webBuild, 'site/translations.js'), 'utf8');
    const window = {};
    new Function('window', source)(window);
    return window.hlvCatalogues;
  }

  test('the page\'s German catalogue translates the core\'s texts, those that name a number too', async () => {
    const german = pageCatalogues().de;
    assert.ok(german, 'the page has a German catalogue');
    core.setTranslations(german);
    try {
      assert.equal(core.midiItems().channels[16], german.Disable);
      const { tick } = await reconnectAfterOfflineEdit();
      assert.equal(tick.sentMessage,
        "Breath Krümmung -87 wurde gesendet; die übrigen Einstellungen sind die des Controllers");
    } finally {
      core.setTranslations({});
    }
  });

  test('the loaded catalogue reaches the core\'s own texts, and English comes back', async () => {
    core.setTranslations({ 'Disable': 'Aus', 'Error communicating with controller: %s': 'Fehler: %s' });
    try {
      assert.equal(core.midiItems().channels[16], 'Aus');
      const session = core.openSession(fakeController([{ kind: 'writeError', error: 'weg' }]));
      await assert.rejects(session.poll(), { message: 'weg', line: 'Fehler: weg' });
      await session.close();
    } finally {
      core.setTranslations({});
    }
    assert.equal(core.midiItems().channels[16], 'Disable');
  });
});
