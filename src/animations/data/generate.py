#!/usr/bin/env python3
"""Writes the regular families of built-in animation templates into this directory.

Each family is a set of animations that differ only by a direction, a corner, an axis or a
depth (-bck moves away from the viewer along the z axis, -fwd towards it). Animations that
belong to no such set live in the hand-written files attention.css and entrances.css, which
this script never touches. Run it after changing a family: python3 generate.py
"""

from __future__ import annotations

import pathlib
import re
from dataclasses import dataclass

HERE = pathlib.Path(__file__).resolve().parent
HAND_WRITTEN = {"attention.css", "entrances.css"}

# Direction words: the unit step towards that side or corner, y pointing down.
VEC = {
    "center": (0, 0),
    "top": (0, -1),
    "bottom": (0, 1),
    "left": (-1, 0),
    "right": (1, 0),
    "tl": (-1, -1),
    "tr": (1, -1),
    "bl": (-1, 1),
    "br": (1, 1),
}
ORIGIN = {
    "center": "center center",
    "top": "center top",
    "bottom": "center bottom",
    "left": "left center",
    "right": "right center",
    "tl": "left top",
    "tr": "right top",
    "bl": "left bottom",
    "br": "right bottom",
}
SIDES = ("top", "bottom", "left", "right")
CORNERS = ("tl", "tr", "bl", "br")
EIGHT = SIDES + CORNERS
NINE = ("center",) + EIGHT
OPPOSITE = {"center": "center", "top": "bottom", "bottom": "top", "left": "right", "right": "left",
            "tl": "br", "br": "tl", "tr": "bl", "bl": "tr"}
# Diagonal rotation axes: (1, 1, 0) runs from the top-left to the bottom-right corner.
DIAG_1 = "1, 1, 0"
DIAG_2 = "-1, 1, 0"


@dataclass
class Template:
    name: str
    blocks: list  # [(selector or [selectors], [(property, value)])]
    rule: list | None = None  # placeholder declarations; default "animation-name" alone
    layout: str = "four"  # "four", or "two" (two-space indentation, empty line between blocks)


def num(v: float) -> str:
    if float(v).is_integer():
        return str(int(v))
    return f"{v:.3f}".rstrip("0").rstrip(".")


def px(v: float) -> str:
    return "0" if v == 0 else f"{num(v)}px"


def deg(v: float) -> str:
    return f"{num(v)}deg"


def pct(v: float) -> str:
    return f"{num(v)}%"


def shift(d: str, dist: float) -> str:
    """The translation of `dist` pixels towards direction d; empty for the centre."""
    dx, dy = VEC[d]
    if dx == 0 and dy == 0:
        return ""
    if dx == 0:
        return f"translateY({px(dy * dist)})"
    if dy == 0:
        return f"translateX({px(dx * dist)})"
    return f"translate({px(dx * dist)}, {px(dy * dist)})"


def tf(*parts: str) -> tuple:
    return ("transform", " ".join(p for p in parts if p))


def origin(d: str) -> tuple:
    return ("transform-origin", ORIGIN[d])


def with_origin(d: str, decls: list) -> list:
    return decls + [origin(d)] if d != "center" else decls


def render(t: Template) -> str:
    sel_indent, decl_indent = ("    ", "        ") if t.layout == "four" else ("  ", "    ")
    lines = [f"@keyframes {t.name} {{"]
    for i, (sels, decls) in enumerate(t.blocks):
        if t.layout == "two" and i > 0:
            lines.append("")
        sels = [sels] if isinstance(sels, str) else list(sels)
        for j, s in enumerate(sels):
            lines.append(sel_indent + s + ("," if j < len(sels) - 1 else " {"))
        for k, (prop, value) in enumerate(decls):
            last = k == len(decls) - 1
            semi = "" if (t.layout == "four" and last) else ";"
            lines.append(f"{decl_indent}{prop}: {value}{semi}")
        lines.append(sel_indent + "}")
    lines.append("}")
    lines.append("")
    lines.append(".QUORVANE_CSS_ANIMATION {")
    for prop, value in t.rule or [("animation-name", t.name)]:
        lines.append(f"  {prop}: {value};")
    lines.append("}")
    return "\n".join(lines) + "\n"


def two(name, from_decls, to_decls, rule=None, layout="four"):
    return Template(name, [("from", from_decls), ("to", to_decls)], rule, layout)


def grouped(events: list) -> list:
    """Keyframe blocks from (percent, declarations) events: equal declarations share a block."""
    order: list = []
    by_state: dict = {}
    for p, decls in events:
        key = tuple(decls)
        if key not in by_state:
            by_state[key] = []
            order.append(key)
        by_state[key].append(pct(p))
    return [(by_state[key], list(key)) for key in order]


# --- slide -------------------------------------------------------------------------------

def slide_family():
    out = []
    for d in EIGHT:
        out.append(two(f"slide-{d}", [tf(shift(d, 0))], [tf(shift(d, 120))]))
    for d in NINE:
        # Without a side the move is along z only, which shows only through a perspective.
        seen = "perspective(1000px)" if d == "center" else ""
        out.append(two(f"slide-bck-{d}", [tf(seen, "translateZ(0)", shift(d, 0))],
                       [tf(seen, "translateZ(-380px)", shift(d, 190))]))
        out.append(two(f"slide-fwd-{d}", [tf(seen, "translateZ(0)", shift(d, 0))],
                       [tf(seen, "translateZ(150px)", shift(d, 150))]))
    for d in EIGHT:
        out.append(two(f"slide-in-{d}", [tf(shift(d, 900)), ("opacity", "0")],
                       [tf(shift(d, 0)), ("opacity", "1")]))
        out.append(two(f"slide-out-{d}", [tf(shift(d, 0)), ("opacity", "1")],
                       [tf(shift(d, 900)), ("opacity", "0")]))
    for d in NINE:
        out.append(two(f"slide-in-bck-{d}", [tf("translateZ(640px)", shift(d, 560)), ("opacity", "0")],
                       [tf("translateZ(0)", shift(d, 0)), ("opacity", "1")]))
        out.append(two(f"slide-in-fwd-{d}", [tf("translateZ(-1300px)", shift(d, 760)), ("opacity", "0")],
                       [tf("translateZ(0)", shift(d, 0)), ("opacity", "1")]))
        out.append(two(f"slide-out-bck-{d}", [tf("translateZ(0)", shift(d, 0)), ("opacity", "1")],
                       [tf("translateZ(-1000px)", shift(d, 900)), ("opacity", "0")]))
        out.append(two(f"slide-out-fwd-{d}", [tf("translateZ(0)", shift(d, 0)), ("opacity", "1")],
                       [tf("translateZ(560px)", shift(d, 280)), ("opacity", "0")]))
    for d in EIGHT:
        dx, dy = VEC[d]
        if dx == 0:
            streak, rest = "scaleY(2.2) scaleX(0.25)", "scaleY(1) scaleX(1)"
        elif dy == 0:
            streak, rest = "scaleX(2.2) scaleY(0.25)", "scaleX(1) scaleY(1)"
        else:
            s = 1 if dx == dy else -1
            streak, rest = f"skew({deg(s * 60)}, {deg(s * 10)})", "skew(0deg, 0deg)"
        moving = [tf(shift(d, 960), streak), origin(d), ("filter", "blur(36px)"), ("opacity", "0")]
        still = [tf(shift(d, 0), rest), origin("center"), ("filter", "blur(0px)"), ("opacity", "1")]
        out.append(two(f"slide-in-blurred-{d}", moving, still))
        out.append(two(f"slide-out-blurred-{d}", still, moving))
    # Elliptic paths: a far transform origin at rest turns the straight move into an arc.
    elliptic = {
        "top": ("translateY(-560px)", "rotateX(-32deg)", "translateY(0)", "rotateX(0deg)", "50% 100%", "50% 1300px"),
        "bottom": ("translateY(560px)", "rotateX(32deg)", "translateY(0)", "rotateX(0deg)", "50% 0%", "50% -1300px"),
        "left": ("translateX(-760px)", "rotateY(32deg)", "translateX(0)", "rotateY(0deg)", "100% 50%", "1700px 50%"),
        "right": ("translateX(760px)", "rotateY(-32deg)", "translateX(0)", "rotateY(0deg)", "0% 50%", "-1700px 50%"),
    }
    for d in ("top", "bottom", "left", "right"):
        move, turn, move0, turn0, near, far = elliptic[d]
        for depth, z in (("bck", "800px"), ("fwd", "-800px")):
            away = [tf(move, f"translateZ({z})", turn), ("transform-origin", near), ("opacity", "0")]
            home = [tf(move0, "translateZ(0)", turn0), ("transform-origin", far), ("opacity", "1")]
            out.append(two(f"slide-in-elliptic-{d}-{depth}", away, home))
            out_z = "-800px" if depth == "bck" else "800px"
            gone = [tf(move, f"translateZ({out_z})", turn), ("transform-origin", near), ("opacity", "0")]
            out.append(two(f"slide-out-elliptic-{d}-{depth}", home, gone))
    rotate_slides = {
        "hor-top": ("translateY", -140, "rotateX", -90),
        "hor-bottom": ("translateY", 140, "rotateX", 90),
        "ver-left": ("translateX", -140, "rotateY", 90),
        "ver-right": ("translateX", 140, "rotateY", -90),
    }
    short = {"hor-top": "hor-t", "hor-bottom": "hor-b", "ver-left": "ver-l", "ver-right": "ver-r"}
    for key, (move, dist, turn, angle) in rotate_slides.items():
        rest = [tf(f"{move}(0)", f"{turn}(0deg)")]
        out.append(two(f"slide-rotate-{key}", rest, [tf(f"{move}({px(dist)})", f"{turn}({deg(angle)})")]))
        for depth, z in (("bck", "-220px"), ("fwd", "150px")):
            out.append(two(f"slide-rotate-{short[key]}-{depth}", [tf(f"{move}(0)", "translateZ(0)", f"{turn}(0deg)")],
                           [tf(f"{move}({px(dist)})", f"translateZ({z})", f"{turn}({deg(angle)})")]))
    # Whole-box slides past the edge that also toggle visibility.
    slides = {"down": ("0, -100%, 0", "0, 100%, 0"), "up": ("0, 100%, 0", "0, -100%, 0")}
    for d, (enter, leave) in slides.items():
        out.append(two(f"slide-in-{d}", [tf(f"translate3d({enter})"), ("visibility", "visible")],
                       [tf("translate3d(0, 0, 0)")], layout="two"))
        out.append(two(f"slide-out-{d}", [tf("translate3d(0, 0, 0)")],
                       [("visibility", "hidden"), tf(f"translate3d({leave})")], layout="two"))
    return out


