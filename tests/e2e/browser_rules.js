'use strict';
// What the names of the built-in animations promise, as rules over samples taken in a real
// browser: sampleAnimations runs in the page, check holds one animation's samples against the
// rules that its name selects.

// Fractions of the duration at which every animation is sampled.
const OFFSETS = [0, 0.05, 0.25, 0.5, 0.75, 0.95, 1];

// Runs in the page: pauses every animation, moves each to the given offsets and to those of its
// own keyframes (short flashes fall between the others), and reads the computed styles. A point of the box is given as its move from where it sits, after the
// transform and its perspective, and its depth (positive towards the viewer).
function sampleAnimations(offsets) {
  const POINTS = {
    center: [0, 0], top: [0, -1], bottom: [0, 1], left: [-1, 0], right: [1, 0],
    tl: [-1, -1], tr: [1, -1], bl: [-1, 1], br: [1, 1],
  };
  const SKIP = new Set(['offset', 'computedOffset', 'easing', 'composite']);
  const animations = document.getAnimations().filter((a) => a.effect?.target?.dataset?.name);
  for (const a of animations) a.pause();
  const played = animations.map((a) => ({
    name: a.animationName,
    element: a.effect.target.dataset.name,
    keyframes: a.effect.getKeyframes().map((k) => ({
      offset: k.computedOffset,
      easing: k.easing,
      values: Object.fromEntries(Object.entries(k).filter(([p]) => !SKIP.has(p))),
    })),
    samples: [],
  }));
  const plans = played.map((a) => [...new Set([...offsets, ...a.keyframes.map((k) => k.offset)])].sort((x, y) => x - y));
  const passes = Math.max(...plans.map((plan) => plan.length));
  for (let pass = 0; pass < passes; pass++) {
    const now = animations.map((a, i) => (pass < plans[i].length ? plans[i][pass] : null));
    animations.forEach((a, i) => {
      if (now[i] !== null) a.currentTime = now[i] * a.effect.getComputedTiming().duration;
    });
    animations.forEach((a, i) => {
      if (now[i] === null) return;
      const el = a.effect.target;
      const cs = getComputedStyle(el);
      const m = cs.transform === 'none' ? new DOMMatrix() : new DOMMatrix(cs.transform);
      const [ox, oy, oz = 0] = cs.transformOrigin.split(' ').map(parseFloat);
      const w = el.offsetWidth;
      const h = el.offsetHeight;
      const points = {};
      for (const [key, [vx, vy]] of Object.entries(POINTS)) {
        const x = w / 2 + (vx * w) / 2;
        const y = h / 2 + (vy * h) / 2;
        const p = m.transformPoint(new DOMPoint(x - ox, y - oy, -oz, 1));
        points[key] = [p.x / p.w + ox - x, p.y / p.w + oy - y, p.z / p.w + oz];
      }
      played[i].samples.push({
        at: now[i],
        points,
        width: w,
        height: h,
        opacity: parseFloat(cs.opacity),
        visibility: cs.visibility,
        filter: cs.filter,
        boxShadow: cs.boxShadow,
        textShadow: cs.textShadow,
        letterSpacing: cs.letterSpacing,
        backgroundPosition: cs.backgroundPosition,
        backgroundColor: cs.backgroundColor,
      });
    });
  }
  return played;
}

// --- measures ----------------------------------------------------------------------------

const VEC = {
  center: [0, 0], top: [0, -1], bottom: [0, 1], left: [-1, 0], right: [1, 0],
  tl: [-1, -1], tr: [1, -1], bl: [-1, 1], br: [1, 1],
};
// Words of the names: a side or corner, written out or short; up and down name a direction of travel.
const SIDE = {
  top: 'top', bottom: 'bottom', left: 'left', right: 'right', center: 'center',
  tl: 'tl', tr: 'tr', bl: 'bl', br: 'br', t: 'top', b: 'bottom', l: 'left', r: 'right',
  'top-left': 'tl', 'top-right': 'tr', 'bottom-left': 'bl', 'bottom-right': 'br',
  'left-big': 'left', 'right-big': 'right',
};
const TRAVEL = { down: 'bottom', 'down-big': 'bottom', up: 'top', 'up-big': 'top' };
const OPPOSITE = { center: 'center', top: 'bottom', bottom: 'top', left: 'right', right: 'left', tl: 'br', br: 'tl', tr: 'bl', bl: 'tr' };
const WORD = '(top-left|top-right|bottom-left|bottom-right|top|bottom|left-big|right-big|left|right|tl|tr|bl|br|center|down-big|up-big|down|up)';

