// The one-file page opened from disk, with every request to a network
// refused: it loads its core from itself, takes a controller the user allowed
// before, and draws its curves.
'use strict';

const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { test, before, after } = require('node:test');
const { startSetup, openPage, waitFor, WEB_BUILD } = require('./fixture');

let setup;

before(async () => { setup = await startSetup(); });
after(async () => setup && setup.stop());

test('the single file works from disk without a network', async () => {
  const name = fs.readdirSync(WEB_BUILD).find((file) => /^HLVMidiBreathCtrl-.*-web\.html$/.test(file));
  assert.ok(name, `no HLVMidiBreathCtrl-<version>-web.html in ${WEB_BUILD}`);
  const refused = [];
  const page = await openPage(setup, {
    url: `file://${path.join(WEB_BUILD, name)}`,
    allowed: ['breath-emulator:0'],
    prepare: async (target) => {
      await target.setRequestInterception(true);
      target.on('request', (request) => {
        if (/^(file|data|blob):/.test(request.url())) {
          request.continue();
        } else {
          refused.push(request.url());
          request.abort();
        }
      });
    },
  });
  await page.evaluate(() => window.hlvPage.started);
  await waitFor(() => page.evaluate(() => window.hlvPage.state().connected), 'the page to connect');
  assert.equal(await page.$eval('#status', (status) => status.textContent), 'Halvane Breath Controller connected');
  assert.deepEqual(await page.$$eval('#readings li', (items) => items.map((item) => item.id)),
    ['reading0', 'reading1', 'reading2', 'reading3']);
  // Every sensor's curve went to the plot, each in its own colour.
  const curves = await page.evaluate(() => window.hlvPage.state().curves);
  assert.deepEqual(curves.map((curve) => curve.slot).sort(), [0, 1, 2, 3]);
  assert.equal(new Set(curves.map((curve) => curve.colour.join())).size, 4, JSON.stringify(curves));
  assert.deepEqual(refused, [], 'the page asked for nothing outside itself');
});