# --- scale -------------------------------------------------------------------------------

def scale_family():
    out = []
    axes = {
        **{d: ("scale", d) for d in NINE},
        "hor-center": ("scaleX", "center"), "hor-left": ("scaleX", "left"), "hor-right": ("scaleX", "right"),
        "ver-center": ("scaleY", "center"), "ver-top": ("scaleY", "top"), "ver-bottom": ("scaleY", "bottom"),
    }
    for key, (fn, d) in axes.items():
        small_up = "0.45" if fn != "scale" else "0.55"
        out.append(two(f"scale-up-{key}", [tf(f"{fn}({small_up})"), origin(d)], [tf(f"{fn}(1)"), origin(d)]))
        out.append(two(f"scale-down-{key}", [tf(f"{fn}(1)"), origin(d)], [tf(f"{fn}({small_up})"), origin(d)]))
        out.append(two(f"scale-in-{key}", [tf(f"{fn}(0)"), origin(d), ("opacity", "0")],
                       [tf(f"{fn}(1)"), origin(d), ("opacity", "1")]))
    outs = {
        **{d: ("scale", d) for d in NINE},
        "horizontal": ("scaleX", "center"), "hor-left": ("scaleX", "left"), "hor-right": ("scaleX", "right"),
        "vertical": ("scaleY", "center"), "ver-top": ("scaleY", "top"), "ver-bottom": ("scaleY", "bottom"),
    }
    for key, (fn, d) in outs.items():
        out.append(two(f"scale-out-{key}", [tf(f"{fn}(1)"), origin(d), ("opacity", "1")],
                       [tf(f"{fn}(0)"), origin(d), ("opacity", "0")]))
    return out


# --- rotate ------------------------------------------------------------------------------

def rotate_family():
    out = []
    for d in NINE:
        out.append(two(f"rotate-{d}", with_origin(d, [tf("rotate(0deg)")]), with_origin(d, [tf("rotate(360deg)")])))
    for d in ("center", "top", "bottom"):
        out.append(two(f"rotate-hor-{d}", with_origin(d, [tf("rotateX(0deg)")]),
                       with_origin(d, [tf("rotateX(-360deg)")])))
    for d in ("center", "left", "right"):
        out.append(two(f"rotate-vert-{d}", with_origin(d, [tf("rotateY(0deg)")]),
                       with_origin(d, [tf("rotateY(360deg)")])))
    # A corner's diagonal turn uses the axis that crosses the box only at that corner.
    diagonals = {"1": (DIAG_1, "center"), "2": (DIAG_2, "center"),
                 "tl": (DIAG_2, "tl"), "br": (DIAG_2, "br"), "tr": (DIAG_1, "tr"), "bl": (DIAG_1, "bl")}
    for key, (axis, d) in diagonals.items():
        out.append(Template(f"rotate-diagonal-{key}", [
            ("0%", with_origin(d, [tf(f"rotate3d({axis}, 0deg)")])),
            ("50%", with_origin(d, [tf(f"rotate3d({axis}, -180deg)")])),
            ("100%", with_origin(d, [tf(f"rotate3d({axis}, -360deg)")])),
        ]))
    for d in NINE:
        for turn, angle in (("cw", 90), ("ccw", -90)):
            name = f"rotate-90-{turn}" if d == "center" else f"rotate-90-{d}-{turn}"
            out.append(two(name, with_origin(d, [tf("rotate(0deg)")]), with_origin(d, [tf(f"rotate({deg(angle)})")])))
    for axis_name, fn, bck_angle in (("horizontal", "rotateX", 90), ("vertical", "rotateY", -90)):
        out.append(two(f"rotate-90-{axis_name}-bck", [tf("translateZ(0)", f"{fn}(0deg)")],
                       [tf("translateZ(-150px)", f"{fn}({deg(bck_angle)})")]))
        out.append(two(f"rotate-90-{axis_name}-fwd", [tf("translateZ(0)", f"{fn}(0deg)")],
                       [tf("translateZ(150px)", f"{fn}({deg(-bck_angle)})")]))
    for kind, factor in (("up", "1.8"), ("down", "0.55")):
        for suffix, fn in (("", lambda a: f"rotateZ({deg(a)})"), ("-hor", lambda a: f"rotateX({deg(-a)})"),
                           ("-ver", lambda a: f"rotateY({deg(a)})"),
                           ("-diag-1", lambda a: f"rotate3d({DIAG_1}, {deg(a)})"),
                           ("-diag-2", lambda a: f"rotate3d({DIAG_2}, {deg(a)})")):
            out.append(Template(f"rotate-scale-{kind}{suffix}", [
                ("0%", [tf("scale(1)", fn(0))]),
                ("50%", [tf(f"scale({factor})", fn(180))]),
                ("100%", [tf("scale(1)", fn(360))]),
            ]))
    for d in NINE:
        out.append(two(f"rotate-in-{d}", with_origin(d, [tf("rotate(-360deg)"), ("opacity", "0")]),
                       with_origin(d, [tf("rotate(0deg)"), ("opacity", "1")])))
        out.append(two(f"rotate-out-{d}", with_origin(d, [tf("rotate(0deg)"), ("opacity", "1")]),
                       with_origin(d, [tf("rotate(-360deg)"), ("opacity", "0")])))
    spins = {"hor": ("rotateX", 360), "ver": ("rotateY", -360)}
    for key, (fn, angle) in spins.items():
        out.append(two(f"rotate-in-{key}", [tf(f"{fn}({deg(angle)})"), ("opacity", "0")],
                       [tf(f"{fn}(0deg)"), ("opacity", "1")]))
        out.append(two(f"rotate-out-{key}", [tf(f"{fn}(0deg)"), ("opacity", "1")],
                       [tf(f"{fn}({deg(angle)})"), ("opacity", "0")]))
    for key, axis in (("diag-1", DIAG_1), ("diag-2", DIAG_2)):
        out.append(two(f"rotate-in-{key}", [tf(f"rotate3d({axis}, -360deg)"), ("opacity", "0")],
                       [tf(f"rotate3d({axis}, 0deg)"), ("opacity", "1")]))
        out.append(two(f"rotate-out-{key}", [tf(f"rotate3d({axis}, 0deg)"), ("opacity", "1")],
                       [tf(f"rotate3d({axis}, -360deg)"), ("opacity", "0")]))
    # Quarter-ish turns into and out of place, around the centre or a corner.
    for d in ("center",) + CORNERS:
        for turn, sign in (("cw", 1), ("ccw", -1)):
            name_in = f"rotate-in-2-{turn}" if d == "center" else f"rotate-in-2-{d}-{turn}"
            name_out = f"rotate-out-2-{turn}" if d == "center" else f"rotate-out-2-{d}-{turn}"
            out.append(two(name_in, with_origin(d, [tf(f"rotate({deg(-40 * sign)})"), ("opacity", "0")]),
                           with_origin(d, [tf("rotate(0deg)"), ("opacity", "1")])))
            out.append(two(name_out, with_origin(d, [tf("rotate(0deg)"), ("opacity", "1")]),
                           with_origin(d, [tf(f"rotate({deg(40 * sign)})"), ("opacity", "0")])))
    out.append(two("rotate-in-2-fwd", [tf("translateZ(-200px)", "rotate(-45deg)"), ("opacity", "0")],
                   [tf("translateZ(0)", "rotate(0deg)"), ("opacity", "1")]))
    out.append(two("rotate-in-2-bck", [tf("translateZ(200px)", "rotate(-45deg)"), ("opacity", "0")],
                   [tf("translateZ(0)", "rotate(0deg)"), ("opacity", "1")]))
    out.append(two("rotate-out-2-fwd", [tf("translateZ(0)", "rotate(0deg)"), ("opacity", "1")],
                   [tf("translateZ(180px)", "rotate(45deg)"), ("opacity", "0")]))
    out.append(two("rotate-out-2-bck", [tf("translateZ(0)", "rotate(0deg)"), ("opacity", "1")],
                   [tf("translateZ(-180px)", "rotate(-45deg)"), ("opacity", "0")]))
    # Turns about a corner of the box, entering from or leaving to either side.
    corner_turns = {
        "down-left": ("left bottom", -50, 50),
        "down-right": ("right bottom", 50, -50),
        "up-left": ("left bottom", 50, -50),
        "up-right": ("right bottom", -85, 85),
    }
    for key, (pivot, in_angle, out_angle) in corner_turns.items():
        rule_in = [("animation-name", f"rotate-in-{key}"), ("transform-origin", pivot)]
        rule_out = [("animation-name", f"rotate-out-{key}"), ("transform-origin", pivot)]
        out.append(two(f"rotate-in-{key}", [tf(f"rotate3d(0, 0, 1, {deg(in_angle)})"), ("opacity", "0")],
                       [tf("translate3d(0, 0, 0)"), ("opacity", "1")], rule_in, "two"))
        out.append(two(f"rotate-out-{key}", [tf("rotate3d(0, 0, 1, 0deg)"), ("opacity", "1")],
                       [tf(f"rotate3d(0, 0, 1, {deg(out_angle)})"), ("opacity", "0")], rule_out, "two"))
    return out