const EPS = 0.5;
const dot = (a, b) => a[0] * b[0] + a[1] * b[1];
const len = (a) => Math.hypot(a[0], a[1]);
const centre = (s) => s.points.center;
const atRest = (s) => Object.values(s.points).every((p) => p.every((v) => Math.abs(v) < EPS));
const hidden = (s) => s.opacity < 0.05 || s.visibility === 'hidden';
const px = (text) => (text === 'normal' ? 0 : parseFloat(text));
const fmt = (v) => `(${v.map((x) => Math.round(x * 10) / 10).join(', ')})`;

// Away: the drawn box no longer meets its place, or has shrunk to nearly nothing.
function away(s) {
  const corners = ['tl', 'tr', 'bl', 'br'].map((k) => {
    const [vx, vy] = VEC[k];
    return [s.points[k][0] + ((vx + 1) * s.width) / 2, s.points[k][1] + ((vy + 1) * s.height) / 2];
  });
  const xs = corners.map((c) => c[0]);
  const ys = corners.map((c) => c[1]);
  const meets = Math.min(...xs) < s.width && Math.max(...xs) > 0 && Math.min(...ys) < s.height && Math.max(...ys) > 0;
  const area = Math.abs((corners[1][0] - corners[0][0]) * (corners[2][1] - corners[0][1]) -
    (corners[2][0] - corners[0][0]) * (corners[1][1] - corners[0][1]));
  return !meets || area < 0.01 * s.width * s.height;
}

// Depth alone does not show: without a perspective a move along z draws the box unchanged.
function looksDifferent(a, b) {
  const moved = Object.keys(a.points).some((k) => [0, 1].some((i) => Math.abs(a.points[k][i] - b.points[k][i]) > EPS));
  return moved || Math.abs(a.opacity - b.opacity) > 0.01 ||
    ['visibility', 'filter', 'boxShadow', 'textShadow', 'letterSpacing', 'backgroundPosition', 'backgroundColor']
      .some((p) => a[p] !== b[p]);
}

// A vector that points clearly in the direction of `side` (or stays put for the centre).
function pointsTo(v, side, what) {
  const want = VEC[side];
  if (side === 'center') return len(v) < EPS ? null : `${what} moves ${fmt(v)}, not in place`;
  const ok = len(v) >= 3 && dot(v, want) / (len(v) * len(want)) > 0.9;
  return ok ? null : `${what} is ${fmt(v)}, not towards ${side}`;
}

// The shadows of a computed box-shadow or text-shadow value: their x and y offsets.
function shadows(text) {
  if (!text || text === 'none') return [];
  const parts = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '(') depth++;
    else if (text[i] === ')') depth--;
    else if (text[i] === ',' && depth === 0) {
      parts.push(text.slice(start, i));
      start = i + 1;
    }
  }
  parts.push(text.slice(start));
  return parts.map((part) => {
    const lengths = part.replace(/[a-z]+\([^)]*\)/g, '').match(/-?[\d.]+px/g) ?? [];
    return [parseFloat(lengths[0] ?? 0), parseFloat(lengths[1] ?? 0)];
  });
}

// The progress of a timing function halfway through its segment: below a half, it accelerates.
function halfway(easing) {
  const named = {
    linear: [0, 0, 1, 1], ease: [0.25, 0.1, 0.25, 1], 'ease-in': [0.42, 0, 1, 1],
    'ease-out': [0, 0, 0.58, 1], 'ease-in-out': [0.42, 0, 0.58, 1],
  };
  const m = /^cubic-bezier\(([^)]*)\)$/.exec(easing);
  const [x1, y1, x2, y2] = named[easing] ?? (m ? m[1].split(',').map(Number) : [NaN, NaN, NaN, NaN]);
  const bez = (t, a, b) => 3 * a * t * (1 - t) ** 2 + 3 * b * t ** 2 * (1 - t) + t ** 3;
  let lo = 0;
  let hi = 1;
  for (let i = 0; i < 50; i++) {
    const mid = (lo + hi) / 2;
    if (bez(mid, x1, x2) < 0.5) lo = mid;
    else hi = mid;
  }
  return bez(lo, y1, y2);
}

