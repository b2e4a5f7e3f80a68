// The page: the controller's settings in a browser. Everything that is not
// about the page itself (the curve, the settings' names and scales, the MIDI
// rules, the presets, the controller's transactions and the upload's steps)
// comes from the core, the program's own C++ compiled to WebAssembly; this
// file builds the controls, keeps the timers and talks to WebHID.
'use strict';

(function startPage(global) {
  const doc = global.document;
  const $ = (id) => doc.getElementById(id);
  const BARE_TITLE = 'Halvane MIDI Breath Controller';
  // The markers' shapes (plot.js) beside each reading.
  const MARKER_GLYPHS = ['\u25cf', '\u25a0', '\u25b2', '\u25c6'];
  // The MIDI settings in the core's order, which follows the curve's: where
  // a slot keeps each and which of the core's lists offers its values.
  const MIDI_FIELDS = [
    { kind: 'channel', key: 'midiChannel', items: 'channels' },
    { kind: 'message', key: 'midiMessage', items: 'messages' },
    { kind: 'cc', key: 'midiCC', items: 'ccs' },
  ];
  const VALUE_KEYS = ['midiChannel', 'midiCC', 'deviceOption', 'midiMessage'];
  // The transport of the session that waits for a controller: it never
  // sends anything, the page asks it for no transaction.
  const NO_CONTROLLER = {
    sendReport: () => Promise.reject(new Error('No controller found')),
    receiveReport: () => Promise.resolve(null),
  };

  let core = null;
  let tr = (text) => text;
  let language = 'en';
  let constants = {};
  let plot = null;
  let settings = [];     // per slot: {present, canCalibrate, sensorName, ...SlotValues}
  let described = [];    // the eight curve settings as the core describes them
  let describedMidi = [];  // and the MIDI settings, in MIDI_FIELDS' order
  let slotColours = [];  // [r, g, b] per slot, the window's
  let tables = [];       // per slot, the curve table the live markers are placed on
  let shownSlot = 0;
  let title = BARE_TITLE;
  let presetName = '';

  // The open controller and the timers, as the window keeps them.
  const link = { device: null, transport: null, session: null, product: '', connecting: null };
  const timers = { upload: null, poll: null, cursor: [null, null, null, null] };
  let uploadPending = false;  // edits that no finished upload has sent
  // The core's session: with the open controller, or, while there is none,
  // one without a controller that still keeps the page's settings and what
  // the user edited, for the next connection.
  let editor = null;
  let waitingSaid = false;
  let uploadRun = 0;          // which scheduling an upload tick belongs to
  const live = [null, null, null, null];  // {input, output} per slot, or null
  let makePermanentEnabled = true;

  // The core's FillIn takes %s; a text the window formats with %d gives its
  // numbers as text the same way.
  const fillIn = (format, args) => core.fillIn(format.replace(/%(\d+\$)?d/g, '%$1s'), args.map(String));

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

  function errorText(error) { return error && error.message ? error.message : String(error); }

  function communicationError(error) {
    logMessage(error.line || fillIn(tr('Error communicating with controller: %s'), [errorText(error)]));
  }

  // The texts of the page's markup, in the page's language.
  function translateMarkup() {
    const texts = [
      ['#connect', tr('Connect controller…')],
      ['#unsupported', tr('This browser cannot reach USB controllers (WebHID). Open this page in Chrome or Edge, from https:// or from this computer.')],
      ['#plot-heading', tr('Sensitivity')],
      ['#sensors-heading', tr('Sensors')],
      ['#make-permanent', tr('Make permanent')],
      ['#undo', tr('Undo')],
      ['#redo', tr('Redo')],
      ['label[for="save-kind"]', tr('Save as')],
      ['#save-kind option[value="hlv"]', tr('Preset (.hlv)')],
      ['#save-kind option[value="json"]', tr('Readable preset (.json)')],
      ['#save', tr('Save preset')],
      ['#load', tr('Load preset')],
      ['#log-heading', tr('Messages')],
    ];
    for (const [selector, text] of texts) doc.querySelector(selector).textContent = text;
    $('readings').setAttribute('aria-label', tr('Live readings'));
    $('notice-close').setAttribute('aria-label', tr('Close'));
    doc.documentElement.lang = language;
  }

  // The language of the page: ?lang=xx, else the first of the browser's
  // languages that has a catalogue, else English.
  function chooseLanguage() {
    const catalogues = global.hlvCatalogues || {};
    const asked = new URLSearchParams(global.location.search).get('lang');
    const wanted = asked ? [asked] : (navigator.languages || [navigator.language || 'en']);
    for (const tag of wanted) {
      const primary = String(tag).toLowerCase().split('-')[0];
      if (catalogues[primary]) return primary;
      if (primary === 'en') return 'en';
    }
    return 'en';
  }

  // --- how a setting reads -------------------------------------------------

  // The core's description of a slot's settings, in the language chosen.
  function describeSettings() {
    const all = core.slotSettings();
    described = all.slice(0, constants.CURVE_PARAMS);
    describedMidi = all.slice(constants.CURVE_PARAMS, constants.CURVE_PARAMS + MIDI_FIELDS.length);
  }
  const shownValue = (j, raw) => core.shownValue(described[j].setting, raw);
  // The field beside a slider: the number with its unit, as the window's.
  const fieldText = (j, raw) => core.shownNumberText(described[j].setting, raw);
  // What a screen reader says for a slider: the number with its unit.
  const spokenText = (j, raw) => core.shownTextWithUnit(described[j].setting, raw);
  const rawFromShown = (j, shown) => core.rawValue(described[j].setting, shown);
  const rawFromText = (j, text) => core.rawValueFromText(described[j].setting, text);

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
      const tab = doc.createElement('button');
      tab.type = 'button';
      tab.id = `tab${s}`;
      tab.setAttribute('role', 'tab');
      tab.setAttribute('aria-controls', `panel${s}`);
      tab.style.setProperty('--slot-colour', `rgb(${slotColours[s].join(',')})`);
      tab.textContent = settings[s].sensorName;
      tab.addEventListener('click', () => showSlot(s, false));
      tab.addEventListener('keydown', onTabKey);
      tabs.append(tab);
      panels.append(buildPanel(s));
    }
    showSlot(shownSlot, false);
  }

  // Arrow keys, Home and End move between the sensors, as in any tab list.
  function onTabKey(event) {
    const tabs = [...$('tabs').children];
    const at = tabs.indexOf(event.currentTarget);
    const moves = { ArrowRight: at + 1, ArrowLeft: at - 1 + tabs.length, Home: 0, End: tabs.length - 1 };
    if (!(event.key in moves)) return;
    event.preventDefault();
    showSlot(Number(tabs[moves[event.key] % tabs.length].id.slice(3)), true);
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
    described.forEach((description, j) => {
      const id = settingId(s, j);
      const row = doc.createElement('div');
      row.className = 'setting';
      const label = doc.createElement('label');
      label.htmlFor = id;
      label.textContent = description.label;
      // The slider moves on the scale a person reads: every step changes
      // the number shown.
      const slider = doc.createElement('input');
      slider.type = 'range';
      slider.id = id;
      slider.min = String(description.shownMin);
      slider.max = String(description.shownMax);
      slider.step = String(description.shownStep || 1);
      const explanation = doc.createElement('p');
      explanation.className = 'explanation';
      explanation.id = `${id}-explanation`;
      explanation.textContent = description.explanation || '';
      if (description.explanation) {
        slider.setAttribute('aria-describedby', explanation.id);
        slider.title = description.explanation;
      }
      const field = doc.createElement('input');
      field.type = 'text';
      field.inputMode = 'numeric';
      field.id = `${id}-value`;
      field.maxLength = 4;
      field.setAttribute('aria-label', fillIn(tr('%s value'), [description.label]));
      field.title = fillIn(tr('Type a value from %d to %d and press Enter'),
        [String(description.shownMin), String(description.shownMax)]);
      slider.addEventListener('input', () => changeSetting(s, j, rawFromShown(j, Number(slider.value)), true));
      slider.addEventListener('change', endDrag);
      const takeTyped = () => {
        const raw = rawFromText(j, field.value);
        if (raw === null || raw === undefined) {
          showSlotSettings(s);
          return;
        }
        changeSetting(s, j, raw, false);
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
    const items = core.midiItems();
    MIDI_FIELDS.forEach((field, m) => {
      const description = describedMidi[m];
      const label = doc.createElement('label');
      const select = doc.createElement('select');
      select.id = `slot${s}-midi-${field.kind}`;
      label.htmlFor = select.id;
      label.textContent = description.label;
      items[field.items].forEach((text, index) => select.add(new Option(text, String(index))));
      select.addEventListener('change', () => changeMidi(s, field, select));
      // The explanation, and for the CC list which numbers the other
      // sensors use, on a line of its own (showCCUsers).
      const explanation = doc.createElement('p');
      explanation.className = 'explanation';
      explanation.id = `${select.id}-explanation`;
      explanation.textContent = description.explanation;
      select.setAttribute('aria-describedby', explanation.id);
      select.title = description.explanation;
      midi.append(label, select, explanation);
    });
    panel.append(midi);
    return panel;
  }

  // The controls of slot s show its settings.
  function showSlotSettings(s) {
    const slot = settings[s];
    described.forEach((description, j) => {
      const slider = $(settingId(s, j));
      if (!slider) return;
      const raw = slot.curveParams[j];
      slider.value = String(shownValue(j, raw));
      slider.setAttribute('aria-valuetext', spokenText(j, raw));
      $(`${settingId(s, j)}-value`).value = fieldText(j, raw);
    });
    for (const field of MIDI_FIELDS) {
      const select = $(`slot${s}-midi-${field.kind}`);
      if (select) select.value = String(slot[field.key]);
    }
    showCCUsers(s);
  }

  // Which other sensors use which controller numbers, beside the CC list.
  function showCCUsers(s) {
    const select = $(`slot${s}-midi-cc`);
    if (!select) return;
    const note = core.midiCCUsersNote(assignments(), names(), s);
    const explanation = describedMidi[MIDI_FIELDS.findIndex((field) => field.kind === 'cc')].explanation;
    const help = note ? `${explanation}\n${note}` : explanation;
    select.title = help;
    $(`${select.id}-explanation`).textContent = help;
  }

  function showAllSettings() {
    settings.forEach((_, s) => showSlotSettings(s));
  }

  // --- curves and live markers ---------------------------------------------

  function refreshCurves() {
    settings.forEach((slot, s) => {
      if (!slot.present) {
        plot.removeCurve(s);
        return;
      }
      const curve = core.curve(slot.curveParams);
      tables[s] = curve.table;
      plot.setCurve(s, slotColours[s], curve.x, curve.y);
    });
    showReadings();
  }

  function showLiveValue(s, value) {
    if (!settings[s].present || !tables[s]) return;
    const cursor = core.liveReading(tables[s], value);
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
    const items = [];
    const curves = [];
    settings.forEach((slot, s) => {
      if (!slot.present) return;
      const item = doc.createElement('li');
      const swatch = doc.createElement('span');
      swatch.className = 'swatch';
      swatch.setAttribute('aria-hidden', 'true');
      swatch.style.color = `rgb(${slotColours[s].join(',')})`;
      swatch.textContent = MARKER_GLYPHS[s];
      item.id = `reading${s}`;
      const reading = doc.createElement('span');
      reading.className = 'reading-text';
      reading.textContent = core.liveReadingText(slot.sensorName, live[s]);
      item.append(swatch, reading);
      items.push(item);
      curves.push({ name: slot.sensorName, live: live[s] });
    });
    $('readings').replaceChildren(...items);
    $('plot-description').textContent = core.plotDescriptionText(curves);
  }

  // --- editing ---------------------------------------------------------------

  // The core keeps the changes, as the window's: each change is recorded
  // from the settings as they were at the last record (or as the controller
  // gave them), and Undo takes back only the settings the change changed.
  let recorded = [];

  function snapshot() {
    return settings.map((slot) => ({ ...pick(slot, VALUE_KEYS), curveParams: [...slot.curveParams] }));
  }
  function pick(object, keys) { return Object.fromEntries(keys.map((key) => [key, object[key]])); }
  function restore(saved) {
    saved.forEach((values, s) => Object.assign(settings[s], values, { curveParams: [...values.curveParams] }));
    showAllSettings();
  }

  // What was changed since the last record is no change of the user's (the
  // controller's settings were read).
  function forgetUnrecordedChanges() {
    recorded = snapshot();
    core.historyEndMerge();
  }

  // `mergeKey`: the events of one slider drag are one change.
  function recordChange(name, mergeKey = '') {
    const now = snapshot();
    showHistory(core.historyRecord(name, recorded, now, mergeKey));
    recorded = now;
  }
  function changeName(what, s) { return fillIn(tr('%s on %s'), [what, settings[s].sensorName]); }
  function endDrag() { core.historyEndMerge(); }

  function showHistory(state) {
    $('undo').disabled = !state.canUndo;
    $('redo').disabled = !state.canRedo;
    $('undo').title = state.canUndo ? fillIn(tr('Undo %s'), [state.undoName]) : '';
    $('redo').title = state.canRedo ? fillIn(tr('Redo %s'), [state.redoName]) : '';
  }

  function step(back) {
    const answer = core.historyStep(back, snapshot());
    if (!answer.settings) return;
    restore(answer.settings);
    recorded = snapshot();
    logMessage(fillIn(back ? tr('Undone: %s') : tr('Redone: %s'), [answer.name]));
    settingsChanged();
    showHistory(answer);
  }
  const undo = () => step(true);
  const redo = () => step(false);

  function changeSetting(s, j, raw, dragging) {
    if (settings[s].curveParams[j] === raw) {
      showSlotSettings(s);
      return;
    }
    settings[s].curveParams[j] = raw;
    recordChange(changeName(described[j].label, s), dragging ? `slider ${s} ${j}` : '');
    showSlotSettings(s);
    settingsChanged();
  }

  function assignments() {
    return settings.map((slot) => ({
      present: slot.present, channel: slot.midiChannel, message: slot.midiMessage, cc: slot.midiCC,
    }));
  }
  function names() { return settings.map((slot) => slot.sensorName); }

  function changeMidi(s, field, select) {
    const wanted = Number(select.value);
    const verdict = core.checkMidiChange(assignments(), names(), s, field.kind, wanted);
    if (!verdict.ok) {
      select.value = String(settings[s][field.key]);
      logMessage(verdict.refusal);
      if (verdict.note) logMessage(verdict.note);
      showNotice(verdict.note ? `${verdict.refusal}\n${verdict.note}` : verdict.refusal);
      return;
    }
    settings[s][field.key] = wanted;
    recordChange(changeName(describedMidi[MIDI_FIELDS.indexOf(field)].label, s));
    settings.forEach((_, other) => showCCUsers(other));
    scheduleUpload();
  }

  function resetSensitivity(s) {
    settings[s].curveParams = [...core.defaultSlotValues(s).curveParams];
    recordChange(changeName(tr('Reset sensitivity'), s));
    showSlotSettings(s);
    settingsChanged();
  }

  function settingsChanged() {
    refreshCurves();
    scheduleUpload();
    if (title !== BARE_TITLE && !title.endsWith('*')) setTitle(`${title}*`);
  }

  // --- the controller ----------------------------------------------------

  function sessionSlots() {
    return settings.map((slot) => ({ present: slot.present, ...pick(slot, VALUE_KEYS), curveParams: [...slot.curveParams] }));
  }

  // Every change starts the upload over, after the debounce.
  function scheduleUpload() {
    uploadPending = true;
    uploadRun += 1;
    makePermanentEnabled = false;
    showMakePermanent();
    clearTimeout(timers.upload);
    timers.upload = null;
    editor.setSlots(sessionSlots()).catch((error) => logMessage(errorText(error)));
    if (!link.session) {
      if (!waitingSaid) logMessage(core.messages().waitingForController);
      waitingSaid = true;
      return;
    }
    startUpload(link.session.scheduleUpload());
  }

  function startUpload(delayMs) {
    const run = uploadRun;
    timers.upload = setTimeout(() => uploadTick(run), delayMs);
  }

  async function uploadTick(run) {
    timers.upload = null;
    if (!link.session) return;
    let result;
    try {
      result = await link.session.uploadTick();
    } catch (error) {
      result = { progress: 'gaveUp', error: errorText(error), errorLine: error.line, gaveUpMessage: '' };
    }
    // A change while the tick ran has started the upload over.
    if (run !== uploadRun || !link.session) return;
    if (result.progress === 'finished') {
      uploadPending = false;
      makePermanentEnabled = true;
      showMakePermanent();
      if (result.sentMessage) logMessage(result.sentMessage);
      global.dispatchEvent(new CustomEvent('hlv-uploaded'));
    } else if (result.progress === 'gaveUp') {
      logMessage(result.errorLine || fillIn(tr('Error communicating with controller: %s'), [result.error]));
      if (result.gaveUpMessage) logMessage(result.gaveUpMessage);
      showNotice(result.gaveUpMessage || result.error);
    } else {
      if (result.progress === 'retry') global.dispatchEvent(new CustomEvent('hlv-upload-retry', { detail: result.error }));
      timers.upload = setTimeout(() => uploadTick(run), result.delayMs);
    }
  }

  function showMakePermanent() { $('make-permanent').disabled = !makePermanentEnabled; }

  async function makePermanent() {
    if (!link.session) {
      communicationError(new Error(tr('No controller found')));
      return;
    }
    try {
      const result = await link.session.makePermanent();
      logMessage(result.message);
      makePermanentEnabled = false;
      showMakePermanent();
      // The button greys out under the focus: the focus goes on to the next control.
      $('undo').disabled ? $('save').focus() : $('undo').focus();
    } catch (error) {
      communicationError(error);
    }
  }

  async function calibrateSlot(s) {
    if (!settings[s].present) return;
    if (!link.session) {
      communicationError(new Error(tr('No controller found')));
      return;
    }
    try {
      const result = await link.session.calibrate(s);
      logMessage(result.message);
      if (result.hint) showNotice(result.hint);
      makePermanentEnabled = true;
      showMakePermanent();
    } catch (error) {
      communicationError(error);
    }
  }

  // WebHID's chooser: the user picks the controller.
  async function chooseController() {
    let devices;
    try {
      devices = await navigator.hid.requestDevice({ filters: core.hidFilters() });
    } catch (error) {
      logMessage(errorText(error));
      return;
    }
    if (devices.length) await connect(devices[0]);
  }

  // One connection attempt at a time: a second caller waits for the first.
  function connect(device) {
    if (link.session) return Promise.resolve();
    if (!link.connecting) link.connecting = openController(device).finally(() => { link.connecting = null; });
    return link.connecting;
  }

  async function openController(device) {
    const product = device.productName || tr('Controller');
    let transport = null;
    let session = null;
    try {
      if (!device.opened) await device.open();
      transport = global.HlvHid.createHidTransport(device);
      session = core.openSession(transport);
      const found = await session.readAll();
      link.device = device;
      link.transport = transport;
      link.session = session;
      link.product = product;
      editor = session;
      waitingSaid = false;
      const text = fillIn(tr('%s connected'), [product]);
      setStatus(text);
      logMessage(text);
      takeControllerSettings(found);
      for (const line of found.messages || []) logMessage(line);
      hideNotice();
      $('connect').hidden = true;
      clearTimeout(timers.poll);
      timers.poll = setTimeout(poll, constants.POLL_INTERVAL_MS);
      global.dispatchEvent(new CustomEvent('hlv-connected'));
    } catch (error) {
      if (session) {
        session.close();
        editor = core.openSession(NO_CONTROLLER);
      }
      if (transport) await transport.close();
      logMessage(fillIn(tr('Error communicating with %s: %s'), [product, errorText(error)]));
    }
  }

  // What the core made of the controller's settings and the page's edits.
  function takeControllerSettings(found) {
    settings = found.slots.map((slot) => ({
      present: slot.present, canCalibrate: slot.canCalibrate, sensorName: slot.sensorName,
      ...pick(slot, VALUE_KEYS), curveParams: [...slot.curveParams],
    }));
    makePermanentEnabled = !!found.unsaved;
    forgetUnrecordedChanges();
    buildPages();
    showAllSettings();
    refreshCurves();
    uploadRun += 1;
    if (found.unsent) {
      uploadPending = true;
      makePermanentEnabled = false;
      startUpload(link.session.uploadAfterConnect());
    } else {
      uploadPending = false;
    }
    showMakePermanent();
  }

  async function poll() {
    timers.poll = null;
    if (!link.session) return;
    let values;
    try {
      values = await link.session.poll();
    } catch (error) {
      disconnected();
      return;
    }
    if (!link.session) return;
    values.value.forEach((value, s) => { if (values.fresh[s]) showLiveValue(s, value); });
    timers.poll = setTimeout(poll, constants.POLL_INTERVAL_MS);
  }

  function disconnected() {
    if (!link.session) return;
    const { session, transport } = link;
    link.session = null;
    link.transport = null;
    link.device = null;
    session.close();
    editor = core.openSession(NO_CONTROLLER);
    transport.close();
    clearTimeout(timers.upload);
    timers.upload = null;
    clearTimeout(timers.poll);
    timers.poll = setTimeout(reconnect, constants.RECONNECT_INTERVAL_MS);
    settings.forEach((_, s) => {
      clearTimeout(timers.cursor[s]);
      plot.hideMarker(s);
      live[s] = null;
    });
    showReadings();
    const text = tr('Controller disconnected');
    logMessage(text);
    setStatus(text);
    showNotice(text);
    $('connect').hidden = false;
    global.dispatchEvent(new CustomEvent('hlv-disconnected'));
  }

  // Once a second while none is open: a controller the user allowed before
  // is taken again without the chooser.
  async function reconnect() {
    timers.poll = null;
    if (link.session) return;
    const devices = await navigator.hid.getDevices();
    if (devices.length) await connect(devices[0]);
    if (!link.session && !timers.poll) timers.poll = setTimeout(reconnect, constants.RECONNECT_INTERVAL_MS);
  }

  // --- presets ----------------------------------------------------------------

  function fileStem(name) { return name.replace(/\.[^.]*$/, ''); }

  async function loadPresetFile(file) {
    const kind = /\.json$/i.test(file.name) ? 'json' : /\.hlv$/i.test(file.name) ? 'hlv' : undefined;
    // Enough to tell a file that is too large; a huge file is never read whole.
    const bytes = new Uint8Array(await file.slice(0, core.presetReadLimit(kind)).arrayBuffer());
    let result;
    try {
      result = core.decodePreset(bytes, kind, file.name);
    } catch (error) {
      result = { status: 'corrupt', messages: [errorText(error)] };
    }
    if (result.status !== 'ok') {
      for (const line of result.messages) logMessage(line);
      showNotice(result.messages.join('\n'));
      return;
    }
    result.slots.forEach((values, s) => {
      Object.assign(settings[s], pick(values, VALUE_KEYS), { curveParams: [...values.curveParams] });
    });
    recordChange(fillIn(tr('Load preset %s'), [fileStem(file.name)]));
    showAllSettings();
    settingsChanged();
    editor.markAllEdited();
    for (const line of result.warnings || []) logMessage(line);
    presetName = fileStem(file.name);
    setTitle(`${BARE_TITLE} - ${presetName}`);
    global.dispatchEvent(new CustomEvent('hlv-preset-loaded'));
  }

  function savePreset() {
    const kind = $('save-kind').value;
    const name = `${presetName || tr('preset')}.${kind}`;
    let data;
    try {
      data = core.encodePreset(kind, settings.map((slot) => ({ ...pick(slot, VALUE_KEYS), curveParams: slot.curveParams })),
        names());
    } catch (error) {
      logMessage(errorText(error));
      return;
    }
    const blob = new Blob([data], { type: kind === 'json' ? 'application/json' : 'application/octet-stream' });
    const anchor = doc.createElement('a');
    anchor.href = URL.createObjectURL(blob);
    anchor.download = name;
    doc.body.append(anchor);
    anchor.click();
    anchor.remove();
    setTimeout(() => URL.revokeObjectURL(anchor.href), 1000);
    presetName = fileStem(name);
    setTitle(`${BARE_TITLE} - ${presetName}`);
    global.dispatchEvent(new CustomEvent('hlv-preset-saved', { detail: { name, data } }));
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
    // The curves' outputs at the input under the mouse.
    $('plot').addEventListener('mousemove', (event) => {
      const input = plot.inputAt(event.clientX, event.clientY);
      const points = settings.map((slot, s) => ({ slot, s })).filter(({ slot, s }) => slot.present && tables[s])
        .map(({ slot, s }) => ({ name: slot.sensorName, output: tables[s][input] }));
      $('hover-reading').textContent = input === null ? '' : core.hoverReadoutText(input, points);
    });
    $('plot').addEventListener('mouseleave', () => { $('hover-reading').textContent = ''; });
    // Leaving would lose edits the controller never got, or settings it
    // holds but has not stored: the browser asks first.
    global.addEventListener('beforeunload', (event) => {
      if (!uploadPending && !(link.session && makePermanentEnabled)) return;
      event.preventDefault();
      event.returnValue = '';
    });
    doc.addEventListener('keydown', (event) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
      // A value being typed keeps the field's own undo.
      if (event.target instanceof HTMLInputElement && event.target.type === 'text') return;
      const key = event.key.toLowerCase();
      if (key === 'z' && !event.shiftKey) {
        event.preventDefault();
        undo();
      } else if ((key === 'z' && event.shiftKey) || key === 'y') {
        event.preventDefault();
        redo();
      }
    });
  }

  async function start() {
    core = await global.HlvCore.load();
    language = chooseLanguage();
    const catalogue = (global.hlvCatalogues || {})[language] || {};
    core.setTranslations(catalogue);
    tr = core.tr;
    constants = core.constants;
    translateMarkup();
    plot = global.HlvPlot.createPlot($('plot'), { xLabel: tr('Sensor Input'), yLabel: tr('MIDI Output') });
    describeSettings();
    slotColours = core.slotColours();
    settings = Array.from({ length: constants.SENSOR_SLOTS }, (_, s) => core.defaultSensorSettings(s));
    recorded = snapshot();
    editor = core.openSession(NO_CONTROLLER);
    wireControls();
    buildPages();
    showAllSettings();
    refreshCurves();
    showMakePermanent();
    showHistory({ canUndo: false, canRedo: false });
    const programLine = fillIn(tr('Aerolune version %s'), [global.hlvProgramVersion || '']);
    logMessage(fillIn(tr('Welcome to %s'), [programLine]));
    logMessage(tr('Copyright (C) 2026 Halvane Instruments, under the MIT licence.'));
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
      if (!link.session) connect(event.device);
    });
    const allowed = await navigator.hid.getDevices();
    if (allowed.length) await connect(allowed[0]);
    if (!link.session) {
      logMessage(tr('Waiting for controller...'));
      setStatus(tr('No controller detected'));
      if (!timers.poll) timers.poll = setTimeout(reconnect, constants.RECONNECT_INTERVAL_MS);
    }
  }

  // What the page's tests look at.
  global.hlvPage = {
    state: () => ({
      settings, connected: !!link.session, markers: plot ? plot.markers() : {}, curves: plot ? plot.curves() : [], title,
      makePermanentEnabled, uploadPending,
    }),
  };
  global.hlvPage.started = start().catch((error) => {
    logMessage(errorText(error));
    throw error;
  });
}(window));