# --- flip --------------------------------------------------------------------------------

def flip_family():
    # One turning sense for every flip that names an edge or a corner: that edge or corner moves
    # away from the viewer. rotateX(+a) sends the top edge back, rotateY(+a) the right edge,
    # rotate3d(1, 1, 0, +a) the top-right corner and rotate3d(-1, 1, 0, +a) the bottom-right one.
    # So a flip tips it away first, an entrance starts with it nearest, an exit ends with it farthest.
    out = []
    plain = {
        "horizontal-bottom": ("rotateX", -180, ""), "horizontal-top": ("rotateX", 180, ""),
        "horizontal-fwd": ("rotateX", -180, "150px"), "horizontal-bck": ("rotateX", -180, "-240px"),
        "vertical-right": ("rotateY", 180, ""), "vertical-left": ("rotateY", -180, ""),
        "vertical-fwd": ("rotateY", 180, "150px"), "vertical-bck": ("rotateY", 180, "-240px"),
    }
    for key, (fn, angle, z) in plain.items():
        if z:
            out.append(two(f"flip-{key}", [tf("translateZ(0)", f"{fn}(0deg)")],
                           [tf(f"translateZ({z})", f"{fn}({deg(angle)})")]))
        else:
            out.append(two(f"flip-{key}", [tf(f"{fn}(0deg)")], [tf(f"{fn}({deg(angle)})")]))
    diag = {
        "1-tr": (DIAG_1, 180, ""), "1-bl": (DIAG_1, -180, ""), "1-fwd": (DIAG_1, -180, "150px"),
        "1-bck": (DIAG_1, -180, "-240px"),
        "2-tl": (DIAG_2, -180, ""), "2-br": (DIAG_2, 180, ""), "2-fwd": (DIAG_2, 180, "150px"),
        "2-bck": (DIAG_2, 180, "-240px"),
    }
    for key, (axis, angle, z) in diag.items():
        if z:
            out.append(two(f"flip-diagonal-{key}", [tf("translateZ(0)", f"rotate3d({axis}, 0deg)")],
                           [tf(f"translateZ({z})", f"rotate3d({axis}, {deg(angle)})")]))
        else:
            out.append(two(f"flip-diagonal-{key}", [tf(f"rotate3d({axis}, 0deg)")],
                           [tf(f"rotate3d({axis}, {deg(angle)})")]))
    # Flips over one edge onto the neighbouring place: -1 turns the far edge towards the
    # viewer, -2 away from it; -fwd and -bck add a move along the z axis.
    edges = {
        "hor-top": ("top", "rotateX", 180), "hor-bottom": ("bottom", "rotateX", -180),
        "ver-left": ("left", "rotateY", -180), "ver-right": ("right", "rotateY", 180),
    }
    for key, (d, fn, angle) in edges.items():
        rest = [tf("translateZ(0)", f"{fn}(0deg)"), origin(d)]
        variants = {"1": ("0", angle), "2": ("0", -angle), "fwd": ("150px", angle), "bck": ("-240px", angle)}
        for variant, (z, a) in variants.items():
            if z == "0":
                out.append(two(f"flip-2-{key}-{variant}", [tf(f"{fn}(0deg)"), origin(d)],
                               [tf(f"{fn}({deg(a)})"), origin(d)]))
            else:
                out.append(two(f"flip-2-{key}-{variant}", rest, [tf(f"translateZ({z})", f"{fn}({deg(a)})"), origin(d)]))
        mid = [tf(f"{fn}({deg(angle / 2)})", "scale(1.6)"), origin(d)]
        out.append(Template(f"flip-scale-2-{key}", [
            ("0%", [tf(f"{fn}(0deg)", "scale(1)"), origin(d)]),
            ("50%", mid),
            ("100%", [tf(f"{fn}({deg(angle)})", "scale(1)"), origin(d)]),
        ]))
    spins = {"hor": lambda a: f"rotateX({deg(-a)})", "ver": lambda a: f"rotateY({deg(a)})",
             "diag-1": lambda a: f"rotate3d({DIAG_1}, {deg(-a)})", "diag-2": lambda a: f"rotate3d({DIAG_2}, {deg(a)})"}
    for kind, factor in (("up", "2.2"), ("down", "0.45")):
        for key, fn in spins.items():
            out.append(Template(f"flip-scale-{kind}-{key}", [
                ("0%", [tf("scale(1)", fn(0))]),
                ("50%", [tf(f"scale({factor})", fn(90))]),
                ("100%", [tf("scale(1)", fn(180))]),
            ]))
    # (turned, at rest) pairs; the diagonal ones keep their axis at rest.
    entries = {
        "hor-bottom": ("rotateX(75deg)", "rotateX(0deg)"), "hor-top": ("rotateX(-75deg)", "rotateX(0deg)"),
        "ver-left": ("rotateY(75deg)", "rotateY(0deg)"), "ver-right": ("rotateY(-75deg)", "rotateY(0deg)"),
        "diag-1-tr": (f"rotate3d({DIAG_1}, -75deg)", f"rotate3d({DIAG_1}, 0deg)"),
        "diag-1-bl": (f"rotate3d({DIAG_1}, 75deg)", f"rotate3d({DIAG_1}, 0deg)"),
        "diag-2-tl": (f"rotate3d({DIAG_2}, 75deg)", f"rotate3d({DIAG_2}, 0deg)"),
        "diag-2-br": (f"rotate3d({DIAG_2}, -75deg)", f"rotate3d({DIAG_2}, 0deg)"),
    }
    for key, (turned, rest) in entries.items():
        out.append(two(f"flip-in-{key}", [tf(turned), ("opacity", "0")], [tf(rest), ("opacity", "1")]))
    exits = {
        "hor-top": ("rotateX(65deg)", "rotateX(0deg)"), "hor-bottom": ("rotateX(-65deg)", "rotateX(0deg)"),
        "ver-left": ("rotateY(-65deg)", "rotateY(0deg)"), "ver-right": ("rotateY(65deg)", "rotateY(0deg)"),
        "diag-1-tr": (f"rotate3d({DIAG_1}, 65deg)", f"rotate3d({DIAG_1}, 0deg)"),
        "diag-1-bl": (f"rotate3d({DIAG_1}, -65deg)", f"rotate3d({DIAG_1}, 0deg)"),
        "diag-2-tl": (f"rotate3d({DIAG_2}, -65deg)", f"rotate3d({DIAG_2}, 0deg)"),
        "diag-2-br": (f"rotate3d({DIAG_2}, 65deg)", f"rotate3d({DIAG_2}, 0deg)"),
    }
    for key, (turned, rest) in exits.items():
        out.append(two(f"flip-out-{key}", [tf(rest), ("opacity", "1")], [tf(turned), ("opacity", "0")]))
    return out


