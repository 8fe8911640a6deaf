/*
 * Draws the shared buttons, panels, backdrops, photo rings and chips as layers of vector paths on
 * a Canvas. Painting runs back to front, so the order of calls decides what stays visible: a
 * shadow where there is one, then a base shape, then gradients, highlights and content. pillButton
 * is built from glossyBody, drawIcon and buttonText, while the other shapes paint their own
 * bodies. The state passed between steps is the canvas's current path, transform and clip, so
 * temporary shifts and clips are wrapped in save and restore.
 */
#include "Widgets.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

// The outline grows with the type at 16% of its size, so 50 gives 8. Wrapping is off, keeping a
// label on one line.
TextStyle buttonText(double size) {
    TextStyle t;
    t.size = size;
    t.bold = true;
    t.color = hex(0xffffff);
    t.outline = hex(0x000000, 0.45);
    t.outlineWidth = size * 0.16;
    t.wrap = false;
    return t;
}

// Fills the whole shape with the border colour, then covers all but a rim with the gradient body;
// the rim left showing is the border.
void glossyBody(Canvas& c, const Rect& r, double radius, const Palette& p) {
    c.shadow([&] { c.roundRect(r.inset(0.5).inset(0, 0.5), radius); }, hex(0x000000, 0.45),
             std::min(r.h, r.w) * 0.08, 0, r.h * 0.04);
    c.roundRect(r, radius);
    c.fill(p.border);
    // The rim is 6% of the height but at least 1, so small buttons keep a visible border.
    const Rect in = r.inset(std::max(1.0, r.h * 0.06));
    const double rin = std::max(0.0, radius - r.h * 0.06);
    c.roundRect(in, rin);
    // The stops at 0.5 and 0.52 almost touch, which gives a crisp seam across the middle instead
    // of a smooth blend.
    c.fillLinear(0, in.y, 0, in.y + in.h,
                 {{0, lighter(p.top, 0.15)},
                  {0.5, p.top},
                  {0.52, mix(p.top, p.bottom, 0.55)},
                  {1, p.bottom}});
    // Gloss on the upper half.
    const Rect gl{in.x + in.w * 0.04, in.y + in.h * 0.04, in.w * 0.92, in.h * 0.44};
    c.roundRect(gl, std::max(0.0, rin - in.h * 0.04));
    c.fillLinear(0, gl.y, 0, gl.y + gl.h, {{0, hex(0xffffff, 0.55)}, {1, hex(0xffffff, 0.08)}});
    // Bottom inner shade.
    c.roundRect(in, rin);
    c.strokeLinear(0, in.y, 0, in.y + in.h,
                   {{0, hex(0xffffff, 0.35)}, {0.6, hex(0xffffff, 0)}, {1, hex(0x000000, 0.25)}},
                   std::max(0.6, r.h * 0.03));
}

void pillButton(Canvas& c, const Palette& p, const std::string& label, bool withIcon, Icon icon) {
    // The margins leave room inside the picture for the shadow that glossyBody casts.
    const Rect r = c.bounds().inset(c.h * 0.06, c.h * 0.08);
    glossyBody(c, r, r.h * 0.45, p);
    Rect tb = r.inset(r.h * 0.35, r.h * 0.12);
    if (withIcon) {
        const double s = r.h * 0.56;
        // Right-to-left text puts the icon at the right end of the content box.
        const double ix = c.rtl() ? tb.x + tb.w - s : tb.x;
        Rect ib{ix, r.cy() - s / 2, s, s};
        c.save();
        c.translate(0, 0.5);
        drawIcon(c, icon, ib, hex(0x000000, 0.3));
        c.restore();
        drawIcon(c, icon, ib, hex(0xffffff));
        // With r.h = 100 the icon takes 56 and the gap 15, so the label loses 71 of width. Only
        // the left-hand icon also pushes the label's start along by 71.
        if (c.rtl())
            tb.w -= s + r.h * 0.15;
        else {
            tb.x += s + r.h * 0.15;
            tb.w -= s + r.h * 0.15;
        }
    }
    c.text(label, tb, buttonText(r.h * 0.5));
}

