/*
 * Turns suits and icons into cairo drawing commands. Shapes are laid out in design units with y
 * down, suits around their centre and icons in a square from (0, 0) to (100, 100), and a translate
 * and scale put them in place. suitPath leaves a path for the caller to paint, while drawIcon
 * paints and leaves no path. Inside drawIcon the helpers of Box add to cairo's current path, and
 * fill or stroke paints and clears it, so a shape must be painted before one in another style
 * begins.
 */
#include "Icons.h"

#include <cmath>

namespace assetgen {

// Any letter other than 'h' and 'd' gets the dark colour, so an unknown suit is drawn dark and
// reports no error.
Rgba suitColor(char suit) {
    return (suit == 'h' || suit == 'd') ? hex(0xd0202e) : hex(0x17191c);
}

// Replaces cairo's current path and leaves the new one unpainted. Cairo converts points to device
// space as they are added, so the restore at the end removes the scaling but keeps the finished
// path in place. With size 50 the scale is 0.5, and the heart's lower tip at (0, 46) lands 23
// points below cy.
void suitPath(Canvas& c, char suit, double cx, double cy, double size) {
    cairo_t* cr = c.cr;
    const double s = size / 100.0;  // glyphs are designed 100 units tall, centred on (0, 0)
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, s, s);
    switch (suit) {
        case 'h':
            cairo_move_to(cr, 0, 46);
            cairo_curve_to(cr, -20, 26, -50, 6, -50, -20);
            cairo_curve_to(cr, -50, -40, -36, -50, -24, -50);
            cairo_curve_to(cr, -12, -50, -3, -42, 0, -32);
            cairo_curve_to(cr, 3, -42, 12, -50, 24, -50);
            cairo_curve_to(cr, 36, -50, 50, -40, 50, -20);
            cairo_curve_to(cr, 50, 6, 20, 26, 0, 46);
            cairo_close_path(cr);
            break;
        case 'd':
            cairo_move_to(cr, 0, -50);
            cairo_curve_to(cr, 12, -28, 24, -12, 38, 0);
            cairo_curve_to(cr, 24, 12, 12, 28, 0, 50);
            cairo_curve_to(cr, -12, 28, -24, 12, -38, 0);
            cairo_curve_to(cr, -24, -12, -12, -28, 0, -50);
            cairo_close_path(cr);
            break;
        case 's':
            cairo_move_to(cr, 0, -50);
            cairo_curve_to(cr, -18, -26, -50, -10, -50, 12);
            cairo_curve_to(cr, -50, 30, -34, 38, -22, 38);
            cairo_curve_to(cr, -12, 38, -5, 33, -3, 28);
            cairo_curve_to(cr, -5, 38, -10, 44, -18, 50);
            cairo_line_to(cr, 18, 50);
            cairo_curve_to(cr, 10, 44, 5, 38, 3, 28);
            cairo_curve_to(cr, 5, 33, 12, 38, 22, 38);
            cairo_curve_to(cr, 34, 38, 50, 30, 50, 12);
            cairo_curve_to(cr, 50, -10, 18, -26, 0, -50);
            cairo_close_path(cr);
            break;
        default:  // 'c'
            cairo_new_sub_path(cr);
            cairo_arc(cr, 0, -26, 23, 0, 2 * M_PI);
            cairo_close_path(cr);
            cairo_new_sub_path(cr);
            cairo_arc(cr, -26, 10, 23, 0, 2 * M_PI);
            cairo_close_path(cr);
            cairo_new_sub_path(cr);
            cairo_arc(cr, 26, 10, 23, 0, 2 * M_PI);
            cairo_close_path(cr);
            cairo_new_sub_path(cr);
            cairo_move_to(cr, -4, 0);
            cairo_curve_to(cr, -4, 26, -10, 40, -20, 50);
            cairo_line_to(cr, 20, 50);
            cairo_curve_to(cr, 10, 40, 4, 26, 4, 0);
            cairo_close_path(cr);
            cairo_new_sub_path(cr);
            cairo_rectangle(cr, -10, -12, 20, 24);
            break;
    }
    cairo_restore(cr);
    // The fill rule belongs to the state that cairo_restore brings back, so it has to be set
    // afterwards. It stays set in the caller's context.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

namespace {

// Holds the context and colour for one icon. A step first adds outlines with circle, roundRect,
// poly or plain cairo calls and then calls fill or stroke. The colour is read anew at each paint,
// so a case can change col between two steps, as the coin does for its inner ring.
struct Box {
    Canvas& c;
    cairo_t* cr;
    Rgba col;
    void setColor() { cairo_set_source_rgba(cr, col.r, col.g, col.b, col.a); }
    void fill() {
        setColor();
        cairo_fill(cr);
    }
    // The width is in units of the 100-unit box: 8 becomes 4 points in a box 50 points wide. Round
    // caps reach half the width beyond the end points, so a line has to stop that far short of the
    // box's edge to stay inside.
    void stroke(double w) {
        setColor();
        cairo_set_line_width(cr, w);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    void circle(double x, double y, double r) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_close_path(cr);
    }
    // The calls give just the four corner arcs; cairo_arc itself adds the straight side from the
    // current point to the start of the next arc. r may be at most half of the shorter side, and
    // at exactly half the end becomes a semicircle, as with the microphone's width 28 and radius
    // 14.
    void roundRect(double x, double y, double w, double h, double r) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
        cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
        cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
        cairo_close_path(cr);
    }
    // Reads xy as x, y pairs and needs at least one pair, because the first is used without a
    // check. {14, 8, 58, 8, 58, 30} moves to (14, 8) and draws lines to (58, 8) and (58, 30). An
    // odd number left at the end is ignored.
    void poly(std::initializer_list<double> xy, bool close = true) {
        const double* p = xy.begin();
        cairo_move_to(cr, p[0], p[1]);
        for (size_t i = 2; i + 1 < xy.size(); i += 2) cairo_line_to(cr, p[i], p[i + 1]);
        if (close) cairo_close_path(cr);
    }
};

// Goes once round the centre in 16 steps of 22.5 degrees, alternating between radius 46 and 36.
// Each step draws an arc that stops 0.12 radians before the step's end, then a slanted line to the
// other radius 0.12 radians past it. The last line, at i = 15, ends at radius 46 and angle 2 pi +
// 0.12, which is the starting point, so the outline meets itself.
void gear(Box& b) {
    cairo_t* cr = b.cr;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = i * M_PI / teeth, a1 = (i + 1) * M_PI / teeth;
        const double r = (i % 2 == 0) ? 46 : 36;
        const double m = 0.12;
        if (i == 0) cairo_move_to(cr, 50 + r * std::cos(a0 + m), 50 + r * std::sin(a0 + m));
        cairo_arc(cr, 50, 50, r, a0 + m, a1 - m);
        const double rn = (i % 2 == 0) ? 36 : 46;
        cairo_line_to(cr, 50 + rn * std::cos(a1 + m), 50 + rn * std::sin(a1 + m));
    }
    cairo_close_path(cr);
    b.circle(50, 50, 15);
    // Outline and hole run in the same direction, so the winding rule would fill the hole. The
    // even-odd rule leaves it empty and the background shows through; winding is put back for
    // later fills.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    b.fill();
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// The outline's corners lie at x = 4 and x = 96, so with half of the 8-unit stroke added on both
// sides it fills the box from 0 to 100. With open = false the pupil is left out.
void eye(Box& b, bool open = true) {
    cairo_t* cr = b.cr;
    cairo_move_to(cr, 4, 50);
    cairo_curve_to(cr, 25, 18, 75, 18, 96, 50);
    cairo_curve_to(cr, 75, 82, 25, 82, 4, 50);
    cairo_close_path(cr);
    b.stroke(8);
    if (open) {
        b.circle(50, 50, 17);
        b.fill();
    }
}

}  // namespace