# --- swing and swirl -----------------------------------------------------------------------

def swing_family():
    out = []
    # Angle that turns the free edge towards the viewer, per hinge.
    hinges = {
        "top": ("rotateX", "", 1), "bottom": ("rotateX", "", -1),
        "left": ("rotateY", "", -1), "right": ("rotateY", "", 1),
        "top-left": ("rotate3d", DIAG_2, -1), "top-right": ("rotate3d", DIAG_1, 1),
        "bottom-left": ("rotate3d", DIAG_1, -1), "bottom-right": ("rotate3d", DIAG_2, 1),
    }
    corner = {"top": "top", "bottom": "bottom", "left": "left", "right": "right",
              "top-left": "tl", "top-right": "tr", "bottom-left": "bl", "bottom-right": "br"}

    def turn(fn, axis, angle):
        return f"{fn}({axis}, {deg(angle)})" if axis else f"{fn}({deg(angle)})"

    for key, (fn, axis, fwd) in hinges.items():
        d = corner[key]
        for depth, sign in (("fwd", fwd), ("bck", -fwd)):
            out.append(Template(f"swing-{key}-{depth}", [
                ("0%", [tf(turn(fn, axis, 0)), origin(d)]),
                ("50%", [tf(turn(fn, axis, 180 * sign)), origin(d)]),
                ("100%", [tf(turn(fn, axis, 0)), origin(d)]),
            ]))
    for key in SIDES:
        fn, _, fwd = hinges[key]
        # Entering: -fwd starts turned away and swings towards the viewer; -bck the reverse.
        out.append(Template(f"swing-in-{key}-fwd", [
            ("0%", [tf(turn(fn, "", -95 * fwd)), origin(key), ("opacity", "0")]),
            ("100%", [tf(turn(fn, "", 0)), origin(key), ("opacity", "1")]),
        ]))
        out.append(Template(f"swing-in-{key}-bck", [
            ("0%", [tf(turn(fn, "", 65 * fwd)), origin(key), ("opacity", "0")]),
            ("100%", [tf(turn(fn, "", 0)), origin(key), ("opacity", "1")]),
        ]))
        out.append(Template(f"swing-out-{key}-fwd", [
            ("0%", [tf(turn(fn, "", 0)), origin(key), ("opacity", "1")]),
            ("100%", [tf(turn(fn, "", 65 * fwd)), origin(key), ("opacity", "0")]),
        ]))
        out.append(Template(f"swing-out-{key}-bck", [
            ("0%", [tf(turn(fn, "", 0)), origin(key), ("opacity", "1")]),
            ("100%", [tf(turn(fn, "", -95 * fwd)), origin(key), ("opacity", "0")]),
        ]))
    return out


def swirl_family():
    out = []
    for d in NINE:
        suffix = "" if d == "center" else f"-{d}"
        for depth, z_in, s_in, z_out, s_out in (("fwd", "-600px", "0", "600px", "2.5"),
                                                 ("bck", "600px", "2.5", "-600px", "0")):
            out.append(two(f"swirl-in{suffix}-{depth}",
                           with_origin(d, [tf(f"translateZ({z_in})", "rotate(-480deg)", f"scale({s_in})"), ("opacity", "0")]),
                           with_origin(d, [tf("translateZ(0)", "rotate(0deg)", "scale(1)"), ("opacity", "1")])))
            out.append(two(f"swirl-out{suffix}-{depth}",
                           with_origin(d, [tf("translateZ(0)", "rotate(0deg)", "scale(1)"), ("opacity", "1")]),
                           with_origin(d, [tf(f"translateZ({z_out})", "rotate(480deg)", f"scale({s_out})"), ("opacity", "0")])))
    return out


# --- puff, roll, slit ------------------------------------------------------------------------

def puff_family():
    out = []
    keys = {**{d: ("scale", d) for d in NINE}, "hor": ("scaleX", "center"), "ver": ("scaleY", "center")}
    for key, (fn, d) in keys.items():
        big = [tf(f"{fn}(2.2)"), origin(d), ("filter", "blur(5px)"), ("opacity", "0")]
        rest = [tf(f"{fn}(1)"), origin(d), ("filter", "blur(0px)"), ("opacity", "1")]
        out.append(two(f"puff-in-{key}", big, rest))
        out.append(two(f"puff-out-{key}", rest, big))
    return out


def roll_family():
    out = []
    sides = {"left": ("translateX", -1, -1), "right": ("translateX", 1, 1),
             "top": ("translateY", -1, -1), "bottom": ("translateY", 1, 1)}
    for d, (fn, dist_sign, turn_sign) in sides.items():
        out.append(two(f"roll-in-{d}", [tf(f"{fn}({px(720 * dist_sign)})", f"rotate({deg(560 * turn_sign)})"), ("opacity", "0")],
                       [tf(f"{fn}(0)", "rotate(0deg)"), ("opacity", "1")]))
        out.append(two(f"roll-out-{d}", [tf(f"{fn}(0)", "rotate(0deg)"), ("opacity", "1")],
                       [tf(f"{fn}({px(960 * dist_sign)})", f"rotate({deg(600 * turn_sign)})"), ("opacity", "0")]))
        blurred = [tf(f"{fn}({px(1100 * dist_sign)})", f"rotate({deg(780 * turn_sign)})"), ("filter", "blur(40px)"),
                   ("opacity", "0")]
        rest = [tf(f"{fn}(0)", "rotate(0deg)"), ("filter", "blur(0px)"), ("opacity", "1")]
        out.append(two(f"roll-in-blurred-{d}", blurred, rest))
        out.append(two(f"roll-out-blurred-{d}", rest, blurred))
    return out


def slit_family():
    out = []
    axes = {"vertical": lambda a: f"rotateY({deg(a)})", "horizontal": lambda a: f"rotateX({deg(a)})",
            "diagonal-1": lambda a: f"rotate3d({DIAG_1}, {deg(a)})",
            "diagonal-2": lambda a: f"rotate3d({DIAG_2}, {deg(a)})"}
    for key, fn in axes.items():
        out.append(Template(f"slit-in-{key}", [
            ("0%", [tf("translateZ(-900px)", fn(90)), ("opacity", "0"), ("animation-timing-function", "ease-in")]),
            ("55%", [tf("translateZ(-180px)", fn(86)), ("opacity", "1"), ("animation-timing-function", "ease-out")]),
            ("100%", [tf("translateZ(0)", fn(0))]),
        ]))
        out.append(Template(f"slit-out-{key}", [
            ("0%", [tf("translateZ(0)", fn(0)), ("opacity", "1")]),
            ("45%", [tf("translateZ(-180px)", fn(86)), ("opacity", "1"), ("animation-timing-function", "ease-in")]),
            ("100%", [tf("translateZ(-900px)", fn(90)), ("opacity", "0")]),
        ]))
    return out


