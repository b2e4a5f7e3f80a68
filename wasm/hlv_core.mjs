// The program's core for the browser page: the functions of the compiled
// module (hlv_core_wasm.mjs) as plain JavaScript objects in and out, and a
// session with the controller over a transport the page supplies.
import createHlvCoreWasm from './hlv_core_wasm.mjs';

// A failure the user reads: a controller transaction (`line` is what the
// window logs for it), a preset out of range, or an argument the core cannot
// take (badArgument).
export class HlvError extends Error {
  constructor(message, badArgument = false, line = null) {
    super(message);
    this.name = 'HlvError';
    this.badArgument = badArgument;
    this.line = line;
  }
}

function bytesOf(data) {
  if (typeof data === 'string') return new TextEncoder().encode(data);
  return data instanceof Uint8Array ? data : new Uint8Array(data);
}

export async function createHlvCore(options = {}) {
  const wasm = await createHlvCoreWasm(options);

  // Each entry point answers {"ok": value} or {"error": text}.
  const unwrap = (text) => {
    const answer = JSON.parse(text);
    if ('error' in answer) throw new HlvError(answer.error, Boolean(answer.badArgument), answer.line ?? null);
    return answer.ok;
  };
  // Called directly, not through ccall: ccall would take a call made while
  // a transaction waits for the controller for part of that transaction.
  const call = (name, ...args) => {
    const owned = [];
    try {
      const raw = args.map((arg) => {
        if (typeof arg !== 'string') return arg;
        const size = wasm.lengthBytesUTF8(arg) + 1;
        const pointer = wasm._malloc(size);
        owned.push(pointer);
        wasm.stringToUTF8(arg, pointer, size);
        return pointer;
      });
      return unwrap(wasm.UTF8ToString(wasm['_' + name](...raw)));
    } finally {
      owned.forEach((pointer) => wasm._free(pointer));
    }
  };
  const callJson = (name, value) => call(name, JSON.stringify(value));
  // The session's calls, in the order they were made: a transaction waits
  // for the controller (Asyncify runs one at a time), and a change of the
  // settings or a new upload must not land in the middle of one.
  let queue = Promise.resolve();
  const inTurn = (work) => {
    const run = queue.then(work);
    queue = run.catch(() => {});
    return run;
  };
  const transaction = (name, types = [], args = []) =>
    inTurn(async () => {
      const answer = await wasm.ccall(name, 'number', types, args, { async: true });
      try {
        return unwrap(wasm.UTF8ToString(answer));
      } finally {
        wasm._free(answer);
      }
    });

  const constants = Object.freeze(call('hlv_constants'));
  call('hlv_seed_random', globalThis.crypto.getRandomValues(new Uint32Array(1))[0]);

  const core = {
    constants,
    hidFilters() {
      const filters = [];
      for (let p = constants.CONTROLLER_PRODUCT_ID_FIRST; p <= constants.CONTROLLER_PRODUCT_ID_LAST; ++p) {
        filters.push({ vendorId: constants.CONTROLLER_VENDOR_ID, productId: p });
      }
      return filters;
    },
    defaultSlotValues: (slot) => call('hlv_default_slot_values', slot),
    defaultSensorNames: () => call('hlv_default_sensor_names'),
    slotColours: () => call('hlv_slot_colours'),
    // {present, canCalibrate, sensorName, ...the slot's default values}
    defaultSensorSettings: (slot) => call('hlv_default_sensor_settings', slot),
    curve: (curveParams) => callJson('hlv_curve', curveParams),
    midiItems: () => call('hlv_midi_items'),
    checkMidiChange: (assignments, names, slot, field, value) =>
      callJson('hlv_check_midi_change', { assignments, names, slot, field, value }),
    midiCCUsersNote: (assignments, names, forSlot) =>
      callJson('hlv_midi_cc_users_note', { assignments, names, forSlot }),
    tr: (text) => call('hlv_tr', String(text)),
    // The change history, as the window keeps it: each call answers
    // {canUndo, canRedo, undoName, redoName}; a step also the settings to
    // show (null when there was nothing to take) and the change's name.
    historyRecord: (name, before, after, mergeKey = '') =>
      callJson('hlv_history_record', { name, before, after, mergeKey }),
    historyEndMerge: () => call('hlv_history_end_merge'),
    historyStep: (back, current) => callJson('hlv_history_step', { back, current }),
    // {msgid: msgstr}, or {msgid: [forms]} for a text that names a number;
    // {} goes back to English.
    setTranslations: (catalogue) => callJson('hlv_set_translations', catalogue),
    fillIn: (format, args = []) => callJson('hlv_fill_in', { format, args }),
    messages: () => call('hlv_messages'),
    slotSettings: () => call('hlv_slot_settings'),
    shownValue: (setting, raw) => callJson('hlv_scale', { what: 'shownValue', setting, raw }),
    rawValue: (setting, shown) => callJson('hlv_scale', { what: 'rawValue', setting, shown }),
    shownNumberText: (setting, raw) => callJson('hlv_scale', { what: 'shownNumberText', setting, raw }),
    shownTextWithUnit: (setting, raw) => callJson('hlv_scale', { what: 'shownTextWithUnit', setting, raw }),
    rawValueFromText: (setting, text) => callJson('hlv_scale', { what: 'rawValueFromText', setting, text }),
    liveReading: (table, value) => callJson('hlv_live_reading', { table, value }),
    liveReadingText: (name, reading = null) => callJson('hlv_live_reading_text', { name, reading }),
    plotDescriptionText: (curves) => callJson('hlv_plot_description_text', curves),
    hoverReadoutText: (input, points) => callJson('hlv_hover_readout_text', { input, points }),
    // options.filler: the sixteen filler words of a .hlv file, for one that
    // is the same every time; random otherwise.
    encodePreset(kind, slots, names = core.defaultSensorNames(), options = {}) {
      const encoded = callJson('hlv_encode_preset', { kind, slots, names, filler: options.filler ?? null });
      return kind === 'hlv' ? Uint8Array.from(encoded) : encoded;
    },
    // The page reads at most presetReadLimit(kind) bytes of a file: one over
    // the core's limit, so that a larger file is refused as too large.
    presetReadLimit(kind = null) {
      const { ENCIPHERED_PRESET_MAX_BYTES: enciphered, READABLE_PRESET_MAX_BYTES: readable } = constants;
      if (kind === 'hlv') return enciphered + 1;
      if (kind === 'json') return readable + 1;
      return Math.max(enciphered, readable) + 1;
    },
    decodePreset(data, kind = null, fileName = '') {
      const bytes = bytesOf(data);
      const pointer = wasm._malloc(Math.max(bytes.length, 1));
      try {
        wasm.HEAPU8.set(bytes, pointer);
        return call('hlv_decode_preset', JSON.stringify({ kind: kind ?? null, fileName }), pointer, bytes.length);
      } finally {
        wasm._free(pointer);
      }
    },

    // One session at a time: a new one replaces the one before.
    openSession(transport) {
      let open = true;
      inTurn(() => {
        wasm.hlvTransport = transport;
        call('hlv_session_open');
      });
      const whileOpen = (name, types, args) =>
        open ? transaction(name, types, args) : Promise.reject(new HlvError('the session is closed', true));
      return {
        readAll: () => whileOpen('hlv_session_read_all'),
        poll: () => whileOpen('hlv_session_poll'),
        // Resolves to the four curve tables the upload sends.
        setSlots: (slots) => inTurn(() => callJson('hlv_session_set_slots', slots)),
        // The debounce before the first uploadTick; the upload starts over.
        scheduleUpload() {
          inTurn(() => call('hlv_session_schedule_upload'));
          return constants.UPLOAD_DELAY_MS;
        },
        // After readAll said `unsent`: the delay before the first uploadTick;
        // the finished tick then carries `sentMessage`.
        uploadAfterConnect() {
          inTurn(() => call('hlv_session_upload_after_connect'));
          return constants.UPLOAD_TICK_MS;
        },
        // A loaded preset replaces all of the controller's settings at the
        // next connection, not only the ones that differ.
        markAllEdited: () => inTurn(() => call('hlv_session_mark_all_edited')),
        uploadTick: () => whileOpen('hlv_session_upload_tick'),
        makePermanent: () => whileOpen('hlv_session_make_permanent'),
        calibrate: (slot) => whileOpen('hlv_session_calibrate', ['number'], [slot]),
        close() {
          if (!open) return Promise.resolve();
          open = false;
          return inTurn(() => {
            if (wasm.hlvTransport === transport) call('hlv_session_close');
          });
        },
      };
    },
  };
  return core;
}
