// The page in headless Chromium against breath-emulator: connecting, live
// markers, edits reaching the controller after the debounce, a failed
// transaction tried again, presets, the MIDI rules, the controller's own
// commands and an unplugged controller.
'use strict';

const assert = require('assert/strict');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { test, before, after } = require('node:test');
const { startSetup, openPage, waitFor, BUILD } = require('./fixture');

const CMD_WRITE_CURVE = 0x24;
const CMD_CALIBRATE = 0x60;
const UPLOAD_DELAY_MS = 250;  // device/timing.h: the page must use the window's debounce
const PRODUCT = 'Halvane Breath Controller';

let setup;
let page;

const state = () => page.evaluate(() => window.hlvPage.state());
const text = (selector) => page.$eval(selector, (element) => element.textContent);
const logLines = () => page.$$eval('#log li', (lines) => lines.map((line) => line.textContent.replace(/^[^ ]+: /, '')));
const slotValue = async (key) => (await setup.emulator.dump())[`device0.${key}`];
const waitForDump = (key, value, what) => waitFor(async () => (await slotValue(key)) === String(value),
  what || `${key}=${value} in ctl dump`);
// Waits for a line in the page's message log.
const waitForLine = (pattern) => waitFor(async () => (await logLines()).find((line) => pattern.test(line)),
  `a message matching ${pattern}`);

// The page's own events, collected from before its scripts run.
async function listenToPage(target) {
  await target.evaluateOnNewDocument(() => {
    window.pageEvents = [];
    for (const type of ['hlv-connected', 'hlv-disconnected', 'hlv-uploaded', 'hlv-upload-retry', 'hlv-preset-loaded']) {
      window.addEventListener(type, (event) => window.pageEvents.push({ type, detail: event.detail }));
    }
  });
}
const eventCount = (type) => page.evaluate((t) => window.pageEvents.filter((e) => e.type === t).length, type);
const waitForEvent = async (type, after) => waitFor(async () => (await eventCount(type)) > after, `the page's ${type}`);

async function connectedPage(target) {
  await target.evaluate(() => window.hlvPage.started);
  await target.click('#connect');
  await waitFor(() => target.evaluate(() => window.hlvPage.state().connected), 'the page to connect');
}

before(async () => {
  setup = await startSetup({ emulatorOptions: ['--names', 'Blow,Lip,Nod,Tilt', '--slots', '0,1,3', '--calibrate', '3'] });
  page = await setup.browser.newPage();
  await page.setViewport({ width: 1200, height: 800 });
  await listenToPage(page);
  page.on('pageerror', (error) => setup.consoleLines.push(`pageerror: ${error.message}`));
  await page.evaluateOnNewDocument(require('./hid-double').installHidDouble, `ws://127.0.0.1:${setup.bridge.port}/`);
  await page.goto(setup.server.url);
  await page.evaluate(() => window.hlvPage.started);
});
after(async () => {
  if (setup && setup.consoleLines.some((line) => line.startsWith('pageerror'))) {
    process.stderr.write(`${setup.consoleLines.join('\n')}\n`);
  }
  if (setup) await setup.stop();
});

test('before a controller is chosen the page waits for one, with the default sensors', async () => {
  assert.equal(await text('#status'), 'No controller detected');
  assert.ok((await logLines()).includes('Waiting for controller...'));
  assert.deepEqual(await page.$$eval('[role="tab"]', (tabs) => tabs.map((tab) => tab.textContent)),
    ['Breath', 'Bite', 'Nod', 'Tilt']);
  // As in the window, the motion sensors can be calibrated, the others not.
  assert.deepEqual(await page.$$eval('[id^="calibrate"]', (buttons) => buttons.map((button) => button.id)),
    ['calibrate2', 'calibrate3']);
});

