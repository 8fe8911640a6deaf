#pragma once
// Drawing helpers over cairo and pango. A Canvas draws in design points: its cairo context is
// scaled by the picture set's pixels per point before any drawing function runs.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoContext PangoContext;

namespace assetgen {

enum class Lang { En, Ar };

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};
// 0xRRGGBB with an alpha.
Rgba hex(uint32_t rgb, double a = 1.0);
Rgba mix(Rgba x, Rgba y, double t);
Rgba lighter(Rgba c, double t);  // towards white
Rgba darker(Rgba c, double t);   // towards black
Rgba withAlpha(Rgba c, double a);

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
    Rect inset(double d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }
    Rect inset(double dx, double dy) const { return {x + dx, y + dy, w - 2 * dx, h - 2 * dy}; }
};

struct Stop {
    double at;
    Rgba c;
};

enum class Align { Start, Center, End };

struct TextStyle {
    double size = 12;  // largest size tried, in points; shrunk until the text fits
    bool bold = true;
    bool serif = false;  // Noto Serif for Latin
    Rgba color{1, 1, 1, 1};
    Align align = Align::Center;
    bool wrap = true;
    double minSize = 3;
    Rgba outline{0, 0, 0, 0};
    double outlineWidth = 0;
    Rgba shadow{0, 0, 0, 0};
    double shadowDx = 0, shadowDy = 0.9, shadowBlur = 0.8;
    double lineSpacing = 0;  // extra points between lines
    bool valignTop = false;
};

class Canvas {
  public:
    Canvas(cairo_t* cr, double wPts, double hPts, double pxPerPoint, Lang lang,
           PangoFontMap* fonts);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr;
    double w, h;  // picture size in points
    double px;    // pixels per point
    Lang lang;
    bool rtl() const { return lang == Lang::Ar; }
    Rect bounds() const { return {0, 0, w, h}; }

    // --- paths (replace the current path) ---
    void roundRect(const Rect& r, double radius);
    void circle(double cx, double cy, double radius);
    void ellipse(const Rect& r);
    void star(double cx, double cy, double outer, double inner, int points, double rotation = 0);

    // --- painting the current path ---
    void fill(Rgba c, bool preserve = false);
    void stroke(Rgba c, double width, bool preserve = false);
    void fillLinear(double x0, double y0, double x1, double y1, std::initializer_list<Stop> stops,
                    bool preserve = false);
    void fillRadial(double cx, double cy, double r0, double r1, std::initializer_list<Stop> stops,
                    bool preserve = false, double fx = -1e9, double fy = -1e9);
    void strokeLinear(double x0, double y0, double x1, double y1, std::initializer_list<Stop> stops,
                      double width, bool preserve = false);

    // A soft shadow or glow of the shape that `path` builds, blurred by `blur` points.
    void shadow(const std::function<void()>& path, Rgba c, double blur, double dx = 0,
                double dy = 0);

    // Fine deterministic grain over the current path (felt, wood); amplitude 0..1.
    void grain(uint32_t seed, double amplitude, bool preserve = false);

    // --- text ---
    // Draws `s` fitted into `box`; returns the size used. Arabic text is shaped and laid out
    // right to left; Align::Start means the start of the reading direction.
    double text(const std::string& s, const Rect& box, const TextStyle& st);
    // One line of `s` whose ink box is centred on (cx, cy), squeezed horizontally by `squeeze`.
    // Returns the ink width and height drawn.
    void textAt(const std::string& s, double cx, double cy, double size, const TextStyle& st,
                double squeeze = 1.0, double* inkW = nullptr, double* inkH = nullptr);
    // Wrapped text at exactly st.size, top-left at (x, y), `width` wide; returns its height.
    // With draw false it only measures.
    double paragraph(const std::string& s, double x, double y, double width, const TextStyle& st,
                     bool draw = true);
    // Ink size of one line of `s` at `size`.
    void inkSize(const std::string& s, double size, bool bold, bool serif, double& outW,
                 double& outH);
    // Size (w, h) of `s` at `size` on one line.
    void measure(const std::string& s, double size, bool bold, double& outW, double& outH,
                 bool serif = false);

    void save() { cairo_save(cr); }
    void restore() { cairo_restore(cr); }
    void translate(double x, double y) { cairo_translate(cr, x, y); }
    void rotate(double radians) { cairo_rotate(cr, radians); }
    void scale(double sx, double sy) { cairo_scale(cr, sx, sy); }

  private:
    PangoContext* pango_;
};

bool hasArabic(const std::string& utf8);

}  // namespace assetgen
