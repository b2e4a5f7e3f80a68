// Makes the page's files from web/, po/ and the core's build: the static site
// (served by scripts/serve-web) and one self-contained .html that holds the
// stylesheet, the scripts, the core's modules and its WebAssembly, for
// opening from disk without a network.
//
//   node build-site.js --core FOLDER --out FOLDER --single FILE.html --version 5.2
//
// The core's folder holds hlv_core.mjs (the module the page imports), the
// modules it imports from beside it, and one .wasm file.
'use strict';

const fs = require('fs');
const path = require('path');

const PAGE_FILES = ['style.css', 'plot.js', 'hid-transport.js', 'core.js', 'app.js'];
const TRANSLATIONS = 'translations.js';
const CORE_SLOT = '<script src="hlv-core.js"></script>';
const CORE_ENTRY = 'hlv_core.mjs';

function options(argv) {
  const result = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || argv[i + 1] === undefined) throw new Error(`unexpected argument ${argv[i]}`);
    result[argv[i].slice(2)] = argv[i + 1];
  }
  for (const name of ['core', 'out', 'single', 'version']) {
    if (!result[name]) throw new Error(`--${name} is missing`);
  }
  return result;
}

// The page's classic scripts find the core's factory on window once the
// module has loaded.
function coreLoader(importFrom) {
  return `<script type="module">import { createHlvCore } from '${importFrom}';\n` +
    'window.hlvCreateCore = createHlvCore; window.dispatchEvent(new Event(\'hlv-core-loaded\'));</script>';
}

