// Loads the core (the program's C++ as WebAssembly) for the page's scripts.
// The module's loader script sets window.hlvCreateCore and fires
// "hlv-core-loaded"; HlvCore.load() waits for that and makes the core.
'use strict';

(function exportCoreLoader(global) {
  function factory() {
    if (global.hlvCreateCore) return Promise.resolve(global.hlvCreateCore);
    return new Promise((resolve) => {
      global.addEventListener('hlv-core-loaded', () => resolve(global.hlvCreateCore), { once: true });
    });
  }

  async function load() {
    const create = await factory();
    return create();
  }

  global.HlvCore = { load };
}(typeof window !== 'undefined' ? window : globalThis));