# --- fade ------------------------------------------------------------------------------------

def fade_family():
    out = []
    for d in EIGHT:
        out.append(two(f"fade-in-{d}", [tf(shift(d, 44)), ("opacity", "0")], [tf(shift(d, 0)), ("opacity", "1")]))
        out.append(two(f"fade-out-{d}", [tf(shift(d, 0)), ("opacity", "1")], [tf(shift(d, 44)), ("opacity", "0")]))
    out.append(two("fade-in-fwd", [tf("translateZ(-80px)"), ("opacity", "0")], [tf("translateZ(0)"), ("opacity", "1")]))
    out.append(two("fade-in-bck", [tf("translateZ(80px)"), ("opacity", "0")], [tf("translateZ(0)"), ("opacity", "1")]))
    out.append(two("fade-out-fwd", [tf("translateZ(0)"), ("opacity", "1")], [tf("translateZ(80px)"), ("opacity", "0")]))
    out.append(two("fade-out-bck", [tf("translateZ(0)"), ("opacity", "1")], [tf("translateZ(-80px)"), ("opacity", "0")]))
    # Whole-box moves named by the direction of travel.
    travels = {
        "down": "0, -100%, 0", "down-big": "0, -2000px, 0", "up": "0, 100%, 0", "up-big": "0, 2000px, 0",
        "left-big": "-2000px, 0, 0", "right-big": "2000px, 0, 0",
        "top-left": "-100%, -100%, 0", "top-right": "100%, -100%, 0",
        "bottom-left": "-100%, 100%, 0", "bottom-right": "100%, 100%, 0",
    }
    leaving = {
        "down": "0, 100%, 0", "down-big": "0, 2000px, 0", "up": "0, -100%, 0", "up-big": "0, -2000px, 0",
        "left-big": "-2000px, 0, 0", "right-big": "2000px, 0, 0",
        "top-left": "-100%, -100%, 0", "top-right": "100%, -100%, 0",
        "bottom-left": "-100%, 100%, 0", "bottom-right": "100%, 100%, 0",
    }
    for key, start in travels.items():
        out.append(two(f"fade-in-{key}", [("opacity", "0"), tf(f"translate3d({start})")],
                       [("opacity", "1"), tf("translate3d(0, 0, 0)")], layout="two"))
    for key, end in leaving.items():
        out.append(two(f"fade-out-{key}", [("opacity", "1"), tf("translate3d(0, 0, 0)")],
                       [("opacity", "0"), tf(f"translate3d({end})")], layout="two"))
    return out


# --- back, zoom, light speed, bounce (whole-box entrances and exits) -------------------------

def back_family():
    out = []
    moves = {"down": "translateY(-1000px)", "up": "translateY(1000px)",
             "left": "translateX(-1600px)", "right": "translateX(1600px)"}
    zero = {"down": "translateY(0)", "up": "translateY(0)", "left": "translateX(0)", "right": "translateX(0)"}
    leave = {"down": "translateY(1000px)", "up": "translateY(-1000px)",
             "left": "translateX(-1600px)", "right": "translateX(1600px)"}
    for d in ("down", "left", "right", "up"):
        out.append(Template(f"back-in-{d}", [
            ("0%", [tf(moves[d], "scale(0.6)"), ("opacity", "0.6")]),
            ("75%", [tf(zero[d], "scale(0.6)"), ("opacity", "0.6")]),
            ("100%", [tf(zero[d], "scale(1)"), ("opacity", "1")]),
        ], layout="two"))
        out.append(Template(f"back-out-{d}", [
            ("0%", [tf(zero[d], "scale(1)"), ("opacity", "1")]),
            ("25%", [tf(zero[d], "scale(0.6)"), ("opacity", "0.6")]),
            ("100%", [tf(leave[d], "scale(0.6)"), ("opacity", "0.6")]),
        ], layout="two"))
    return out


def zoom_family():
    out = []
    fall = "cubic-bezier(0.6, 0.05, 0.7, 0.2)"
    land = "cubic-bezier(0.2, 0.9, 0.3, 1)"
    ins = {"down": ("0, -900px, 0", "0, 50px, 0"), "up": ("0, 900px, 0", "0, -50px, 0"),
           "left": ("-900px, 0, 0", "12px, 0, 0"), "right": ("900px, 0, 0", "-12px, 0, 0")}
    for d in ("down", "left", "right", "up"):
        start, over = ins[d]
        out.append(Template(f"zoom-in-{d}", [
            ("from", [("opacity", "0"), tf("scale3d(0.2, 0.2, 0.2)", f"translate3d({start})"),
                      ("animation-timing-function", fall)]),
            ("60%", [("opacity", "1"), tf("scale3d(0.5, 0.5, 0.5)", f"translate3d({over})"),
                     ("animation-timing-function", land)]),
            ("to", [tf("scale3d(1, 1, 1)", "translate3d(0, 0, 0)")]),
        ], layout="two"))
    outs = {
        "down": ("0, -50px, 0", "0, 2000px, 0", "center bottom"),
        "up": ("0, 50px, 0", "0, -2000px, 0", "center bottom"),
        "left": ("40px, 0, 0", "-2000px, 0, 0", "left center"),
        "right": ("-40px, 0, 0", "2000px, 0, 0", "right center"),
    }
    for d in ("down", "left", "right", "up"):
        back, gone, pivot = outs[d]
        if d in ("down", "up"):
            blocks = [
                ("40%", [("opacity", "1"), tf("scale3d(0.5, 0.5, 0.5)", f"translate3d({back})"),
                         ("animation-timing-function", fall)]),
                ("to", [("opacity", "0"), tf("scale3d(0.1, 0.1, 0.1)", f"translate3d({gone})"),
                        ("animation-timing-function", land)]),
            ]
        else:
            blocks = [
                ("40%", [("opacity", "1"), tf("scale3d(0.5, 0.5, 0.5)", f"translate3d({back})")]),
                ("to", [("opacity", "0"), tf("scale(0.1)", f"translate3d({gone})")]),
            ]
        out.append(Template(f"zoom-out-{d}", blocks,
                            [("animation-name", f"zoom-out-{d}"), ("transform-origin", pivot)], "two"))
    return out


def light_speed_family():
    out = []
    for d, sign in (("left", -1), ("right", 1)):
        out.append(Template(f"light-speed-in-{d}", [
            ("from", [tf(f"translate3d({100 * sign}%, 0, 0)", f"skewX({deg(-35 * sign)})"), ("opacity", "0")]),
            ("60%", [tf(f"skewX({deg(25 * sign)})"), ("opacity", "1")]),
            ("80%", [tf(f"skewX({deg(-8 * sign)})")]),
            ("to", [tf("translate3d(0, 0, 0)")]),
        ], [("animation-name", f"light-speed-in-{d}"), ("animation-timing-function", "ease-out")], "two"))
        out.append(Template(f"light-speed-out-{d}", [
            ("from", [("opacity", "1")]),
            ("to", [tf(f"translate3d({100 * sign}%, 0, 0)", f"skewX({deg(35 * sign)})"), ("opacity", "0")]),
        ], [("animation-name", f"light-speed-out-{d}"), ("animation-timing-function", "ease-in")], "two"))
    return out