test('connecting through the chooser shows the sensors the controller reports', async () => {
  await page.click('#connect');
  await waitFor(async () => (await state()).connected, 'the page to connect');
  assert.equal(await text('#status'), `${PRODUCT} connected`);
  assert.deepEqual(await page.$$eval('[role="tab"]', (tabs) => tabs.map((tab) => tab.textContent)),
    ['Blow', 'Lip', 'Tilt']);
  assert.deepEqual(await page.$$eval('[id^="calibrate"]', (buttons) => buttons.map((button) => button.id)),
    ['calibrate3'], 'only the slot that can be calibrated has the button');
  assert.equal(await page.$eval('#connect', (button) => button.hidden), true);
});

test('every control has a name a screen reader reads, and messages are a live log', async () => {
  const unnamed = await page.evaluate(() => [...document.querySelectorAll('#panels input, #panels select')]
    .filter((control) => !(control.labels && control.labels.length) && !control.getAttribute('aria-label'))
    .map((control) => control.id));
  assert.deepEqual(unnamed, []);
  const snapshot = await page.accessibility.snapshot({ interestingOnly: true });
  const roles = [];
  const walk = (node) => {
    roles.push(`${node.role}:${node.name || ''}`);
    (node.children || []).forEach(walk);
  };
  walk(snapshot);
  assert.ok(roles.includes('slider:Bending'), roles.join(' | '));
  assert.ok(roles.includes('log:Messages'), 'the message log is named');
  assert.ok(roles.includes('tab:Blow'), 'the sensors are tabs');
  // The MIDI lists are explained as the sliders are; the CC list also says
  // which numbers the other sensors use.
  const combos = [];
  const collect = (node) => {
    if (node.role === 'combobox') combos.push([node.name, node.description]);
    (node.children || []).forEach(collect);
  };
  collect(snapshot);
  const [channel, message, cc] = combos;
  assert.deepEqual([channel, message], [
    ['MIDI Channel', 'The MIDI channel, 1 to 16, this sensor sends on, or Disable to keep it silent'],
    ['MIDI Message', 'What this sensor sends: a control change, aftertouch, or pitch bend up, down or both ways'],
  ]);
  assert.equal(cc[0], 'MIDI CC');
  assert.match(cc[1], /^The controller number, 0 to 127, that a control change message carries; 2 is Breath Controller\s+Other sensors use \d+ \(Lip\)/);
  // The arrow keys move between the sensors.
  await page.focus('#tab0');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'tab1');
  assert.equal(await page.$eval('#panel1', (panel) => panel.hidden), false);
  await page.keyboard.press('ArrowLeft');
});

test('a live value puts a marker on its curve and a reading beside the plot; a silent sensor loses it', async () => {
  await setup.emulator.ctl('live', 0, 64);
  await waitFor(async () => (await state()).markers[0], 'the marker of slot 0');
  await waitFor(async () => /→ 64$/.test(await text('#reading0 .reading-text')), 'the reading "Blow ... → 64"');
  await setup.emulator.ctl('live', 0, 'off');
  // The cursor timer hides it once no value comes.
  await waitFor(async () => !(await state()).markers[0], 'the marker of slot 0 to go');
  await waitFor(async () => (await text('#reading0 .reading-text')) === 'Blow –', 'the reading without a value');
  await setup.emulator.ctl('live', 'auto');
});

test('the mouse over the plot reads every curve at its input', async () => {
  const box = await (await page.$('#plot')).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  const reading = await waitFor(async () => text('#hover-reading'), 'the hover reading');
  assert.match(reading, /^Input \d+: Blow → \d+, Lip → \d+, Tilt → \d+$/);
  await page.mouse.move(box.x + box.width + 50, box.y);
  await waitFor(async () => (await text('#hover-reading')) === '', 'the hover reading to go');
});

