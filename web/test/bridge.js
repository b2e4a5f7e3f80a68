// Carries the page's HID traffic between the navigator.hid double (a
// WebSocket client inside the page) and breath-emulator's TCP port, where
// every message goes out after its length as four little-endian bytes and
// its first byte is its tag (see emulator/wire.h).
'use strict';

const net = require('net');
const { WebSocketServer } = require('ws');

const TAG = {
  LIST: 'E', OPEN: 'O', WRITE: 'W', LISTING: 'L', OPENED: 'K', OPEN_FAILED: 'F',
  WRITE_RESULT: 'A', INPUT_REPORT: 'R',
};
const PLUG_WATCH_MS = 100;
const ANSWER_MS = 5000;

// One framed connection to the emulator; onMessage gets each whole message
// as a Buffer, onClose once when the emulator or we end it.
function connectEmulator(port, onMessage, onClose) {
  const socket = net.connect({ host: '127.0.0.1', port });
  socket.setNoDelay(true);
  let pending = Buffer.alloc(0);
  socket.on('data', (chunk) => {
    pending = Buffer.concat([pending, chunk]);
    while (pending.length >= 4) {
      const length = pending.readUInt32LE(0);
      if (pending.length < 4 + length) break;
      const message = pending.subarray(4, 4 + length);
      pending = pending.subarray(4 + length);
      onMessage(message);
    }
  });
  let closed = false;
  const closeOnce = () => {
    if (closed) return;
    closed = true;
    onClose();
  };
  socket.on('error', closeOnce);
  socket.on('close', closeOnce);
  return {
    send(tag, body) {
      const message = Buffer.concat([Buffer.from(tag, 'latin1'), Buffer.from(body)]);
      const header = Buffer.alloc(4);
      header.writeUInt32LE(message.length);
      socket.write(Buffer.concat([header, message]));
    },
    end() { socket.destroy(); },
  };
}

// One question on a fresh connection, as the hidapi stand-in asks it.
function ask(port, tag, body) {
  return new Promise((resolve, reject) => {
    let answered = false;
    const link = connectEmulator(port, (message) => {
      answered = true;
      link.end();
      resolve(message);
    }, () => { if (!answered) reject(new Error('the emulator closed the connection')); });
    setTimeout(() => { if (!answered) { link.end(); reject(new Error('the emulator did not answer')); } },
      ANSWER_MS);
    link.send(tag, body);
  });
}

function decodeDeviceInfo(line) {
  const [path, vendorId, productId, releaseNumber, interfaceNumber, manufacturer, product, serial] =
    line.split('\t');
  return {
    path, vendorId: Number(vendorId), productId: Number(productId), releaseNumber: Number(releaseNumber),
    interfaceNumber: Number(interfaceNumber), manufacturer, product, serial,
  };
}

async function listDevices(port) {
  const answer = await ask(port, TAG.LIST, '');
  if (String.fromCharCode(answer[0]) !== TAG.LISTING) throw new Error('unexpected answer to a listing');
  return answer.subarray(1).toString('utf8').split('\n').filter(Boolean).map(decodeDeviceInfo);
}

// Serves one page per WebSocket connection. Page to bridge: {id, op: 'list'},
// {id, op: 'open', path}, {id, op: 'write', path, bytes}, {op: 'close', path}.
// Bridge to page: {id, ok, ...} answers, {op: 'input', path, bytes},
// {op: 'gone', path} when the emulator drops an open device (unplug),
// {op: 'devices', devices} whenever the plugged-in set changes.
function startBridge({ emulatorPort, onTraffic = () => {} }) {
  const server = new WebSocketServer({ host: '127.0.0.1', port: 0 });
  server.on('connection', (ws) => {
    const open = new Map();  // path -> { link, writes: [pending write ids] }
    const reply = (message) => { if (ws.readyState === ws.OPEN) ws.send(JSON.stringify(message)); };
    let listed = null;
    let watching = true;
    const watch = async () => {
      while (watching) {
        try {
          const devices = await listDevices(emulatorPort);
          const key = JSON.stringify(devices);
          if (listed !== null && key !== listed) reply({ op: 'devices', devices });
          listed = key;
        } catch (error) { /* the emulator may be starting or stopping */ }
        await new Promise((resolve) => setTimeout(resolve, PLUG_WATCH_MS));
      }
    };
    watch();

    ws.on('message', async (data) => {
      const request = JSON.parse(data.toString());
      onTraffic(request);
      if (request.op === 'list') {
        try {
          const devices = await listDevices(emulatorPort);
          listed = JSON.stringify(devices);
          reply({ id: request.id, ok: true, devices });
        } catch (error) {
          reply({ id: request.id, ok: false, error: error.message });
        }
      } else if (request.op === 'open') {
        if (open.has(request.path)) { reply({ id: request.id, ok: true }); return; }
        const entry = { writes: [], opened: false };
        entry.link = connectEmulator(emulatorPort, (message) => {
          const tag = String.fromCharCode(message[0]);
          const body = message.subarray(1);
          if (!entry.opened) {
            entry.opened = tag === TAG.OPENED;
            if (entry.opened) {
              reply({ id: request.id, ok: true, info: decodeDeviceInfo(body.toString('utf8')) });
            } else {
              open.delete(request.path);
              entry.link.end();
              reply({ id: request.id, ok: false, error: body.toString('utf8') });
            }
          } else if (tag === TAG.INPUT_REPORT) {
            reply({ op: 'input', path: request.path, bytes: [...body] });
          } else if (tag === TAG.WRITE_RESULT) {
            const [written, error] = body.toString('utf8').split('\t');
            reply({ id: entry.writes.shift(), ok: Number(written) >= 0, error });
          }
        }, () => {
          if (open.get(request.path) !== entry) return;
          open.delete(request.path);
          for (const id of entry.writes) reply({ id, ok: false, error: 'device gone' });
          // Plugged in again before the next look, it still counts as new.
          listed = '';
          if (entry.opened) reply({ op: 'gone', path: request.path });
          else reply({ id: request.id, ok: false, error: 'the emulator closed the connection' });
        });
        open.set(request.path, entry);
        entry.link.send(TAG.OPEN, request.path);
      } else if (request.op === 'write') {
        const entry = open.get(request.path);
        if (!entry || !entry.opened) { reply({ id: request.id, ok: false, error: 'not open' }); return; }
        entry.writes.push(request.id);
        entry.link.send(TAG.WRITE, Buffer.from(request.bytes));
      } else if (request.op === 'close') {
        const entry = open.get(request.path);
        if (entry) { open.delete(request.path); entry.link.end(); }
      }
    });
    ws.on('close', () => {
      watching = false;
      for (const entry of open.values()) entry.link.end();
      open.clear();
    });
  });
  return new Promise((resolve) => {
    server.on('listening', () => resolve({
      port: server.address().port,
      close: () => new Promise((done) => {
        for (const client of server.clients) client.terminate();
        server.close(done);
      }),
    }));
  });
}

module.exports = { startBridge, listDevices };