// The screen angle of the box's top edge, in degrees, followed across the samples.
function turns(samples) {
  const angles = samples.map((s) => {
    const left = [s.points.tl[0], s.points.tl[1]];
    const right = [s.points.tr[0] + s.width, s.points.tr[1]];
    return (Math.atan2(right[1] - left[1], right[0] - left[0]) * 180) / Math.PI;
  });
  let total = 0;
  for (let i = 1; i < angles.length; i++) {
    let step = angles[i] - angles[i - 1];
    while (step > 180) step -= 360;
    while (step < -180) step += 360;
    total += step;
  }
  return total;
}

// --- rules ---------------------------------------------------------------------------------

const first = (a) => a.samples[0];
const last = (a) => a.samples.at(-1);
const early = (a) => a.samples.find((s) => s.at === OFFSETS[1]);

const ATTENTION = new RegExp(
  '^(bounce|bounce-(top|bottom|left|right)|blink-\\d|flash|flicker-\\d|head-shake|heart-?beat|jello(-.*)?|' +
    'pulsate-(fwd|bck)|pulse|rubber-band|shake(-.*)?|swing|swing-(top|bottom|left|right|top-left|top-right|' +
    'bottom-left|bottom-right)-(fwd|bck)|tada|vibrate-\\d|wobble(-.*)?)$',
);
const ENTRANCE = /-in(-|$)/;
const EXIT = /-out(-|$)/;

// Families whose word says where the box comes from, and where it goes to.
const FROM = new RegExp(`^(slide-in|slide-in-bck|slide-in-fwd|slide-in-blurred|slide-in-elliptic|fade-in|roll-in|` +
  `roll-in-blurred|bounce-in|light-speed-in|back-in|zoom-in)-${WORD}(-fwd|-bck)?$`);
const TO = new RegExp(`^(slide-out|slide-out-bck|slide-out-fwd|slide-out-blurred|slide-out-elliptic|fade-out|roll-out|` +
  `roll-out-blurred|bounce-out|light-speed-out|back-out|zoom-out|slide|slide-bck|slide-fwd|text-pop-up|kenburns)-` +
  `${WORD}(-fwd|-bck)?$`);
const ROTATING_SLIDE = /^slide-rotate-(?:hor|ver)-(top|bottom|left|right|t|b|l|r)(?:-fwd|-bck)?$/;
const TRACKING = /^tracking-(in|out)-(?:contract-bck|expand-fwd)-(top|bottom)$/;
// Moves that lift the box off the page: it goes the other way from its shadow.
const LIFT = new RegExp(`^(shadow-pop|text-shadow-pop|shadow-drop-2)-${WORD}$`);

const NINE = '(center|top|bottom|left|right|tl|tr|bl|br)';
// [pattern, the point that stays put, whether it may move along z]
const PIVOTS = [
  [new RegExp(`^rotate-${NINE}$`), 1, false],
  [new RegExp(`^rotate-90-${NINE}-c?cw$`), 1, false],
  [new RegExp(`^rotate-(?:in|out)-${NINE}$`), 1, false],
  [/^rotate-(?:in|out)-2-(tl|tr|bl|br)-c?cw$/, 1, false],
  [/^rotate-diagonal-(tl|tr|bl|br)$/, 1, false],
  [/^rotate-hor-(top|bottom|center)$/, 1, false],
  [/^rotate-vert-(left|right|center)$/, 1, false],
  [new RegExp(`^scale-(?:up|down|in|out)-(?:(?:hor|ver)-)?${NINE}$`), 1, false],
  [new RegExp(`^puff-(?:in|out)-${NINE}$`), 1, false],
  [new RegExp(`^swirl-(?:in|out)-${NINE}-(?:fwd|bck)$`), 1, true],
  [/^swing-(top|bottom|left|right|top-left|top-right|bottom-left|bottom-right)-(?:fwd|bck)$/, 1, false],
  [/^swing-(?:in|out)-(top|bottom|left|right)-(?:fwd|bck)$/, 1, false],
  [/^flip-2-(?:hor|ver)-(top|bottom|left|right)-(?:1|2)$/, 1, false],
  [/^flip-2-(?:hor|ver)-(top|bottom|left|right)-(?:fwd|bck)$/, 1, true],
  [/^flip-scale-2-(?:hor|ver)-(top|bottom|left|right)$/, 1, false],
  [/^shake-(top|bottom|left|right|tl|tr|bl|br)$/, 1, false],
  [/^rotate-(?:in|out)-(?:down|up)-(left|right)$/, (m) => (m[1] === 'left' ? 'bl' : 'br'), false],
];


