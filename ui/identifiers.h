// Control and timer identifiers of the main window. Per-slot controls add
// ID_SLOT_STRIDE * slot to their base, so a handler gets the slot back as
// (id - base) / ID_SLOT_STRIDE.
#pragma once

#include <wx/defs.h>

#include "settings/sensor_settings.h"  // SENSOR_SLOTS, CURVE_PARAMS

enum {
  ID_UPLOAD_TIMER = 5999,
  ID_POLL_TIMER = 6000,
  ID_CURSOR_TIMER = 6001,  // 6001..6004, one per slot
  ID_ALWAYS_ON_TOP = 6005,
  ID_NOTEBOOK = 6006,
  ID_MAKE_PERMANENT = 6007,
  ID_RESET_SENSITIVITY = 6008,
  ID_CALIBRATE = 6009,
  ID_MIDI_CC = 6010,
  ID_MIDI_MESSAGE = 6011,
  ID_MIDI_CHANNEL = 6012,
  ID_SLIDER = 6014,       // + parameter 0..7
  ID_LAST_SLIDER = 6021,  // the eighth slider, "Decay Filter"
  ID_COPY_SENSOR = 6022,
  ID_COPY_SENSOR_WITH_MIDI = 6023,
  ID_PASTE_SENSOR = 6024,
  ID_AB_SWITCH = 6025,
  ID_SAVE_SHAPE = 6026,
  ID_SHAPES = 6027,  // per slot: the page's "Shapes" button
  ID_VALUE_FIELD = 6028,  // per slot, + parameter 0..7: the value typed beside each slider
  ID_LAST_VALUE_FIELD = 6035,
  ID_ACCESSIBLE_TIMER = 6036,
  ID_SWAP_MIDI = 6037,  // the info bar's "Swap" button after a refused MIDI change
  ID_SHAPE_FIRST = 6100,  // the shapes menu's entries, in menu order
  ID_SHAPE_LAST = 6199,
  ID_SLOT_STRIDE = 256,
};

static_assert(int(ID_UPLOAD_TIMER) == int(wxID_HIGHEST), "our identifiers start right above the toolkit's");

static_assert(ID_LAST_SLIDER - ID_SLIDER + 1 == hlv::CURVE_PARAMS, "one identifier per slider of a page");
static_assert(ID_CURSOR_TIMER + hlv::SENSOR_SLOTS <= ID_ALWAYS_ON_TOP, "one cursor timer per slot");

static_assert(ID_LAST_VALUE_FIELD - ID_VALUE_FIELD + 1 == hlv::CURVE_PARAMS, "one value field per slider");
static_assert(ID_SHAPE_LAST < ID_SLIDER + ID_SLOT_STRIDE, "the shapes' entries lie between slot 0's and slot 1's");

constexpr int SlotOf(int id, int base) { return (id - base) / ID_SLOT_STRIDE; }