// The texts of a gettext catalogue that are translated: msgid -> msgstr, or
// msgid -> [singular, plural] for a text that names a number; fuzzy entries
// are left out.
function readCatalogue(file) {
  const unquote = (line) => JSON.parse(line.replace(/^[^"]*/, '').replace(/\\t/g, '\\u0009'));
  const texts = {};
  for (const block of fs.readFileSync(file, 'utf8').split(/\n\s*\n/)) {
    const lines = block.split('\n').filter((line) => line && !line.startsWith('#~'));
    if (lines.some((line) => /^#,.*\bfuzzy\b/.test(line))) continue;
    const fields = {};
    let current = null;
    for (const line of lines) {
      const start = /^(msgctxt|msgid|msgid_plural|msgstr(?:\[\d+\])?) /.exec(line);
      if (start) {
        current = start[1];
        fields[current] = unquote(line);
      } else if (line.startsWith('"') && current) {
        fields[current] += unquote(line);
      }
    }
    if (!fields.msgid || fields.msgctxt) continue;
    if (fields.msgid_plural) {
      // The core picks the first form for one and the second for more.
      const forms = [fields['msgstr[0]'], fields['msgstr[1]']];
      if (forms.every(Boolean)) texts[fields.msgid] = forms;
    } else if (fields.msgstr) {
      texts[fields.msgid] = fields.msgstr;
    }
  }
  return texts;
}

// Every language of po/LINGUAS, for the page to choose from.
function cataloguesScript(poFolder, version) {
  const catalogues = {};
  const languages = fs.readFileSync(path.join(poFolder, 'LINGUAS'), 'utf8').split(/\s+/)
    .filter((word) => word && !word.startsWith('#'));
  for (const language of languages) catalogues[language] = readCatalogue(path.join(poFolder, `${language}.po`));
  return `// Made by build-site.js from po/: the page's texts in every language.\nwindow.hlvCatalogues = ${
    JSON.stringify(catalogues)};\nwindow.hlvProgramVersion = ${JSON.stringify(version)};\n`;
}

// A closing tag inside an inlined script would end it early.
function inlineScript(source) {
  return source.replace(/<\/script/gi, '<\\/script');
}

// The core's modules, those imported by others first.
function coreModules(folder) {
  const names = fs.readdirSync(folder).filter((name) => name.endsWith('.mjs'));
  if (!names.includes(CORE_ENTRY)) throw new Error(`${folder} has no ${CORE_ENTRY}`);
  const sources = new Map(names.map((name) => [name, fs.readFileSync(path.join(folder, name), 'utf8')]));
  const ordered = [];
  const visit = (name, trail) => {
    if (ordered.includes(name)) return;
    if (trail.includes(name)) throw new Error(`the core's modules import each other: ${trail.join(' -> ')}`);
    for (const other of names) {
      if (other !== name && sources.get(name).includes(`./${other}`)) visit(other, [...trail, name]);
    }
    ordered.push(name);
  };
  visit(CORE_ENTRY, []);
  return ordered.map((name) => ({ name, source: sources.get(name) }));
}

function build({ core, out, single, version }) {
  const here = __dirname;
  const read = (name) => fs.readFileSync(path.join(here, name), 'utf8');
  const html = read('index.html');
  if (!html.includes(CORE_SLOT)) throw new Error(`index.html has no ${CORE_SLOT}`);
  const wasmFiles = fs.readdirSync(core).filter((name) => name.endsWith('.wasm'));
  if (wasmFiles.length !== 1) throw new Error(`${core} should hold one .wasm file, not ${wasmFiles.length}`);
  const modules = coreModules(core);

  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  for (const name of PAGE_FILES) fs.copyFileSync(path.join(here, name), path.join(out, name));
  const translations = cataloguesScript(path.join(here, '..', 'po'), version);
  fs.writeFileSync(path.join(out, TRANSLATIONS), translations);
  for (const { name } of modules) fs.copyFileSync(path.join(core, name), path.join(out, name));
  fs.copyFileSync(path.join(core, wasmFiles[0]), path.join(out, wasmFiles[0]));
  fs.writeFileSync(path.join(out, 'index.html'), html.replace(CORE_SLOT, coreLoader(`./${CORE_ENTRY}`)));

  // One file: each of the core's modules is imported from a blob, with the
  // names of the modules it imports replaced by their blobs; a page opened
  // from disk may do that, and needs nothing beside itself.
  const base64 = (data) => Buffer.from(data).toString('base64');
  const embedded = modules.map(({ name, source }) =>
    `<script class="hlv-core-module" data-name="${name}" type="application/octet-stream">${base64(source)}</script>`);
  const loader = [
    ...embedded,
    `<script id="hlv-core-wasm" type="application/octet-stream">${base64(fs.readFileSync(path.join(core, wasmFiles[0])))}</script>`,
    '<script type="module">',
    'const bytes = (element) => Uint8Array.from(atob(element.textContent.trim()), (c) => c.charCodeAt(0));',
    'const urls = {};',
    "for (const element of document.querySelectorAll('script.hlv-core-module')) {",
    '  let source = new TextDecoder().decode(bytes(element));',
    "  for (const [name, url] of Object.entries(urls)) source = source.split('./' + name).join(url);",
    "  urls[element.dataset.name] = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));",
    '}',
    `const { createHlvCore } = await import(urls['${CORE_ENTRY}']);`,
    "const wasmBinary = bytes(document.getElementById('hlv-core-wasm'));",
    // A blob is no base for the WebAssembly's address, and none is needed.
    'window.hlvCreateCore = (settings = {}) => createHlvCore({ locateFile: (name) => name, ...settings, wasmBinary });',
    "window.dispatchEvent(new Event('hlv-core-loaded'));",
    '</script>',
  ].join('\n');
  let one = html.replace(/<link rel="stylesheet" href="([^"]+)">/g, (_, name) => `<style>\n${read(name)}</style>`);
  one = one.replace(/<script src="([^"]+)"><\/script>/g, (tag, name) =>
    (tag === CORE_SLOT ? loader
      : `<script>\n${inlineScript(name === TRANSLATIONS ? translations : read(name))}</script>`));
  fs.mkdirSync(path.dirname(path.resolve(single)), { recursive: true });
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
