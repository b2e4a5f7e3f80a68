// Measures the page in the test set-up (not a test: it asserts nothing):
// what a browser downloads (gzipped), the time from opening the page to a
// connected plot with a controller allowed before, and the round trip of a
// poll (report out to reply in, through WebHID's double, the bridge and the
// emulator). Also writes a screenshot of the connected page.
//
//   node web/measure.js [POLLS] [SCREENSHOT.png]
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { startSetup, openPage, waitFor, SITE, WEB_BUILD } = require('./test/fixture');

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

async function main() {
  const polls = Number(process.argv[2] || 400);
  const screenshot = process.argv[3] || path.join(WEB_BUILD, 'screenshot.png');
  const gzipped = (file) => zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
  const siteFiles = fs.readdirSync(SITE).filter((name) => !name.endsWith('.png'));
  let total = 0;
  for (const name of siteFiles) {
    const size = gzipped(path.join(SITE, name));
    total += size;
    console.log(`  ${name}: ${fs.statSync(path.join(SITE, name)).size} bytes, ${size} gzipped`);
  }
  console.log(`site: ${total} bytes gzipped (${(total / 1024).toFixed(1)} KiB)`);
  const single = fs.readdirSync(WEB_BUILD).find((name) => /^HLVMidiBreathCtrl-.*-web\.html$/.test(name));
  if (single) {
    const file = path.join(WEB_BUILD, single);
    console.log(`${single}: ${fs.statSync(file).size} bytes, ${gzipped(file)} gzipped`);
  }

  const setup = await startSetup();
  try {
    const starts = [];
    for (let run = 0; run < 5; ++run) {
      const begun = Date.now();
      const opened = await openPage(setup, { allowed: ['breath-emulator:0'] });
      await waitFor(() => opened.evaluate(() => window.hlvPage.state().connected), 'the page to connect');
      // The plot is drawn in the frame after the curves came.
      await opened.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      starts.push(Date.now() - begun);
      if (run < 4) await opened.close();
      else {
        await waitFor(async () => Object.keys(await opened.evaluate(() => window.hlvPage.state().markers)).length >= 3,
          'live markers');
        await opened.screenshot({ path: screenshot });
        console.log(`screenshot: ${screenshot}`);
        await waitFor(async () => (await opened.evaluate(() => window.hidDouble.trace.filter((e) => e.command === 0).length)) >= polls,
          `${polls} polls`, polls * 200);
        const trace = await opened.evaluate(() => window.hidDouble.trace);
        const trips = [];
        for (let i = 0; i < trace.length; ++i) {
          if (trace[i].kind !== 'write' || trace[i].command !== 0) continue;
          const reply = trace.slice(i + 1).find((entry) => entry.kind === 'input');
          if (reply) trips.push(reply.time - trace[i].time);
        }
        trips.sort((a, b) => a - b);
        console.log(`poll round trip over ${trips.length} polls: p50 ${percentile(trips, 50).toFixed(2)} ms, ` +
          `p95 ${percentile(trips, 95).toFixed(2)} ms, max ${trips[trips.length - 1].toFixed(2)} ms`);
      }
    }
    starts.sort((a, b) => a - b);
    console.log(`start-up to a connected, drawn plot (page opened, controller allowed before), 5 runs: ` +
      `median ${starts[2]} ms, fastest ${starts[0]} ms, slowest ${starts[4]} ms`);
  } finally {
    await setup.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
