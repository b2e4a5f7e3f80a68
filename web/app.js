// The page: the controller's settings in a browser. Everything that is not
// about the page itself (the curve, the settings' names and scales, the MIDI
// rules, the presets, the controller's transactions and the upload's steps)
// comes from the core, the program's own C++ compiled to WebAssembly; this
// file builds the controls, keeps the timers and talks to WebHID.
'use strict';

(function startPage(global) {
  const doc = global.document;
  const $ = (id) => doc.getElementById(id);
  const SLOTS = 4;
  const SLOT_COLOURS = [[255, 0, 0], [0, 191, 0], [0, 0, 255], [0, 191, 255]];
  const BARE_TITLE = 'Halvane MIDI Breath Controller';

  let core = null;       // the loaded core (loadCore)
  let tr = (text) => text;
  let plot = null;
  let settings = [];     // per slot, as the core describes a slot
  let names = [];        // the settings' descriptions, in slider order
  let shownSlot = 0;
  let title = BARE_TITLE;
  let presetName = '';

  // The open controller and the timers, as the window keeps them.
  const link = {
    transport: null,
    device: null,
    product: '',
    chain: Promise.resolve(),  // one transaction at a time
    connecting: false,
  };
  const timers = { upload: null, poll: null, cursor: [null, null, null, null] };
  const upload = { slot: 4, step: 0, failedAttempts: 0, pending: false };
  const live = [null, null, null, null];  // { input, output } per slot, or null
  let makePermanentEnabled = true;

  // --- messages ---------------------------------------------------------

  function logMessage(text) {
    const line = doc.createElement('li');
    const time = new Date().toLocaleTimeString(undefined, { hour12: false });
    line.textContent = `${time}: ${text}`;
    const log = $('log');
    log.append(line);
    log.scrollTop = log.scrollHeight;
    global.dispatchEvent(new CustomEvent('hlv-message', { detail: text }));
  }

  // What needs attention now, also for a screen reader (role="alert").
  function showNotice(text) {
    $('notice-text').textContent = text;
    $('notice').hidden = false;
  }
  function hideNotice() { $('notice').hidden = true; }

  function setStatus(text) { $('status').textContent = text; }

  function setTitle(text) {
    title = text;
    doc.title = text;
    $('title').textContent = text;
  }

  // Texts written into the page's markup are translated once the core is there.
  function translateMarkup() {
    doc.documentElement.lang = core.language || doc.documentElement.lang;
    for (const element of doc.querySelectorAll('[data-text]')) element.textContent = tr(element.dataset.text);
    for (const element of doc.querySelectorAll('[data-label]')) {
      element.setAttribute('aria-label', tr(element.dataset.label));
    }
  }

  // --- the sensors' pages -------------------------------------------------

  function settingId(slot, j) { return `slot${slot}-setting${j}`; }

  function buildPages() {
    const tabs = $('tabs');
    const panels = $('panels');
    tabs.replaceChildren();
    panels.replaceChildren();
    const present = settings.map((slot, s) => (slot.present ? s : -1)).filter((s) => s >= 0);
    if (!present.includes(shownSlot)) shownSlot = present.length ? present[0] : 0;
    for (const s of present) {
      const slot = settings[s];
      const tab = doc.createElement('button');
      tab.type = 'button';
      tab.id = `tab${s}`;
      tab.setAttribute('role', 'tab');
      tab.setAttribute('aria-controls', `panel${s}`);
      tab.style.setProperty('--slot-colour', `rgb(${SLOT_COLOURS[s].join(',')})`);
      tab.textContent = slot.name;
      tab.addEventListener('click', () => showSlot(s, false));
      tab.addEventListener('keydown', onTabKey);
      tabs.append(tab);
      panels.append(buildPanel(s));
    }
    showSlot(shownSlot, false);
  }

  function onTabKey(event) {
    const tabs = [...$('tabs').children];
    const at = tabs.indexOf(event.currentTarget);
    let next = -1;
    if (event.key === 'ArrowRight') next = (at + 1) % tabs.length;
    else if (event.key === 'ArrowLeft') next = (at + tabs.length - 1) % tabs.length;
    else if (event.key === 'Home') next = 0;
    else if (event.key === 'End') next = tabs.length - 1;
    if (next < 0) return;
    event.preventDefault();
    showSlot(Number(tabs[next].id.slice(3)), true);
  }

  function showSlot(s, focus) {
    shownSlot = s;
    for (const tab of $('tabs').children) {
      const selected = tab.id === `tab${s}`;
      tab.setAttribute('aria-selected', String(selected));
      tab.tabIndex = selected ? 0 : -1;
      if (selected && focus) tab.focus();
    }
    for (const panel of $('panels').children) panel.hidden = panel.id !== `panel${s}`;
  }

  function buildPanel(s) {
    const slot = settings[s];
    const panel = doc.createElement('div');
    panel.id = `panel${s}`;
    panel.setAttribute('role', 'tabpanel');
    panel.setAttribute('aria-labelledby', `tab${s}`);
    names.forEach((description, j) => {
      const row = doc.createElement('div');
      row.className = 'setting';
      const label = doc.createElement('label');
      label.htmlFor = settingId(s, j);
      label.textContent = description.name;
      const slider = doc.createElement('input');
      slider.type = 'range';
      slider.id = settingId(s, j);
      slider.min = '0';
      slider.max = String(description.maxPosition);
      slider.step = String(description.positionStep || 1);
      slider.value = String(slot.params[j]);
      const explanation = doc.createElement('p');
      explanation.className = 'explanation';
      explanation.id = `${settingId(s, j)}-explanation`;
      explanation.textContent = description.explanation;
      slider.setAttribute('aria-describedby', explanation.id);
      slider.setAttribute('aria-valuetext', core.shownValue(j, slot.params[j]));
      const field = doc.createElement('input');
      field.type = 'number';
      field.id = `${settingId(s, j)}-value`;
      field.min = '0';
      field.max = String(description.maxShown);
      field.value = core.shownValue(j, slot.params[j]);
      field.setAttribute('aria-label', core.format(tr('%s value'), [description.name]));
      field.title = core.format(tr('Type a value from 0 to %d and press Enter'), [String(description.maxShown)]);
      slider.addEventListener('input', () => changeSetting(s, j, Number(slider.value), true));
      slider.addEventListener('change', () => endDrag());
      const takeTyped = () => {
        const position = core.positionFromText(j, field.value);
        if (position === null || position === undefined) {
          field.value = core.shownValue(j, settings[s].params[j]);
          return;
        }
        changeSetting(s, j, position, false);
      };
      field.addEventListener('change', takeTyped);
      field.addEventListener('keydown', (event) => { if (event.key === 'Enter') takeTyped(); });
      row.append(label, slider, field, explanation);
      panel.append(row);
    });

    const buttons = doc.createElement('div');
    buttons.className = 'buttons';
    const reset = doc.createElement('button');
    reset.type = 'button';
    reset.id = `reset${s}`;
    reset.textContent = tr('Reset sensitivity');
    reset.addEventListener('click', () => resetSensitivity(s));
    buttons.append(reset);
    if (slot.canCalibrate) {
      const calibrate = doc.createElement('button');
      calibrate.type = 'button';
      calibrate.id = `calibrate${s}`;
      calibrate.textContent = tr('Calibrate');
      calibrate.addEventListener('click', () => calibrateSlot(s));
      buttons.append(calibrate);
    }
    panel.append(buttons);

    const midi = doc.createElement('div');
    midi.className = 'midi';
    for (const kind of ['channel', 'message', 'cc']) {
      const label = doc.createElement('label');
      const select = doc.createElement('select');
      select.id = `slot${s}-midi-${kind}`;
      label.htmlFor = select.id;
      label.textContent = core.midiLabel(kind);
      core.midiItems(kind).forEach((text, index) => select.add(new Option(text, String(index))));
      select.value = String(slot.midi[kind]);
      select.addEventListener('change', () => changeMidi(s, kind, select));
      midi.append(label, select);
    }
    panel.append(midi);
    return panel;
  }

  // The controls of slot s show its settings.
  function showSlotSettings(s) {
    const slot = settings[s];
    names.forEach((description, j) => {
      const slider = $(settingId(s, j));
      if (!slider) return;
      slider.value = String(slot.params[j]);
      slider.setAttribute('aria-valuetext', core.shownValue(j, slot.params[j]));
      $(`${settingId(s, j)}-value`).value = core.shownValue(j, slot.params[j]);
    });
    for (const kind of ['channel', 'message', 'cc']) {
      const select = $(`slot${s}-midi-${kind}`);
      if (select) select.value = String(slot.midi[kind]);
    }
  }

  // --- curves and live markers ---------------------------------------------

  function refreshCurves() {
    for (let s = 0; s < SLOTS; ++s) {
      const slot = settings[s];
      if (!slot.present) {
        plot.removeCurve(s);
        continue;
      }
      const curve = core.curve(slot.params);
      slot.table = curve.table;
      plot.setCurve(s, SLOT_COLOURS[s], curve.x, curve.y);
    }
    showReadings();
  }

  function showLiveValue(s, value) {
    const slot = settings[s];
    if (!slot.present || !slot.table) return;
    const cursor = core.liveCursor(slot.table, value);
    plot.setMarker(s, cursor.pointIndex, cursor.fraction);
    live[s] = { input: cursor.input, output: cursor.output };
    clearTimeout(timers.cursor[s]);
    timers.cursor[s] = setTimeout(() => {
      plot.hideMarker(s);
      live[s] = null;
      showReadings();
    }, cursor.timeoutMs);
    showReadings();
  }

  // The readings under the plot, and the plot in words for a screen reader.
  function showReadings() {
    const list = $('readings');
    const items = [];
    const curves = [];
    settings.forEach((slot, s) => {
      if (!slot.present) return;
      const item = doc.createElement('li');
      const swatch = doc.createElement('span');
      swatch.className = 'swatch';
      swatch.style.background = `rgb(${SLOT_COLOURS[s].join(',')})`;
      swatch.setAttribute('aria-hidden', 'true');
      item.id = `reading${s}`;
      item.append(swatch, core.liveReadingText(slot.name, live[s]));
      items.push(item);
      curves.push({ name: slot.name, live: live[s] });
    });
    list.replaceChildren(...items);
    $('plot-description').textContent = core.plotDescription(curves);
  }

  // --- editing ---------------------------------------------------------------

  const history = { undo: [], redo: [], dragging: false };

  function snapshot() {
    return settings.map((slot) => ({ params: [...slot.params], midi: { ...slot.midi } }));
  }
  function restore(saved) {
    saved.forEach((slot, s) => {
      settings[s].params = [...slot.params];
      settings[s].midi = { ...slot.midi };
      showSlotSettings(s);
    });
  }

  // One undo step per change; the events of one slider drag make one step.
  function recordBefore(merge) {
    if (merge && history.dragging) return;
    history.undo.push(snapshot());
    history.redo = [];
    history.dragging = merge;
    showHistoryButtons();
  }
  function endDrag() { history.dragging = false; }

  function showHistoryButtons() {
    $('undo').disabled = history.undo.length === 0;
    $('redo').disabled = history.redo.length === 0;
  }

  function undo() {
    if (!history.undo.length) return;
    history.redo.push(snapshot());
    restore(history.undo.pop());
    history.dragging = false;
    settingsChanged();
    showHistoryButtons();
  }
  function redo() {
    if (!history.redo.length) return;
    history.undo.push(snapshot());
    restore(history.redo.pop());
    history.dragging = false;
    settingsChanged();
    showHistoryButtons();
  }

  function changeSetting(s, j, position, dragging) {
    if (settings[s].params[j] === position) {
      showSlotSettings(s);
      return;
    }
    recordBefore(dragging);
    settings[s].params[j] = position;
    showSlotSettings(s);
    settingsChanged();
  }

  function changeMidi(s, kind, select) {
    const wanted = Number(select.value);
    const verdict = core.checkMidi(settings, s, kind, wanted);
    if (!verdict.accepted) {
      select.value = String(settings[s].midi[kind]);
      logMessage(verdict.message);
      if (verdict.detail) logMessage(verdict.detail);
      showNotice(verdict.detail ? `${verdict.message}\n${verdict.detail}` : verdict.message);
      return;
    }
    recordBefore(false);
    settings[s].midi[kind] = wanted;
    scheduleUpload();
  }

  function resetSensitivity(s) {
    recordBefore(false);
    settings[s].params = core.sensitivityDefaults();
    showSlotSettings(s);
    settingsChanged();
  }

  function settingsChanged() {
    refreshCurves();
    scheduleUpload();
    if (title !== BARE_TITLE && !title.endsWith('*')) setTitle(`${title}*`);
  }

  // --- the controller ----------------------------------------------------

  // Transactions wait for each other, as they would on one thread.
  function transaction(work) {
    const result = link.chain.then(work);
    link.chain = result.catch(() => {});
    return result;
  }

  function scheduleUpload() {
    upload.slot = 0;
    upload.step = 0;
    upload.failedAttempts = 0;
    upload.pending = true;
    makePermanentEnabled = false;
    showMakePermanent();
    clearTimeout(timers.upload);
    timers.upload = setTimeout(uploadStep, core.timing.uploadDelayMs);
  }

  async function uploadStep() {
    timers.upload = null;
    if (!link.transport) {
      logMessage(tr(core.waitingForControllerMessage));
      return;
    }
    const state = { slot: upload.slot, step: upload.step, failedAttempts: upload.failedAttempts };
    const result = await transaction(() => core.uploadTick(link.transport, settings, state));
    // A change while the step ran starts the upload over; its timer is set.
    if (timers.upload) return;
    upload.slot = result.slot;
    upload.step = result.step;
    upload.failedAttempts = result.failedAttempts;
    if (result.progress === 'finished') {
      upload.pending = false;
      makePermanentEnabled = true;
      showMakePermanent();
      global.dispatchEvent(new CustomEvent('hlv-uploaded'));
    } else if (result.progress === 'gave-up') {
      upload.pending = false;
      logMessage(tr('Error communicating with controller: ') + result.error);
      logMessage(core.uploadGaveUpMessage());
      showNotice(core.uploadGaveUpMessage());
    } else {
      timers.upload = setTimeout(uploadStep, result.delayMs);
    }
  }

  function showMakePermanent() { $('make-permanent').disabled = !makePermanentEnabled; }

  async function makePermanent() {
    try {
      await transaction(() => core.makePermanent(link.transport));
      logMessage(tr('Permanent changes successful'));
      makePermanentEnabled = false;
      showMakePermanent();
      $('save').focus();
    } catch (error) {
      logMessage(tr('Error communicating with controller: ') + errorText(error));
    }
  }

  async function calibrateSlot(s) {
    if (!settings[s].present) return;
    try {
      await transaction(() => core.calibrate(link.transport, s));
      logMessage(core.calibrationMessage(settings[s].name));
      showNotice(core.calibrationHint(settings[s].name));
      makePermanentEnabled = true;
      showMakePermanent();
    } catch (error) {
      logMessage(tr('Error communicating with controller: ') + errorText(error));
    }
  }

  function errorText(error) { return error && error.message ? error.message : String(error); }

  // WebHID's chooser: the user picks the controller.
  async function chooseController() {
    let devices;
    try {
      devices = await navigator.hid.requestDevice({ filters: [{ vendorId: global.HlvHid.VENDOR_ID }] });
    } catch (error) {
      logMessage(errorText(error));
      return;
    }
    if (!devices.length) return;
    await connect(devices[0]);
  }

  async function connect(device) {
    if (link.connecting || link.transport) return;
    link.connecting = true;
    try {
      if (!device.opened) await device.open();
      const transport = global.HlvHid.createHidTransport(device);
      const product = device.productName || tr('Controller');
      let found;
      try {
        found = await transaction(() => core.readController(transport));
      } catch (error) {
        await transport.close();
        logMessage(core.format(tr('Error communicating with %s: '), [product]) + errorText(error));
        return;
      }
      link.transport = transport;
      link.device = device;
      link.product = product;
      takeControllerSettings(found);
      setStatus(core.format(tr('%s connected'), [product]));
      logMessage(core.format(tr('%s connected'), [product]));
      hideNotice();
      $('connect').hidden = true;
      clearTimeout(timers.poll);
      timers.poll = setTimeout(poll, core.timing.pollIntervalMs);
      global.dispatchEvent(new CustomEvent('hlv-connected'));
    } catch (error) {
      logMessage(errorText(error));
    } finally {
      link.connecting = false;
    }
  }

  // What the controller holds replaces what the page shows; edits made while
  // it was away are laid over it and sent (the core decides which).
  function takeControllerSettings(found) {
    const edited = upload.pending ? snapshot() : null;
    settings = found.slots.map((slot) => ({ ...slot, midi: { ...slot.midi }, params: [...slot.params] }));
    if (edited) {
      edited.forEach((slot, s) => { settings[s].params = slot.params; settings[s].midi = slot.midi; });
    }
    makePermanentEnabled = found.changesPending;
    showMakePermanent();
    buildPages();
    refreshCurves();
    if (edited) scheduleUpload();
  }

  async function poll() {
    timers.poll = null;
    if (!link.transport) return;
    let values;
    try {
      values = await transaction(() => core.poll(link.transport));
    } catch (error) {
      disconnected();
      return;
    }
    values.forEach((value, s) => { if (value !== null && value !== undefined) showLiveValue(s, value); });
    timers.poll = setTimeout(poll, core.timing.pollIntervalMs);
  }

  function disconnected() {
    if (!link.transport) return;
    const transport = link.transport;
    link.transport = null;
    link.device = null;
    transport.close();
    clearTimeout(timers.poll);
    timers.poll = setTimeout(reconnect, core.timing.reconnectIntervalMs);
    for (let s = 0; s < SLOTS; ++s) {
      clearTimeout(timers.cursor[s]);
      plot.hideMarker(s);
      live[s] = null;
    }
    showReadings();
    const text = tr('Controller disconnected');
    logMessage(text);
    setStatus(text);
    showNotice(text);
    $('connect').hidden = false;
  }

  // Once a second while none is open: a controller the user allowed before
  // is taken again without the chooser.
  async function reconnect() {
    timers.poll = null;
    if (link.transport) return;
    const devices = await navigator.hid.getDevices();
    if (devices.length) await connect(devices[0]);
    if (!link.transport) timers.poll = setTimeout(reconnect, core.timing.reconnectIntervalMs);
  }

  // --- presets ----------------------------------------------------------------

  function fileStem(name) { return name.replace(/\.[^.]*$/, ''); }

  async function loadPresetFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const result = core.readPreset(file.name, bytes, settings);
    if (!result.ok) {
      for (const line of result.messages) logMessage(line);
      showNotice(result.messages.join('\n'));
      return;
    }
    recordBefore(false);
    result.slots.forEach((slot, s) => {
      settings[s].params = [...slot.params];
      settings[s].midi = { ...slot.midi };
      settings[s].deviceOption = slot.deviceOption;
      showSlotSettings(s);
    });
    settingsChanged();
    presetName = fileStem(file.name);
    setTitle(`${BARE_TITLE} - ${presetName}`);
    logMessage(core.format(tr('Preset loaded: %s'), [file.name]));
    global.dispatchEvent(new CustomEvent('hlv-preset-loaded'));
  }

  function savePreset() {
    const kind = $('save-kind').value;
    const name = `${presetName || 'preset'}.${kind}`;
    const bytes = core.writePreset(kind, settings);
    const blob = new Blob([bytes], { type: kind === 'json' ? 'application/json' : 'application/octet-stream' });
    const anchor = doc.createElement('a');
    anchor.href = URL.createObjectURL(blob);
    anchor.download = name;
    anchor.click();
    setTimeout(() => URL.revokeObjectURL(anchor.href), 0);
    presetName = fileStem(name);
    setTitle(`${BARE_TITLE} - ${presetName}`);
    logMessage(core.format(tr('Preset saved: %s'), [name]));
  }

  // --- start --------------------------------------------------------------------

  function wireControls() {
    $('connect').addEventListener('click', chooseController);
    $('make-permanent').addEventListener('click', makePermanent);
    $('undo').addEventListener('click', undo);
    $('redo').addEventListener('click', redo);
    $('save').addEventListener('click', savePreset);
    $('load').addEventListener('click', () => $('load-file').click());
    $('load-file').addEventListener('change', (event) => {
      const [file] = event.target.files;
      event.target.value = '';
      if (file) loadPresetFile(file);
    });
    $('notice-close').addEventListener('click', hideNotice);
    doc.addEventListener('keydown', (event) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
      const key = event.key.toLowerCase();
      // A typed value keeps the field's own undo.
      if (event.target instanceof HTMLInputElement && event.target.type === 'number') return;
      if (key === 'z' && !event.shiftKey) { event.preventDefault(); undo(); }
      else if ((key === 'z' && event.shiftKey) || key === 'y') { event.preventDefault(); redo(); }
    });
  }

  async function start() {
    core = await global.HlvCore.load();
    tr = core.tr;
    translateMarkup();
    plot = global.HlvPlot.createPlot($('plot'), { xLabel: tr('Sensor Input'), yLabel: tr('MIDI Output') });
    names = core.settingDescriptions();
    settings = core.defaultSlots();
    wireControls();
    buildPages();
    refreshCurves();
    showMakePermanent();
    showHistoryButtons();
    for (const line of core.welcomeLines()) logMessage(line);
    if (!navigator.hid) {
      $('unsupported').hidden = false;
      $('connect').disabled = true;
      setStatus(tr('No controller detected'));
      return;
    }
    navigator.hid.addEventListener('disconnect', (event) => {
      if (event.device === link.device) disconnected();
    });
    navigator.hid.addEventListener('connect', (event) => {
      if (!link.transport) connect(event.device);
    });
    const allowed = await navigator.hid.getDevices();
    if (allowed.length) await connect(allowed[0]);
    if (!link.transport) {
      logMessage(tr('Waiting for controller...'));
      setStatus(tr('No controller detected'));
      timers.poll = setTimeout(reconnect, core.timing.reconnectIntervalMs);
    }
  }

  global.hlvPage = {
    started: null,
    state: () => ({ settings, connected: !!link.transport, markers: plot && plot.markers(), title }),
  };
  global.hlvPage.started = start().catch((error) => {
    logMessage(errorText(error));
    throw error;
  });
}(window));