void drawIcon(Canvas& c, Icon icon, const Rect& r, Rgba col) {
    cairo_t* cr = c.cr;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_translate(cr, r.x, r.y);
    cairo_scale(cr, r.w / 100.0, r.h / 100.0);
    Box b{c, cr, col};
    switch (icon) {
        case Icon::Gear:
            gear(b);
            break;
        case Icon::Question: {
            // Angles grow clockwise because y points down: the arc starts at the left, passes over
            // the top and ends near (66, 50), where the curve takes over. The hook's round end
            // reaches y = 72.5 and the dot starts at 78, which keeps them apart.
            cairo_arc(cr, 50, 34, 22, M_PI * 1.05, M_PI * 2.25);
            cairo_curve_to(cr, 60, 52, 50, 56, 50, 66);
            b.stroke(13);
            b.circle(50, 86, 8);
            b.fill();
            break;
        }
        case Icon::Exit: {
            // An open door with an arrow leaving it.
            b.poly({14, 8, 58, 8, 58, 30}, false);
            b.stroke(9);
            // The two open lines leave a gap in the right-hand post between y = 30 and y = 70.
            // With the round caps it is still 31 units high, enough for the arrow's shaft of 10.
            b.poly({58, 70, 58, 92, 14, 92, 14, 8}, false);
            b.stroke(9);
            b.poly({36, 50, 90, 50}, false);
            b.stroke(10);
            b.poly({74, 32, 92, 50, 74, 68}, false);
            b.stroke(10);
            break;
        }
        case Icon::Speaker:
        case Icon::Mute: {
            b.poly({10, 36, 30, 36, 54, 14, 54, 86, 30, 64, 10, 64});
            b.fill();
            if (icon == Icon::Speaker) {
                cairo_arc(cr, 56, 50, 18, -0.9, 0.9);
                b.stroke(7);
                cairo_arc(cr, 56, 50, 34, -0.95, 0.95);
                b.stroke(7);
            } else {
                b.poly({66, 34, 94, 66}, false);
                b.stroke(9);
                b.poly({94, 34, 66, 66}, false);
                b.stroke(9);
            }
            break;
        }
        case Icon::Voice: {
            // Microphone.
            b.roundRect(36, 6, 28, 52, 14);
            b.fill();
            // With y down, 0 to pi is the lower half of the circle. Its lowest point is y = 42 +
            // 26 = 68, where the stand begins.
            cairo_arc(cr, 50, 42, 26, 0, M_PI);
            b.stroke(7);
            b.poly({50, 68, 50, 86}, false);
            b.stroke(8);
            b.poly({32, 90, 68, 90}, false);
            b.stroke(8);
            break;
        }
        case Icon::Eye:
            eye(b);
            break;
        case Icon::Bulb: {
            cairo_arc(cr, 50, 38, 30, M_PI * 0.78, M_PI * 2.22);
            cairo_line_to(cr, 62, 72);
            cairo_line_to(cr, 38, 72);
            cairo_close_path(cr);
            b.fill();
            b.roundRect(38, 76, 24, 8, 3);
            b.fill();
            b.roundRect(41, 87, 18, 7, 3);
            b.fill();
            break;
        }
        case Icon::Envelope:
        case Icon::EnvelopePlus: {
            b.roundRect(8, 22, 84, 58, 7);
            b.stroke(8);
            b.poly({10, 26, 50, 56, 90, 26}, false);
            b.stroke(8);
            if (icon == Icon::EnvelopePlus) {
                b.circle(78, 24, 18);
                b.fill();
            }
            break;
        }
        case Icon::Trophy: {
            b.poly({26, 10, 74, 10, 72, 40});
            cairo_curve_to(cr, 70, 58, 60, 64, 50, 64);
            cairo_curve_to(cr, 40, 64, 30, 58, 28, 40);
            cairo_close_path(cr);
            b.fill();
            cairo_arc(cr, 24, 28, 14, M_PI * 0.5, M_PI * 1.5);
            b.stroke(7);
            // The negative arc runs through angle 0 and gives the right-hand half circle. Plain
            // cairo_arc would raise the end angle by a full turn and draw the left half, as for
            // the other handle.
            cairo_arc_negative(cr, 76, 28, 14, M_PI * 0.5, -M_PI * 0.5);
            b.stroke(7);
            b.poly({44, 62, 56, 62, 58, 80, 42, 80});
            b.fill();
            b.roundRect(28, 80, 44, 12, 3);
            b.fill();
            break;
        }
        case Icon::Person: {
            b.circle(50, 32, 21);
            b.fill();
            cairo_move_to(cr, 10, 96);
            cairo_curve_to(cr, 12, 66, 30, 56, 50, 56);
            cairo_curve_to(cr, 70, 56, 88, 66, 90, 96);
            cairo_close_path(cr);
            b.fill();
            break;
        }
        case Icon::Coin: {
            b.circle(50, 50, 44);
            b.fill();
            b.col = darker(b.col, 0.35);
            b.circle(50, 50, 32);
            b.stroke(6);
            break;
        }
        case Icon::Star:
            c.star(50, 52, 48, 20, 5);
            b.fill();
            break;
        case Icon::Shield: {
            cairo_move_to(cr, 50, 4);
            cairo_curve_to(cr, 64, 14, 78, 16, 92, 16);
            cairo_curve_to(cr, 92, 60, 76, 84, 50, 96);
            cairo_curve_to(cr, 24, 84, 8, 60, 8, 16);
            cairo_curve_to(cr, 22, 16, 36, 14, 50, 4);
            cairo_close_path(cr);
            b.fill();
            break;
        }
        case Icon::ArrowLeft:
        case Icon::ArrowRight: {
            if (icon == Icon::ArrowRight) {
                // Maps x to 100 - x, so the tip drawn at x = 10 appears at x = 90 and both arrows
                // share one outline. The restore at the end undoes the mirroring.
                cairo_translate(cr, 100, 0);
                cairo_scale(cr, -1, 1);
            }
            b.poly({10, 50, 46, 16, 46, 36, 90, 36, 90, 64, 46, 64, 46, 84});
            b.fill();
            break;
        }
        case Icon::Play:
            b.poly({24, 10, 88, 50, 24, 90});
            b.fill();
            break;
        case Icon::Pause:
            b.poly({20, 12, 42, 12, 42, 88, 20, 88});
            b.fill();
            b.poly({58, 12, 80, 12, 80, 88, 58, 88});
            b.fill();
            break;
        case Icon::PaperPlane: {
            b.poly({6, 46, 94, 8, 62, 92, 46, 58});
            b.fill();
            // The right-hand side is evaluated before the assignment, so the alpha passed in is
            // still that of the original colour.
            b.col = withAlpha(darker(b.col, 0.3), b.col.a);
            b.poly({46, 58, 94, 8, 40, 76});
            b.fill();
            break;
        }
        case Icon::Video: {
            b.roundRect(6, 24, 62, 52, 10);
            b.fill();
            b.poly({70, 44, 94, 26, 94, 74, 70, 56});
            b.fill();
            break;
        }
        case Icon::Magnifier: {
            b.circle(42, 42, 28);
            b.stroke(11);
            b.poly({62, 62, 90, 90}, false);
            b.stroke(15);
            b.poly({30, 42, 54, 42}, false);
            b.stroke(8);
            b.poly({42, 30, 42, 54}, false);
            b.stroke(8);
            break;
        }
        case Icon::Podium: {
            // The three blocks differ in height but share the base at y = 94: 22 + 72, 46 + 48 and
            // 58 + 36.
            b.roundRect(36, 22, 28, 72, 3);
            b.fill();
            b.roundRect(6, 46, 28, 48, 3);
            b.fill();
            b.roundRect(66, 58, 28, 36, 3);
            b.fill();
            break;
        }
        case Icon::Hand: {
            // A hand pointing down: the index finger ends at the bottom middle.
            b.roundRect(40, 40, 20, 58, 10);
            b.fill();
            b.roundRect(16, 6, 70, 52, 18);
            b.fill();
            b.roundRect(60, 26, 16, 36, 8);
            b.fill();
            b.roundRect(74, 22, 16, 30, 8);
            b.fill();
            break;
        }
        case Icon::Ghost: {
            cairo_move_to(cr, 16, 84);
            cairo_line_to(cr, 18, 44);
            cairo_curve_to(cr, 18, 4, 82, 4, 82, 44);
            cairo_line_to(cr, 84, 84);
            cairo_line_to(cr, 70, 76);
            cairo_line_to(cr, 58, 88);
            cairo_line_to(cr, 50, 78);
            cairo_line_to(cr, 42, 88);
            cairo_line_to(cr, 30, 76);
            cairo_close_path(cr);
            b.fill();
            break;
        }
        case Icon::Camera: {
            b.roundRect(8, 8, 84, 84, 24);
            b.stroke(9);
            b.circle(50, 50, 19);
            b.stroke(9);
            b.circle(74, 26, 6);
            b.fill();
            break;
        }
        case Icon::Bird: {
            cairo_move_to(cr, 8, 72);
            cairo_curve_to(cr, 30, 76, 44, 70, 54, 60);
            cairo_curve_to(cr, 30, 60, 22, 48, 20, 40);
            cairo_curve_to(cr, 26, 42, 30, 42, 34, 41);
            cairo_curve_to(cr, 20, 34, 14, 22, 16, 12);
            cairo_curve_to(cr, 30, 28, 46, 36, 60, 36);
            cairo_curve_to(cr, 58, 20, 70, 10, 80, 12);
            cairo_curve_to(cr, 86, 12, 90, 16, 92, 18);
            cairo_line_to(cr, 98, 14);
            cairo_line_to(cr, 94, 24);
            cairo_curve_to(cr, 92, 60, 60, 92, 8, 72);
            cairo_close_path(cr);
            b.fill();
            break;
        }
        case Icon::LetterF: {
            cairo_move_to(cr, 62, 96);
            cairo_line_to(cr, 62, 58);
            cairo_line_to(cr, 76, 58);
            cairo_line_to(cr, 78, 42);
            cairo_line_to(cr, 62, 42);
            cairo_line_to(cr, 62, 32);
            cairo_curve_to(cr, 62, 26, 66, 24, 72, 24);
            cairo_line_to(cr, 80, 24);
            cairo_line_to(cr, 80, 8);
            cairo_curve_to(cr, 56, 4, 44, 14, 44, 32);
            cairo_line_to(cr, 44, 42);
            cairo_line_to(cr, 30, 42);
            cairo_line_to(cr, 30, 58);
            cairo_line_to(cr, 44, 58);
            cairo_line_to(cr, 44, 96);
            cairo_close_path(cr);
            b.fill();
            break;
        }
        case Icon::Cross:
            b.poly({20, 20, 80, 80}, false);
            b.stroke(16);
            b.poly({80, 20, 20, 80}, false);
            b.stroke(16);
            break;
        case Icon::Plus:
            b.poly({50, 14, 50, 86}, false);
            b.stroke(16);
            b.poly({14, 50, 86, 50}, false);
            b.stroke(16);
            break;
        case Icon::Chevron:
            b.poly({34, 12, 72, 50, 34, 88}, false);
            b.stroke(16);
            break;
        case Icon::Share: {
            b.circle(74, 20, 14);
            b.fill();
            b.circle(26, 50, 14);
            b.fill();
            b.circle(74, 80, 14);
            b.fill();
            // Runs from centre to centre, so the round ends of the line lie inside the discs.
            b.poly({74, 20, 26, 50, 74, 80}, false);
            b.stroke(8);
            break;
        }
        case Icon::Info: {
            b.circle(50, 20, 10);
            b.fill();
            b.roundRect(40, 38, 20, 56, 5);
            b.fill();
            break;
        }
        case Icon::Book: {
            cairo_move_to(cr, 50, 22);
            cairo_curve_to(cr, 36, 12, 18, 12, 6, 18);
            cairo_line_to(cr, 6, 86);
            cairo_curve_to(cr, 18, 80, 36, 80, 50, 90);
            cairo_curve_to(cr, 64, 80, 82, 80, 94, 86);
            cairo_line_to(cr, 94, 18);
            cairo_curve_to(cr, 82, 12, 64, 12, 50, 22);
            cairo_close_path(cr);
            b.fill();
            // The spine lies on top of the filled pages and would vanish in the same colour, hence
            // the darker one.
            b.col = withAlpha(darker(b.col, 0.45), b.col.a);
            b.poly({50, 24, 50, 86}, false);
            b.stroke(5);
            break;
        }
        case Icon::Key: {
            b.circle(30, 50, 20);
            b.stroke(10);
            b.poly({50, 50, 92, 50, 92, 66}, false);
            b.stroke(10);
            b.poly({76, 50, 76, 64}, false);
            b.stroke(10);
            break;
        }
        case Icon::Crown: {
            b.poly({8, 80, 4, 26, 30, 50, 50, 14, 70, 50, 96, 26, 92, 80});
            b.fill();
            b.roundRect(8, 84, 84, 10, 3);
            b.fill();
            break;
        }
        case Icon::Robot: {
            // The ears stand 2 units clear of the head: they end at 14 and start at 86, while the
            // head goes from 16 to 84.
            b.roundRect(16, 26, 68, 56, 14);
            b.fill();
            b.poly({50, 26, 50, 10}, false);
            b.stroke(6);
            b.circle(50, 9, 6);
            b.fill();
            b.roundRect(6, 44, 8, 20, 3);
            b.fill();
            b.roundRect(86, 44, 8, 20, 3);
            b.fill();
            break;
        }
    }
    cairo_restore(cr);
    cairo_new_path(cr);
}

}  // namespace assetgen
