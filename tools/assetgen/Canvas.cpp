/*
 * Draws shapes, gradients, shadows, grain and text with Cairo and Pango in design points. The
 * constructor scales the context by px, so callers work in points, while shadow() and grain()
 * build their own surfaces in device pixels. The shape methods replace the current path, and the
 * fill and stroke methods use it up unless told to preserve it. Text passes through makeLayout(),
 * which picks fonts by script; text() shrinks to fit a box, textAt() centres the visible ink on a
 * point, and paragraph() wraps at a fixed size.
 */
#include "Canvas.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen {

// Each byte is divided by 255: 0xa8683a gives 168, 104 and 58, so about 0.66, 0.41 and 0.23. Bits
// above the lowest 24 are ignored.
Rgba hex(uint32_t rgb, double a) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, a};
}
Rgba mix(Rgba x, Rgba y, double t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}
// White takes the alpha of c, so mixing moves the colour and leaves the transparency alone;
// darker() does the same with black.
Rgba lighter(Rgba c, double t) {
    return mix(c, {1, 1, 1, c.a}, t);
}
Rgba darker(Rgba c, double t) {
    return mix(c, {0, 0, 0, c.a}, t);
}
Rgba withAlpha(Rgba c, double a) {
    return {c.r, c.g, c.b, a};
}

bool hasArabic(const std::string& s) {
    // Arabic letters are U+0600..U+06FF and U+FB50..U+FEFF; in UTF-8 they start with
    // 0xD8..0xDB or 0xEF 0xAD..0xBB.
    for (size_t i = 0; i < s.size(); ++i) {
        // Where plain char is signed, bytes from 0x80 up would be negative and fail the
        // comparisons.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0xD8 && c <= 0xDB) return true;
        if (c == 0xEF && i + 1 < s.size()) {
            // 0xEF alone is not enough, since it also starts other characters: fullwidth U+FF01 is
            // EF BC 81, beyond the range tested here.
            const auto d = static_cast<unsigned char>(s[i + 1]);
            if (d >= 0xAD && d <= 0xBB) return true;
        }
    }
    return false;
}

Canvas::Canvas(cairo_t* c, double wPts, double hPts, double pxPerPoint, Lang l, PangoFontMap* fonts)
    : cr(c), w(wPts), h(hPts), px(pxPerPoint), lang(l) {
    // This multiplies the context's matrix and the destructor does not undo it. A second Canvas on
    // the same cairo_t at 2.0 pixels per point would draw at 4.0.
    cairo_scale(cr, px, px);
    pango_ = pango_font_map_create_context(fonts);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    // With hinting, glyph shapes and advances could snap to the pixel grid, and the same text
    // would measure differently at 2.0 and 2.4 pixels per point.
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_, fo);
    cairo_font_options_destroy(fo);
}

// Only the Pango context is released; cr remains the caller's to destroy.
Canvas::~Canvas() {
    g_object_unref(pango_);
}