def bounce_family():
    out = []
    land = "cubic-bezier(0.2, 0.6, 0.35, 1)"
    # Whole-box bounces towards their resting place, stretched along the travel.
    ins = {
        "down": ("translate3d(0, {}, 0)", "scaleY", -1),
        "up": ("translate3d(0, {}, 0)", "scaleY", 1),
        "left": ("translate3d({}, 0, 0)", "scaleX", -1),
        "right": ("translate3d({}, 0, 0)", "scaleX", 1),
    }
    for d in ("down", "left", "right", "up"):
        move, stretch, sign = ins[d]
        out.append(Template(f"bounce-in-{d}", [
            (["0%", "60%", "76%", "90%", "to"], [("animation-timing-function", land)]),
            ("0%", [("opacity", "0"), tf(move.format(px(2500 * sign)), f"{stretch}(2.5)")]),
            ("60%", [("opacity", "1"), tf(move.format(px(-20 * sign)), f"{stretch}(0.92)")]),
            ("76%", [tf(move.format(px(12 * sign)), f"{stretch}(0.96)")]),
            ("90%", [tf(move.format(px(-4 * sign)), f"{stretch}(0.99)")]),
            ("to", [tf(move.format("0"), f"{stretch}(1)")]),
        ], layout="two"))
        away = {"down": 1, "up": -1, "left": -1, "right": 1}[d]
        out.append(Template(f"bounce-out-{d}", [
            ("20%", [tf(move.format(px(12 * away)), f"{stretch}(0.98)")]),
            (["40%", "45%"], [("opacity", "1"), tf(move.format(px(-24 * away)), f"{stretch}(0.9)")]),
            ("to", [("opacity", "0"), tf(move.format(px(2000 * away)), f"{stretch}(2.5)")]),
        ], layout="two"))
    # Hops in place, drops that bounce to rest, or bounces that leave, along one axis. The sign
    # is the side the hops go to: for a side its own, for a depth the one it comes from, since
    # -fwd moves towards the viewer (from far away) and -bck away from the viewer (from near).
    axes = {"top": ("translateY", -1), "bottom": ("translateY", 1),
            "left": ("translateX", -1), "right": ("translateX", 1),
            "fwd": ("translateZ", -1), "bck": ("translateZ", 1)}
    scale = {"translateY": 1, "translateX": 1, "translateZ": 1.5}

    def at(fn, v):
        return tf(f"{fn}({px(v)})")

    for key, (fn, sign) in axes.items():
        k = scale[fn] * sign
        if key in ("top", "bottom", "left", "right"):
            # An attention seeker: it starts and ends where the element sits.
            out.append(Template(f"bounce-{key}", [
                (["0%", "25%", "58%", "80%", "94%", "100%"], [at(fn, 0), ("animation-timing-function", "ease-out")]),
                ("12%", [at(fn, 48 * k), ("animation-timing-function", "ease-in")]),
                ("42%", [at(fn, 26 * k), ("animation-timing-function", "ease-in")]),
                ("70%", [at(fn, 13 * k), ("animation-timing-function", "ease-in")]),
                ("88%", [at(fn, 6 * k), ("animation-timing-function", "ease-in")]),
                ("97%", [at(fn, 2 * k), ("animation-timing-function", "ease-in")]),
            ]))
        if key in ("left", "right"):
            continue  # bounce-in-left and -right are the whole-box entrances above
        depth = 600 if fn != "translateZ" else 900
        out.append(Template(f"bounce-in-{key}", [
            ("0%", [at(fn, depth * sign), ("animation-timing-function", "ease-in"), ("opacity", "0")]),
            ("42%", [at(fn, 0), ("animation-timing-function", "ease-out"), ("opacity", "1")]),
            ("58%", [at(fn, 72 * k), ("animation-timing-function", "ease-in")]),
            (["74%", "92%", "100%"], [at(fn, 0), ("animation-timing-function", "ease-out")]),
            ("84%", [at(fn, 30 * k), ("animation-timing-function", "ease-in")]),
            ("97%", [at(fn, 9 * k), ("animation-timing-function", "ease-in")]),
        ]))
        # Leaving, the hops go the way the element leaves: its side, or for a depth the way it moves.
        leave = sign if fn != "translateZ" else -sign
        ko = scale[fn] * leave
        out.append(Template(f"bounce-out-{key}", [
            (["0%", "16%", "40%"], [at(fn, 0), ("animation-timing-function", "ease-out")]),
            ("8%", [at(fn, 10 * ko), ("animation-timing-function", "ease-in")]),
            ("28%", [at(fn, 28 * ko), ("animation-timing-function", "ease-in")]),
            ("56%", [at(fn, 60 * ko), ("animation-timing-function", "ease-in")]),
            ("72%", [at(fn, 0), ("animation-timing-function", "ease-in"), ("opacity", "1")]),
            ("100%", [at(fn, (700 if fn != "translateZ" else 900) * leave), ("opacity", "0")]),
        ]))
    return out


# --- shake, vibrate, wobble, jello, kenburns ------------------------------------------------------

def shake_family():
    out = []
    for key, d in list(zip(EIGHT, EIGHT)) + [("lr", "center")]:
        first = [tf("rotate(0deg)")] + ([origin(d)] if d != "center" else [])
        out.append(Template(f"shake-{key}", [
            (["0%", "100%"], first),
            ("10%", [tf("rotate(2deg)")]),
            (["20%", "40%", "60%"], [tf("rotate(-3.5deg)")]),
            (["30%", "50%", "70%"], [tf("rotate(3.5deg)")]),
            ("80%", [tf("rotate(-2.5deg)")]),
            ("90%", [tf("rotate(1.5deg)")]),
        ]))
    for key, fn, a, b, c in (("horizontal", "translateX", 9, 6, 4), ("vertical", "translateY", 7, 5, 3)):
        out.append(Template(f"shake-{key}", [
            (["0%", "100%"], [tf(f"{fn}(0)")]),
            (["10%", "30%", "50%", "70%"], [tf(f"{fn}({px(-a)})")]),
            (["20%", "40%", "60%"], [tf(f"{fn}({px(a)})")]),
            ("80%", [tf(f"{fn}({px(b)})")]),
            ("90%", [tf(f"{fn}({px(-c)})")]),
        ]))
    return out


def vibrate_family():
    out = []
    patterns = {
        "vibrate-2": [(0, 0), (-2, -1), (2, -2), (-1, 2), (2, 1), (-2, -2), (1, -2), (-2, 1), (2, 2), (-1, -1), (0, 0)],
        "vibrate-3": [(0, 0), (-3, 1), (2, -3), (-1, 3), (3, 2), (-2, -1), (1, 3), (-3, -2), (2, 1), (-1, -3), (0, 0)],
    }
    for name, steps in patterns.items():
        events = [(i * 100 / (len(steps) - 1), [tf(f"translate({px(x)}, {px(y)})")]) for i, (x, y) in enumerate(steps)]
        out.append(Template(name, grouped(events)))
    return out


def wobble_family():
    out = []
    steps = [(15, -28, -6), (30, 14, 5), (45, -14, -3.5), (60, 8, 2.2), (75, -5, -1)]
    kinds = {"hor-bottom": ("translateX", "bottom", 1), "hor-top": ("translateX", "top", -1),
             "ver-left": ("translateY", "left", -1), "ver-right": ("translateY", "right", 1)}
    for key, (fn, d, turn) in kinds.items():
        blocks = [(["0%", "100%"], [tf(f"{fn}(0)", "rotate(0deg)"), origin(d)])]
        for p, shift_px, angle in steps:
            blocks.append((pct(p), [tf(f"{fn}({px(shift_px)})", f"rotate({deg(angle * turn)})")]))
        out.append(Template(f"wobble-{key}", blocks))
    return out


def jello_family():
    out = []
    steps = [(30, 1.2, 0.8), (42, 0.82, 1.18), (54, 1.1, 0.9), (68, 0.96, 1.04), (80, 1.03, 0.97)]
    for key, swap in (("horizontal", False), ("vertical", True)):
        blocks = [("0%", [tf("scale3d(1, 1, 1)")])]
        for p, a, b in steps:
            x, y = (b, a) if swap else (a, b)
            blocks.append((pct(p), [tf(f"scale3d({num(x)}, {num(y)}, 1)")]))
        blocks.append(("100%", [tf("scale3d(1, 1, 1)")]))
        out.append(Template(f"jello-{key}", blocks))
    skews = [(30, 22), (42, -13), (54, 9), (68, -4), (80, 2)]
    for key, sign in (("diagonal-1", 1), ("diagonal-2", -1)):
        blocks = [("0%", [tf("skew(0deg, 0deg)")])]
        for p, a in skews:
            blocks.append((pct(p), [tf(f"skew({deg(a * sign)}, {deg(a * sign)})")]))
        blocks.append(("100%", [tf("skew(0deg, 0deg)")]))
        out.append(Template(f"jello-{key}", blocks))
    return out


def kenburns_family():
    out = []
    names = {"top": "top", "bottom": "bottom", "left": "left", "right": "right",
             "top-left": "tl", "top-right": "tr", "bottom-left": "bl", "bottom-right": "br"}
    for key, d in names.items():
        dx, dy = VEC[d]
        out.append(two(f"kenburns-{key}", [tf("scale(1)", "translate(0, 0)"), origin(d)],
                       [tf("scale(1.2)", f"translate({px(dx * 20)}, {px(dy * 20)})"), origin(d)]))
    return out


