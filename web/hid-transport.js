// One open controller over WebHID, as the core's controller code expects a
// transport: write one output report (report id first) and read one input
// report within a time. Input reports that arrive while nobody reads wait in
// a queue, as hidraw keeps them, so a late reply is found by the next read.
'use strict';

(function exportTransport(global) {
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

    const goneError = () => new Error(lastError || 'device disconnected');
    return {
      device,
      // The bytes written; a failed write rejects with WebHID's reason.
      async sendReport(report) {
        if (gone || !device.opened) {
          lastError = 'device disconnected';
          throw goneError();
        }
        try {
          const bytes = Uint8Array.from(report);
          await device.sendReport(bytes[0], bytes.subarray(1));
        } catch (error) {
          lastError = error.message || String(error);
          throw goneError();
        }
        return report.length;
      },
      // The next input report, or null when none came in time; timeoutMs 0
      // takes only one that is already waiting.
      receiveReport(timeoutMs) {
        if (queue.length) return Promise.resolve(queue.shift());
        if (gone || !device.opened) {
          lastError = 'device disconnected';
          return Promise.reject(goneError());
        }
        if (timeoutMs <= 0) return Promise.resolve(null);
        return new Promise((resolve) => {
          const timer = setTimeout(() => { waiting = null; resolve(null); }, timeoutMs);
          waiting = { resolve, timer };
        });
      },
      // The device went away: a read that waits ends at once as a time-out.
      lost() {
        gone = true;
        lastError = 'device disconnected';
        if (waiting) {
          const { resolve, timer } = waiting;
          waiting = null;
          clearTimeout(timer);
          resolve(null);
        }
      },
      async close() {
        device.removeEventListener('inputreport', onReport);
        this.lost();
        try { await device.close(); } catch (error) { /* already gone */ }
      },
    };
  }

  global.HlvHid = { createHidTransport };
}(typeof window !== 'undefined' ? window : globalThis));