test('a slider moved from the keyboard reaches the controller once the debounce has passed', async () => {
  await waitFor(async () => !(await state()).uploadPending, 'no upload pending');
  const before = Number(await slotValue('slot0.bending'));
  const writesBefore = setup.writes.length;
  await page.focus('#slot0-setting0');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  const lastPress = Date.now();
  await page.keyboard.press('ArrowRight');
  await waitForDump('slot0.bending', before + 3);
  const firstWrite = setup.writes.slice(writesBefore).find((write) => write.bytes[1] >= 0x20 && write.bytes[1] < 0x48);
  assert.ok(firstWrite.time - lastPress >= UPLOAD_DELAY_MS,
    `the upload began ${firstWrite.time - lastPress} ms after the last key press`);
  const shown = () => page.evaluate(() => [document.getElementById('slot0-setting0').value,
    document.getElementById('slot0-setting0-value').value]);
  const [sliderShows, fieldShows] = await shown();
  assert.equal(fieldShows, sliderShows, 'the field beside the slider shows its value');
  // Each key press is a step of its own; undo takes back the last one, and
  // that reaches the controller too.
  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  await waitForDump('slot0.bending', before + 2);
  const [sliderAfterUndo, fieldAfterUndo] = await shown();
  assert.equal(fieldAfterUndo, sliderAfterUndo);
  assert.notEqual(sliderAfterUndo, sliderShows);
});

test('a transaction that fails during an upload is tried again, and the controller gets the change', async () => {
  await waitFor(async () => !(await state()).uploadPending, 'no upload pending');
  const retries = await eventCount('hlv-upload-retry');
  await setup.emulator.ctl('fault', 'timeout', 1, 'on', CMD_WRITE_CURVE + 1);
  await page.$eval('#tab1', (tab) => tab.click());
  await page.click('#slot1-setting1-value', { clickCount: 3 });
  const uploads = await eventCount('hlv-uploaded');
  const old = (await state()).settings[1].curveParams[1];
  await page.keyboard.type('40');
  await page.keyboard.press('Enter');
  const typed = (await state()).settings[1].curveParams[1];
  assert.notEqual(typed, old, 'the typed value was taken');
  assert.equal(await page.$eval('#slot1-setting1-value', (field) => field.value), '40%',
    'the field shows the number with its unit, as the window does');
  await waitForEvent('hlv-upload-retry', retries);
  await waitForEvent('hlv-uploaded', uploads);
  assert.equal(await slotValue('slot1.symmetry'), String(typed));
  const curveWrites = setup.emulator.exchanges().filter((e) => e.request[1] === CMD_WRITE_CURVE + 1 && e.request[3] === typed);
  assert.equal(curveWrites.length, 2, `the slot's curve was sent again after its time-out: ${
    JSON.stringify(setup.emulator.exchanges().filter((e) => e.request[1] === CMD_WRITE_CURVE + 1))}`);
  assert.equal(curveWrites[0].reply, null);
  assert.equal((await state()).makePermanentEnabled, true, '"Make permanent" is enabled by the finished upload');
});

test('"Make permanent" and "Calibrate" reach the controller', async () => {
  await waitFor(async () => (await slotValue('unsaved')) === '1', 'settings the controller has not stored');
  const leavingAsks = () => page.evaluate(() => {
    const event = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(event);
    return event.defaultPrevented;
  });
  assert.equal(await leavingAsks(), true, 'leaving asks while the controller holds settings it has not stored');
  await page.click('#make-permanent');
  await waitForLine(/^Permanent changes successful$/).catch(async (error) => {
    throw new Error(`${error.message}; the log: ${(await logLines()).join(' | ')}`);
  });
  assert.equal(await slotValue('unsaved'), '0');
  assert.equal(await page.$eval('#make-permanent', (button) => button.disabled), true);
  assert.equal(await leavingAsks(), false);
  await page.$eval('#tab3', (tab) => tab.click());
  await page.click('#calibrate3');
  await waitForLine(/^Tilt calibration successful$/);
  assert.ok(setup.emulator.exchanges().some((e) => e.request[1] === CMD_CALIBRATE + 3));
  assert.equal(await page.$eval('#make-permanent', (button) => button.disabled), false);
});