// The last change of each property that the animation makes while it can be seen: the
// keyframe it starts from and its timing function.
function lastChanges(a) {
  const changes = [];
  const properties = new Set(a.keyframes.flatMap((k) => Object.keys(k.values)));
  for (const p of properties) {
    if (p === 'visibility') continue;
    const own = a.keyframes.filter((k) => p in k.values);
    const before = own.filter((k) => k.offset < 1).at(-1);
    const end = own.filter((k) => k.offset === 1).at(-1);
    if (!before || !end || before.values[p] === end.values[p]) continue;
    const seen = a.keyframes.filter((k) => 'opacity' in k.values && k.offset <= before.offset).at(-1);
    if (seen && parseFloat(seen.values.opacity) === 0) continue;
    changes.push({ property: p, offset: before.offset, easing: before.easing });
  }
  return changes;
}

const RULES = [
  // Every animation shows on an ordinary page, with no perspective around it.
  [/./, (a) => (a.samples.some((s) => looksDifferent(first(a), s)) ? [] : ['nothing visible changes'])],
  [ENTRANCE, (a) => {
    const end = last(a);
    const problems = [];
    if (!atRest(end)) problems.push(`does not end at rest: centre ${fmt(centre(end))}`);
    if (Math.abs(end.opacity - 1) > 0.001) problems.push(`ends at opacity ${end.opacity}`);
    if (end.visibility !== 'visible') problems.push('ends hidden');
    if (!['none', 'blur(0px)'].includes(end.filter)) problems.push(`ends with filter ${end.filter}`);
    if (px(end.letterSpacing) !== 0) problems.push(`ends with letter-spacing ${end.letterSpacing}`);
    if (!looksDifferent(first(a), end)) problems.push('starts as it ends');
    return problems;
  }],
  [EXIT, (a) => {
    const problems = [];
    if (!atRest(first(a)) || Math.abs(first(a).opacity - 1) > 0.001) problems.push('does not start at rest and opaque');
    if (!hidden(last(a)) && !away(last(a))) problems.push(`ends visible in place: centre ${fmt(centre(last(a)))}`);
    return problems;
  }],
  // An exit speeds up as it leaves: the last change of every property accelerates.
  [EXIT, (a) => lastChanges(a).filter(({ easing }) => !(halfway(easing) < 0.45))
    .map(({ property, offset, easing }) => `leaves on ${easing} (${property} from ${offset})`)],
  // An entrance settles: its last approach slows down (a bounce lands falling, so it is left out).
  [ENTRANCE, (a) => (/bounce/.test(a.name) ? [] : lastChanges(a).filter(({ easing }) => !(halfway(easing) > 0.55))
    .map(({ property, offset, easing }) => `arrives on ${easing} (${property} from ${offset})`))],
  [ATTENTION, (a) => [first(a), last(a)].flatMap((s) =>
    (atRest(s) && Math.abs(s.opacity - 1) <= 0.001 ? [] : [`not at rest at ${s.at}: centre ${fmt(centre(s))}, opacity ${s.opacity}`]))],
  [FROM, (a, m) => {
    const side = SIDE[m[2]] ?? OPPOSITE[TRAVEL[m[2]]];
    return [pointsTo(centre(first(a)).slice(0, 2), side, 'the start')].filter(Boolean);
  }],
  [TO, (a, m) => [pointsTo(centre(last(a)).slice(0, 2), SIDE[m[2]] ?? TRAVEL[m[2]], 'the end')].filter(Boolean)],
  [ROTATING_SLIDE, (a, m) => [pointsTo(centre(last(a)).slice(0, 2), SIDE[m[1]], 'the end')].filter(Boolean)],
  [TRACKING, (a, m) => {
    const s = m[1] === 'in' ? first(a) : last(a);
    return [pointsTo(centre(s).slice(0, 2), m[2], m[1] === 'in' ? 'the start' : 'the end')].filter(Boolean);
  }],
  [LIFT, (a, m) => [pointsTo(centre(last(a)).slice(0, 2), OPPOSITE[SIDE[m[2]]], 'the lift')].filter(Boolean)],
  [/^bounce-(top|bottom|left|right)$/, (a, m) => {
    const far = a.samples.map((s) => centre(s).slice(0, 2)).reduce((x, y) => (len(y) > len(x) ? y : x));
    return [pointsTo(far, m[1], 'the highest hop')].filter(Boolean);
  }],
  // Shadows fall towards the side in the name; an inset one shows on that side, inside.
  [new RegExp(`^(shadow-drop|shadow-drop-2|shadow-pop|text-shadow-drop|text-shadow-pop|shadow-inset|text-pop-up)-${WORD}$`),
    (a, m) => {
      const text = m[1].startsWith('text-') ? last(a).textShadow : last(a).boxShadow;
      const all = shadows(text);
      if (all.length === 0) return ['ends without a shadow'];
      const pick = all.reduce((x, y) => (len(y) > len(x) ? y : x));
      const side = ['shadow-inset', 'text-pop-up'].includes(m[1]) ? OPPOSITE[SIDE[m[2]]] : SIDE[m[2]];
      return [pointsTo(pick, side, 'the shadow')].filter(Boolean);
    }],
  [/^(?:tracking|focus)-in-(contract|expand)/, (a, m) => {
    const spread = px(first(a).letterSpacing);
    return (m[1] === 'contract' ? spread > 0 : spread < 0) ? [] : [`starts with letter-spacing ${first(a).letterSpacing}`];
  }],
  [/^tracking-out-(contract|expand)/, (a, m) => {
    const spread = px(last(a).letterSpacing);
    return (m[1] === 'contract' ? spread < 0 : spread > 0) ? [] : [`ends with letter-spacing ${last(a).letterSpacing}`];
  }],
  // A named pivot stays where it is while the rest of the box turns or scales about it.
  ...PIVOTS.map(([pattern, which, depthFree]) => [pattern, (a, m) => {
    const pivot = typeof which === 'function' ? which(m) : SIDE[m[which]];
    const moved = a.samples.find((s) => s.points[pivot].slice(0, depthFree ? 2 : 3).some((v) => Math.abs(v) >= EPS));
    return moved ? [`pivot ${pivot} moves to ${fmt(moved.points[pivot])} at ${moved.at}`] : [];
  }]),
  // Turning clockwise on the screen (y down) raises the angle of the top edge.
  [/-(cw|ccw)$/, (a, m) => {
    const total = turns(a.samples);
    return (m[1] === 'cw' ? total > 5 : total < -5) ? [] : [`turns ${Math.round(total)}deg`];
  }],
  // -fwd moves towards the viewer, -bck away: the largest change of depth has that sign.
  [/-(fwd|bck)(-|$)/, (a, m) => {
    const start = centre(first(a))[2];
    const change = a.samples.map((s) => centre(s)[2] - start).reduce((x, y) => (Math.abs(y) > Math.abs(x) ? y : x));
    return (m[1] === 'fwd' ? change >= 10 : change <= -10) ? [] : [`depth changes by ${Math.round(change)}px`];
  }],
  // Flips turn the named edge or corner away from the viewer: first, into place, and out.
  [/^flip-(?:horizontal|vertical|diagonal-[12])-(top|bottom|left|right|tl|tr|bl|br)$/, (a, m) => {
    const z = early(a).points[m[1]][2];
    return z < -EPS ? [] : [`${m[1]} starts at depth ${Math.round(z)}, not away`];
  }],
  [/^flip-in-(?:hor|ver|diag-[12])-(top|bottom|left|right|tl|tr|bl|br)$/, (a, m) => {
    const s = first(a);
    const z = s.points[m[1]][2];
    return z > EPS && z > s.points[OPPOSITE[m[1]]][2] ? [] : [`${m[1]} starts at depth ${Math.round(z)}, not nearest`];
  }],
  [/^flip-out-(?:hor|ver|diag-[12])-(top|bottom|left|right|tl|tr|bl|br)$/, (a, m) => {
    const z = last(a).points[m[1]][2];
    return z < -EPS ? [] : [`${m[1]} ends at depth ${Math.round(z)}, not farthest`];
  }],
  // -1 brings the far edge towards the viewer first, -2 sends it away.
  [/^flip-2-(?:hor|ver)-(top|bottom|left|right)-(1|2)$/, (a, m) => {
    const z = early(a).points[OPPOSITE[m[1]]][2];
    return (m[2] === '1' ? z > EPS : z < -EPS) ? [] : [`the far edge starts at depth ${Math.round(z)}`];
  }],
];

// The problems of one played animation.
function check(a) {
  const problems = a.name === a.element ? [] : [`plays on the element of ${a.element}`];
  for (const [pattern, rule] of RULES) {
    const m = pattern.exec(a.name);
    if (m) problems.push(...rule(a, m));
  }
  return problems;
}

module.exports = { OFFSETS, sampleAnimations, check, halfway, shadows };