# --- shadows ---------------------------------------------------------------------------------

def shadow_family():
    out = []
    clear = "rgba(0, 0, 0, 0)"
    dark = "rgba(0, 0, 0, 0.32)"

    def offsets(key):
        if key == "lr":
            return [(-1, 0), (1, 0)]
        if key == "tb":
            return [(0, -1), (0, 1)]
        return [VEC[key]]

    for key in ("center",) + EIGHT + ("lr", "tb"):
        dirs = offsets(key)
        none = ", ".join([f"0 0 0 0 {clear}"] * len(dirs))
        if key == "center":
            drop = f"0 0 22px 2px {dark}"
        else:
            drop = ", ".join(f"{px(dx * 10)} {px(dy * 10)} 18px -10px {dark}" for dx, dy in dirs)
        out.append(two(f"shadow-drop-{key}", [("box-shadow", none)], [("box-shadow", drop)]))
        lift = "" if key in ("center", "lr", "tb") else shift(OPPOSITE[key], 10)
        rest = "" if key in ("center", "lr", "tb") else shift(OPPOSITE[key], 0)
        out.append(two(f"shadow-drop-2-{key}", [tf("translateZ(0)", rest), ("box-shadow", none)],
                       [tf("translateZ(40px)", lift), ("box-shadow", drop)]))
        inset_none = ", ".join([f"inset 0 0 0 0 {clear}"] * len(dirs))
        if key == "center":
            inset = "inset 0 0 16px -2px rgba(0, 0, 0, 0.45)"
        else:
            inset = ", ".join(f"inset {px(-dx * 8)} {px(-dy * 8)} 16px -8px rgba(0, 0, 0, 0.45)" for dx, dy in dirs)
        out.append(two(f"shadow-inset-{key}", [("box-shadow", inset_none)], [("box-shadow", inset)]))
    # A pop lifts the box off the page; its side shows as a stack of hard shadows.
    for key in ("tl", "tr", "bl", "br"):
        dx, dy = VEC[key]
        flat = ", ".join(["0 0 #454545"] * 7)
        stack = ", ".join(f"{px(dx * k)} {px(dy * k)} #454545" for k in range(1, 8))
        out.append(two(f"shadow-pop-{key}", [("box-shadow", flat), tf(shift(OPPOSITE[key], 0))],
                       [("box-shadow", stack), tf(shift(OPPOSITE[key], 7))]))
    return out


# --- text ------------------------------------------------------------------------------------

def text_family():
    out = []
    for d in NINE:
        dx, dy = VEC[d]
        out.append(two(f"text-shadow-drop-{d}", [("text-shadow", "0 0 0 rgba(0, 0, 0, 0)")],
                       [("text-shadow", f"{px(dx * 5)} {px(dy * 5)} 16px rgba(0, 0, 0, 0.3)")]))
    for d in EIGHT:
        dx, dy = VEC[d]
        flat = ", ".join(["0 0 #525252"] * 6)
        stack = ", ".join(f"{px(dx * k)} {px(dy * k)} #525252" for k in range(1, 7))
        out.append(two(f"text-shadow-pop-{d}", [("text-shadow", flat), tf(shift(OPPOSITE[d], 0))],
                       [("text-shadow", stack), tf(shift(OPPOSITE[d], 6))]))
        layers = ", ".join(f"{px(-dx * k)} {px(-dy * k)} 0 #d0d0d0" for k in range(1, 9))
        cast = f"{px(-dx * 46)} {px(-dy * 46)} 28px rgba(0, 0, 0, 0.28)"
        out.append(two(f"text-pop-up-{d}", [tf(shift(d, 0)), origin("center"), ("text-shadow", "none")],
                       [tf(shift(d, 46)), origin("center"), ("text-shadow", f"{layers}, {cast}")]))
    out.append(two("text-blur-out", [("filter", "blur(0px)"), ("opacity", "1")],
                   [("filter", "blur(10px)"), ("opacity", "0")]))
    out.append(two("text-focus-in", [("filter", "blur(10px)"), ("opacity", "0")],
                   [("filter", "blur(0px)"), ("opacity", "1")]))
    glow = ("0 0 30px rgba(255, 255, 255, 0.6), 0 0 60px rgba(255, 255, 255, 0.45), "
            "0 0 110px rgba(255, 255, 255, 0.25), 0 0 100px rgba(255, 255, 255, 0.1)")
    dim = "0 0 30px rgba(255, 255, 255, 0.35), 0 0 60px rgba(255, 255, 255, 0.2)"
    on = [("opacity", "1"), ("text-shadow", glow)]
    half = [("opacity", "0.75"), ("text-shadow", dim)]
    off = [("opacity", "0"), ("text-shadow", "none")]
    flicker_in = [(0, off), (8, off), (8.1, half), (8.3, off), (17, off), (17.1, half), (17.8, off),
                  (26, off), (26.1, on), (26.6, on), (26.7, off), (41, off), (41.1, on), (52, on),
                  (52.1, off), (55, off), (55.1, half), (59, half), (59.1, off), (63, off), (63.1, on),
                  (72, on), (72.1, off), (74.5, off), (74.6, on), (83, on), (83.1, off), (84.5, off),
                  (84.6, on), (100, on)]
    out.append(Template("text-flicker-in-glow", grouped(flicker_in)))
    flicker_out = [(0, on), (11.9, on), (12, off), (12.8, off), (12.9, on), (21.4, on), (21.5, off), (23.9, off),
                   (24, half), (33, half), (33.1, off), (38.4, off), (38.5, on), (41.9, on), (42, off), (43.9, off),
                   (44, half), (52.9, half), (53, off), (66.9, off), (67, on), (67.6, on), (67.7, off),
                   (77.9, off), (78, half), (78.4, off), (88.4, off), (88.5, half), (88.9, off), (100, off)]
    out.append(Template("text-flicker-out-glow", grouped(flicker_out)))
    return out


def tracking_family():
    out = []
    variants = {
        "": ("", ""), "-bck": ("translateZ(360px)", "translateZ(0)"),
        "-bck-top": ("translateZ(360px) translateY(-280px)", "translateZ(0) translateY(0)"),
        "-bck-bottom": ("translateZ(360px) translateY(280px)", "translateZ(0) translateY(0)"),
    }
    fwd = {
        "": ("", ""), "-fwd": ("translateZ(-640px)", "translateZ(0)"),
        "-fwd-top": ("translateZ(-640px) translateY(-460px)", "translateZ(0) translateY(0)"),
        "-fwd-bottom": ("translateZ(-640px) translateY(460px)", "translateZ(0) translateY(0)"),
    }
    for kind, spread, table in (("contract", "0.9em", variants), ("expand", "-0.45em", fwd)):
        for suffix, (far, near) in table.items():
            start = [("letter-spacing", spread)] + ([tf(far)] if far else []) + [("opacity", "0")]
            mid = [("opacity", "0.5")]
            end = [("letter-spacing", "normal")] + ([tf(near)] if near else []) + [("opacity", "1")]
            out.append(Template(f"tracking-in-{kind}{suffix}", [("0%", start), ("45%", mid), ("100%", end)]))
    # Leaving: contracting letters shrink together, expanding ones spread apart.
    out_variants = {
        "contract": ("-0.45em", {"": ("", ""), "-bck": ("translateZ(0)", "translateZ(-460px)"),
                                 "-bck-top": ("translateZ(0) translateY(0)", "translateZ(-460px) translateY(-280px)"),
                                 "-bck-bottom": ("translateZ(0) translateY(0)", "translateZ(-460px) translateY(280px)")}),
        "expand": ("0.9em", {"": ("", ""), "-fwd": ("translateZ(0)", "translateZ(280px)"),
                             "-fwd-top": ("translateZ(0) translateY(0)", "translateZ(280px) translateY(-460px)"),
                             "-fwd-bottom": ("translateZ(0) translateY(0)", "translateZ(280px) translateY(460px)")}),
    }
    for kind, (spread, table) in out_variants.items():
        for suffix, (near, far) in table.items():
            start = [("letter-spacing", "normal")] + ([tf(near)] if near else []) + [("opacity", "1")]
            mid = [("opacity", "0.7")]
            end = [("letter-spacing", spread)] + ([tf(far)] if far else []) + [("opacity", "0")]
            out.append(Template(f"tracking-out-{kind}{suffix}", [("0%", start), ("65%", mid), ("100%", end)]))
    return out