test('a MIDI assignment the rules refuse keeps the old one and says why', async () => {
  await page.$eval('#tab1', (tab) => tab.click());
  const before = await page.$eval('#slot1-midi-cc', (select) => select.value);
  await page.select('#slot1-midi-cc', await slotValue('slot0.midi_cc'));
  await waitForLine(/MIDI CC/);
  assert.equal(await page.$eval('#slot1-midi-cc', (select) => select.value), before);
  assert.equal(await page.$eval('#notice', (notice) => notice.hidden), false);
  // An accepted one is sent.
  await page.select('#slot1-midi-cc', '7');
  await waitForDump('slot1.midi_cc', 7);
});

test('a preset file loads into the page and reaches the controller; a broken one changes nothing', async () => {
  const file = path.join(setup.folder, 'soft.hlv');
  execFileSync(path.join(BUILD, 'tests', 'e2e', 'write_test_preset'),
    [file, '0:2,11,9,0,60,127,0,254,0,254,0,0', '3:0,13,9,0,127,127,10,200,0,254,0,0']);
  const loads = await eventCount('hlv-preset-loaded');
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#load')]);
  await chooser.accept([file]);
  await waitForEvent('hlv-preset-loaded', loads);
  await waitForDump('slot0.bending', 60);
  await waitForDump('slot0.midi_cc', 11);
  await waitForDump('slot0.midi_channel', 2);
  await waitForDump('slot3.sensor_max', 200);
  assert.equal(await page.title(), 'Halvane MIDI Breath Controller - soft');

  const broken = path.join(setup.folder, 'broken.hlv');
  fs.writeFileSync(broken, Buffer.from('not a preset at all'));
  const lines = (await logLines()).length;
  const [again] = await Promise.all([page.waitForFileChooser(), page.click('#load')]);
  await again.accept([broken]);
  await waitFor(async () => (await logLines()).length > lines, 'the reason the preset was not loaded');
  assert.ok((await logLines()).slice(lines).some((line) => /corrupt or invalid preset file/.test(line)));
  assert.equal((await state()).settings[0].curveParams[0], 60, 'the settings stay as they were');
  assert.equal(await page.title(), 'Halvane MIDI Breath Controller - soft');

  // A file far larger than any preset is refused without being read whole.
  const huge = path.join(setup.folder, 'huge.json');
  const hugeSize = 8 << 20;
  fs.writeFileSync(huge, `{"Sensor 1": {"Bending": 1${' '.repeat(hugeSize - 30)}}}`);
  await page.evaluate(() => {
    window.hlvTestReads = [];
    const read = Blob.prototype.arrayBuffer;
    Blob.prototype.arrayBuffer = function arrayBuffer() {
      window.hlvTestReads.push(this.size);
      return read.call(this);
    };
  });
  const beforeHuge = (await logLines()).length;
  const [third] = await Promise.all([page.waitForFileChooser(), page.click('#load')]);
  await third.accept([huge]);
  await waitFor(async () => (await logLines()).length > beforeHuge, 'the reason the huge file was not loaded');
  assert.ok((await logLines()).slice(beforeHuge).some((line) => /too large for a preset/.test(line)),
    (await logLines()).slice(beforeHuge).join(' | '));
  const reads = await page.evaluate(() => window.hlvTestReads);
  assert.ok(reads.length > 0 && reads.every((size) => size < hugeSize / 4), `bytes read: ${reads}`);
  assert.equal((await state()).settings[0].curveParams[0], 60, 'the settings stay as they were');
});

test('saving gives a preset of either kind that loads back to the same settings', async () => {
  for (const kind of ['hlv', 'json']) {
    const saved = page.evaluate(() => new Promise((resolve) => {
      window.addEventListener('hlv-preset-saved', (event) => resolve({
        name: event.detail.name,
        bytes: typeof event.detail.data === 'string' ? [...new TextEncoder().encode(event.detail.data)]
          : [...new Uint8Array(event.detail.data)],
      }), { once: true });
    }));
    await page.select('#save-kind', kind);
    await page.click('#save');
    const { name, bytes } = await saved;
    assert.equal(name, `soft.${kind}`);
    const file = path.join(setup.folder, name);
    fs.writeFileSync(file, Buffer.from(bytes));
    const before = (await state()).settings;
    await page.$eval('#tab0', (tab) => tab.click());
    await page.click('#reset0');
    await waitFor(async () => (await state()).settings[0].curveParams[0] === 127, `the reset before loading ${name}`);
    const loads = await eventCount('hlv-preset-loaded');
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#load')]);
    await chooser.accept([file]);
    await waitForEvent('hlv-preset-loaded', loads);
    assert.deepEqual((await state()).settings, before, `${name} loads back`);
  }
});