void roundButton(Canvas& c, const Palette& p, Icon icon) {
    // On a 100 by 100 canvas the radius is 45 and the centre sits at y = 48, so the disc spans 3
    // to 93 and leaves more room below for the shadow.
    const double rr = std::min(c.w, c.h) / 2 * 0.9;
    const double cx = c.w / 2, cy = c.h / 2 - c.h * 0.02;
    c.shadow([&] { c.circle(cx, cy + rr * 0.06, rr); }, hex(0x000000, 0.5), rr * 0.18);
    c.circle(cx, cy, rr);
    c.fill(p.border);
    const double ri = rr * 0.88;
    c.circle(cx, cy, ri);
    // The gradient centre is raised by 0.3 of ri and its radius is 1.3 of ri, so the last stop
    // lands exactly on the bottom of the inner disc.
    c.fillRadial(cx, cy - ri * 0.3, 0, ri * 1.3,
                 {{0, lighter(p.top, 0.2)}, {0.55, p.top}, {1, p.bottom}});
    c.ellipse({cx - ri * 0.7, cy - ri * 0.9, ri * 1.4, ri * 0.9});
    c.fillLinear(0, cy - ri * 0.9, 0, cy, {{0, hex(0xffffff, 0.6)}, {1, hex(0xffffff, 0.04)}});
    const double s = ri * 1.1;
    Rect ib{cx - s / 2, cy - s / 2, s, s};
    c.save();
    c.translate(0, rr * 0.05);
    drawIcon(c, icon, ib, hex(0x000000, 0.28));
    c.restore();
    drawIcon(c, icon, ib, hex(0xffffff));
}

void parchmentPanel(Canvas& c, const Rect& r, double radius, double frame) {
    c.shadow([&] { c.roundRect(r.inset(1), radius); }, hex(0x000000, 0.55), frame * 0.9, 0,
             frame * 0.35);
    c.roundRect(r, radius);
    c.fillLinear(r.x, r.y, r.x, r.y + r.h,
                 {{0, hex(0xb9793f)}, {0.5, hex(0x8a5226)}, {1, hex(0x5e3213)}});
    c.roundRect(r.inset(frame * 0.25), radius - frame * 0.25);
    c.stroke(hex(0xf0c070, 0.8), frame * 0.12);
    const Rect in = r.inset(frame);
    const double rin = std::max(2.0, radius - frame);
    c.roundRect(in, rin);
    // No path is built between this fill, the grain and the stroke after it, so all three depend
    // on the inner rectangle staying current.
    c.fillRadial(in.cx(), in.cy(), 0, std::max(in.w, in.h) * 0.75,
                 {{0, kParchment}, {0.7, hex(0xf5e4bd)}, {1, kParchmentDark}}, true);
    c.grain(0x9a3c1u, 0.05, true);
    c.stroke(hex(0x5e3213, 0.9), frame * 0.15);
    c.roundRect(in.inset(frame * 0.45), std::max(1.0, rin - frame * 0.45));
    c.stroke(hex(0xc89a55, 0.7), frame * 0.08);
}

// The alpha parameter affects only the body; the gold edge does not use it.
void darkPanel(Canvas& c, const Rect& r, double radius, double alpha) {
    c.roundRect(r, radius);
    c.fillLinear(r.x, r.y, r.x, r.y + r.h, {{0, hex(0x3a2414, alpha)}, {1, hex(0x1d110a, alpha)}});
    // Insetting by half the 1.5 stroke width keeps the edge's outer side on the boundary of r.
    c.roundRect(r.inset(0.75), radius - 0.75);
    c.strokeLinear(0, r.y, 0, r.y + r.h, {{0, hex(0xffd36b)}, {1, hex(0xa8691c)}}, 1.5);
}

void darkBackground(Canvas& c, Rgba top, Rgba bottom, bool pattern) {
    cairo_rectangle(c.cr, 0, 0, c.w, c.h);
    c.fillLinear(0, 0, 0, c.h, {{0, top}, {1, bottom}});
    if (pattern) {
        // A quiet lattice of diamonds.
        cairo_save(c.cr);
        const double step = 24;
        // Starting one step before the canvas and ending past it lets diamonds run off the edges
        // without gaps.
        for (double y = -step; y < c.h + step; y += step)
            for (double x = -step; x < c.w + step; x += step) {
                // Odd rows shift by half a step, 12. The first row has index -1, whose remainder
                // is -1, so the test must be for non-zero rather than for 1.
                const double ox = (static_cast<int>(y / step) % 2) ? step / 2 : 0;
                const double cx = x + ox, cy = y;
                cairo_move_to(c.cr, cx, cy - 5);
                cairo_line_to(c.cr, cx + 5, cy);
                cairo_line_to(c.cr, cx, cy + 5);
                cairo_line_to(c.cr, cx - 5, cy);
                cairo_close_path(c.cr);
            }
        // One fill covers the diamonds gathered by both loops.
        c.fill(hex(0xffffff, 0.035));
        cairo_restore(c.cr);
    }
    cairo_rectangle(c.cr, 0, 0, c.w, c.h);
    // The vignette is painted last so that it darkens the lattice too. It is clear out to 0.3 of
    // the shorter side.
    c.fillRadial(c.w / 2, c.h / 2, std::min(c.w, c.h) * 0.3, std::max(c.w, c.h) * 0.75,
                 {{0, hex(0x000000, 0)}, {1, hex(0x000000, 0.45)}});
}