void Canvas::roundRect(const Rect& r, double radius) {
    // Limited to half the shorter side so that the corner arcs cannot overlap: a 40 x 10 box with
    // radius 8 gets 5, which makes fully round ends.
    const double rad = std::min({radius, r.w / 2, r.h / 2});
    cairo_new_path(cr);
    cairo_new_sub_path(cr);
    // With y pointing down, growing angles run clockwise: top right, bottom right, bottom left,
    // top left. Cairo joins each arc to the one before with the straight edge between them.
    cairo_arc(cr, r.x + r.w - rad, r.y + rad, rad, -M_PI / 2, 0);
    cairo_arc(cr, r.x + r.w - rad, r.y + r.h - rad, rad, 0, M_PI / 2);
    cairo_arc(cr, r.x + rad, r.y + r.h - rad, rad, M_PI / 2, M_PI);
    cairo_arc(cr, r.x + rad, r.y + rad, rad, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

void Canvas::circle(double cx, double cy, double radius) {
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_close_path(cr);
}

void Canvas::ellipse(const Rect& r) {
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, r.cx(), r.cy());
    // Width and height must not be zero: Cairo rejects a scale by 0 and puts the context into an
    // error state.
    cairo_scale(cr, r.w / 2, r.h / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // The path is not part of the saved state and survives this. Restoring before any stroke keeps
    // the line width even instead of stretched by the ellipse's scale.
    cairo_restore(cr);
    cairo_close_path(cr);
}

void Canvas::star(double cx, double cy, double outer, double inner, int points, double rot) {
    cairo_new_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        // The quarter turn back puts the first tip at the top when rot is 0. Five points give ten
        // vertices 36 degrees apart, outer and inner in turn.
        const double a = rot - M_PI / 2 + i * M_PI / points;
        const double r = (i % 2 == 0) ? outer : inner;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

static void setRgba(cairo_t* cr, Rgba c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void Canvas::fill(Rgba c, bool preserve) {
    setRgba(cr, c);
    preserve ? cairo_fill_preserve(cr) : cairo_fill(cr);
}

void Canvas::stroke(Rgba c, double width, bool preserve) {
    setRgba(cr, c);
    cairo_set_line_width(cr, width);
    // Round joins keep sharp corners, such as those of outlined letters, from growing long spikes.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    preserve ? cairo_stroke_preserve(cr) : cairo_stroke(cr);
}

static void addStops(cairo_pattern_t* p, std::initializer_list<Stop> stops) {
    for (const Stop& s : stops)
        cairo_pattern_add_color_stop_rgba(p, s.at, s.c.r, s.c.g, s.c.b, s.c.a);
}

// The end points are positions in the current coordinates, not relative to the shape. Beyond them
// the gradient continues in its end colours.
void Canvas::fillLinear(double x0, double y0, double x1, double y1,
                        std::initializer_list<Stop> stops, bool preserve) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    addStops(p, stops);
    cairo_set_source(cr, p);
    preserve ? cairo_fill_preserve(cr) : cairo_fill(cr);
    // The context holds its own reference to the pattern, so this gives up only the one made here.
    cairo_pattern_destroy(p);
}

void Canvas::fillRadial(double cx, double cy, double r0, double r1,
                        std::initializer_list<Stop> stops, bool preserve, double fx, double fy) {
    // An fx below -1e8 stands for no focus: the inner circle then shares the outer one's centre,
    // and fy is ignored.
    if (fx < -1e8) {
        fx = cx;
        fy = cy;
    }
    cairo_pattern_t* p = cairo_pattern_create_radial(fx, fy, r0, cx, cy, r1);
    addStops(p, stops);
    cairo_set_source(cr, p);
    preserve ? cairo_fill_preserve(cr) : cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void Canvas::strokeLinear(double x0, double y0, double x1, double y1,
                          std::initializer_list<Stop> stops, double width, bool preserve) {
    // Unlike stroke(), this sets no line cap, so the ends of an open path take whatever cap the
    // context already has.
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    addStops(p, stops);
    cairo_set_source(cr, p);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    preserve ? cairo_stroke_preserve(cr) : cairo_stroke(cr);
    cairo_pattern_destroy(p);
}

// Three box blurs approximate a gaussian.
static void boxBlurA8(std::vector<uint8_t>& img, int w, int h, int stride, int radius) {
    // A radius of 0 leaves the mask sharp.
    if (radius < 1) return;
    std::vector<uint8_t> tmp(img.size());
    const int win = 2 * radius + 1;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = img.data() + y * stride;
            uint8_t* dst = tmp.data() + y * stride;
            int acc = 0;
            // Positions outside the row repeat its edge pixel, so the window always holds win
            // values and the border does not fade.
            for (int x = -radius; x <= radius; ++x) acc += src[std::clamp(x, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                dst[x] = static_cast<uint8_t>(acc / win);
                // The window slides by adding the pixel that enters and dropping the one that
                // leaves, so the cost does not grow with the radius. With radius 1 the row 0, 0,
                // 30, 30 has sums 0, 30, 60, 90 and becomes 0, 10, 20, 30.
                acc += src[std::min(x + radius + 1, w - 1)] - src[std::max(x - radius, 0)];
            }
        }
        // Columns are read from tmp and written back to img, so each pass starts from the result
        // of the last and no sum reads a pixel already replaced.
        for (int x = 0; x < w; ++x) {
            int acc = 0;
            for (int y = -radius; y <= radius; ++y)
                acc += tmp[std::clamp(y, 0, h - 1) * stride + x];
            for (int y = 0; y < h; ++y) {
                img[y * stride + x] = static_cast<uint8_t>(acc / win);
                acc += tmp[std::min(y + radius + 1, h - 1) * stride + x] -
                       tmp[std::max(y - radius, 0) * stride + x];
            }
        }
    }
}

// Fills the path into an alpha mask, blurs that and paints c through it. The callback must draw
// through this canvas's cr, which points at the mask while it runs. The current path is gone
// afterwards, so a caller has to build its shape again.
void Canvas::shadow(const std::function<void()>& path, Rgba c, double blur, double dx, double dy) {
    const int pw = static_cast<int>(std::ceil(w * px)), ph = static_cast<int>(std::ceil(h * px));
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, pw, ph);
    {
        cairo_t* m = cairo_create(mask);
        cairo_matrix_t mat;
        cairo_get_matrix(cr, &mat);
        // With the same matrix the path lands on the same pixels as in the picture. The offset is
        // applied after it, so dx and dy follow the current rotation and scale.
        cairo_set_matrix(m, &mat);
        cairo_translate(m, dx, dy);
        cairo_t* saved = cr;
        cr = m;
        path();
        cairo_set_source_rgba(m, 0, 0, 0, 1);
        cairo_fill(m);
        cr = saved;
        cairo_destroy(m);
    }
    // Cairo requires a flush before its pixels are touched directly, and mark_dirty after they
    // have been changed.
    cairo_surface_flush(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    uint8_t* data = cairo_image_surface_get_data(mask);
    std::vector<uint8_t> img(data, data + stride * ph);
    // The blur is given in points and turned into whole pixels: 2 points at 2.0 pixels per point
    // is 4 / 1.7, rounded to a radius of 2; at 2.4 it is 3. The current transform does not affect
    // it.
    boxBlurA8(img, pw, ph, stride, static_cast<int>(std::lround(blur * px / 1.7)));
    std::copy(img.begin(), img.end(), data);
    cairo_surface_mark_dirty(mask);
    cairo_save(cr);
    // The mask is already in device pixels, so it must be painted without the canvas's scale.
    cairo_identity_matrix(cr);
    setRgba(cr, c);
    cairo_mask_surface(cr, mask, 0, 0);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
    cairo_new_path(cr);
}

// Lays a speckled texture over the inside of the current path. The same seed, size and amplitude
// give the same texture, so repeated runs draw the same picture.
void Canvas::grain(uint32_t seed, double amplitude, bool preserve) {
    const int pw = static_cast<int>(std::ceil(w * px)), ph = static_cast<int>(std::ceil(h * px));
    cairo_surface_t* tex = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    const int stride = cairo_image_surface_get_stride(tex);
    uint8_t* d = cairo_image_surface_get_data(tex);
    // Adding 1 lets seed 0 start from 1; a shift-and-xor generator that starts at zero stays
    // there.
    uint32_t s = seed * 2654435761u + 1;
    for (int y = 0; y < ph; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(d + y * stride);
        for (int x = 0; x < pw; ++x) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            // Three states (light, dark, none) keep the grain cheap to compress.
            const uint32_t kind = (s >> 11) % 4;
            // Kinds 2 and 3 are both transparent, leaving about half the pixels untouched. An
            // amplitude of 0.25 gives alpha 40; it must stay below 1.6, where 256 would no longer
            // fit the alpha byte.
            const auto a = kind < 2 ? static_cast<uint32_t>(160 * amplitude) : 0u;
            const uint32_t v = kind == 0 ? a : 0;  // premultiplied white or black
            row[x] = (a << 24) | (v << 16) | (v << 8) | v;
        }
    }
    cairo_surface_mark_dirty(tex);
    cairo_save(cr);
    if (preserve) {
        // Clipping uses up the path, and only a restore lifts the clip. The copy is therefore
        // taken first and put back after the restore, under the matrix it was taken with.
        cairo_path_t* p = cairo_copy_path(cr);
        cairo_clip(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, tex, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_append_path(cr, p);
        cairo_path_destroy(p);
    } else {
        cairo_clip(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, tex, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(tex);
}

static std::string familyFor(const std::string& s, bool bold, bool serif) {
    // Arabic text ignores serif and changes family with the weight instead.
    if (hasArabic(s)) return bold ? "Noto Kufi Arabic, Noto Sans" : "Noto Sans Arabic, Noto Sans";
    return serif ? "Noto Serif, Noto Sans" : "Noto Sans, Noto Sans Arabic";
}

static PangoLayout* makeLayout(PangoContext* ctx, cairo_t* cr, const std::string& s, double size,
                               bool bold, bool serif) {
    // Brings the Pango context in line with the current transform of cr. The caller owns the
    // returned layout and must unref it.
    pango_cairo_update_context(cr, ctx);
    PangoLayout* layout = pango_layout_new(ctx);
    PangoFontDescription* fd =
        pango_font_description_from_string(familyFor(s, bold, serif).c_str());
    pango_font_description_set_weight(fd, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is in canvas units, so 12 means 12 design points whatever resolution the
    // font map has.
    pango_font_description_set_absolute_size(fd, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, fd);
    pango_font_description_free(fd);
    pango_layout_set_auto_dir(layout, TRUE);
    pango_layout_set_text(layout, s.c_str(), -1);
    return layout;
}

// Logical extents count advances and line height, so a lone space has a width here but none in
// inkSize(), which measures only what is painted.
void Canvas::measure(const std::string& s, double size, bool bold, double& outW, double& outH,
                     bool serif) {
    PangoLayout* layout = makeLayout(pango_, cr, s, size, bold, serif);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    outW = logical.width / double(PANGO_SCALE);
    outH = logical.height / double(PANGO_SCALE);
    g_object_unref(layout);
}

void Canvas::inkSize(const std::string& s, double size, bool bold, bool serif, double& outW,
                     double& outH) {
    PangoLayout* layout = makeLayout(pango_, cr, s, size, bold, serif);
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    outW = ink.width / double(PANGO_SCALE);
    outH = ink.height / double(PANGO_SCALE);
    g_object_unref(layout);
}

void Canvas::textAt(const std::string& s, double cx, double cy, double size, const TextStyle& st,
                    double squeeze, double* inkW, double* inkH) {
    PangoLayout* layout = makeLayout(pango_, cr, s, size, st.bold, st.serif);
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    const double ix = ink.x / double(PANGO_SCALE), iy = ink.y / double(PANGO_SCALE);
    const double iw = ink.width / double(PANGO_SCALE), ih = ink.height / double(PANGO_SCALE);
    if (inkW) *inkW = iw * squeeze;
    if (inkH) *inkH = ih;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, squeeze, 1);
    // Transforms apply to the text from the last to the first: its ink centre moves to the origin,
    // is squeezed, then goes to (cx, cy). Ink 10 wide with squeeze 0.8 runs from -5 to 5, then
    // from -4 to 4, so inkW is 8.
    cairo_translate(cr, -ix - iw / 2, -iy - ih / 2);
    // Run anew for each use, since shadow() and stroke() consume the path. It reads the member cr
    // at each call, which is how it reaches the mask during shadow().
    auto pathAt = [&] {
        cairo_move_to(cr, 0, 0);
        pango_cairo_update_layout(cr, layout);
        pango_cairo_layout_path(cr, layout);
    };
    if (st.shadow.a > 0) shadow(pathAt, st.shadow, st.shadowBlur, st.shadowDx, st.shadowDy);
    // The outline goes under the fill: a stroke is centred on the edge, so an opaque fill hides
    // its inner half and half of outlineWidth shows.
    if (st.outlineWidth > 0) {
        pathAt();
        stroke(st.outline, st.outlineWidth);
    }
    pathAt();
    fill(st.color);
    cairo_restore(cr);
    g_object_unref(layout);
}

double Canvas::paragraph(const std::string& s, double x, double y, double width,
                         const TextStyle& st, bool draw) {
    PangoLayout* layout = makeLayout(pango_, cr, s, st.size, st.bold, st.serif);
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    pango_layout_set_spacing(layout, static_cast<int>(st.lineSpacing * PANGO_SCALE));
    // Pango swaps left and right for a right-to-left paragraph, so Start remains the side where
    // reading begins.
    pango_layout_set_alignment(layout, st.align == Align::Start ? PANGO_ALIGN_LEFT
                                       : st.align == Align::End ? PANGO_ALIGN_RIGHT
                                                                : PANGO_ALIGN_CENTER);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    // The height is returned either way, so passing draw as false measures a paragraph before it
    // is placed.
    if (draw) {
        cairo_save(cr);
        cairo_move_to(cr, x, y);
        pango_cairo_update_layout(cr, layout);
        setRgba(cr, st.color);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
    }
    g_object_unref(layout);
    return logical.height / double(PANGO_SCALE);
}

double Canvas::text(const std::string& s, const Rect& box, const TextStyle& st) {
    double size = st.size;
    PangoLayout* layout = nullptr;
    PangoRectangle ink, logical;
    for (;;) {
        if (layout) g_object_unref(layout);
        layout = makeLayout(pango_, cr, s, size, st.bold, st.serif);
        if (st.wrap) {
            pango_layout_set_width(layout, static_cast<int>(box.w * PANGO_SCALE));
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        }
        pango_layout_set_spacing(layout, static_cast<int>(st.lineSpacing * PANGO_SCALE));
        pango_layout_set_alignment(layout, st.align == Align::Start ? PANGO_ALIGN_LEFT
                                           : st.align == Align::End ? PANGO_ALIGN_RIGHT
                                                                    : PANGO_ALIGN_CENTER);
        pango_layout_get_extents(layout, &ink, &logical);
        // Ink can reach past the logical width, as with a slanted last letter, so the larger of
        // the two must fit.
        const double lw = std::max(logical.width, ink.x + ink.width) / double(PANGO_SCALE);
        const double lh = logical.height / double(PANGO_SCALE);
        int longest = 0;
        bool brokenWord = false;  // wrapping fell back to breaking inside a word
        const char* text = pango_layout_get_text(layout);
        for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
            auto* line = static_cast<PangoLayoutLine*>(l->data);
            PangoRectangle lr;
            pango_layout_line_get_extents(line, nullptr, &lr);
            longest = std::max(longest, lr.width);
            const int at = line->start_index;
            // Letters or digits on both sides of a line start mean a word was split. A line after
            // a newline does not count, as the newline is neither.
            if (at > 0) {
                const gunichar prev = g_utf8_get_char(g_utf8_find_prev_char(text, text + at));
                const gunichar cur = g_utf8_get_char(text + at);
                if (g_unichar_isalnum(prev) && g_unichar_isalnum(cur)) brokenWord = true;
            }
        }
        // The 0.01 point of slack absorbs rounding to Pango's units.
        const bool fitsW = (st.wrap ? longest / double(PANGO_SCALE) : lw) <= box.w + 0.01;
        // The limit is tested before shrinking, so the last size can fall up to 4% below minSize:
        // from 20 with minSize 19 the sizes are 20, 19.2 and 18.43. At that point the text is
        // drawn even if it does not fit.
        if ((fitsW && lh <= box.h + 0.01 && !brokenWord) || size <= st.minSize) break;
        size *= 0.96;
    }
    const double lh = logical.height / double(PANGO_SCALE);
    double x = box.x;
    // Wrapped text was aligned by Pango inside the box width and starts at box.x. A single line is
    // placed here: in a box at 10, 100 wide, a 40 wide text starts at 40 centred and at 70 on the
    // right. Arabic text on an Arabic canvas swaps the sides of Start and End.
    if (!st.wrap) {
        const double lw = logical.width / double(PANGO_SCALE);
        if (st.align == Align::Center)
            x = box.x + (box.w - lw) / 2;
        else if ((st.align == Align::End) != (lang == Lang::Ar && hasArabic(s)))
            x = box.x + box.w - lw;
        x -= logical.x / double(PANGO_SCALE);
    }
    // Text taller than the box overflows equally above and below: 26 in a box of 20 starts 3 above
    // it.
    const double y = st.valignTop ? box.y : box.y + (box.h - lh) / 2;
    cairo_save(cr);
    cairo_move_to(cr, x, y);
    pango_cairo_update_layout(cr, layout);
    if (st.shadow.a > 0) {
        const double sx = x, sy = y;
        shadow(
            [&] {
                cairo_move_to(cr, sx, sy);
                pango_cairo_update_layout(cr, layout);
                pango_cairo_layout_path(cr, layout);
            },
            st.shadow, st.shadowBlur, st.shadowDx, st.shadowDy);
        // shadow() cleared the path and with it the current point, from which Pango draws.
        cairo_move_to(cr, x, y);
    }
    if (st.outlineWidth > 0) {
        pango_cairo_layout_path(cr, layout);
        stroke(st.outline, st.outlineWidth);
        cairo_move_to(cr, x, y);
    }
    setRgba(cr, st.color);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
    // The size actually used, which tells the caller whether the text had to shrink.
    return size;
}

}  // namespace assetgen
