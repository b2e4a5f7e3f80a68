// Timer intervals of the upload and the poll loop, in milliseconds.
#pragma once

namespace hlv {

constexpr int UPLOAD_DELAY_MS = 250;         // first upload tick after the last change
constexpr int UPLOAD_TICK_MS = 50;           // between further upload ticks
// Before a failed upload is tried again: long enough for a controller that
// missed a report to settle, and apart from the debounce, which is about the
// user's hand, not the link.
constexpr int UPLOAD_RETRY_DELAY_MS = 500;
constexpr int POLL_INTERVAL_MS = 50;         // poll while connected
constexpr int RECONNECT_INTERVAL_MS = 1000;  // connection attempts while disconnected

}  // namespace hlv
