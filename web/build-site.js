// Makes the page's files from web/ and the core's build: the static site
// (served by scripts/serve-web) and one self-contained .html that holds the
// stylesheet, the scripts and the WebAssembly, for opening from disk.
//
//   node build-site.js --core-js FILE.mjs --core-wasm FILE.wasm --out FOLDER --single FILE.html
'use strict';

const fs = require('fs');
const path = require('path');

const PAGE_FILES = ['index.html', 'style.css', 'plot.js', 'hid-transport.js', 'core.js', 'app.js'];
const CORE_SLOT = '<script src="hlv-core.js"></script>';

function options(argv) {
  const result = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || argv[i + 1] === undefined) throw new Error(`unexpected argument ${argv[i]}`);
    result[argv[i].slice(2)] = argv[i + 1];
  }
  for (const name of ['core-js', 'core-wasm', 'out', 'single']) {
    if (!result[name]) throw new Error(`--${name} is missing`);
  }
  return result;
}

// The core is an ES module whose default export makes the module; the page's
// classic scripts find the factory on window once it has loaded.
function coreLoader(importFrom) {
  return `<script type="module">import createCore from '${importFrom}';\n` +
    'window.hlvCreateCore = createCore; window.dispatchEvent(new Event(\'hlv-core-loaded\'));</script>';
}

// A closing tag inside an inlined script would end it early.
function inlineScript(source) {
  return source.replace(/<\/script/gi, '<\\/script');
}

function build({ 'core-js': coreJs, 'core-wasm': coreWasm, out, single }) {
  const here = __dirname;
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  const read = (name) => fs.readFileSync(path.join(here, name), 'utf8');
  for (const name of PAGE_FILES.filter((n) => n !== 'index.html')) fs.copyFileSync(path.join(here, name), path.join(out, name));
  const coreName = path.basename(coreJs);
  fs.copyFileSync(coreJs, path.join(out, coreName));
  fs.copyFileSync(coreWasm, path.join(out, path.basename(coreWasm)));
  const html = read('index.html');
  if (!html.includes(CORE_SLOT)) throw new Error(`index.html has no ${CORE_SLOT}`);
  fs.writeFileSync(path.join(out, 'index.html'), html.replace(CORE_SLOT, coreLoader(`./${coreName}`)));

  // One file: the core's module and its WebAssembly as base64; the module is
  // imported from a blob, which a page opened from disk may do.
  let one = html.replace(/<link rel="stylesheet" href="([^"]+)">/g,
    (_, name) => `<style>\n${read(name)}</style>`);
  one = one.replace(/<script src="([^"]+)"><\/script>/g, (tag, name) => {
    if (tag === CORE_SLOT) {
      const base64 = (file) => fs.readFileSync(file).toString('base64');
      return `<script id="hlv-core-wasm" type="application/octet-stream">${base64(coreWasm)}</script>\n` +
        `<script id="hlv-core-module" type="application/octet-stream">${base64(coreJs)}</script>\n` +
        '<script type="module">\n' +
        "const bytes = (id) => Uint8Array.from(atob(document.getElementById(id).textContent.trim()), (c) => c.charCodeAt(0));\n" +
        "const source = new TextDecoder().decode(bytes('hlv-core-module'));\n" +
        "const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));\n" +
        'const { default: createCore } = await import(url);\n' +
        "const wasmBinary = bytes('hlv-core-wasm');\n" +
        'window.hlvCreateCore = (settings = {}) => createCore({ ...settings, wasmBinary });\n' +
        "window.dispatchEvent(new Event('hlv-core-loaded'));\n</script>";
    }
    return `<script>\n${inlineScript(read(name))}</script>`;
  });
  fs.mkdirSync(path.dirname(single), { recursive: true });
  fs.writeFileSync(single, one);
}

if (require.main === module) {
  try {
    build(options(process.argv.slice(2)));
  } catch (error) {
    process.stderr.write(`build-site: ${error.message}\n`);
    process.exit(1);
  }
}

module.exports = { build };
