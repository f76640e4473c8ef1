// The before/after view: the original and the result laid over each other,
// the result shown right of a divider that is dragged or moved with the
// arrow keys; fit or 1:1 zoom, panned by dragging or with the arrow keys.

const panStep = 40;
const dividerStep = 0.02;

const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

function paint(canvas, image) {
  canvas.width = image.width;
  canvas.height = image.height;
  canvas.getContext('2d').putImageData(image, 0, 0);
}

// Calls onMove(dx, dy, event) for each move of a pointer pressed on element, the
// pointer captured so the drag goes on outside it.
function onDrag(element, onMove) {
  let last = null;
  element.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    element.setPointerCapture(event.pointerId);
    last = { x: event.clientX, y: event.clientY, id: event.pointerId };
    onMove(0, 0, event);
  });
  element.addEventListener('pointermove', (event) => {
    if (!last || event.pointerId !== last.id) return;
    onMove(event.clientX - last.x, event.clientY - last.y, event);
    last = { ...last, x: event.clientX, y: event.clientY };
  });
  const end = (event) => { if (last && event.pointerId === last.id) last = null; };
  element.addEventListener('pointerup', end);
  element.addEventListener('pointercancel', end);
}

export function createView({ viewport, stage, before, after, divider, fit, actual }) {
  let split = 0.5;
  let fitted = true;
  let pan = { x: 0, y: 0 };

  const size = () => ({ width: before.width, height: before.height });
  const scale = () => {
    const { width, height } = size();
    if (!fitted || width === 0) return 1;
    return Math.min(viewport.clientWidth / width, viewport.clientHeight / height);
  };

  // A picture smaller than the viewport is centred; a larger one may be
  // panned until its edge meets the viewport's.
  function clampPan() {
    const s = scale(), { width, height } = size();
    const limit = (view, picture, at) => (picture * s <= view ? (view - picture * s) / 2 : clamp(at, view - picture * s, 0));
    pan = { x: limit(viewport.clientWidth, width, pan.x), y: limit(viewport.clientHeight, height, pan.y) };
  }

  function layout() {
    clampPan();
    const s = scale();
    stage.style.transform = `translate(${pan.x}px, ${pan.y}px) scale(${s})`;
    const dividerAt = split * viewport.clientWidth;
    divider.style.left = `${dividerAt}px`;
    after.style.clipPath = `inset(0 0 0 ${clamp((dividerAt - pan.x) / s, 0, after.width)}px)`;
    divider.setAttribute('aria-valuenow', String(Math.round(split * 100)));
    divider.setAttribute('aria-valuetext', `${Math.round(split * 100)}% original`);
    viewport.classList.toggle('zoomed', !fitted);
    fit.setAttribute('aria-pressed', String(fitted));
    actual.setAttribute('aria-pressed', String(!fitted));
  }

  function moveDivider(to) {
    split = clamp(to, 0, 1);
    layout();
  }

  function panBy(dx, dy) {
    pan = { x: pan.x + dx, y: pan.y + dy };
    layout();
  }

  function zoom(toFit) {
    const old = scale();
    // Zooming keeps the picture's point under the viewport's centre in place.
    const centre = { x: (viewport.clientWidth / 2 - pan.x) / old, y: (viewport.clientHeight / 2 - pan.y) / old };
    fitted = toFit;
    const s = scale();
    pan = { x: viewport.clientWidth / 2 - centre.x * s, y: viewport.clientHeight / 2 - centre.y * s };
    layout();
  }

  onDrag(divider, (dx, dy, event) => moveDivider((event.clientX - viewport.getBoundingClientRect().left) / viewport.clientWidth));
  onDrag(viewport, (dx, dy) => panBy(dx, dy));
  divider.addEventListener('keydown', (event) => {
    const step = event.shiftKey ? dividerStep * 5 : dividerStep;
    const moves = { ArrowLeft: split - step, ArrowDown: split - step, ArrowRight: split + step, ArrowUp: split + step, Home: 0, End: 1 };
    if (!(event.key in moves)) return;
    event.preventDefault();
    event.stopPropagation();
    moveDivider(moves[event.key]);
  });
  viewport.addEventListener('keydown', (event) => {
    const step = event.shiftKey ? panStep * 4 : panStep;
    const moves = { ArrowLeft: [step, 0], ArrowRight: [-step, 0], ArrowUp: [0, step], ArrowDown: [0, -step] };
    if (!(event.key in moves)) return;
    event.preventDefault();
    panBy(...moves[event.key]);
  });
  fit.addEventListener('click', () => zoom(true));
  actual.addEventListener('click', () => zoom(false));
  new ResizeObserver(layout).observe(viewport);

  return {
    showOriginal(image) {
      paint(before, image);
      // The viewport takes the picture's shape, so a fitted picture fills it.
      viewport.style.aspectRatio = `${image.width} / ${image.height}`;
      after.hidden = true;
      divider.hidden = true;
      layout();
    },
    // The result of the controls as they stand, or null while there is none.
    showResult(image) {
      if (image) paint(after, image);
      after.hidden = !image;
      divider.hidden = !image;
      layout();
    },
  };
}
