// What every page test stands on: breath-emulator on a private socket and a
// TCP port, the bridge to it, the page's files served on the loopback
// address, and headless Chromium whose navigator.hid is the double.
'use strict';

const { spawn, execFile } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const { startBridge } = require('./bridge');
const { installHidDouble } = require('./hid-double');
const { serve } = require('../serve');

const repo = path.resolve(__dirname, '..', '..');
const BUILD = process.env.HLV_BUILD_DIR || path.join(repo, 'build');
const EMULATOR = process.env.HLV_EMULATOR || path.join(BUILD, 'breath-emulator');
const WEB_BUILD = process.env.HLV_WEB_BUILD_DIR || path.join(repo, 'build-web');
const SITE = process.env.HLV_WEB_SITE || path.join(WEB_BUILD, 'site');
const CHROMIUM = process.env.HLV_CHROMIUM || '/usr/bin/chromium';
const WAIT_MS = 15000;

// Waits for `check` to give something truthy, asking again every 20 ms.
async function waitFor(check, what, timeoutMs = WAIT_MS) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

class Emulator {
  static async start(folder, options = []) {
    const emulator = new Emulator();
    emulator.socket = path.join(folder, 'emulator.sock');
    emulator.transcriptPath = path.join(folder, 'transcript');
    emulator.log = '';
    emulator.process = spawn(EMULATOR, ['serve', '--socket', emulator.socket, '--tcp', '0',
      '--transcript', emulator.transcriptPath, '--state', path.join(folder, 'state'),
      '--parent-pid', String(process.pid), ...options], { stdio: ['ignore', 'pipe', 'pipe'] });
    emulator.process.stdout.on('data', (chunk) => { emulator.log += chunk; });
    emulator.process.stderr.on('data', (chunk) => { emulator.log += chunk; });
    const match = await waitFor(() => /tcp:127\.0\.0\.1:(\d+)/.exec(emulator.log), "the emulator's TCP port");
    emulator.port = Number(match[1]);
    return emulator;
  }

  ctl(...args) {
    return new Promise((resolve, reject) => {
      execFile(EMULATOR, ['ctl', '--socket', this.socket, ...args.map(String)], { timeout: 10000 },
        (error, stdout, stderr) => (error ? reject(new Error(`ctl ${args.join(' ')}: ${stderr}`)) : resolve(stdout)));
    });
  }

  async dump() {
    const values = {};
    for (const line of (await this.ctl('dump')).split('\n')) {
      const equals = line.indexOf('=');
      if (equals > 0) values[line.slice(0, equals).trim()] = line.slice(equals + 1).trim();
    }
    return values;
  }

  // The transcript as {request, reply} pairs of byte arrays (reply null: none).
  exchanges() {
    if (!fs.existsSync(this.transcriptPath)) return [];
    const pairs = [];
    let request = null;
    const bytes = (text) => text.trim().split(/\s+/).map((part) => parseInt(part, 16));
    for (const line of fs.readFileSync(this.transcriptPath, 'utf8').split('\n')) {
      if (line.startsWith('> ')) {
        request = bytes(line.slice(2));
      } else if (line.startsWith('< ') && request) {
        pairs.push({ request, reply: line === '< none' ? null : bytes(line.slice(2)) });
        request = null;
      }
    }
    return pairs;
  }

  stop() {
    this.process.kill();
  }
}

// The whole set-up; `pageUrl` is where the served page is.
async function startSetup({ emulatorOptions = [], site = SITE } = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'hlv-web-'));
  const setup = { folder, consoleLines: [] };
  setup.emulator = await Emulator.start(folder, emulatorOptions);
  // Every report the page writes, with the time it reached the bridge.
  setup.writes = [];
  setup.bridge = await startBridge({
    emulatorPort: setup.emulator.port,
    onTraffic: (request) => {
      if (request.op === 'write') setup.writes.push({ time: Date.now(), bytes: request.bytes });
    },
  });
  setup.server = await serve(site);
  setup.browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: path.join(folder, 'chromium'),
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--lang=en-US'],
  });
  setup.stop = async () => {
    await setup.browser.close().catch(() => {});
    await setup.bridge.close();
    await setup.server.close();
    setup.emulator.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  };
  return setup;
}

// A fresh page with the double in place, at the served page.
async function openPage(setup, { viewport = { width: 1200, height: 800 }, url = null, allowed = [], prepare = null } = {}) {
  const page = await setup.browser.newPage();
  if (prepare) await prepare(page);
  await page.setViewport(viewport);
  page.on('console', (message) => setup.consoleLines.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => setup.consoleLines.push(`pageerror: ${error.message}`));
  await page.evaluateOnNewDocument(installHidDouble, `ws://127.0.0.1:${setup.bridge.port}/`, allowed);
  await page.goto(url || setup.server.url, { waitUntil: 'load' });
  return page;
}

module.exports = { startSetup, openPage, waitFor, Emulator, BUILD, WEB_BUILD, SITE, EMULATOR, CHROMIUM, repo };