def focus_blur_family():
    out = []
    for name, spread, far, near in (("focus-in-contract", "0.9em", "", ""),
                                     ("focus-in-contract-bck", "0.9em", "translateZ(280px)", "translateZ(0)"),
                                     ("focus-in-expand", "-0.45em", "", ""),
                                     ("focus-in-expand-fwd", "-0.45em", "translateZ(-760px)", "translateZ(0)")):
        start = [("letter-spacing", spread)] + ([tf(far)] if far else []) + [("filter", "blur(10px)"), ("opacity", "0")]
        end = [("letter-spacing", "normal")] + ([tf(near)] if near else []) + [("filter", "blur(0px)"), ("opacity", "1")]
        out.append(two(name, start, end))
    for name, start_tf, end_tf in (("blur-out-contract", "scale(1)", "scale(0)"),
                                   ("blur-out-contract-bck", "translateZ(0)", "translateZ(-460px)"),
                                   ("blur-out-expand", "scale(1)", "scale(2)"),
                                   ("blur-out-expand-fwd", "translateZ(0)", "translateZ(280px)")):
        out.append(two(name, [tf(start_tf), ("filter", "blur(0px)"), ("opacity", "1")],
                       [tf(end_tf), ("filter", "blur(10px)"), ("opacity", "0")]))
    return out


# --- flicker, colour, background pan -----------------------------------------------------------

def flicker_family():
    out = []

    def bursts(name, dark, gaps):
        """Fully on, with short dark gaps: each gap is a (start, end) pair of percentages."""
        events = [(0, [("opacity", "1")])]
        for a, b in gaps:
            events += [(a - 0.01, [("opacity", "1")]), (a, [("opacity", dark)]), (b, [("opacity", dark)]),
                       (b + 0.01, [("opacity", "1")])]
        events.append((100, [("opacity", "1")]))
        return Template(name, grouped(events))

    out.append(bursts("flicker-1", "0", [(37, 38.5), (52, 53)]))
    out.append(bursts("flicker-2", "0.2", [(27, 28.5), (66, 67.5)]))
    out.append(bursts("flicker-3", "0", [(32.8, 34.2), (35.9, 36.6), (39.5, 41), (43.3, 44), (88, 90)]))
    out.append(bursts("flicker-4", "0.3", [(12, 13.5), (28, 29), (54, 56), (71.2, 72), (92, 93)]))
    out.append(bursts("flicker-5", "0.1", [(6, 7), (19, 21.5), (47, 48.5), (80, 81.5)]))

    def switch(name, pairs):
        return Template(name, grouped([(p, [("opacity", o)]) for p, o in pairs]))

    out.append(switch("flicker-in-1", [(0, "0"), (7, "0"), (7.1, "1"), (7.3, "0"), (18, "0"), (18.1, "1"),
                                       (18.7, "0"), (27, "0"), (27.1, "1"), (27.6, "1"), (27.7, "0"), (42, "0"),
                                       (42.1, "1"), (51, "1"), (51.1, "0"), (54, "0"), (54.1, "1"), (58, "1"),
                                       (58.1, "0"), (62, "0"), (62.1, "1"), (100, "1")]))
    out.append(switch("flicker-in-2", [(0, "0"), (12, "0"), (12.1, "0.5"), (13, "0"), (28, "0"), (28.1, "0.8"),
                                       (29.5, "0"), (48, "0"), (48.1, "1"), (52, "1"), (52.1, "0.3"), (63, "0.3"),
                                       (63.1, "1"), (100, "1")]))
    out.append(switch("flicker-out-1", [(0, "1"), (11.9, "1"), (12, "0"), (12.8, "0"), (12.9, "1"), (21.4, "1"),
                                        (21.5, "0"), (23.9, "0"), (24, "1"), (33, "1"), (33.1, "0"), (38.4, "0"),
                                        (38.5, "1"), (67, "1"), (67.1, "0"), (77.9, "0"), (78, "0.6"), (83, "0.6"),
                                        (83.1, "0"), (100, "0")]))
    out.append(switch("flicker-out-2", [(0, "1"), (20, "1"), (20.1, "0.4"), (22, "0.4"), (22.1, "1"), (45, "1"),
                                        (45.1, "0"), (47, "0"), (47.1, "0.7"), (70, "0.7"), (70.1, "0"), (100, "0")]))
    return out


def color_family():
    colours = ["#1fc8db", "#a63cf0", "#e63946", "#f4a261", "#2a9d8f"]
    out = [two("color-change-2x", [("background", colours[0])], [("background", colours[1])])]
    for n in (3, 4, 5):
        steps = [(i * 100 / (n - 1), [("background", colours[i])]) for i in range(n)]
        out.append(Template(f"color-change-{n}x", grouped(steps)))
    return out


def background_family():
    out = []
    start = {"left": "100% 50%", "right": "0% 50%", "top": "50% 100%", "bottom": "50% 0%",
             "tl": "100% 100%", "tr": "0% 100%", "bl": "100% 0%", "br": "0% 0%"}
    end = {"left": "0% 50%", "right": "100% 50%", "top": "50% 0%", "bottom": "50% 100%",
           "tl": "0% 0%", "tr": "100% 0%", "bl": "0% 100%", "br": "100% 100%"}
    for d in EIGHT:
        out.append(two(f"bg-pan-{d}", [("background-position", start[d])], [("background-position", end[d])]))
    return out


FAMILIES = {
    "back.css": back_family,
    "background.css": background_family,
    "blur-focus.css": focus_blur_family,
    "bounce.css": bounce_family,
    "color.css": color_family,
    "fade.css": fade_family,
    "flicker.css": flicker_family,
    "flip.css": flip_family,
    "jello.css": jello_family,
    "kenburns.css": kenburns_family,
    "light-speed.css": light_speed_family,
    "puff.css": puff_family,
    "roll.css": roll_family,
    "rotate.css": rotate_family,
    "scale.css": scale_family,
    "shadow.css": shadow_family,
    "shake.css": shake_family,
    "slide.css": slide_family,
    "slit.css": slit_family,
    "swing.css": swing_family,
    "swirl.css": swirl_family,
    "text.css": text_family,
    "tracking.css": tracking_family,
    "vibrate.css": vibrate_family,
    "wobble.css": wobble_family,
    "zoom.css": zoom_family,
}


def offset(selector: str) -> float:
    named = {"from": 0.0, "to": 100.0}
    return named[selector] if selector in named else float(selector.rstrip("%"))


def accelerate_exit(t: Template) -> Template:
    """An exit speeds up as it leaves: the keyframe that starts the last change of each property
    runs on ease-in, unless the template times it already. Visibility switches, it has no speed."""
    if not re.search(r"-out(-|$)", t.name) or any(p == "animation-timing-function" for p, _ in t.rule or []):
        return t
    frames = []  # (offset, block index, property, value)
    for i, (sels, decls) in enumerate(t.blocks):
        for sel in [sels] if isinstance(sels, str) else sels:
            frames += [(offset(sel), i, p, v) for p, v in decls if p not in ("animation-timing-function", "visibility")]
    starts = set()
    for prop in {p for _, _, p, _ in frames}:
        own = sorted((o, i, v) for o, i, p, v in frames if p == prop)
        end = [v for o, _, v in own if o == 100]
        before = [(o, i, v) for o, i, v in own if o < 100]
        assert before and end, f"{t.name}: {prop} needs a keyframe before and at the end"
        if before[-1][2] != end[0]:
            starts.add(before[-1][1])
    blocks = []
    for i, (sels, decls) in enumerate(t.blocks):
        timed = any(p == "animation-timing-function" for p, _ in decls)
        blocks.append((sels, decls + [("animation-timing-function", "ease-in")] if i in starts and not timed else decls))
    return Template(t.name, blocks, t.rule, t.layout)


def main() -> None:
    seen: set = set()
    for file_name, family in FAMILIES.items():
        assert file_name not in HAND_WRITTEN
        templates = sorted((accelerate_exit(t) for t in family()), key=lambda t: t.name)
        for t in templates:
            assert t.name not in seen, f"duplicate animation {t.name}"
            seen.add(t.name)
        # One file per family: the templates in name order, one empty line between them.
        text = "\n".join(render(t) for t in templates)
        (HERE / file_name).write_text(text, encoding="ascii", newline="\n")


if __name__ == "__main__":
    main()