void photoFrame(Canvas& c, double cx, double cy, double ringRadius, double ringWidth,
                bool silhouette) {
    c.shadow([&] { c.circle(cx, cy, ringRadius + ringWidth / 2); }, hex(0x000000, 0.55),
             ringWidth * 0.9, 0, ringWidth * 0.25);
    c.circle(cx, cy, ringRadius);
    c.fillRadial(cx, cy - ringRadius * 0.4, 0, ringRadius * 1.2,
                 {{0, hex(0x4a5a6e)}, {1, hex(0x1c232d)}});
    if (silhouette) {
        // The lower corners of the icon's square reach outside the disc, so it is clipped. The
        // restore must come before the ring, which lies outside that clip.
        cairo_save(c.cr);
        c.circle(cx, cy, ringRadius);
        cairo_clip(c.cr);
        const double s = ringRadius * 1.7;
        drawIcon(c, Icon::Person, {cx - s / 2, cy - s * 0.42, s, s}, hex(0xa9b6c6));
        cairo_restore(c.cr);
    }
    cairo_new_path(c.cr);
    // The stroke is centred half a width out, so the band starts at ringRadius and leaves the
    // photo area uncovered. Radius 40 and width 6 give a band from 40 to 46, and the dark outline
    // reaches 46.75.
    cairo_arc(c.cr, cx, cy, ringRadius + ringWidth / 2, 0, 2 * M_PI);
    c.strokeLinear(cx, cy - ringRadius, cx, cy + ringRadius,
                   {{0, hex(0xfff0a8)}, {0.45, hex(0xe2a93a)}, {1, hex(0x8c5a12)}}, ringWidth);
    cairo_new_path(c.cr);
    cairo_arc(c.cr, cx, cy, ringRadius + ringWidth, 0, 2 * M_PI);
    c.stroke(hex(0x3b2206, 0.85), ringWidth * 0.25);
}

void chip(Canvas& c, double cx, double cy, double r, Rgba base) {
    c.shadow([&] { c.circle(cx, cy + r * 0.08, r * 0.96); }, hex(0x000000, 0.55), r * 0.12);
    c.circle(cx, cy, r);
    c.fill(darker(base, 0.45));
    c.circle(cx, cy, r * 0.94);
    c.fillRadial(cx, cy, 0, r * 0.94,
                 {{0, lighter(base, 0.1)}, {0.75, base}, {1, darker(base, 0.25)}}, false,
                 cx - r * 0.3, cy - r * 0.35);
    // Edge notches, like a casino chip.
    for (int i = 0; i < 8; ++i) {
        // Eight notches sit 45 degrees apart, each 0.32 radians wide.
        const double a0 = i * M_PI / 4 - 0.16, a1 = i * M_PI / 4 + 0.16;
        cairo_new_path(c.cr);
        cairo_arc(c.cr, cx, cy, r * 0.8, a0, a1);
        // The outer arc runs backwards so that the closed path forms a simple band segment between
        // 0.8 and 0.94 of r instead of crossing itself.
        cairo_arc_negative(c.cr, cx, cy, r * 0.94, a1, a0);
        cairo_close_path(c.cr);
        c.fill(hex(0xffffff, 0.85));
    }
    c.circle(cx, cy, r * 0.62);
    c.fill(darker(base, 0.15));
    c.circle(cx, cy, r * 0.62);
    c.stroke(hex(0xffffff, 0.7), r * 0.05);
    c.circle(cx, cy, r * 0.52);
    c.fillRadial(cx, cy, 0, r * 0.52, {{0, lighter(base, 0.25)}, {1, base}}, false, cx - r * 0.15,
                 cy - r * 0.2);
    // Gloss.
    c.ellipse({cx - r * 0.62, cy - r * 0.86, r * 1.24, r * 0.7});
    // The gradient spans the ellipse's exact height and fades to nothing at its lower edge, so no
    // line shows across the face.
    c.fillLinear(0, cy - r * 0.86, 0, cy - r * 0.16,
                 {{0, hex(0xffffff, 0.55)}, {1, hex(0xffffff, 0)}});
}

}  // namespace assetgen
