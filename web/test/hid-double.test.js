// The navigator.hid double and the bridge carry reports both ways, follow
// unplugging and plugging in, and pass failed writes on as WebHID does.
'use strict';

const assert = require('assert/strict');
const path = require('path');
const { test, before, after } = require('node:test');
const { startSetup, openPage, waitFor } = require('./fixture');

const CMD_POLL = 0x00;
let setup;
let page;

before(async () => {
  // A page of its own: the double needs no program around it.
  setup = await startSetup({ site: path.join(__dirname, 'blank') });
  page = await openPage(setup);
});
after(async () => setup && setup.stop());

// Opens the chosen device and sends one report; the reply or the error.
const exchange = (bytes) => page.evaluate(async (request) => {
  const [device] = await navigator.hid.getDevices();
  if (!device.opened) await device.open();
  const reply = new Promise((resolve) => {
    device.addEventListener('inputreport', (event) => resolve([...new Uint8Array(event.data.buffer)]),
      { once: true });
  });
  try {
    await device.sendReport(0, new Uint8Array(request));
  } catch (error) {
    return { error: error.name };
  }
  return { reply: await reply };
}, bytes);

test('the chooser offers the emulated controller and a poll gets its reply', async () => {
  const chosen = await page.evaluate(async () => {
    const devices = await navigator.hid.requestDevice({ filters: [{ vendorId: 0x2b06 }] });
    return devices.map((d) => ({ name: d.productName, vendorId: d.vendorId, productId: d.productId }));
  });
  assert.deepEqual(chosen, [{ name: 'Halvane Breath Controller', vendorId: 0x2b06, productId: 22 }]);
  await setup.emulator.ctl('live', 0, 77);
  const { reply } = await exchange([CMD_POLL, 0, 0, 0, 0, 0, 0, 0]);
  assert.equal(reply.length, 8);
  assert.equal(reply[0], 77, 'slot 0 live value');
  assert.equal(reply[4], 1, 'slot 0 flagged');
  const last = setup.emulator.exchanges().at(-1);
  assert.deepEqual(last.request, [0, CMD_POLL, 0, 0, 0, 0, 0, 0, 0], 'report id 0 in front, as hidapi writes it');
});

test('a filter for another vendor finds nothing', async () => {
  const count = await page.evaluate(async () =>
    (await navigator.hid.requestDevice({ filters: [{ vendorId: 0x1234 }] })).length);
  assert.equal(count, 0);
});

test('a failed write rejects sendReport, and the next report goes through', async () => {
  await setup.emulator.ctl('fault', 'write-error');
  assert.deepEqual(await exchange([CMD_POLL, 0, 0, 0, 0, 0, 0, 0]), { error: 'NotAllowedError' });
  assert.ok((await exchange([CMD_POLL, 0, 0, 0, 0, 0, 0, 0])).reply);
});

test('unplugging fires disconnect and plugging in fires connect with a new device', async () => {
  await page.evaluate(() => {
    window.hidEvents = [];
    for (const type of ['connect', 'disconnect']) {
      navigator.hid.addEventListener(type, (event) => window.hidEvents.push([type, event.device.opened]));
    }
  });
  await setup.emulator.ctl('unplug');
  await waitFor(() => page.evaluate(() => window.hidEvents.length >= 1), 'the disconnect event');
  await setup.emulator.ctl('plug');
  await waitFor(() => page.evaluate(() => window.hidEvents.length >= 2), 'the connect event');
  assert.deepEqual(await page.evaluate(() => window.hidEvents), [['disconnect', false], ['connect', false]]);
  assert.ok((await exchange([CMD_POLL, 0, 0, 0, 0, 0, 0, 0])).reply, 'the new device can be opened and used');
});
