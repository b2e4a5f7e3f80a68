// What the page does before it has a controller: a preset loaded then is
// what the controller gets once it is chosen, and a browser without WebHID
// is told so instead of failing.
'use strict';

const assert = require('assert/strict');
const { execFileSync } = require('child_process');
const path = require('path');
const { test, before, after } = require('node:test');
const { startSetup, openPage, waitFor, BUILD } = require('./fixture');

let setup;

before(async () => { setup = await startSetup(); });
after(async () => setup && setup.stop());

test('a preset loaded before connecting replaces the controller\'s settings when it is chosen', async () => {
  const page = await openPage(setup);
  await page.evaluate(() => window.hlvPage.started);
  const file = path.join(setup.folder, 'early.hlv');
  execFileSync(path.join(BUILD, 'tests', 'e2e', 'write_test_preset'),
    [file, '1:3,20,9,0,100,127,10,240,0,254,30,40']);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#load')]);
  await chooser.accept([file]);
  await waitFor(() => page.evaluate(() => document.title.endsWith(' - early')), 'the preset loaded');
  await page.click('#connect');
  const expected = {
    'device0.slot1.midi_channel': '3', 'device0.slot1.midi_cc': '20', 'device0.slot1.bending': '100',
    'device0.slot1.sensor_max': '240', 'device0.slot1.attack_filter': '30', 'device0.slot1.decay_filter': '40',
  };
  await waitFor(async () => {
    const dump = await setup.emulator.dump();
    return Object.entries(expected).every(([key, value]) => dump[key] === value);
  }, 'the preset in ctl dump');
  assert.equal(await page.$eval('#slot1-midi-cc', (select) => select.value), '20');
  await page.close();
});

test('without WebHID the page says what it needs and offers no connection', async () => {
  const page = await setup.browser.newPage();
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(Navigator.prototype, 'hid', { configurable: true, get: () => undefined });
  });
  await page.goto(setup.server.url);
  await page.evaluate(() => window.hlvPage.started);
  assert.equal(await page.$eval('#unsupported', (notice) => notice.hidden), false);
  assert.equal(await page.$eval('#connect', (button) => button.disabled), true);
  assert.equal(await page.$$eval('[role="tab"]', (tabs) => tabs.length), 4, 'the settings can still be edited');
  await page.close();
});
