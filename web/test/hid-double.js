// A stand-in for navigator.hid, put into the page before its own scripts run
// (page.evaluateOnNewDocument). It behaves like Chromium's WebHID towards the
// page and sends every report over a WebSocket to the bridge (bridge.js),
// which passes it on to breath-emulator. The chooser picks the first device
// that matches the filters (or none when window.hidDoubleChooser says so), as
// a person would who clicks the first entry and "Connect"; allowedPaths are
// the devices the person allowed on an earlier visit.
'use strict';

function installHidDouble(bridgeUrl, allowedPaths = []) {
  const socket = new WebSocket(bridgeUrl);
  const ready = new Promise((resolve, reject) => {
    socket.addEventListener('open', resolve, { once: true });
    socket.addEventListener('error', () => reject(new Error('the HID bridge is not there')), { once: true });
  });
  let nextId = 1;
  const answers = new Map();
  const granted = new Set(allowedPaths);  // paths the "user" allowed, this time or before
  const devicesByPath = new Map();  // path -> the HIDDevice of its present plug-in
  let listed = [];
  // When each report went out and came in (performance.now()), for measuring.
  const trace = [];
  const TRACE_LIMIT = 20000;
  const note = (kind, bytes, command) => {
    if (trace.length < TRACE_LIMIT) trace.push({ time: performance.now(), kind, command, bytes });
  };

  const ask = async (message) => {
    await ready;
    const id = nextId++;
    return new Promise((resolve) => {
      answers.set(id, resolve);
      socket.send(JSON.stringify({ id, ...message }));
    });
  };

  class HIDDouble extends EventTarget {
    constructor() { super(); this.onconnect = null; this.ondisconnect = null; }
    async getDevices() {
      await refreshListing();
      return listed.filter((info) => granted.has(info.path)).map(deviceFor);
    }
    async requestDevice(options) {
      if (!options || !Array.isArray(options.filters)) {
        throw new TypeError("Failed to execute 'requestDevice' on 'HID': required member filters is undefined.");
      }
      await refreshListing();
      const matching = listed.filter((info) => options.filters.length === 0 ||
        options.filters.some((filter) => matches(filter, info)));
      const choose = window.hidDoubleChooser || ((candidates) => (candidates.length ? 0 : -1));
      const index = choose(matching.map((info) => info.product));
      if (index < 0 || index >= matching.length) return [];
      granted.add(matching[index].path);
      return [deviceFor(matching[index])];
    }
  }
  const hid = new HIDDouble();
  const fire = (type, device) => {
    const event = new Event(type);
    event.device = device;
    hid.dispatchEvent(event);
    const handler = type === 'connect' ? hid.onconnect : hid.ondisconnect;
    if (typeof handler === 'function') handler.call(hid, event);
  };

  const USAGE_PAGE = 0xff00;
  const matches = (filter, info) =>
    (filter.vendorId === undefined || filter.vendorId === info.vendorId) &&
    (filter.productId === undefined || filter.productId === info.productId) &&
    (filter.usagePage === undefined || filter.usagePage === USAGE_PAGE);

  class HIDDeviceDouble extends EventTarget {
    constructor(info) {
      super();
      this.path = info.path;
      this.vendorId = info.vendorId;
      this.productId = info.productId;
      this.productName = info.product;
      this.collections = [{
        usagePage: USAGE_PAGE, usage: 1, type: 1, children: [],
        inputReports: [{ reportId: 0, items: [] }], outputReports: [{ reportId: 0, items: [] }],
        featureReports: [],
      }];
      this.opened = false;
      this.gone = false;
      this.oninputreport = null;
    }
    async open() {
      if (this.gone) throw new DOMException('Failed to open the device.', 'NotAllowedError');
      if (this.opened) throw new DOMException('The device is already open.', 'InvalidStateError');
      const answer = await ask({ op: 'open', path: this.path });
      if (!answer.ok) throw new DOMException('Failed to open the device.', 'NotAllowedError');
      this.opened = true;
    }
    async close() {
      if (!this.opened) return;
      this.opened = false;
      await ready;
      socket.send(JSON.stringify({ op: 'close', path: this.path }));
    }
    async forget() {
      granted.delete(this.path);
      await this.close();
    }
    async sendReport(reportId, data) {
      if (!this.opened) throw new DOMException('The device must be opened first.', 'InvalidStateError');
      const view = ArrayBuffer.isView(data) ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength)
        : new Uint8Array(data);
      const bytes = [reportId, ...view];
      note('write', bytes, bytes[1]);
      const answer = await ask({ op: 'write', path: this.path, bytes });
      if (!answer.ok) throw new DOMException('Failed to write the report.', 'NotAllowedError');
    }
    async sendFeatureReport() { throw new DOMException('Failed to write the feature report.', 'NotAllowedError'); }
    async receiveFeatureReport() { throw new DOMException('Failed to receive the feature report.', 'NotAllowedError'); }
    deliver(bytes) {
      if (!this.opened) return;
      note('input', bytes);
      const event = new Event('inputreport');
      event.device = this;
      event.reportId = 0;
      event.data = new DataView(new Uint8Array(bytes).buffer);
      this.dispatchEvent(event);
      if (typeof this.oninputreport === 'function') this.oninputreport.call(this, event);
    }
    unplugged() {
      if (this.gone) return;
      this.gone = true;
      this.opened = false;
      if (devicesByPath.get(this.path) === this) devicesByPath.delete(this.path);
      if (granted.has(this.path)) fire('disconnect', this);
    }
  }

  const deviceFor = (info) => {
    let device = devicesByPath.get(info.path);
    if (!device) {
      device = new HIDDeviceDouble(info);
      devicesByPath.set(info.path, device);
    }
    return device;
  };

  const takeListing = (devices) => {
    const now = new Set(devices.map((info) => info.path));
    listed = devices;
    for (const [path, device] of [...devicesByPath]) if (!now.has(path)) device.unplugged();
    for (const info of devices) {
      if (granted.has(info.path) && !devicesByPath.has(info.path)) fire('connect', deviceFor(info));
    }
  };
  async function refreshListing() {
    const answer = await ask({ op: 'list' });
    if (answer.ok) takeListing(answer.devices);
  }

  socket.addEventListener('message', (event) => {
    const message = JSON.parse(event.data);
    if (message.id !== undefined) {
      const resolve = answers.get(message.id);
      answers.delete(message.id);
      if (resolve) resolve(message);
    } else if (message.op === 'input') {
      const device = devicesByPath.get(message.path);
      if (device) device.deliver(message.bytes);
    } else if (message.op === 'gone') {
      const device = devicesByPath.get(message.path);
      if (device) device.unplugged();
    } else if (message.op === 'devices') {
      takeListing(message.devices);
    }
  });

  Object.defineProperty(Navigator.prototype, 'hid', { configurable: true, get: () => hid });
  window.hidDouble = { granted, bridge: socket, trace };
}

module.exports = { installHidDouble };
