// One open controller over WebHID, as the core's controller code expects a
// transport: write one output report (report id first) and read one input
// report within a time. Input reports that arrive while nobody reads wait in
// a queue, as hidraw keeps them, so a late reply is found by the next read.
'use strict';

(function exportTransport(global) {
  // The controller's USB vendor id; every product id of it is offered in the
  // chooser, and the core decides which ones it talks to.
  const VENDOR_ID = 0x2b06;
  const QUEUE_LIMIT = 64;

  function createHidTransport(device) {
    const queue = [];
    let waiting = null;  // { resolve, timer }
    let lastError = '';
    let gone = false;

    const onReport = (event) => {
      const bytes = new Uint8Array(event.data.buffer, event.data.byteOffset, event.data.byteLength).slice();
      if (waiting) {
        const { resolve, timer } = waiting;
        waiting = null;
        clearTimeout(timer);
        resolve(bytes);
        return;
      }
      queue.push(bytes);
      if (queue.length > QUEUE_LIMIT) queue.shift();
    };
    device.addEventListener('inputreport', onReport);

    return {
      device,
      // The number of bytes written, or -1.
      async write(bytes) {
        if (gone || !device.opened) {
          lastError = 'device disconnected';
          return -1;
        }
        try {
          await device.sendReport(bytes[0], Uint8Array.from(bytes.subarray(1)));
          lastError = '';
          return bytes.length;
        } catch (error) {
          lastError = error.message || String(error);
          return -1;
        }
      },
      // An input report, null when the time ran out, or undefined when the
      // device is gone.
      read(timeoutMs) {
        if (queue.length) return Promise.resolve(queue.shift());
        if (gone || !device.opened) {
          lastError = 'device disconnected';
          return Promise.resolve(undefined);
        }
        if (timeoutMs <= 0) return Promise.resolve(null);
        return new Promise((resolve) => {
          const timer = setTimeout(() => { waiting = null; resolve(null); }, timeoutMs);
          waiting = { resolve, timer };
        });
      },
      errorText() { return lastError; },
      // The device went away: a read that waits ends at once.
      lost() {
        gone = true;
        lastError = 'device disconnected';
        if (waiting) {
          const { resolve, timer } = waiting;
          waiting = null;
          clearTimeout(timer);
          resolve(undefined);
        }
      },
      async close() {
        device.removeEventListener('inputreport', onReport);
        this.lost();
        try { await device.close(); } catch (error) { /* already gone */ }
      },
    };
  }

  global.HlvHid = { createHidTransport, VENDOR_ID };
}(typeof window !== 'undefined' ? window : globalThis));
