// The response plot on a canvas: one curve per present sensor in its colour
// and a marker on each curve where the sensor's live value is. The numbers
// come from the core; this only draws them. Both axes run 0..1 on the canvas
// and are labelled on the 0..127 scale a musician reads.
'use strict';

(function exportPlot(global) {
  const GRID_STEP = 0.1;
  const TICKS = [0, 32, 64, 96, 127];
  const MARKER_RADIUS = 5;
  const FONT_SIZE = 12;
  // A shape per sensor, as the window draws them: the colour is not the only
  // way to tell the sensors apart.
  const MARKER_SHAPES = ['circle', 'square', 'triangle', 'diamond'];

  // The marker's outline around (x, y), within MARKER_RADIUS of it.
  function drawMarker(g, x, y, shape) {
    const r = MARKER_RADIUS;
    g.beginPath();
    if (shape === 'circle') {
      g.arc(x, y, r, 0, 2 * Math.PI);
    } else if (shape === 'square') {
      g.rect(x - r + 1, y - r + 1, 2 * r - 2, 2 * r - 2);
    } else if (shape === 'triangle') {
      g.moveTo(x, y - r); g.lineTo(x + r, y + r - 1); g.lineTo(x - r, y + r - 1); g.closePath();
    } else {
      g.moveTo(x, y - r); g.lineTo(x + r, y); g.lineTo(x, y + r); g.lineTo(x - r, y); g.closePath();
    }
  }

  function createPlot(canvas, { xLabel, yLabel }) {
    const curves = new Map();   // slot -> { colour, x: [], y: [] }
    const markers = new Map();  // slot -> { x, y }
    let pending = false;

    function colourText([r, g, b]) { return `rgb(${r}, ${g}, ${b})`; }

    // Where the axes' square sits on a canvas of this size.
    function area(cssWidth, cssHeight) {
      const left = 3 * FONT_SIZE + 8;
      const top = 10;
      const width = Math.max(10, cssWidth - left - 12);
      const height = Math.max(10, cssHeight - top - (2.6 * FONT_SIZE + 6));
      return { left, top, width, height };
    }

    function draw() {
      pending = false;
      const ratio = global.devicePixelRatio || 1;
      const cssWidth = canvas.clientWidth || canvas.width;
      const cssHeight = canvas.clientHeight || canvas.height;
      if (canvas.width !== Math.round(cssWidth * ratio) || canvas.height !== Math.round(cssHeight * ratio)) {
        canvas.width = Math.round(cssWidth * ratio);
        canvas.height = Math.round(cssHeight * ratio);
      }
      const g = canvas.getContext('2d');
      g.setTransform(ratio, 0, 0, ratio, 0, 0);
      g.fillStyle = '#fff';
      g.fillRect(0, 0, cssWidth, cssHeight);
      const font = FONT_SIZE;
      const { left, top, width, height } = area(cssWidth, cssHeight);
      const px = (x) => left + x * width;
      const py = (y) => top + (1 - y) * height;

      g.strokeStyle = '#d8d8d8';
      g.lineWidth = 1;
      g.beginPath();
      for (let step = 0; step <= 10; ++step) {
        const v = step * GRID_STEP;
        g.moveTo(px(v), py(0)); g.lineTo(px(v), py(1));
        g.moveTo(px(0), py(v)); g.lineTo(px(1), py(v));
      }
      g.stroke();
      g.strokeStyle = '#000';
      g.strokeRect(px(0), py(1), width, height);

      g.fillStyle = '#000';
      g.font = `${font}px system-ui, sans-serif`;
      g.textAlign = 'center';
      g.textBaseline = 'top';
      for (const tick of TICKS) g.fillText(String(tick), px(tick / 127), py(0) + 4);
      g.fillText(xLabel, px(0.5), py(0) + font + 8);
      g.textAlign = 'right';
      g.textBaseline = 'middle';
      for (const tick of TICKS) g.fillText(String(tick), px(0) - 4, py(tick / 127));
      g.save();
      g.translate(font / 2 + 2, py(0.5));
      g.rotate(-Math.PI / 2);
      g.textAlign = 'center';
      g.textBaseline = 'middle';
      g.fillText(yLabel, 0, 0);
      g.restore();

      g.save();
      g.beginPath();
      g.rect(px(0) - 1, py(1) - 1, width + 2, height + 2);
      g.clip();
      g.lineWidth = 2;
      g.lineJoin = 'round';
      for (const curve of curves.values()) {
        g.strokeStyle = colourText(curve.colour);
        g.beginPath();
        curve.x.forEach((x, i) => (i ? g.lineTo(px(x), py(curve.y[i])) : g.moveTo(px(x), py(curve.y[i]))));
        g.stroke();
      }
      g.restore();
      for (const [slot, marker] of markers) {
        const curve = curves.get(slot);
        if (!curve) continue;
        g.fillStyle = colourText(curve.colour);
        g.strokeStyle = '#000';
        g.lineWidth = 1;
        drawMarker(g, px(marker.x), py(marker.y), MARKER_SHAPES[slot % MARKER_SHAPES.length]);
        g.fill();
        g.stroke();
      }
    }

    // One redraw per frame however many changes came in it.
    function schedule() {
      if (pending) return;
      pending = true;
      (global.requestAnimationFrame || setTimeout)(draw);
    }

    if (global.ResizeObserver) new global.ResizeObserver(schedule).observe(canvas);

    return {
      setCurve(slot, colour, x, y) { curves.set(slot, { colour, x: [...x], y: [...y] }); schedule(); },
      removeCurve(slot) { curves.delete(slot); markers.delete(slot); schedule(); },
      // The marker sits `fraction` of the way from curve point `index` to the next.
      setMarker(slot, index, fraction) {
        const curve = curves.get(slot);
        if (!curve) return;
        const next = Math.min(index + 1, curve.x.length - 1);
        markers.set(slot, {
          x: curve.x[index] + (curve.x[next] - curve.x[index]) * fraction,
          y: curve.y[index] + (curve.y[next] - curve.y[index]) * fraction,
        });
        schedule();
      },
      hideMarker(slot) { if (markers.delete(slot)) schedule(); },
      // The sensor input 0..127 under a point of the canvas (CSS pixels), or
      // null outside the plot area.
      inputAt(clientX, clientY) {
        const box = canvas.getBoundingClientRect();
        const { left, top, width, height } = area(box.width, box.height);
        const x = (clientX - box.left - left) / width;
        const y = (clientY - box.top - top) / height;
        if (x < 0 || x > 1 || y < 0 || y > 1) return null;
        return Math.round(x * 127);
      },
      markers() { return Object.fromEntries(markers); },
      // The slots whose curves are drawn, each with its colour.
      curves() { return [...curves].map(([slot, curve]) => ({ slot, colour: curve.colour })); },
    };
  }

  global.HlvPlot = { createPlot };
}(typeof window !== 'undefined' ? window : globalThis));