test('an unplugged controller is shown, and plugging it back in reconnects without the chooser', async () => {
  const connects = await eventCount('hlv-connected');
  await setup.emulator.ctl('unplug');
  await waitFor(async () => (await text('#status')) === 'Controller disconnected', 'the disconnection shown');
  assert.equal(await page.$eval('#notice', (notice) => notice.hidden), false);
  assert.equal(await page.$eval('#notice-text', (notice) => notice.textContent), 'Controller disconnected');
  assert.deepEqual((await state()).markers, {});
  // Unplugged, the controller forgot what was not made permanent; an edit
  // made meanwhile is sent after the reconnection, and only that edit.
  const storedCC = (await setup.emulator.dump())['device0.slot1.midi_cc'];
  assert.notEqual(storedCC, '7', 'CC 7 was never made permanent');
  await page.$eval('#tab0', (tab) => tab.click());
  const unedited = (await state()).settings[0].curveParams[2];
  await page.click('#slot0-setting2-value', { clickCount: 3 });
  await page.keyboard.type('20');
  await page.keyboard.press('Enter');
  const edited = (await state()).settings[0].curveParams[2];
  assert.notEqual(edited, 0, 'the typed value was taken');
  await setup.emulator.ctl('plug');
  await waitForEvent('hlv-connected', connects);
  assert.equal(await text('#status'), `${PRODUCT} connected`);
  await waitForDump('slot0.sensor_min', edited);
  await waitFor(async () => !(await state()).uploadPending, 'the upload after the reconnection');
  assert.equal(await slotValue('slot1.midi_cc'), storedCC, 'what the controller holds stays');
  assert.equal(await page.$eval('#slot1-midi-cc', (select) => select.value), storedCC);

  // Undo takes back only the edit: the controller's CC stays, though the
  // page had set CC 7 before the unplug.
  await page.focus('#tab0');
  const uploads = await eventCount('hlv-uploaded');
  const sensor = (await state()).settings[0].sensorName;
  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  await waitForLine(new RegExp(`^Undone: Sensor Min on ${sensor}$`));
  await waitForDump('slot0.sensor_min', unedited);
  await waitForEvent('hlv-uploaded', uploads);
  assert.equal(await slotValue('slot1.midi_cc'), storedCC, 'Undo leaves the controller\'s other settings');
  assert.equal(await page.$eval('#slot1-midi-cc', (select) => select.value), storedCC);
  // And the button makes it again.
  await page.click('#redo');
  await waitForLine(new RegExp(`^Redone: Sensor Min on ${sensor}$`));
  await waitForDump('slot0.sensor_min', edited);
  assert.equal(await slotValue('slot1.midi_cc'), storedCC);
});

test('the page speaks the browser\'s language where a catalogue has it', async () => {
  const german = await openPage(setup, { url: `${setup.server.url}?lang=de` });
  await german.evaluate(() => window.hlvPage.started);
  const texts = await german.evaluate(() => ({
    lang: document.documentElement.lang,
    connect: document.getElementById('connect').textContent,
    heading: document.getElementById('plot-heading').textContent,
    status: document.getElementById('status').textContent,
    reset: document.getElementById('reset0').textContent,
    disable: [...document.getElementById('slot0-midi-channel').options].pop().textContent,
  }));
  assert.deepEqual(texts, {
    lang: 'de', connect: 'Controller verbinden…', heading: 'Empfindlichkeit', status: 'Kein Controller erkannt',
    reset: 'Empfindlichkeit zurücksetzen', disable: 'Aus',
  });
  await german.close();
});
