// The GUI pictures of the bundled content. Every picture is composed in floating point on
// a canvas from anti-aliased shapes given as signed distances (negative inside), painted
// with gradients and seeded value noise; lettering comes from FreeType glyph bitmaps of the
// DejaVu fonts. Icons are designed on a 64-unit grid and drawn at any power-of-two size.
//
// Look of the game: dark peat and bog-oak wood, brass rims, parchment, candle-gold light,
// moss and fen water.
#include "GuiPictures.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

namespace guipictures {
namespace {

constexpr float kPi = 3.14159265358979f;
// Fonts::face appends the file name straight onto this folder, so the folder has to end with a
// slash.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kSerifBold = "DejaVuSerif-Bold.ttf";
constexpr const char* kSansBold = "DejaVuSans-Bold.ttf";

// ---------------------------------------------------------------- colour and canvas

struct Rgba {
    // Straight colour, not premultiplied, with every channel in 0..1; Canvas::over and the
    // encoders both read alpha that way.
    float r = 0, g = 0, b = 0, a = 0;
};

// Unpacks 0xRRGGBB into 0..1 channels. For example, 0x804020 gives r = 128/255 ≈ 0.50, g = 64/255
// ≈ 0.25 and b = 32/255 ≈ 0.13.
Rgba hex(uint32_t rgb, float a = 1.0f) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}

float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Smoothstep: 0 at e0, 1 at e1, and t²(3 − 2t) between, so a midway x gives 0.5. e0 may be larger
// than e1 for a falling step, as in worldMap's smooth(0.4, 0.25, land).
float smooth(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Linear blend of every channel, alpha included. t is not clamped, so callers keep it within 0..1.
Rgba mix(Rgba x, Rgba y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Scales r, g and b by k and clamps each, leaving alpha alone. For example, 0.5 with k = 1.3 gives
// 0.65, and any channel pushed past 1 stays at 1.
Rgba shade(Rgba c, float k) { return {clamp01(c.r * k), clamp01(c.g * k), clamp01(c.b * k), c.a}; }

Rgba withAlpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }

// Palette.
const Rgba kPeat = hex(0x2a2119);
const Rgba kPeatLight = hex(0x4a3a2a);
const Rgba kWood = hex(0x5e4631);
const Rgba kBrass = hex(0xc9a45c);
const Rgba kBrassDark = hex(0x6e5026);
const Rgba kBrassLight = hex(0xf6e2a8);
const Rgba kParchment = hex(0xe9dab3);
const Rgba kParchmentDark = hex(0xb79c6c);
const Rgba kCandle = hex(0xffcf6a);
const Rgba kMoss = hex(0x7d9a45);
const Rgba kWater = hex(0x3f6266);
const Rgba kBlood = hex(0xb3271d);
const Rgba kPoison = hex(0x5aa83a);
const Rgba kMana = hex(0x2f6ad0);
const Rgba kInk = hex(0x22180f);
const Rgba kBlack = hex(0x000000);
const Rgba kWhite = hex(0xffffff);

// A row-major float canvas indexed y·w + x. It starts fully transparent because Rgba defaults to
// zeros. at() does no bounds check, so drawText clips to the canvas itself, and Pen::fill only
// visits pixels inside it.
struct Canvas {
    int w = 0, h = 0;
    std::vector<Rgba> px;
    Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height) {}
    Rgba& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    // Source over destination, straight alpha.
    void over(int x, int y, Rgba c, float coverage) {
        // Coverage scales the source alpha, so an opaque colour over a pixel that is half covered
        // blends at 0.5; zero coverage or zero alpha changes nothing.
        const float sa = c.a * coverage;
        if (sa <= 0) return;
        Rgba& d = at(x, y);
        // The destination contributes its own alpha times the part the source leaves uncovered.
        // For example, a source at alpha 0.5 over an opaque destination gives da = 0.5 and oa = 1,
        // and the colour becomes the plain average of the two.
        const float da = d.a * (1 - sa);
        const float oa = sa + da;
        // Dividing by oa turns the weighted sums back into straight colour. oa is above zero
        // because sa is, after the early return.
        d.r = (c.r * sa + d.r * da) / oa;
        d.g = (c.g * sa + d.g * da) / oa;
        d.b = (c.b * sa + d.b * da) / oa;
        d.a = oa;
    }
};

// ---------------------------------------------------------------- noise

uint32_t hash3(int32_t x, int32_t y, uint32_t seed) {
    // Mixes the seed and both integer coordinates into 32 scrambled bits. The same inputs always
    // give the same value, so every noise pattern and scatter in these pictures comes out the same
    // on every run.
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^ static_cast<uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float lattice(int32_t x, int32_t y, uint32_t seed, int period) {
    if (period > 0) {
        // The double modulo wraps negative coordinates into 0..period−1 as well, so −1 with period
        // 8 becomes 7. Lattice points a period apart therefore share one value, which makes the
        // noise tile.
        x = ((x % period) + period) % period;
        y = ((y % period) + period) % period;
    }
    // The top 24 bits divided by 2^24 give a value in [0, 1), spread evenly across that range.
    return (hash3(x, y, seed) >> 8) / float(1u << 24);
}

// Smooth value noise in 0..1; with a period the noise tiles every `period` units.
float valueNoise(float x, float y, uint32_t seed, int period = 0) {
    // floor, not a cast, so negative coordinates take the cell below: x = −0.3 lands in cell −1
    // with tx = 0.7.
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    float tx = x - fx, ty = y - fy;
    // The fractions are smoothstepped so the slope is zero at cell edges and the noise shows no
    // creases along the lattice lines.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = lattice(ix, iy, seed, period), b = lattice(ix + 1, iy, seed, period);
    const float c = lattice(ix, iy + 1, seed, period), d = lattice(ix + 1, iy + 1, seed, period);
    // Bilinear blend: a..b along the top edge and c..d along the bottom, both mixed by tx, then
    // the two results mixed by ty. At tx = ty = 0 it returns a exactly.
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Fractal noise in about 0..1: octaves of value noise, each twice the frequency.
float fbm(float x, float y, uint32_t seed, int octaves, int period = 0) {
    // The octave amplitudes are 0.5, 0.25, 0.125 and so on. Dividing the sum by their total keeps
    // the result in 0..1 whatever the octave count; with 4 octaves the total is 0.9375.
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave gets its own seed offset, so the finer octaves are not scaled copies of the
        // first one.
        sum += amp * valueNoise(x, y, seed + static_cast<uint32_t>(i) * 101u, period);
        norm += amp;
        x *= 2;
        y *= 2;
        // The period doubles along with the frequency, so every octave wraps over the same span of
        // picture and the sum still tiles.
        if (period > 0) period *= 2;
        amp *= 0.5f;
    }
    return sum / norm;
}

// ---------------------------------------------------------------- shapes

using Sdf = std::function<float(float, float)>;
using Paint = std::function<Rgba(float, float)>;

Sdf circle(float cx, float cy, float r) {
    // Exact distance, negative inside. For example, circle(32, 32, 4) gives −1 at (35, 32) and +1
    // at (37, 32).
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

Sdf ellipse(float cx, float cy, float rx, float ry) {
    // Not exact, close enough for anti-aliasing at these sizes.
    return [=](float x, float y) {
        // The normalised radius k is 1 on the rim. Scaling k − 1 by the smaller semi-axis is exact
        // along the short axis and never more than the true distance outside, which the block skip
        // in Pen::fill depends on.
        const float k = std::hypot((x - cx) / rx, (y - cy) / ry);
        return (k - 1) * std::min(rx, ry);
    };
}

Sdf box(float x0, float y0, float x1, float y1, float radius = 0) {
    // The corner radius is taken off the half sizes and then added back as distance, so the
    // rounded box still spans x0..x1 and y0..y1 for any radius up to the half size.
    return [=](float x, float y) {
        const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
        const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        // Outside, the first term is the distance to the shrunken rectangle; inside, both q are
        // negative and the second term measures to the nearer edge. For example, box(0, 0, 10, 10)
        // at (5, 12) gives qx = −5 and qy = 2, so the distance is 2.
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Sdf segment(float ax, float ay, float bx, float by, float halfWidth) {
    return [=](float x, float y) {
        const float dx = bx - ax, dy = by - ay;
        const float len2 = dx * dx + dy * dy;
        // The point is projected onto the segment with t clamped to 0..1, which gives round caps.
        // A zero-length segment gives a disc of halfWidth around a; Slant::bar(19, 19, …) in the
        // knife glyph uses that for the bolster.
        const float t = len2 > 0 ? clamp01(((x - ax) * dx + (y - ay) * dy) / len2) : 0;
        return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) - halfWidth;
    };
}

struct Pt {
    float x, y;
};

Sdf polygon(std::vector<Pt> p) {
    // The distance is the least distance to any edge. The sign comes from an even-odd count of the
    // edges that a ray going right from the point crosses, so concave outlines such as the star
    // work as well.
    return [p = std::move(p)](float x, float y) {
        float d = 1e9f;
        bool inside = false;
        // j trails i by one and starts at the last vertex, so the closing edge from the last point
        // back to the first is measured too.
        for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
            const float ex = p[j].x - p[i].x, ey = p[j].y - p[i].y;
            const float wx = x - p[i].x, wy = y - p[i].y;
            const float t = clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
            d = std::min(d, std::hypot(wx - ex * t, wy - ey * t));
            // The half-open test counts a vertex lying exactly at the ray's height once rather
            // than twice, which keeps the parity right there.
            if (((p[i].y > y) != (p[j].y > y)) && (x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x))
                inside = !inside;
        }
        return inside ? -d : d;
    };
}

// A stroked polyline (open), each piece a capsule.
Sdf polyline(std::vector<Pt> p, float halfWidth) {
    return [p = std::move(p), halfWidth](float x, float y) {
        float d = 1e9f;
        // The union of the pieces is the least of their distances. With fewer than two points, d
        // stays at 1e9 and nothing is drawn.
        for (size_t i = 0; i + 1 < p.size(); ++i) d = std::min(d, segment(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, halfWidth)(x, y));
        return d;
    };
}

// A stroked arc from angle a0 to a1 (radians, y down), made of short capsules.
Sdf arc(float cx, float cy, float r, float a0, float a1, float halfWidth) {
    std::vector<Pt> p;
    // Every arc uses 24 pieces, whatever its sweep. A full turn of radius 13 gives chords of about
    // 2·13·sin(π/24) ≈ 3.4 units.
    const int n = 24;
    for (int i = 0; i <= n; ++i) {
        // Since y points down, a rising angle turns clockwise on screen. a1 may be below a0; the
        // points then run the other way, as in glyphRotate's counter-clockwise arc.
        const float a = a0 + (a1 - a0) * i / n;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return polyline(std::move(p), halfWidth);
}

Sdf unite(Sdf a, Sdf b) {
    return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
Sdf cut(Sdf a, Sdf b) {
    // Subtracts b from a: taking the larger of a and −b keeps only points that are inside a and
    // outside b.
    return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
Sdf intersect(Sdf a, Sdf b) {
    return [=](float x, float y) { return std::max(a(x, y), b(x, y)); };
}
Sdf ring(Sdf a, float halfWidth) {
    // Hollows any shape into a band halfWidth either side of its edge. For example, ring(circle(…,
    // 29), 0.6) covers radii 28.4 to 29.6.
    return [=](float x, float y) { return std::fabs(a(x, y)) - halfWidth; };
}
Sdf grow(Sdf a, float by) {
    // A positive amount swells the shape and a negative one shrinks it, as in glyphFlameShield's
    // grow(shield, −3) for an inner rim.
    return [=](float x, float y) { return a(x, y) - by; };
}
Sdf moved(Sdf a, float dx, float dy) {
    // The shape is sampled at the point minus the shift, so its outline moves by (dx, dy).
    return [=](float x, float y) { return a(x - dx, y - dy); };
}

// ---------------------------------------------------------------- paints

Paint solid(Rgba c) {
    return [=](float, float) { return c; };
}
Paint vertical(Rgba top, Rgba bottom, float y0, float y1) {
    // y0 and y1 are in the design units of the shape being filled. Above y0 the top colour holds
    // and below y1 the bottom colour holds.
    return [=](float, float y) { return mix(top, bottom, clamp01((y - y0) / (y1 - y0))); };
}
Paint radial(Rgba inner, Rgba outer, float cx, float cy, float r) {
    // Goes from inner at the centre to outer at distance r, then stays outer.
    return [=](float x, float y) { return mix(inner, outer, clamp01(std::hypot(x - cx, y - cy) / r)); };
}
// A ball lit from the upper left: base colour, bright spot, dark rim.
Paint sphere(Rgba base, float cx, float cy, float r) {
    return [=](float x, float y) {
        // d runs from 0 at the centre to 1 at radius r, so the shade falls from 1.15 at the middle
        // to 0.6 at the rim. spot measures from a point 0.35r left and 0.4r above the centre.
        const float d = std::hypot(x - cx, y - cy) / r;
        const float spot = std::hypot(x - (cx - r * 0.35f), y - (cy - r * 0.4f)) / r;
        Rgba c = shade(base, 1.15f - 0.55f * d * d);
        // Up to 55% white is mixed in at the spot, fading to none 0.55r away from it. At the
        // ball's centre, spot ≈ 0.53, so almost no white is added.
        return mix(c, kWhite, 0.55f * (1 - smooth(0.0f, 0.55f, spot)));
    };
}
// Wood grain across a plank, seeded.
Paint wood(Rgba base, uint32_t seed, float scale = 1.0f) {
    return [=](float x, float y) {
        // The noise is stretched far more along x (0.02) than along y (0.25), so its features run
        // as long streaks across the plank. scale enlarges the whole pattern.
        const float n = fbm(x * 0.02f / scale, y * 0.25f / scale, seed, 4);
        const float grain = 0.5f + 0.5f * std::sin((y * 0.35f / scale + n * 9.0f));
        // The sine of y, bent by the noise, draws the grain lines. The shade factor runs from 0.78
        // to 1.0, plus or minus 0.075 from the noise.
        return shade(base, 0.78f + 0.22f * grain + 0.15f * (n - 0.5f));
    };
}
Paint parchment(uint32_t seed, float scale = 1.0f) {
    return [=](float x, float y) {
        // Coarse noise with a 40-unit scale decides the stains, which only darken where n passes
        // 0.5. The half-unit valueNoise adds a grain of about ±3% on top.
        const float n = fbm(x / (40 * scale), y / (40 * scale), seed, 5);
        const float fine = valueNoise(x / 2.0f, y / 2.0f, seed + 7);
        Rgba c = mix(kParchment, kParchmentDark, 0.6f * smooth(0.5f, 0.8f, n));
        return shade(c, 0.96f + 0.06f * fine);
    };
}

// ---------------------------------------------------------------- pen

// Draws on a canvas in design units: a design point (u, v) is pixel (u * k, v * k) after
// the pen's offset.
struct Pen {
    // Not owned. Copies of a Pen draw on the same canvas while each keeps its own scale and
    // offset, so the canvas has to outlive every copy.
    Canvas* canvas;
    // Pixels per design unit. A 32-pixel canvas with designSize 64 gives k = 0.5, so 64-unit icons
    // shrink to fit.
    float k = 1;
    // In design units, added to a point before it is scaled by k.
    float ox = 0, oy = 0;

    // k comes from the width alone, so on a non-square canvas both axes use width-based units;
    // letteredButton passes its width so one unit equals one pixel.
    Pen(Canvas& c, float designSize) : canvas(&c), k(c.w / designSize) {}
    Pen offset(float dx, float dy) const {
        // Returns a moved copy and leaves this pen as it is, which lets callers draw a shifted
        // shadow pass and then the unshifted shape.
        Pen p = *this;
        p.ox += dx;
        p.oy += dy;
        return p;
    }
    // Fills the shape; `soft` widens the anti-aliased edge to that many pixels (shadows).
    void fill(const Sdf& shape, const Paint& paint, float soft = 1.0f, float opacity = 1.0f) const {
        Canvas& c = *canvas;
        // Blocks of 8 x 8 pixels whose centre lies farther outside the shape than the
        // block's half diagonal plus the edge width are skipped whole: every shape here
        // gives its true distance or less, so nothing they skip is covered.
        constexpr int kBlock = 8;
        // 0.7072 is just above half the block diagonal, 5.66 pixels for 8 × 8. The extra 0.5
        // covers the half-pixel sample offset and soft covers the widened edge, so blurry shadows
        // do not lose blocks.
        const float reach = kBlock * 0.7072f + 0.5f + soft;
        for (int by = 0; by < c.h; by += kBlock) {
            for (int bx = 0; bx < c.w; bx += kBlock) {
                // The block centre in design units: pixels divided by k, minus the offset, which
                // undoes the pen's mapping.
                const float bu = (bx + kBlock * 0.5f) / k - ox, bv = (by + kBlock * 0.5f) / k - oy;
                if (shape(bu, bv) * k > reach) continue;
                for (int y = by; y < std::min(by + kBlock, c.h); ++y) {
                    for (int x = bx; x < std::min(bx + kBlock, c.w); ++x) {
                        const float u = (x + 0.5f) / k - ox, v = (y + 0.5f) / k - oy;
                        // The distance is turned into pixels so that soft keeps its meaning in
                        // pixels whatever the scale.
                        const float d = shape(u, v) * k;
                        // A pixel whose centre lies on the edge gets 0.5. With soft 1, coverage
                        // runs from 1 half a pixel inside to 0 half a pixel outside; with soft 3
                        // the same ramp spreads over three pixels.
                        const float cov = clamp01(0.5f - d / soft);
                        if (cov <= 0) continue;
                        // The paint is sampled in design units at the pixel centre, so gradients
                        // and noise look the same at every icon size.
                        c.over(x, y, paint(u, v), cov * opacity);
                    }
                }
            }
        }
    }
    // Solid-colour shorthand, always at full opacity.
    void fill(const Sdf& shape, Rgba colour, float soft = 1.0f) const { fill(shape, solid(colour), soft); }
    // A soft dark shadow of the shape, a little down and right.
    void shadow(const Sdf& shape, float distance = 1.5f, float soft = 3.0f, float alpha = 0.55f) const {
        // soft is given in design units and multiplied by k here, and the offset is in design
        // units too, so the shadow keeps its proportions at every icon size.
        offset(distance, distance).fill(shape, withAlpha(kBlack, alpha), soft * k);
    }
};

// ---------------------------------------------------------------- lettering

class Fonts {
public:
    // ok_ records whether FreeType started. face() refuses to load without it, and the destructor
    // frees the library only in that case.
    Fonts() { ok_ = FT_Init_FreeType(&library_) == 0; }
    ~Fonts() {
        // Every cached face is freed before the library it was created from.
        for (auto& [name, face] : faces_) FT_Done_Face(face);
        if (ok_) FT_Done_FreeType(library_);
    }
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    FT_Face face(const std::string& file, std::string* error) {
        // Faces stay cached by file name for the life of the Fonts object. A failed load is not
        // cached, so later calls try again and rewrite the error.
        auto found = faces_.find(file);
        if (found != faces_.end()) return found->second;
        FT_Face f = nullptr;
        if (!ok_ || FT_New_Face(library_, (std::string(kFontFolder) + file).c_str(), 0, &f) != 0) {
            if (error) *error = "cannot open font " + std::string(kFontFolder) + file;
            return nullptr;
        }
        faces_[file] = f;
        return f;
    }

private:
    FT_Library library_ = nullptr;
    bool ok_ = false;
    std::map<std::string, FT_Face> faces_;
};

// Set only while writeGuiPictures runs. textWidth and drawText dereference it, so any recipe that
// letters text can only run inside that call.
Fonts* theFonts = nullptr;
// Receives the latest font-load failure; writeGuiPictures checks it after each recipe and stops if
// it is set.
std::string* fontError = nullptr;

std::vector<uint32_t> codePoints(const std::string& utf8) {
    // A lead byte of 0xF0 or more starts four bytes, 0xE0 or more three, and 0xC0 or more two, and
    // each continuation adds its low six bits. For example, C3 A9 gives (3 << 6) | 41 = 233. Other
    // bytes pass through as their own value, and a sequence cut short at the end keeps the bits
    // read so far.
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t c = static_cast<uint8_t>(utf8[i]);
        uint32_t cp = c;
        int extra = 0;
        if (c >= 0xF0) cp = c & 7, extra = 3;
        else if (c >= 0xE0) cp = c & 15, extra = 2;
        else if (c >= 0xC0) cp = c & 31, extra = 1;
        ++i;
        for (int e = 0; e < extra && i < utf8.size(); ++e, ++i) cp = (cp << 6) | (static_cast<uint8_t>(utf8[i]) & 63);
        out.push_back(cp);
    }
    return out;
}

// Width in pixels of the text at the pixel size.
float textWidth(const std::string& text, const char* font, int pixels) {
    FT_Face f = theFonts->face(font, fontError);
    if (!f) return 0;
    // The pixel size is set on the shared cached face, so it stays as it was at the last call;
    // drawText sets it again before rendering.
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixels));
    float w = 0;
    for (uint32_t cp : codePoints(text))
        if (FT_Load_Char(f, cp, FT_LOAD_DEFAULT) == 0) w += f->glyph->advance.x / 64.0f;
    return w;
}

// Draws the text with its baseline at pixel row `baseline`, starting at pixel x (or
// centred on x), in pixel coordinates of the canvas.
void drawText(Canvas& c, const std::string& text, const char* font, int pixels, float x, float baseline,
              const Paint& paint, bool centred = false, float opacity = 1.0f) {
    FT_Face f = theFonts->face(font, fontError);
    if (!f) return;
    FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixels));
    // Centring measures the whole string first and starts half its width to the left of x.
    float pen = centred ? x - textWidth(text, font, pixels) / 2 : x;
    const int by = static_cast<int>(std::lround(baseline));
    for (uint32_t cp : codePoints(text)) {
        if (FT_Load_Char(f, cp, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = f->glyph;
        // The pen position is rounded to a whole pixel for each glyph, then shifted by the glyph's
        // left bearing.
        const int gx = static_cast<int>(std::lround(pen)) + g->bitmap_left;
        // bitmap_top is measured upward from the baseline, so subtracting it from the baseline row
        // gives the bitmap's top row with y pointing down.
        const int gy = by - g->bitmap_top;
        for (unsigned row = 0; row < g->bitmap.rows; ++row) {
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const int px = gx + static_cast<int>(col), py = gy + static_cast<int>(row);
                // Glyphs may hang off the canvas, as the offset rim copies in drawTitle do, so
                // each pixel is clipped here.
                if (px < 0 || py < 0 || px >= c.w || py >= c.h) continue;
                // pitch is the bitmap's row stride in bytes. FT_LOAD_RENDER's default mode renders
                // 8-bit grey, so each byte is coverage from 0 to 255.
                const float cov = g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col] / 255.0f;
                // Unlike Pen::fill, the paint here is sampled in canvas pixels, so gradients given
                // to drawText use pixel rows.
                if (cov > 0) c.over(px, py, paint(static_cast<float>(px), static_cast<float>(py)), cov * opacity);
            }
        }
        pen += g->advance.x / 64.0f;
    }
}

// Lettering with a dark rim and a drop shadow.
void drawTitle(Canvas& c, const std::string& text, const char* font, int pixels, float x, float baseline,
               const Paint& paint, Rgba rim, float rimWidth, bool centred = true) {
    const float r = rimWidth;
    // The drop shadow lies 1.2 rim widths down and to the right, in black at 35%.
    drawText(c, text, font, pixels, x + r * 1.2f, baseline + r * 1.2f, solid(withAlpha(kBlack, 0.35f)), centred);
    // 16 copies set round a circle of radius rimWidth build the rim. Each is at 35%, and where
    // several overlap near the strokes they stack toward solid. With rimWidth 1, each copy is
    // shifted by at most one pixel.
    for (int i = 0; i < 16; ++i) {
        const float a = kPi * 2 * i / 16;
        drawText(c, text, font, pixels, x + r * std::cos(a), baseline + r * std::sin(a), solid(rim), centred, 0.35f);
    }
    // The face is drawn last so it sits on top of the shadow and the rim.
    drawText(c, text, font, pixels, x, baseline, paint, centred);
}

// ---------------------------------------------------------------- shared pieces

// A glyph: shapes drawn with the given paint in 64-unit icon space.
using Glyph = std::function<void(const Pen&, const Paint&)>;

Glyph shapeGlyph(Sdf shape) {
    // Suits glyphs made of a single shape filled with the caller's paint.
    return [shape](const Pen& pen, const Paint& paint) { pen.fill(shape, paint); };
}

// Draws a glyph with a dark shadow under it.
void drawGlyph(const Pen& pen, const Glyph& glyph, const Paint& paint) {
    // The same glyph is drawn twice: first shifted 1.2 units right and 1.6 down in black at 60% as
    // a shadow, then in place with the real paint.
    glyph(pen.offset(1.2f, 1.6f), solid(withAlpha(kBlack, 0.6f)));
    glyph(pen, paint);
}

// A round brass medallion with a dark face: the game's icon button. Hover lights the face
// with candle light and the glyph turns gold.
Canvas medallion(int size, bool hover, const Glyph& glyph) {
    // All coordinates are in 64 units, so size 64 maps one unit to one pixel and other sizes
    // scale.
    Canvas c(size, size);
    Pen pen(c, 64);
    pen.shadow(circle(32, 32, 29), 1.5f, 3.0f);
    // The sphere's radius of 30 is a little beyond the disc's 29.5, so the edge shade ends near
    // 0.61 instead of the sphere's full rim darkening of 0.6.
    pen.fill(circle(32, 32, 29.5f), sphere(kBrass, 32, 32, 30));
    pen.fill(ring(circle(32, 32, 29), 0.6f), withAlpha(kBrassDark, 0.9f));
    // Hover changes only the face's inner gradient colour; both states fade to kPeat at radius 26
    // from a point up and to the left of centre.
    pen.fill(circle(32, 32, 24), hover ? radial(hex(0x6a4f2c), kPeat, 28, 26, 26) : radial(kPeatLight, kPeat, 28, 26, 26));
    pen.fill(ring(circle(32, 32, 24.2f), 0.8f), withAlpha(kBrassDark, 1.0f));
    // The candle wash is drawn only on hover, over the face and under the glyph.
    if (hover) pen.fill(circle(32, 32, 24), radial(withAlpha(kCandle, 0.35f), withAlpha(kCandle, 0.0f), 32, 32, 24));
    // The glyph's gradient runs from unit 14 to 50, roughly the height every glyph here takes up.
    drawGlyph(pen, glyph, hover ? vertical(kBrassLight, kCandle, 14, 50) : vertical(kParchment, kParchmentDark, 14, 50));
    return c;
}

// A square slot sunk into dark wood.
void slot(const Pen& pen, float x0, float y0, float x1, float y1, bool lit) {
    // lit only changes the well's gradient and the rim colour; the outline, the corner radius of 3
    // and the inner shadow stay the same.
    pen.fill(box(x0, y0, x1, y1, 3), lit ? vertical(hex(0x5a4a36), hex(0x3a2e22), y0, y1) : vertical(hex(0x17120d), hex(0x2c241b), y0, y1));
    pen.fill(ring(box(x0, y0, x1, y1, 3), 0.6f), withAlpha(lit ? kBrassLight : kBrassDark, 0.9f));
    // Inner shadow along the top and left edges.
    pen.fill(intersect(box(x0 + 1, y0 + 1, x1 - 1, y1 - 1, 2), cut(box(x0, y0, x1, y1, 3), moved(box(x0, y0, x1, y1, 3), 2, 2))),
             withAlpha(kBlack, 0.45f));
}

// A wooden board with a brass edge, the frame of the big panels.
void board(const Pen& pen, float x0, float y0, float x1, float y1, float radius, uint32_t seed) {
    // The grain is seeded, so boards with different seeds do not show the same pattern.
    pen.fill(box(x0, y0, x1, y1, radius), wood(kWood, seed));
    // The brass rim lies 1.5 units inside the edge and is lit as one sphere spanning the whole
    // board, so its brightness changes gradually along the frame.
    pen.fill(ring(box(x0 + 1.5f, y0 + 1.5f, x1 - 1.5f, y1 - 1.5f, radius), 1.2f), sphere(kBrass, (x0 + x1) / 2, (y0 + y1) / 2, std::max(x1 - x0, y1 - y0)));
    // A thin black line on the exact edge separates the board from whatever lies under it.
    pen.fill(ring(box(x0, y0, x1, y1, radius), 0.5f), kBlack);
}

// A parchment sheet with darker, burnt-looking edges.
void sheet(const Pen& pen, float x0, float y0, float x1, float y1, float radius, uint32_t seed) {
    const Sdf s = box(x0, y0, x1, y1, radius);
    pen.fill(s, parchment(seed));
    pen.fill(s, [=](float x, float y) {
        // d is the depth inside the sheet, positive within it. The brown tint falls from 55% at
        // the edge to nothing 10 units in, which gives the scorched border.
        const float d = -s(x, y);
        return withAlpha(hex(0x6b4a22), 0.55f * (1 - smooth(0.0f, 10.0f, d)));
    });
}

// A tiny four-pointed sparkle.
Sdf sparkle(float cx, float cy, float r) {
    // Eight points: the four tips at distance r and the waist at 0.22r on the diagonals, giving
    // thin rays.
    return polygon({{cx, cy - r}, {cx + r * 0.22f, cy - r * 0.22f}, {cx + r, cy}, {cx + r * 0.22f, cy + r * 0.22f},
                    {cx, cy + r}, {cx - r * 0.22f, cy + r * 0.22f}, {cx - r, cy}, {cx - r * 0.22f, cy - r * 0.22f}});
}

Sdf star(float cx, float cy, float r, float inner, int points = 5) {
    std::vector<Pt> p;
    // Makes 2·points vertices that alternate between r and inner, starting straight up at −π/2,
    // each π/points apart; five points gives ten vertices 36° apart.
    for (int i = 0; i < points * 2; ++i) {
        const float a = -kPi / 2 + kPi * i / points;
        const float rr = i % 2 ? inner : r;
        p.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    return polygon(std::move(p));
}

// ---------------------------------------------------------------- glyph library (64 units)

Glyph glyphBook() {
    return [](const Pen& pen, const Paint& paint) {
        // Two pages tilt toward the middle, 2 units apart so a gutter shows between them; the
        // lines of writing follow each page's slope.
        pen.fill(polygon({{14, 20}, {31, 24}, {31, 46}, {14, 42}}), paint);
        pen.fill(polygon({{50, 20}, {33, 24}, {33, 46}, {50, 42}}), paint);
        for (float y : {29.0f, 34.0f, 39.0f}) {
            pen.fill(segment(18, y - 4, 28, y - 2, 0.7f), withAlpha(kInk, 0.7f));
            pen.fill(segment(36, y - 2, 46, y - 4, 0.7f), withAlpha(kInk, 0.7f));
        }
    };
}

Glyph glyphBag() {
    return [](const Pen& pen, const Paint& paint) {
        // The bag is an ellipse joined to a trapezoid neck. The ink bar is the drawstring, and the
        // two small circles are the tied ends.
        pen.fill(unite(ellipse(32, 38, 14, 11), polygon({{24, 30}, {40, 30}, {36, 22}, {28, 22}})), paint);
        pen.fill(segment(26, 24, 38, 24, 1.6f), withAlpha(kInk, 0.8f));
        pen.fill(unite(circle(28, 18, 3.5f), circle(36, 18, 3.5f)), paint);
    };
}

// Everything into the bag: a bag with an arrow dropping into it.
Glyph glyphTakeAll() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(unite(ellipse(32, 42, 13, 9), polygon({{25, 36}, {39, 36}, {36, 30}, {28, 30}})), paint);
        // The arrow is a single polygon whose point at (32, 30) rests on the bag's neck.
        pen.fill(polygon({{32, 30}, {24, 20}, {29, 20}, {29, 10}, {35, 10}, {35, 20}, {40, 20}}), paint);
        pen.fill(segment(27, 32, 37, 32, 1.2f), withAlpha(kInk, 0.8f));
    };
}

Glyph glyphMap() {
    return [](const Pen& pen, const Paint& paint) {
        // Eight points alternating 4 units up and down give the folded panels, and the two ink
        // lines mark the folds.
        pen.fill(polygon({{14, 20}, {24, 16}, {40, 20}, {50, 16}, {50, 44}, {40, 48}, {24, 44}, {14, 48}}), paint);
        pen.fill(segment(24, 16, 24, 44, 0.7f), withAlpha(kInk, 0.6f));
        pen.fill(segment(40, 20, 40, 48, 0.7f), withAlpha(kInk, 0.6f));
        pen.fill(polyline({{18, 38}, {24, 33}, {30, 36}, {36, 28}, {44, 26}}, 0.9f), withAlpha(kBlood, 0.9f));
        pen.fill(circle(44, 26, 2.2f), withAlpha(kBlood, 1));
    };
}

Glyph glyphArrow(float direction) { // radians: 0 right, pi left, -pi/2 up
    return [direction](const Pen& pen, const Paint& paint) {
        const float c = std::cos(direction), s = std::sin(direction);
        // Rotates the arrow's model, which points along +x, by direction about (32, 32). With
        // direction π/2, at(16, 0) becomes (32, 48), so the arrow points down because y grows
        // downward.
        auto at = [&](float x, float y) { return Pt{32 + x * c - y * s, 32 + x * s + y * c}; };
        pen.fill(polygon({at(16, 0), at(0, -14), at(0, -6), at(-15, -6), at(-15, 6), at(0, 6), at(0, 14)}), paint);
    };
}

Glyph glyphChevrons(bool forward) {
    return [forward](const Pen& pen, const Paint& paint) {
        // d mirrors every x about 32, so backward chevrons are the forward ones flipped.
        const float d = forward ? 1.0f : -1.0f;
        for (float x : {-7.0f, 6.0f})
            pen.fill(polyline({{32 + d * (x - 6), 20}, {32 + d * (x + 6), 32}, {32 + d * (x - 6), 44}}, 3.2f), paint);
    };
}

Glyph glyphCross() {
    return shapeGlyph(unite(segment(22, 22, 42, 42, 3.6f), segment(42, 22, 22, 42, 3.6f)));
}
Glyph glyphPlus() { return shapeGlyph(unite(segment(19, 32, 45, 32, 4), segment(32, 19, 32, 45, 4))); }
Glyph glyphMinus() { return shapeGlyph(segment(19, 32, 45, 32, 4)); }
Glyph glyphBars() {
    return shapeGlyph(unite(unite(segment(20, 23, 44, 23, 2.8f), segment(20, 32, 44, 32, 2.8f)), segment(20, 41, 44, 41, 2.8f)));
}

Glyph glyphRotate(bool clockwise) {
    return [clockwise](const Pen& pen, const Paint& paint) {
        // Clockwise sweeps from −0.95π up to 0.55π; counter-clockwise runs from −0.05π down to
        // −1.55π. Both cover 1.5π, three quarters of a turn.
        const float a0 = clockwise ? -kPi * 0.95f : -kPi * 0.05f;
        const float a1 = clockwise ? kPi * 0.55f : -kPi * 1.55f;
        pen.fill(arc(32, 32, 13, a0, a1, 3.0f), paint);
        const float ex = 32 + 13 * std::cos(a1), ey = 32 + 13 * std::sin(a1);
        // The tangent is picked to follow the direction of travel at the arc's end: for a rising
        // angle it is (−sin, cos), and the falling case flips it. The arrowhead's point goes 8
        // units along it.
        const float tx = clockwise ? -std::sin(a1) : std::sin(a1), ty = clockwise ? std::cos(a1) : -std::cos(a1);
        const float nx = std::cos(a1), ny = std::sin(a1);
        // The head is a triangle with its tip along the tangent and its base spanning 7 units
        // either side of the end along the radius.
        pen.fill(polygon({{ex + tx * 8, ey + ty * 8}, {ex + nx * 7, ey + ny * 7}, {ex - nx * 7, ey - ny * 7}}), paint);
    };
}

Glyph glyphReset() {
    return [](const Pen& pen, const Paint& paint) {
        // k is the length of each corner bracket's arms; each polyline traces one corner of an
        // 18..46 square.
        const float l = 18, r = 46, t = 18, b = 46, k = 8;
        pen.fill(polyline({{l, t + k}, {l, t}, {l + k, t}}, 2.6f), paint);
        pen.fill(polyline({{r - k, t}, {r, t}, {r, t + k}}, 2.6f), paint);
        pen.fill(polyline({{r, b - k}, {r, b}, {r - k, b}}, 2.6f), paint);
        pen.fill(polyline({{l + k, b}, {l, b}, {l, b - k}}, 2.6f), paint);
        pen.fill(circle(32, 32, 4), paint);
    };
}

Glyph glyphLevelUp() {
    return [](const Pen& pen, const Paint& paint) {
        // Inner radius 7.5 against the outer 17 gives the star fairly broad points; the bar
        // underneath reads as a step up.
        pen.fill(star(32, 30, 17, 7.5f), paint);
        pen.fill(segment(22, 49, 42, 49, 2.2f), paint);
    };
}

Glyph glyphSwap() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(arc(32, 32, 15, -kPi * 0.9f, -kPi * 0.15f, 2.5f), paint);
        pen.fill(polygon({{44, 18}, {50, 28}, {39, 28}}), paint);
        pen.fill(arc(32, 32, 15, kPi * 0.1f, kPi * 0.85f, 2.5f), paint);
        pen.fill(polygon({{20, 46}, {14, 36}, {25, 36}}), paint);
    };
}

Sdf swordShape(float ax, float ay, float bx, float by) {
    // Blade from a (hilt end) to b (tip).
    const float dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
    const float ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
    // The guard sits 9 units along from the hilt end. The blade spans ±3 across from there and
    // narrows to the tip over its last 6 units.
    const float gx = ax + ux * 9, gy = ay + uy * 9; // guard
    const Sdf blade = polygon({{gx + nx * 3, gy + ny * 3}, {bx - ux * 6 + nx * 3, by - uy * 6 + ny * 3}, {bx, by},
                               {bx - ux * 6 - nx * 3, by - uy * 6 - ny * 3}, {gx - nx * 3, gy - ny * 3}});
    const Sdf guard = segment(gx + nx * 8, gy + ny * 8, gx - nx * 8, gy - ny * 8, 2.0f);
    const Sdf grip = segment(ax, ay, gx, gy, 2.0f);
    return unite(unite(blade, guard), unite(grip, circle(ax, ay, 3)));
}

Glyph glyphSwords() {
    // Two swords mirrored across the vertical axis cross in the middle.
    return shapeGlyph(unite(swordShape(16, 48, 48, 16), swordShape(48, 48, 16, 16)));
}

Glyph glyphScroll() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(box(18, 16, 46, 48, 2), paint);
        pen.fill(unite(ellipse(32, 16, 16, 4), ellipse(32, 48, 16, 4)), paint);
        pen.fill(unite(ring(ellipse(32, 16, 16, 4), 0.7f), ring(ellipse(32, 48, 16, 4), 0.7f)), withAlpha(kInk, 0.6f));
        for (float y : {24.0f, 29.0f, 34.0f, 39.0f}) pen.fill(segment(22, y, 42 - (y == 39 ? 8 : 0), y, 0.8f), withAlpha(kInk, 0.7f));
    };
}

Glyph glyphHammer() {
    return shapeGlyph(unite(segment(22, 46, 38, 26, 2.6f), polygon({{30, 16}, {46, 30}, {50, 26}, {34, 12}})));
}

Sdf flameShape(float cx, float cy, float s) {
    // A disc of radius 9s forms the base, and a five-point polygon rises to a tip 18s above the
    // centre; s scales the whole flame about (cx, cy).
    return unite(circle(cx, cy + 6 * s, 9 * s), polygon({{cx - 9 * s, cy + 5 * s}, {cx - 4 * s, cy - 8 * s}, {cx, cy - 18 * s},
                                                          {cx + 3 * s, cy - 8 * s}, {cx + 9 * s, cy + 5 * s}}));
}

Glyph glyphFlame() { return shapeGlyph(flameShape(32, 34, 1.2f)); }

Glyph glyphStats() {
    return shapeGlyph(unite(unite(box(17, 34, 25, 48, 1), box(28, 24, 36, 48, 1)), box(39, 16, 47, 48, 1)));
}

Glyph glyphTree() {
    return shapeGlyph(unite(unite(circle(32, 24, 10), unite(circle(23, 31, 8), circle(41, 31, 8))), segment(32, 30, 32, 49, 2.8f)));
}

Glyph glyphCoinStack() {
    // Ignores the paint it is given and always draws brass.
    return [](const Pen& pen, const Paint&) {
        for (int i = 0; i < 4; ++i) {
            // The coins stack upward from y = 44 in steps of 6, and the bottom one is drawn first
            // so each coin above overlaps it.
            const float y = 44 - i * 6.0f;
            pen.fill(ellipse(30, y, 13, 5), sphere(kBrass, 26, y - 3, 14));
            pen.fill(ring(ellipse(30, y, 13, 5), 0.5f), kBrassDark);
        }
        pen.fill(circle(44, 40, 9), sphere(kBrass, 42, 37, 10));
        pen.fill(ring(circle(44, 40, 6), 0.7f), withAlpha(kBrassDark, 0.8f));
    };
}

// ---------------------------------------------------------------- recipes

struct Picture {
    // The 1 × 1 canvas is only a placeholder until pic() moves the real one in.
    Canvas canvas{1, 1};
    // Stays at −1 for anything that is not a cursor; writeGuiPictures rejects a cursor row whose
    // hot spot is negative.
    int hotX = -1, hotY = -1; // cursors only
};

using Recipe = std::function<Picture()>;

Picture pic(Canvas c) {
    Picture p;
    p.canvas = std::move(c);
    return p;
}

// Square icon with a glyph on a plain rounded plate (editor and small icons).
Canvas plateIcon(int size, const Glyph& glyph, Rgba plate, Rgba ink, bool lit = false) {
    Canvas c(size, size);
    Pen pen(c, 64);
    // The lit state draws a fixed warm gradient and ignores the plate colour; the unlit state
    // shades the plate 1.25 times brighter at the top and 0.8 at the bottom.
    pen.fill(box(2, 2, 62, 62, 10), lit ? vertical(hex(0x7b6236), hex(0x4b3a20), 2, 62) : vertical(shade(plate, 1.25f), shade(plate, 0.8f), 2, 62));
    pen.fill(ring(box(2, 2, 62, 62, 10), 1.2f), lit ? kCandle : withAlpha(kBlack, 0.8f));
    drawGlyph(pen, glyph, solid(ink));
    return c;
}

// A rectangular lettered button (128 x 32 and the like).
Canvas letteredButton(int w, int h, const std::string& label, bool hover, bool light) {
    Canvas c(w, h);
    // The pen's design width is the pixel width, so k = 1 and every coordinate below is in pixels.
    Pen pen(c, static_cast<float>(w));
    const float H = static_cast<float>(h);
    if (light)
        pen.fill(box(1, 1, w - 1.0f, H - 1, 6), hover ? vertical(kBrassLight, kBrass, 0, H) : vertical(kParchment, kParchmentDark, 0, H));
    else
        pen.fill(box(1, 1, w - 1.0f, H - 1, 6), hover ? vertical(hex(0x6a5030), hex(0x3c2c1c), 0, H) : vertical(kPeatLight, kPeat, 0, H));
    pen.fill(ring(box(1.5f, 1.5f, w - 1.5f, H - 1.5f, 6), 1.0f), hover ? kCandle : kBrass);
    if (!label.empty()) {
        // Starts at 55% of the height and shrinks one pixel at a time until the label fits in 86%
        // of the width, but never below 8. A 32-pixel button starts at 17 pixels.
        int pixels = static_cast<int>(H * 0.55f);
        while (pixels > 8 && textWidth(label, kSansBold, pixels) > w * 0.86f) --pixels;
        // The baseline sits 0.36 of the pixel size below the middle, which roughly centres capital
        // letters vertically.
        drawTitle(c, label, kSansBold, pixels, w / 2.0f, H * 0.5f + pixels * 0.36f, solid(hover ? kBrassLight : kParchment),
                  withAlpha(kBlack, 0.9f), 1.0f);
    }
    return c;
}

Canvas inventoryTab(const Glyph& glyph, bool shown) {
    Canvas c(64, 64);
    Pen pen(c, 64);
    // The tab's box runs to 72, past the 64-unit canvas, so its bottom edge and rounded lower
    // corners are cut off and the tab looks open at the foot.
    const Sdf tab = box(6, 8, 58, 72, 12);
    pen.shadow(tab, 1.0f, 3.0f, 0.5f);
    pen.fill(tab, shown ? wood(hex(0x7a5a3c), 11) : wood(hex(0x4a3828), 12));
    pen.fill(ring(box(7, 9, 57, 72, 11), 1.0f), shown ? kBrassLight : kBrassDark);
    // A scaled copy of the pen draws the glyph at 72% size.
    const float s = 0.72f;
    Pen small = pen;
    small.k *= s;
    // The offsets are picked so the glyph's centre, design point (32, 32), lands on pixel (32,
    // 36). For x: (32 + 32/0.72 − 32) · 0.72 = 32.
    small.ox = (32 / s) - 32;
    small.oy = (36 / s) - 32;
    drawGlyph(small, glyph, shown ? vertical(kBrassLight, kCandle, 10, 54) : vertical(kParchmentDark, hex(0x8a7550), 10, 54));
    return c;
}

Canvas slotPicture(bool lit) {
    Canvas c(64, 64);
    Pen pen(c, 64);
    slot(pen, 1, 1, 63, 63, lit);
    return c;
}

Canvas meterBar(int w, int h, Rgba colour, bool empty) {
    Canvas c(w, h);
    Pen pen(c, static_cast<float>(w));
    const float H = static_cast<float>(h);
    // A corner radius of half the height makes the ends fully round.
    const Sdf bar = box(0.5f, 0.5f, w - 0.5f, H - 0.5f, H / 2 - 0.5f);
    if (empty) {
        pen.fill(bar, vertical(hex(0x0e0b08), hex(0x2a231b), 0, H));
        pen.fill(ring(bar, 0.5f), kBrassDark);
    } else {
        pen.fill(bar, [=](float x, float y) {
            // t is the fraction of the bar's height; the base colour goes from 1.35 times brighter
            // at the top to 0.7 at the bottom.
            const float t = y / H;
            Rgba base = mix(shade(colour, 1.35f), shade(colour, 0.7f), t);
            // The shine is strongest at 30% of the height and gone 0.35 of the height away; the
            // sine adds a slight ripple along x.
            const float shine = 1 - smooth(0.0f, 0.35f, std::fabs(t - 0.3f));
            return mix(base, kWhite, 0.25f * shine * (0.8f + 0.2f * std::sin(x * 0.3f)));
        });
        // The outline is the fill colour at 40% brightness, so each meter gets a matching darker
        // edge.
        pen.fill(ring(bar, 0.5f), withAlpha(shade(colour, 0.4f), 1));
    }
    return c;
}

Canvas globe(Rgba liquid, uint32_t seed) {
    Canvas c(128, 128);
    Pen pen(c, 128);
    // The liquid fills the image's lower 106 px: a ball of 53 px resting on the bottom edge.
    const Sdf g = circle(64, 75, 53);
    // With width 128 and k = 1, the paint's coordinates are pixels.
    pen.fill(g, [=](float x, float y) {
        // Bending x by a sine of y twists the noise into swirls inside the liquid.
        const float swirl = fbm(x / 18 + 0.3f * std::sin(y / 11), y / 18, seed, 4);
        Rgba base = mix(shade(liquid, 0.55f), shade(liquid, 1.3f), swirl);
        const float d = std::hypot(x - 64, y - 75) / 53;
        base = shade(base, 1.1f - 0.45f * d * d);
        // The highlight sits 18 pixels left of and 24 above the ball's centre and fades out 0.4 of
        // the radius away.
        const float spot = std::hypot(x - 46, y - 51) / 53;
        return mix(base, kWhite, 0.45f * (1 - smooth(0.0f, 0.4f, spot)));
    });
    pen.fill(ring(g, 0.7f), withAlpha(kBlack, 0.5f));
    return c;
}

// The quick bar: a long wooden plate under 14 cells with the globes' socket in the middle.
Canvas quickSlots() {
    Canvas c(1024, 128);
    Pen pen(c, 1024);
    // The plate spans y 54 to 110 of the 128-pixel picture, and the socket is drawn over it.
    const float top = 54, bottom = 110;
    board(pen, 132, top, 892, bottom, 10, 21);
    // The socket of the health and mana globe, whose centre stands 58 px above the
    // screen's bottom while the bar's top is 129 px above it.
    pen.fill(circle(512, 71, 59), sphere(kBrass, 512, 71, 61));
    // The dark hole is 5 pixels smaller than the brass ring of 59, which leaves a brass rim round
    // the globe.
    pen.fill(circle(512, 71, 54), radial(hex(0x0e0b08), hex(0x2c241b), 505, 63, 58));
    pen.fill(ring(circle(512, 71, 54.5f), 0.8f), kBrassDark);
    pen.fill(segment(512, 18, 512, 124, 0.8f), withAlpha(kBrassDark, 0.7f));
    for (int col = 0; col < 14; ++col) {
        // Cells are 44 pixels apart from x = 143, and from column 7 on they move a further 123 to
        // clear the socket. Column 6 ends at 449, column 7 starts at 576, and the brass ring spans
        // 453 to 571.
        const float x = 143 + col * 44 + (col >= 7 ? 123 : 0);
        // Each slot is inset 2 pixels in its 44-pixel cell, a 40-pixel square from y 62 to 102.
        slot(pen, x + 2, 60 + 2, x + 42, 60 + 42, false);
    }
    return c;
}

// A big wooden panel whose cells sit at the given grid, as the windows lay their cells out.
Canvas cellPanel(int w, int h, int cols, int rows, float pitch, float gap, float offX, float offY, uint32_t seed) {
    Canvas c(w, h);
    // k = 1 again, so pitch, gap and offsets are pixels matching the windows' cell layout.
    Pen pen(c, static_cast<float>(w));
    board(pen, 0.5f, 0.5f, w - 0.5f, h - 0.5f, 8, seed);
    for (int r = 0; r < rows; ++r)
        for (int col = 0; col < cols; ++col)
            slot(pen, offX + col * pitch + gap, offY + r * pitch + gap, offX + (col + 1) * pitch - gap, offY + (r + 1) * pitch - gap, false);
    return c;
}

Canvas shopPanel() {
    // One column of ten cells, and each row then gets a parchment strip to the right of its cell.
    Canvas c = cellPanel(256, 512, 1, 10, 48, 3, 8, 26, 31);
    Pen pen(c, 256);
    for (int r = 0; r < 10; ++r) {
        const float y0 = 26 + r * 48 + 3, y1 = 26 + (r + 1) * 48 - 3;
        // The strip shares its row's vertical extent; row 0 spans y 29 to 71. Seeds 40 and up give
        // each strip its own stains.
        sheet(pen, 62, y0, 246, y1, 4, 40 + static_cast<uint32_t>(r));
    }
    return c;
}

Canvas containerPanel() {
    Canvas c = cellPanel(256, 256, 5, 4, 49, 4, 4, 44, 33);
    Pen pen(c, 256);
    // A parchment header strip above the grid, which starts at y 44.
    sheet(pen, 10, 8, 246, 36, 4, 34);
    return c;
}

Canvas parchmentPanel(int w, int h, uint32_t seed, bool ornament) {
    Canvas c(w, h);
    Pen pen(c, static_cast<float>(w));
    board(pen, 0.5f, 0.5f, w - 0.5f, h - 0.5f, 12, seed);
    // The sheet is inset 10 pixels inside the board, leaving a wooden frame, and is seeded with
    // seed + 1 so its noise differs from the board's grain.
    sheet(pen, 10, 10, w - 10.0f, h - 10.0f, 6, seed + 1);
    if (ornament) {
        const float cx = w / 2.0f;
        // When ornament is set, rules are drawn 34 pixels from the top and bottom, with a brass
        // diamond on the top one.
        pen.fill(segment(cx - w * 0.3f, 34, cx + w * 0.3f, 34, 1.0f), withAlpha(kBrassDark, 0.8f));
        pen.fill(polygon({{cx, 26}, {cx + 8, 34}, {cx, 42}, {cx - 8, 34}}), sphere(kBrass, cx, 34, 8));
        pen.fill(segment(cx - w * 0.3f, h - 34.0f, cx + w * 0.3f, h - 34.0f, 1.0f), withAlpha(kBrassDark, 0.8f));
    }
    return c;
}

// The conversation panel: translucent dark peat under the lines, a brass rule on top.
Canvas dialogueBack() {
    Canvas c(1024, 256);
    Pen pen(c, 1024);
    pen.fill(box(0, 0, 1024, 256, 0), [](float x, float y) {
        const float n = fbm(x / 60, y / 60, 51, 4);
        // Alpha varies with the noise between 0.82 and 0.92, so the panel stays translucent over
        // the scene.
        return withAlpha(mix(hex(0x1a140e), hex(0x3a2d1e), n), 0.82f + 0.1f * n);
    });
    // The brass rule is lit by one huge sphere centred above the top edge, so it brightens gently
    // toward the middle.
    pen.fill(segment(0, 2, 1024, 2, 1.5f), sphere(kBrass, 512, 0, 600));
    pen.fill(segment(0, 6, 1024, 6, 0.5f), withAlpha(kBrassDark, 0.9f));
    return c;
}

Canvas newLevelDialog() {
    Canvas c = parchmentPanel(512, 512, 61, true);
    Pen pen(c, 512);
    // The star's light comes from a point slightly up and to the left of its centre.
    pen.fill(star(256, 70, 22, 9), sphere(kCandle, 250, 64, 24));
    pen.fill(ring(star(256, 70, 22, 9), 0.8f), kBrassDark);
    return c;
}

// ---------------------------------------------------------------- HUD symbols

Canvas coinIcon(int size) {
    Canvas c(size, size);
    // The 64-unit design scales to whatever size is asked for; the recipe table asks for 32.
    Pen pen(c, 64);
    pen.shadow(circle(32, 32, 26), 1.5f, 3);
    pen.fill(circle(32, 32, 26), sphere(kBrass, 32, 32, 27));
    pen.fill(ring(circle(32, 32, 20), 1.2f), withAlpha(kBrassDark, 0.8f));
    // The flame is stamped in dark brass as a relief, not in candle colour.
    pen.fill(flameShape(32, 34, 0.75f), withAlpha(kBrassDark, 0.9f));
    pen.fill(ring(circle(32, 32, 26), 0.7f), kBrassDark);
    return c;
}

Canvas manaIcon(int size) {
    Canvas c(size, size);
    Pen pen(c, 64);
    // The drop is a circle joined to a triangle whose point is at the top.
    const Sdf drop = unite(circle(32, 38, 16), polygon({{18, 32}, {32, 6}, {46, 32}}));
    pen.shadow(drop, 1.5f, 3);
    pen.fill(drop, sphere(kMana, 28, 34, 22));
    pen.fill(ring(drop, 0.8f), hex(0x0d2350));
    return c;
}

Canvas foodIcon() {
    Canvas c(32, 32);
    // 64 design units on a 32-pixel canvas, so everything draws at half scale.
    Pen pen(c, 64);
    const Sdf loaf = unite(ellipse(32, 38, 26, 16), ellipse(32, 30, 20, 14));
    pen.shadow(loaf, 1.5f, 3);
    pen.fill(loaf, sphere(hex(0xc68a3e), 28, 30, 28));
    for (float x : {20.0f, 30.0f, 40.0f}) pen.fill(segment(x - 3, 22, x + 3, 34, 1.5f), withAlpha(hex(0x6b3f14), 0.8f));
    pen.fill(ring(loaf, 0.8f), hex(0x4a2a0c));
    return c;
}

Canvas questIcon(bool passed) {
    Canvas c(32, 32);
    Pen pen(c, 64);
    // The scroll glyph is called directly instead of through drawGlyph, so it gets its own lighter
    // shadow at (1, 2) and 50%.
    glyphScroll()(pen.offset(1, 2), solid(withAlpha(kBlack, 0.5f)));
    glyphScroll()(pen, vertical(kParchment, kParchmentDark, 12, 52));
    // A passed quest gets a green tick; otherwise a red exclamation mark.
    if (passed)
        pen.fill(polyline({{22, 32}, {30, 40}, {46, 20}}, 4.0f), hex(0x3f8a2a));
    else {
        pen.fill(segment(32, 20, 32, 33, 3.5f), kBlood);
        pen.fill(circle(32, 41, 3.5f), kBlood);
    }
    return c;
}

Canvas sunIcon() {
    Canvas c(32, 32);
    Pen pen(c, 64);
    for (int i = 0; i < 12; ++i) {
        const float a = kPi * 2 * i / 12;
        // Twelve rays from radius 18 to 28, 30° apart, drawn before the disc so the disc covers
        // their inner ends.
        pen.fill(segment(32 + 18 * std::cos(a), 32 + 18 * std::sin(a), 32 + 28 * std::cos(a), 32 + 28 * std::sin(a), 2.5f), kCandle);
    }
    pen.fill(circle(32, 32, 15), sphere(hex(0xffd65a), 32, 32, 16));
    return c;
}

Canvas moonIcon() {
    Canvas c(32, 32);
    Pen pen(c, 64);
    // Cutting out a circle offset up and to the right leaves a crescent opening toward the upper
    // right.
    const Sdf crescent = cut(circle(32, 32, 24), circle(42, 26, 20));
    pen.fill(crescent, sphere(hex(0xdfe6f0), 26, 30, 26));
    pen.fill(ring(crescent, 0.8f), withAlpha(hex(0x4a5670), 1));
    return c;
}

Canvas minimapFrame() {
    Canvas c(256, 256);
    Pen pen(c, 256);
    // The brass band covers radii 112 to 126, and the dark rings drawn after it line both edges.
    pen.fill(ring(circle(128, 128, 119), 7), sphere(kBrass, 128, 128, 135));
    pen.fill(ring(circle(128, 128, 112), 1.0f), kBrassDark);
    pen.fill(ring(circle(128, 128, 126), 1.0f), kBrassDark);
    for (int i = 0; i < 4; ++i) {
        // Starts at −π/2, the top, so the studs sit at north, east, south and west.
        const float a = kPi / 2 * i - kPi / 2;
        const float x = 128 + 119 * std::cos(a), y = 128 + 119 * std::sin(a);
        pen.fill(circle(x, y, 6), sphere(kBrassLight, x - 1, y - 1, 7));
    }
    // The red marker points inward at the north edge.
    pen.fill(polygon({{128, 2}, {134, 14}, {122, 14}}), kBlood);
    return c;
}

Canvas softDisc(int size, float inner, float outer) {
    // Writes pixels directly without a Pen, so pixels are replaced, not blended.
    Canvas c(size, size);
    const float h = size / 2.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - h, y + 0.5f - h) / h;
            // inner and outer are fractions of the half size: alpha is 1 inside inner and fades to
            // 0 at outer. minimapreveal uses 0.5 to 1.0; minimapalpha keeps a hard, nearly full
            // disc with 0.9 to 0.97.
            c.at(x, y) = withAlpha(kWhite, 1 - smooth(inner, outer, d));
        }
    return c;
}

Canvas flashGlow() {
    Canvas c(64, 64);
    Pen pen(c, 64);
    pen.fill(circle(32, 32, 31), [](float x, float y) {
        const float d = std::hypot(x - 32, y - 32) / 31;
        // Alpha follows (1 − d)^1.6, which falls off faster near the edge than a straight ramp; d
        // ≥ 1 gives zero.
        return withAlpha(mix(hex(0xfff2c0), kCandle, d), std::pow(1 - clamp01(d), 1.6f));
    });
    pen.fill(sparkle(32, 32, 20), withAlpha(kWhite, 0.8f));
    return c;
}

Canvas combatModeIcon() {
    Canvas c(64, 64);
    Pen pen(c, 64);
    // The red haze fades out by radius 30, just inside the canvas.
    pen.fill(circle(32, 32, 29), radial(withAlpha(kBlood, 0.6f), withAlpha(kBlood, 0.0f), 32, 32, 30));
    drawGlyph(pen, glyphSwords(), vertical(hex(0xf0f0f0), hex(0x9aa0a8), 14, 50));
    return c;
}

// Markers drawn over actors: a glowing ring in the marker's colour with a pointer above.
Canvas highlightIcon(Rgba colour, int kind) {
    Canvas c(64, 64);
    Pen pen(c, 64);
    // In the recipe table, index 4 of the highlight colours reaches this branch, so that icon is a
    // chevron, not a ring.
    if (kind == 4) { // the interaction target: a down-pointing chevron
        const Sdf chevron = polygon({{16, 14}, {32, 30}, {48, 14}, {48, 24}, {32, 42}, {16, 24}});
        pen.shadow(chevron, 1.5f, 3);
        pen.fill(chevron, vertical(shade(colour, 1.3f), shade(colour, 0.8f), 14, 42));
        pen.fill(ring(chevron, 0.8f), withAlpha(kBlack, 0.8f));
        return c;
    }
    // A 10-unit band around the ellipse whose alpha follows how close each point is to the rim in
    // normalised ellipse space, with a 2-pixel soft edge for the glow.
    pen.fill(ring(ellipse(32, 40, 26, 14), 5), [=](float x, float y) {
        const float d = std::fabs(std::hypot((x - 32) / 26, (y - 40) / 14) - 1);
        return withAlpha(colour, 1 - smooth(0.0f, 0.35f, d));
    }, 2.0f);
    // A thin, brighter ring over the glow marks the rim itself.
    pen.fill(ring(ellipse(32, 40, 26, 14), 1.2f), shade(colour, 1.3f));
    pen.fill(polygon({{26, 6}, {38, 6}, {32, 16}}), colour);
    return c;
}

Canvas attackIcon(int state) {
    Canvas c(64, 64);
    Pen pen(c, 64);
    // State 2 uses a candle rim, state 1 a light brass rim and state 0 a dark brass rim; only
    // state 1 lightens the face.
    const Rgba rim = state == 2 ? kCandle : state == 1 ? kBrassLight : kBrassDark;
    pen.fill(box(3, 3, 61, 61, 8), state == 1 ? vertical(hex(0x4a3a28), hex(0x2a2018), 3, 61) : vertical(hex(0x2a2119), hex(0x120e0a), 3, 61));
    pen.fill(ring(box(4, 4, 60, 60, 8), state == 2 ? 2.5f : 1.5f), rim);
    // Only state 2 gets the wide soft glow, with its edge spread over 4 pixels.
    if (state == 2) pen.fill(ring(box(4, 4, 60, 60, 8), 5), withAlpha(kCandle, 0.25f), 4.0f);
    return c;
}

Canvas infinityIcon() {
    Canvas c(32, 32);
    // Lettered from the font at 30 pixels, centred on x 16 with its baseline at 25.
    drawTitle(c, "\xE2\x88\x9E", kSansBold, 30, 16, 25, vertical(kBrassLight, kBrass, 8, 26), withAlpha(kBlack, 0.9f), 1.0f);
    return c;
}

Canvas reticle() {
    Canvas c(128, 128);
    Pen pen(c, 128);
    pen.fill(ring(circle(64, 64, 40), 3), withAlpha(kBlood, 0.9f));
    // A wider band at 25% with a 4-pixel soft edge glows round the crisp ring drawn before it.
    pen.fill(ring(circle(64, 64, 40), 7), withAlpha(kBlood, 0.25f), 4.0f);
    for (int i = 0; i < 4; ++i) {
        const float a = kPi / 2 * i;
        // Four ticks from radius 28 to 56 at right angles, leaving the middle clear except for the
        // centre dot.
        pen.fill(segment(64 + 28 * std::cos(a), 64 + 28 * std::sin(a), 64 + 56 * std::cos(a), 64 + 56 * std::sin(a), 2.5f), withAlpha(kBlood, 0.9f));
    }
    pen.fill(circle(64, 64, 4), withAlpha(kBlood, 0.9f));
    return c;
}

Canvas logo() {
    Canvas c(1024, 256);
    Pen pen(c, 1024);
    // Candle glow behind the word.
    pen.fill(ellipse(512, 130, 440, 100), [](float x, float y) {
        const float d = std::hypot((x - 512) / 440, (y - 130) / 100);
        return withAlpha(kCandle, 0.35f * (1 - smooth(0.2f, 1.0f, d)));
    }, 1.0f);
    // The word is lettered at 150 pixels, centred on x 512, with a 4-pixel rim.
    drawTitle(c, "Tallowfen", kSerifBold, 150, 512, 170, vertical(kBrassLight, hex(0xb07a2a), 60, 175), withAlpha(kInk, 1.0f), 4.0f);
    // A candle flame standing over the dot of the word.
    pen.fill(flameShape(512, 40, 1.4f), radial(hex(0xfff6d0), kCandle, 512, 46, 20));
    // A brass rule under the word with a diamond at its centre.
    pen.fill(segment(300, 200, 724, 200, 1.6f), sphere(kBrass, 512, 200, 300));
    pen.fill(polygon({{512, 192}, {522, 200}, {512, 208}, {502, 200}}), sphere(kBrassLight, 510, 198, 10));
    return c;
}

Canvas talentButton(int kind) {
    Canvas c(64, 64);
    Pen pen(c, 64);
    if (kind == 5) { // over the icon of a locked talent the player does not have
        pen.fill(box(4, 4, 60, 60, 8), withAlpha(kBlack, 0.55f));
        // The shackle is the upper half of a circle (π to 2π runs over the top, since y points
        // down), with anything below y 30 cut off so it meets the body cleanly.
        const Sdf lock = unite(box(22, 30, 42, 48, 3), cut(arc(32, 30, 7, kPi, 2 * kPi, 2.2f), box(0, 30, 64, 64)));
        pen.shadow(lock, 1, 2);
        pen.fill(lock, sphere(hex(0x9aa0a8), 30, 34, 14));
        pen.fill(circle(32, 38, 2.2f), kInk);
        return c;
    }
    // Kind 0 keeps these defaults; kinds 1 to 4 change the rim and face colours, and kind 5
    // returned above.
    Rgba rim = kBrass, face0 = kPeatLight, face1 = kPeat;
    if (kind == 1) rim = kBrassLight, face0 = hex(0x6a5030);
    if (kind == 2) rim = hex(0x6f6a62), face0 = hex(0x2e2b28), face1 = hex(0x151311);
    if (kind == 3) rim = hex(0xffd75a), face0 = hex(0x6a5526);
    if (kind == 4) rim = hex(0x8ad04a), face0 = hex(0x3c5a22);
    pen.shadow(box(3, 3, 61, 61, 10), 1.5f, 3);
    pen.fill(box(3, 3, 61, 61, 10), sphere(rim, 32, 32, 44));
    pen.fill(box(8, 8, 56, 56, 7), radial(face0, face1, 26, 24, 40));
    pen.fill(ring(box(8, 8, 56, 56, 7), 0.8f), withAlpha(kBlack, 0.8f));
    // Kinds 1 and 4 also get a soft glow round the outer rim.
    if (kind == 1 || kind == 4) pen.fill(ring(box(3, 3, 61, 61, 10), 3), withAlpha(rim, 0.35f), 3.0f);
    return c;
}

// ---------------------------------------------------------------- world map

// The compass rose in picture pixels of the 1024-pixel world map: its middle, and how far
// it reaches from it (the needles 60 down and across, the "N" over the north needle up to
// about 88).
constexpr float kRoseX = 900.0f, kRoseY = 800.0f;
// worldMapCompassArea builds its box from these numbers, so they have to keep matching what
// worldMap draws around the rose.
constexpr float kRoseAcross = 60.0f, kRoseAbove = 88.0f, kRoseBelow = 60.0f;

Canvas worldMap() {
    constexpr int S = 1024;
    Canvas c(S, S);
    for (int y = 0; y < S; ++y) {
        for (int x = 0; x < S; ++x) {
            const float u = x / float(S), v = y / float(S);
            // Three independent noise fields: land height decides water, reeds or peat; wet
            // decides extra reed beds; paper adds texture to the sheet.
            const float land = fbm(u * 5, v * 5, 71, 6);
            const float wet = fbm(u * 9 + 3, v * 9, 73, 5);
            const float paper = fbm(u * 30, v * 30, 75, 3);
            // Meres where the ground lies low, reed beds around them, drier peat between.
            Rgba col;
            if (land < 0.4f) {
                // The arguments are reversed so depth rises as the land drops: 0 at 0.4 and 1 at
                // 0.25 or below.
                const float depth = smooth(0.4f, 0.25f, land);
                col = mix(hex(0x8fa39a), hex(0x5d7a78), depth);
                // The sine over u + 0.3v draws fine diagonal ripples, shifted by land so they bend
                // near the shore.
                const float ripple = 0.5f + 0.5f * std::sin((u + v * 0.3f) * 180 + land * 40);
                col = shade(col, 0.96f + 0.05f * ripple);
            } else if (land < 0.47f || wet > 0.6f) {
                // The reed band is land from 0.40 to 0.47, plus any dry ground where wet passes
                // 0.6. The hash darkens one 3 × 3 pixel cell in about 23 as stipple.
                col = mix(hex(0xa9ad78), hex(0x8e985c), wet);
                // Reed stipple.
                if (hash3(x / 3, y / 3, 77) % 23 == 0) col = shade(col, 0.7f);
            } else {
                col = mix(hex(0xd8c79a), hex(0xbba673), smooth(0.47f, 0.7f, land));
            }
            // Shore line.
            if (std::fabs(land - 0.4f) < 0.006f) col = shade(col, 0.55f);
            // Parchment under everything, darker toward the edges.
            const float edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
            // A quarter of parchment is mixed into every colour so the whole map reads as ink on
            // paper.
            col = mix(col, kParchment, 0.25f);
            // The edge factor rises from 0.7 at the border to 1 once the distance to the nearest
            // edge passes 12% of the map.
            col = shade(col, (0.9f + 0.1f * paper) * (0.7f + 0.3f * smooth(0.0f, 0.12f, edge)));
            // Every pixel is opaque, which the JPEG encoder needs because it composites colour
            // over black.
            c.at(x, y) = withAlpha(col, 1);
        }
    }
    Pen pen(c, S);
    // Causeways: dotted tracks winding across the fen.
    for (uint32_t t = 0; t < 5; ++t) {
        // Five tracks start along the top at x 100 to 820. Each takes 40 steps of 24 units, and
        // only every other piece is drawn, which makes the dotted line.
        float x = 100 + 180.0f * t, y = 60;
        std::vector<Pt> track;
        for (int i = 0; i < 40; ++i) {
            track.push_back({x, y});
            // π/2 points down on screen, so tracks run downward, veering up to ±1.1 radians by
            // noise sampled along the track's index.
            const float a = kPi / 2 + (valueNoise(i * 0.3f, static_cast<float>(t), 81) - 0.5f) * 2.2f;
            x += 24 * std::cos(a);
            y += 24 * std::sin(a);
        }
        for (size_t i = 0; i + 1 < track.size(); i += 2)
            pen.fill(segment(track[i].x, track[i].y, track[i + 1].x, track[i + 1].y, 1.6f), withAlpha(hex(0x6b4a22), 0.7f));
    }
    // Compass rose in the lower right, inside the part the world map shows (its picture is
    // 1.34 screen heights tall, so about an eighth of it lies past the top and the bottom).
    const float cx = kRoseX, cy = kRoseY;
    // Everything from here is placed relative to kRoseX and kRoseY, the centre worldMapCompassArea
    // measures from.
    pen.fill(ring(circle(cx, cy, 52), 1.5f), withAlpha(kInk, 0.8f));
    for (int i = 0; i < 4; ++i) {
        // The needles start at north (−π/2) and go clockwise, so i == 0 is the red north needle.
        const float a = kPi / 2 * i - kPi / 2;
        const float nx = std::cos(a), ny = std::sin(a), px = -ny, py = nx;
        // Each needle is a triangle with its tip 60 out, matching kRoseAcross and kRoseBelow, and
        // its base 9 either side of the centre.
        pen.fill(polygon({{cx + nx * 60, cy + ny * 60}, {cx + px * 9, cy + py * 9}, {cx - px * 9, cy - py * 9}}),
                 i == 0 ? withAlpha(kBlood, 0.9f) : withAlpha(kInk, 0.85f));
    }
    // The N is centred on the rose with its baseline 68 above the centre, so its letter top
    // reaches about kRoseAbove.
    drawText(c, "N", kSerifBold, 26, cx, cy - 68, solid(withAlpha(kInk, 0.9f)), true);
    // Frame and title.
    pen.fill(ring(box(14, 14, S - 14.0f, S - 14.0f, 4), 2.0f), withAlpha(kInk, 0.8f));
    // A thinner second rule 8 units inside the first makes a double frame.
    pen.fill(ring(box(22, 22, S - 22.0f, S - 22.0f, 4), 0.8f), withAlpha(kInk, 0.7f));
    // The title is lettered with a light parchment rim so it stands out on the map.
    drawTitle(c, "The Fen of Tallow", kSerifBold, 54, S / 2.0f, 92, solid(hex(0x3a2814)), withAlpha(kParchment, 0.9f), 2.0f);
    return c;
}

Canvas areaCircle(bool hover) {
    Canvas c(64, 64);
    Pen pen(c, 64);
    // Hover only swaps the ring's light to candle; the second, wider ring is a soft halo with its
    // edge spread over 4 pixels.
    pen.fill(ring(circle(32, 32, 24), 3.5f), hover ? sphere(kCandle, 32, 32, 30) : sphere(kBrass, 32, 32, 30));
    pen.fill(ring(circle(32, 32, 24), 6), withAlpha(hover ? kCandle : kInk, hover ? 0.35f : 0.2f), 4.0f);
    return c;
}

Canvas areaComplete() {
    Canvas c(32, 32);
    Pen pen(c, 64);
    pen.shadow(circle(32, 32, 26), 1.5f, 3);
    // A red seal with a light tick, at half scale on a 32-pixel canvas.
    pen.fill(circle(32, 32, 26), sphere(hex(0xa32a1e), 30, 30, 28));
    pen.fill(polyline({{19, 33}, {28, 42}, {46, 22}}, 4.5f), kBrassLight);
    return c;
}

Sdf houseShape(float x, float base, float w, float h) {
    // A w × h body standing on base, with a roof triangle 3 units wider on each side and its peak
    // 0.6·w above the top of the body.
    return unite(box(x - w / 2, base - h, x + w / 2, base), polygon({{x - w / 2 - 3, base - h + 1}, {x, base - h - w * 0.6f}, {x + w / 2 + 3, base - h + 1}}));
}

Canvas locationIcon(int kind) {
    Canvas c(64, 64);
    Pen pen(c, 64);
    const Paint roof = vertical(hex(0x9a7a44), hex(0x5e4526), 10, 56);
    const Paint stone = vertical(hex(0xb8b2a6), hex(0x6d685e), 10, 56);
    Sdf shape;
    // Kind 0 draws a village, 1 a hamlet, 2 a landing and 3 or any other value a ruin.
    if (kind == 0) // village: three houses and a chapel spire
        shape = unite(unite(houseShape(18, 52, 14, 12), houseShape(46, 52, 14, 12)), unite(houseShape(32, 50, 16, 16), segment(32, 8, 32, 26, 1.5f)));
    else if (kind == 1) // hamlet: two huts among reeds
        shape = unite(unite(houseShape(24, 52, 16, 12), houseShape(42, 54, 12, 10)),
                      unite(segment(10, 56, 8, 36, 1.2f), segment(54, 56, 57, 38, 1.2f)));
    else if (kind == 2) // landing: a jetty on posts with a moored boat
        shape = unite(unite(box(8, 34, 46, 38, 1), unite(segment(14, 38, 14, 50, 1.8f), segment(36, 38, 36, 50, 1.8f))),
                      cut(ellipse(44, 48, 14, 6), box(20, 20, 64, 47)));
    else // ruin: broken abbey arches
        shape = unite(cut(box(12, 24, 52, 54), unite(box(18, 34, 28, 56, 5), box(36, 34, 46, 56, 5))),
                      polygon({{12, 24}, {20, 14}, {26, 24}}));
    // A soft ground shadow under every place, its edge spread over 3 pixels.
    pen.fill(ellipse(32, 54, 26, 6), withAlpha(kBlack, 0.3f), 3.0f);
    pen.shadow(shape, 1.5f, 2);
    // Only the ruin is painted in stone; the other places use the roof colour for the whole shape.
    pen.fill(shape, kind == 3 ? stone : roof);
    pen.fill(ring(shape, 0.8f), kInk);
    // The landing alone gets water, drawn last across its foot.
    if (kind == 2) pen.fill(ellipse(32, 56, 30, 4), withAlpha(kWater, 0.6f));
    return c;
}

// ---------------------------------------------------------------- talent and other icons

Canvas talentIcon(const Glyph& glyph, Rgba tint) {
    Canvas c(64, 64);
    Pen pen(c, 64);
    // A halo of the tint fades from 45% alpha at the centre to nothing at radius 30.
    pen.fill(circle(32, 32, 28), radial(withAlpha(tint, 0.45f), withAlpha(tint, 0.0f), 32, 32, 30));
    // The glyph paint brightens the tint 1.5 times at the top and 0.9 at the bottom, so every icon
    // is tinted to match its item.
    drawGlyph(pen, glyph, vertical(shade(tint, 1.5f), shade(tint, 0.9f), 10, 54));
    return c;
}

Glyph glyphReedFoot() {
    return [](const Pen& pen, const Paint& paint) {
        for (int i = 0; i < 4; ++i) {
            const float x = 16 + i * 9.0f;
            // Four reed stalks 9 units apart, leaning alternately left and right, each topped by a
            // small ellipse seed head.
            pen.fill(segment(x, 52, x + (i % 2 ? 3 : -2), 14 + i * 3.0f, 1.4f), paint);
            pen.fill(ellipse(x + (i % 2 ? 3 : -2), 16 + i * 3.0f, 2.2f, 6), paint);
        }
        pen.fill(unite(ellipse(40, 46, 10, 6), circle(48, 40, 3)), paint);
    };
}

Glyph glyphEel() {
    return [](const Pen& pen, const Paint& paint) {
        std::vector<Pt> body;
        for (int i = 0; i <= 20; ++i) {
            const float t = i / 20.0f;
            // The body is 21 points along a sine of 1.1 periods with an amplitude of 12.
            body.push_back({10 + 44 * t, 32 + 12 * std::sin(t * kPi * 2.2f)});
        }
        pen.fill(polyline(body, 4.0f), paint);
        // The head circle sits where the sine is at t = 0.95, near the end of the body.
        pen.fill(circle(52, 32 + 12 * std::sin(kPi * 2.2f * 0.95f), 5), paint);
        pen.fill(circle(53, 26, 1.3f), kInk);
    };
}

Glyph glyphPeatFire() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(box(14, 42, 50, 52, 2), paint);
        pen.fill(flameShape(32, 30, 0.95f), paint);
    };
}

Glyph glyphEye() {
    return [](const Pen& pen, const Paint& paint) {
        // Intersecting two circles with centres 32 apart gives the almond shape of the eye.
        pen.fill(intersect(circle(32, 48, 26), circle(32, 16, 26)), paint);
        pen.fill(circle(32, 32, 7), kInk);
        pen.fill(circle(30, 30, 2), kWhite);
        for (float y : {14.0f, 52.0f}) pen.fill(arc(32, y, 14, kPi * 1.1f, kPi * 1.9f, 1.2f), paint);
    };
}

Glyph glyphCandle() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(box(25, 28, 39, 54, 2), paint);
        pen.fill(ellipse(32, 54, 14, 3), paint);
        pen.fill(segment(32, 28, 32, 23, 0.8f), kInk);
        pen.fill(flameShape(32, 16, 0.55f), kCandle);
    };
}

Glyph glyphIngot() {
    return shapeGlyph(unite(polygon({{12, 44}, {20, 30}, {44, 30}, {52, 44}}), polygon({{22, 28}, {27, 20}, {41, 20}, {46, 28}})));
}

Glyph glyphLantern() {
    return [](const Pen& pen, const Paint& paint) {
        // Banding a thin top-half arc yields a closed loop around the arc, which draws the
        // lantern's handle.
        pen.fill(ring(arc(32, 14, 6, kPi, 2 * kPi, 0.1f), 1.6f), paint);
        pen.fill(polygon({{22, 20}, {42, 20}, {38, 16}, {26, 16}}), paint);
        pen.fill(box(22, 20, 42, 46, 3), paint);
        pen.fill(box(25, 24, 39, 42, 2), kCandle);
        pen.fill(polygon({{20, 46}, {44, 46}, {40, 52}, {24, 52}}), paint);
    };
}

Glyph glyphFist() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(box(18, 26, 46, 48, 7), paint);
        for (int i = 0; i < 4; ++i) pen.fill(circle(22 + i * 7.0f, 26, 4.5f), paint);
        pen.fill(ellipse(16, 38, 6, 4), paint);
        for (int i = 1; i < 4; ++i) pen.fill(segment(18.5f + i * 7.0f, 22, 18.5f + i * 7.0f, 30, 0.6f), withAlpha(kInk, 0.7f));
        for (int i = 0; i < 3; ++i) {
            // Three short candle strokes fanning out from the upper right show the force of the
            // blow.
            const float a = -kPi * 0.75f + i * 0.4f;
            pen.fill(segment(50 + 4 * std::cos(a), 22 + 4 * std::sin(a), 50 + 12 * std::cos(a), 22 + 12 * std::sin(a), 1.2f), kCandle);
        }
    };
}

// ---------------------------------------------------------------- item icons of the demo world

Glyph glyphRoundShield() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(circle(32, 32, 21), paint);
        pen.fill(ring(circle(32, 32, 20), 1.4f), withAlpha(kInk, 0.8f));
        for (int i = -3; i <= 3; ++i) {
            // Each reed stays inside a circle of radius 18 by its half chord √(18² − x²). At the
            // outermost reeds (x offset 15) that is about 9.95.
            const float x = 32 + i * 5.0f, h = std::sqrt(std::max(0.0f, 18.0f * 18.0f - (i * 5.0f) * (i * 5.0f)));
            pen.fill(segment(x, 32 - h, x, 32 + h, 0.5f), withAlpha(kInk, 0.45f)); // the bundled reed
        }
        pen.fill(circle(32, 32, 6), sphere(kBrass, 30, 30, 6)); // the boss
    };
}

Glyph glyphSalvePot() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(unite(ellipse(32, 40, 17, 12), box(20, 24, 44, 34, 3)), paint);
        pen.fill(box(18, 20, 46, 26, 2), paint); // the lid
        pen.fill(segment(22, 38, 42, 38, 0.6f), withAlpha(kInk, 0.5f));
        pen.fill(ellipse(40, 14, 7, 3.5f), kMoss); // a sprig of bog myrtle
        pen.fill(segment(34, 18, 44, 11, 0.8f), shade(kMoss, 0.6f));
    };
}

Glyph glyphEelBasket() {
    return [](const Pen& pen, const Paint& paint) {
        // The cone is drawn first; every weave line after it is intersected with the cone so none
        // runs past its outline.
        const Sdf cone = polygon({{12, 22}, {46, 14}, {52, 40}, {18, 50}});
        pen.fill(cone, paint);
        for (int i = 1; i < 5; ++i) {
            const float t = i / 5.0f;
            pen.fill(intersect(cone, segment(12 + 34 * t, 22 - 8 * t, 18 + 34 * t, 50 - 10 * t, 0.6f)), withAlpha(kInk, 0.55f));
        }
        pen.fill(intersect(cone, segment(14, 36, 50, 27, 0.6f)), withAlpha(kInk, 0.55f));
        pen.fill(ellipse(49, 27, 4, 13), withAlpha(kInk, 0.8f)); // the mouth
        pen.fill(polyline({{50, 30}, {56, 34}, {58, 42}}, 1.8f), kWater); // an eel's tail
        // A small red rag tied to the basket's end.
        pen.fill(box(10, 30, 16, 36, 1), kBlood); // Marra's red rag
    };
}

Glyph glyphRushTorch() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(segment(18, 54, 38, 22, 3.0f), paint);
        pen.fill(segment(35, 27, 41, 17, 4.5f), withAlpha(kInk, 0.85f)); // the tallowed rush
        pen.fill(flameShape(42, 12, 0.55f), kCandle);
    };
}

Glyph glyphPelt() {
    return [](const Pen& pen, const Paint& paint) {
        const Sdf hide = polygon({{20, 12}, {32, 16}, {44, 12}, {50, 22}, {44, 30}, {50, 46}, {40, 54}, {32, 50},
                                  {24, 54}, {14, 46}, {20, 30}, {14, 22}});
        pen.fill(hide, paint);
        pen.fill(segment(32, 18, 32, 48, 0.8f), withAlpha(kInk, 0.35f)); // the spine
        for (float y : {20.0f, 30.0f, 40.0f}) pen.fill(segment(26, y, 38, y + 2, 0.4f), withAlpha(kInk, 0.3f));
    };
}

// ---------------------------------------------------------------- icons of the fen's everyday items

// A frame along a slanted axis: `at(s, t)` is the point s units along the axis from its
// origin and t units across it (positive t to the right of the direction of travel).
struct Slant {
    // An origin and a unit direction; the end point only fixes the direction, so s may run past
    // it.
    float ox, oy, ux, uy;
    Slant(float x0, float y0, float x1, float y1) : ox(x0), oy(y0) {
        const float len = std::hypot(x1 - x0, y1 - y0);
        ux = (x1 - x0) / len;
        uy = (y1 - y0) / len;
    }
    // For example, Slant(12, 52, 54, 10) has u ≈ (0.707, −0.707), so at(10, 0) ≈ (19.07, 44.93).
    Pt at(float s, float t) const { return {ox + ux * s - uy * t, oy + uy * s + ux * t}; }
    Sdf bar(float s0, float s1, float halfWidth) const {
        // A capsule along the axis from s0 to s1; s0 == s1 gives a disc of halfWidth.
        const Pt a = at(s0, 0), b = at(s1, 0);
        return segment(a.x, a.y, b.x, b.y, halfWidth);
    }
    Sdf shape(std::initializer_list<std::pair<float, float>> st) const {
        std::vector<Pt> p;
        for (const auto& [s, t] : st) p.push_back(at(s, t));
        return polygon(std::move(p));
    }
};

Glyph glyphReedKnife() {
    return [](const Pen& pen, const Paint& paint) {
        const Slant k(12, 52, 54, 10);
        pen.fill(k.bar(0, 17, 3.6f), vertical(hex(0xa07a48), hex(0x5e4226), 30, 54)); // the reed-bound grip
        for (float s : {4.0f, 8.0f, 12.0f}) {
            // Each grip binding goes from one side of the grip to the other, 1.5 units further
            // along, so the bindings slant.
            const Pt a = k.at(s, -3.6f), b = k.at(s + 1.5f, 3.6f);
            pen.fill(segment(a.x, a.y, b.x, b.y, 0.6f), withAlpha(kInk, 0.6f));
        }
        // s0 == s1, so the bolster is a disc of radius 5.2 at s = 19.
        pen.fill(k.bar(19, 19, 5.2f), paint); // the bolster
        const Sdf blade = k.shape({{20, -3.2f}, {50, -2.6f}, {58, -3.4f}, {52, 0.5f}, {40, 4.2f}, {20, 4.6f}});
        pen.fill(blade, paint);
        std::vector<Pt> edge;
        for (const auto& [s, t] : std::initializer_list<std::pair<float, float>>{{21, 3.6f}, {40, 3.2f}, {52, -0.3f}, {57, -3.0f}})
            edge.push_back(k.at(s, t));
        pen.fill(polyline(edge, 0.6f), withAlpha(kWhite, 0.75f)); // the whetted edge
    };
}

// The eel spear: 0 new with its barbs, 1 old with the barbs rusted to stubs, 2 with the
// haft split and bound with twine.
Glyph glyphEelSpear(int kind) {
    return [kind](const Pen& pen, const Paint& paint) {
        const Slant k(9, 57, 57, 9);
        // The haft ends at s = 46, and the socket and head go past it. The head's tip at s = 68
        // lands near (57, 9), the Slant's far end.
        pen.fill(k.bar(0, 46, 2.3f), paint); // the ash haft
        for (float s : {6.0f, 9.0f}) {        // tarred bands
            const Pt a = k.at(s, -2.3f), b = k.at(s, 2.3f);
            pen.fill(segment(a.x, a.y, b.x, b.y, 0.8f), withAlpha(kInk, 0.7f));
        }
        pen.fill(k.bar(44, 50, 3.2f), paint); // the socket
        pen.fill(k.shape({{49, -3.4f}, {58, -3.6f}, {68, 0}, {58, 3.6f}, {49, 3.4f}}), paint);
        if (kind == 1) {
            // Kind 1 shows the barbs as short stubs and dots rust spots about the head.
            for (float t : {-1.0f, 1.0f}) pen.fill(k.shape({{50, 3.2f * t}, {48, 5.5f * t}, {53, 3.4f * t}}), paint);
            for (const auto& [s, t] : std::initializer_list<std::pair<float, float>>{{55, -1.2f}, {60, 1.0f}, {52, 1.6f}, {47, -1.4f}}) {
                const Pt p = k.at(s, t);
                pen.fill(circle(p.x, p.y, 1.3f), withAlpha(hex(0x7a3416), 0.85f)); // rust
            }
        } else {
            // Kinds 0 and 2 get full barbs swept back to s = 44 and a light ridge along the head.
            for (float t : {-1.0f, 1.0f}) pen.fill(k.shape({{51, 3.0f * t}, {44, 9.0f * t}, {56, 3.4f * t}}), paint);
            const Pt a = k.at(52, 0), b = k.at(66, 0);
            pen.fill(segment(a.x, a.y, b.x, b.y, 0.5f), withAlpha(kWhite, 0.6f)); // the ridge of the head
        }
        if (kind == 2) {
            std::vector<Pt> crack;
            // Thirteen points 2.5 units apart alternating ±1.2 across the haft draw the zigzag
            // split.
            for (int i = 0; i <= 12; ++i) crack.push_back(k.at(13 + i * 2.5f, i % 2 ? 1.2f : -1.2f));
            pen.fill(polyline(crack, 0.7f), withAlpha(kInk, 0.9f));
            for (float s : {23.0f, 26.0f, 29.0f, 32.0f}) { // the twine over the split
                const Pt a = k.at(s - 1.2f, -3.2f), b = k.at(s + 1.2f, 3.2f);
                pen.fill(segment(a.x, a.y, b.x, b.y, 0.8f), hex(0xd8c48a));
            }
        }
    };
}

Glyph glyphReedBow() {
    return [](const Pen& pen, const Paint& paint) {
        const Slant k(36, 36, 60, 12); // along the string, toward the upper tip
        std::vector<Pt> limb;
        for (int i = -12; i <= 12; ++i) {
            // s runs from −31.2 to 31.2, so q goes from −1 to 1. The limb bows 13 units to the
            // left of the string at the middle and meets it at the tips.
            const float s = i * 2.6f, q = s / 31.2f;
            limb.push_back(k.at(s, -13 * (1 - q * q)));
        }
        // The last point, at s = +31.2, is the upper tip in the Slant's direction, and the first
        // is the lower tip.
        const Pt top = limb.back(), bottom = limb.front();
        pen.fill(segment(top.x, top.y, bottom.x, bottom.y, 0.6f), kParchment); // the gut string
        pen.fill(polyline(limb, 2.3f), paint);
        // The grip is a box on the limb's middle, which lies from t −10.5 to −16.5 at s = 0.
        pen.fill(k.shape({{-5, -10.5f}, {5, -10.5f}, {5, -16.5f}, {-5, -16.5f}}), paint); // the grip
        for (float s : {-3.0f, 0.0f, 3.0f}) {
            const Pt a = k.at(s, -10.5f), b = k.at(s, -16.5f);
            pen.fill(segment(a.x, a.y, b.x, b.y, 0.5f), withAlpha(kInk, 0.6f)); // its binding
        }
        for (const Pt& tip : {top, bottom}) pen.fill(circle(tip.x, tip.y, 2.2f), paint);
    };
}

Glyph glyphReedArrow() {
    return [](const Pen& pen, const Paint& paint) {
        const Slant k(10, 54, 54, 10);
        pen.fill(k.bar(2, 52, 1.3f), paint); // the reed shaft
        // The head polygon's fourth point sits back at s = 50, which gives the head a notched
        // base.
        pen.fill(k.shape({{48, -4.2f}, {62, 0}, {48, 4.2f}, {50, 0}}), paint); // the head
        for (float t : {-1.0f, 1.0f}) // heron-feather fletching
            pen.fill(k.shape({{2, 1.0f * t}, {5, 6.0f * t}, {17, 5.0f * t}, {19, 1.0f * t}}), hex(0xc4ccd2));
        for (float s : {7.0f, 11.0f, 15.0f})
            for (float t : {-1.0f, 1.0f}) {
                const Pt a = k.at(s, 1.5f * t), b = k.at(s - 2.5f, 5.0f * t);
                pen.fill(segment(a.x, a.y, b.x, b.y, 0.4f), withAlpha(kInk, 0.45f));
            }
        pen.fill(k.bar(0, 2, 1.8f), withAlpha(kInk, 0.8f)); // the nock
    };
}

Glyph glyphCoat() {
    return [](const Pen& pen, const Paint& paint) {
        // One polygon outlines the body and both sleeves; ink lines then mark the collar, the
        // front and the armholes.
        const Sdf coat = polygon({{26, 9}, {38, 9}, {48, 14}, {57, 40}, {50, 42}, {44, 26}, {46, 56}, {18, 56},
                                  {20, 26}, {14, 42}, {7, 40}, {16, 14}});
        pen.fill(coat, paint);
        pen.fill(polyline({{26, 9}, {32, 20}, {38, 9}}, 0.8f), withAlpha(kInk, 0.75f)); // the collar
        pen.fill(segment(32, 20, 32, 56, 0.7f), withAlpha(kInk, 0.7f));                   // the front
        for (float y : {26.0f, 34.0f, 42.0f}) pen.fill(circle(35, y, 1.4f), withAlpha(kInk, 0.85f));
        // The sheen is clipped to the coat so it cannot spill past the sleeve edge.
        pen.fill(intersect(coat, segment(22, 18, 26, 52, 1.2f)), withAlpha(kWhite, 0.35f)); // the oiled sheen
        pen.fill(segment(20, 26, 18, 34, 0.5f), withAlpha(kInk, 0.5f));
        pen.fill(segment(44, 26, 46, 34, 0.5f), withAlpha(kInk, 0.5f));
    };
}

Glyph glyphCloak() {
    return [](const Pen& pen, const Paint& paint) {
        const Sdf cape = polygon({{21, 22}, {43, 22}, {54, 51}, {43, 55}, {32, 56}, {21, 55}, {10, 51}});
        // The hood is a circle with a pointed triangle on top, joined to the cape before filling
        // so the two read as one shape.
        const Sdf hood = unite(circle(32, 19, 10), polygon({{23.5f, 14}, {32, 4}, {40.5f, 14}}));
        pen.fill(unite(cape, hood), paint);
        pen.fill(ellipse(32, 21, 5, 6), withAlpha(kInk, 0.85f)); // inside the hood
        // The dark wedge runs from the brooch to the hem, showing the opening at the front.
        pen.fill(polygon({{32, 30}, {37, 55.5f}, {27, 55.5f}}), withAlpha(kInk, 0.55f)); // open at the front
        for (const auto& [x0, x1] : std::initializer_list<std::pair<float, float>>{{27, 19}, {37, 45}})
            pen.fill(segment(x0, 30, x1, 51, 0.6f), withAlpha(kInk, 0.45f)); // folds
        pen.fill(circle(32, 27, 3.2f), sphere(kBrass, 31, 26, 3.5f)); // the warden's brooch
    };
}

Glyph glyphSmokedEel() {
    return [](const Pen& pen, const Paint& paint) {
        std::vector<Pt> body;
        for (int i = 0; i <= 20; ++i) {
            const float t = i / 20.0f;
            // Twenty-one points along a half-sine arch, rising 8 units in the middle.
            body.push_back({12 + 38 * t, 42 - 8 * std::sin(t * kPi)});
        }
        for (size_t i = 0; i + 1 < body.size(); ++i) { // thick at the head, thin to the tail
            // The half width grows with the piece's index, from 1.4 at the tail end to about 5.6
            // on the last piece before the head.
            const float w = 1.4f + 4.4f * (i / 20.0f);
            pen.fill(segment(body[i].x, body[i].y, body[i + 1].x, body[i + 1].y, w), paint);
        }
        pen.fill(polygon({{46, 37}, {58, 40}, {59, 43}, {46, 47.5f}}), paint); // the head
        pen.fill(circle(53, 40.5f, 1.2f), kInk);
        std::vector<Pt> fin; // along the back, from behind the head to the tail
        for (int i = 2; i <= 16; ++i) {
            const float t = i / 20.0f;
            // The fin follows the same arch and sits a body half width above it, less 0.6, so it
            // rides on the back's edge.
            fin.push_back({12 + 38 * t, 42 - 8 * std::sin(t * kPi) - (1.4f + 4.4f * t) + 0.6f});
        }
        pen.fill(polyline(fin, 0.5f), withAlpha(kInk, 0.55f));
        for (int i = 0; i < 4; ++i) { // the scores the smoke went in by
            // The scores use the same arch formula so they sit on the body.
            const float x = 24 + i * 6.5f, y = 42 - 8 * std::sin((x - 12) / 38 * kPi);
            pen.fill(segment(x - 1.5f, y - 2.5f, x + 1.5f, y + 2.5f, 0.5f), withAlpha(kInk, 0.6f));
        }
        for (int i = 0; i < 3; ++i) { // smoke curling up
            const float x = 22 + i * 10.0f;
            pen.fill(polyline({{x, 28}, {x - 3, 23}, {x + 1, 18}, {x - 2, 12}}, 1.2f), withAlpha(hex(0xc8c4bc), 0.7f));
        }
    };
}

Glyph glyphFlatBread() {
    return [](const Pen& pen, const Paint& paint) {
        // The same ellipse drawn 3 units lower in dark ink shows the loaf's underside.
        pen.fill(ellipse(32, 38, 23, 13), withAlpha(kInk, 0.5f)); // the underside
        pen.fill(ellipse(32, 35, 23, 13), paint);
        pen.fill(ring(ellipse(32, 35, 19, 10), 0.6f), withAlpha(kInk, 0.35f)); // the raised rim
        for (const Pt& d : {Pt{24, 32}, Pt{32, 30}, Pt{40, 33}, Pt{27, 39}, Pt{36, 39}, Pt{44, 37}, Pt{20, 37}})
            pen.fill(circle(d.x, d.y, 1.2f), withAlpha(kInk, 0.55f)); // docking pricks
        pen.fill(ellipse(28, 29, 7, 2.5f), withAlpha(kWhite, 0.3f));
    };
}

// A pair of tallow candles hanging from their joined wick.
Glyph glyphCandlePair() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(polyline({{23, 18}, {27, 9}, {32, 7}, {37, 9}, {41, 18}}, 0.9f), withAlpha(kInk, 0.85f));
        for (const auto& [x, tilt] : std::initializer_list<std::pair<float, float>>{{22, -2.5f}, {42, 2.5f}}) {
            // tilt shifts only the bottom corners, so the two candles hang splayed outward from
            // the wick.
            const Sdf candle = polygon({{x - 5, 18}, {x + 5, 18}, {x + 5 + tilt, 54}, {x - 5 + tilt, 54}});
            pen.fill(candle, paint);
            pen.fill(ellipse(x, 18, 5, 1.6f), withAlpha(kWhite, 0.45f));
            pen.fill(intersect(candle, segment(x - 2, 20, x - 2 + tilt, 52, 1.0f)), withAlpha(kWhite, 0.3f));
            pen.fill(ellipse(x + 3.5f + tilt * 0.3f, 26, 1.3f, 3.5f), paint); // a drip
        }
    };
}

Glyph glyphPeatBrick() {
    return [](const Pen& pen, const Paint& paint) {
        const Sdf top = polygon({{10, 26}, {36, 16}, {54, 24}, {28, 34}});
        const Sdf front = polygon({{10, 26}, {28, 34}, {28, 50}, {10, 42}});
        const Sdf side = polygon({{28, 34}, {54, 24}, {54, 40}, {28, 50}});
        pen.fill(unite(unite(top, front), side), paint);
        // Top, side and front are darkened by different amounts, which gives the brick its
        // three-sided look.
        pen.fill(top, withAlpha(kWhite, 0.18f));
        pen.fill(side, withAlpha(kInk, 0.3f));
        pen.fill(front, withAlpha(kInk, 0.5f));
        for (int i = 0; i < 9; ++i) { // fibres of the dried peat
            // Hashes with a fixed seed give the same nine scatter positions on every run; % 100
            // turns them into fractions 0 to 0.99.
            const float u = (hash3(i, 1, 91) % 100) / 100.0f, v = (hash3(i, 2, 91) % 100) / 100.0f;
            // One fibre goes on the side face and one on the front face, each placed from the same
            // u and v.
            const float x = 31 + 20 * u, y = 36 + 10 * v - 10 * u;
            pen.fill(segment(x, y, x + 3, y - 1, 0.4f), withAlpha(kInk, 0.5f));
            const float fx = 13 + 12 * u, fy = 30 + 12 * v + 4 * u;
            pen.fill(segment(fx, fy, fx + 2.5f, fy + 1, 0.4f), withAlpha(kInk, 0.5f));
        }
        pen.fill(ring(unite(unite(top, front), side), 0.5f), withAlpha(kInk, 0.6f));
    };
}

Glyph glyphFeather() {
    return [](const Pen& pen, const Paint& paint) {
        const Slant k(12, 54, 52, 10);
        std::vector<Pt> vane;
        // The outline goes down one side of the vane and back up the other, giving a closed
        // polygon. The sine's 0.25 phase keeps the base of the vane about 1.85 wide, while the tip
        // nearly closes.
        for (int i = 0; i <= 12; ++i) { // down one side of the vane and back up the other
            const float s = 14 + 44 * i / 12.0f;
            vane.push_back(k.at(s, 7.5f * std::sin(kPi * i / 12.0f * 0.9f + 0.25f)));
        }
        for (int i = 12; i >= 0; --i) {
            const float s = 14 + 44 * i / 12.0f;
            vane.push_back(k.at(s, -5.5f * std::sin(kPi * i / 12.0f * 0.9f + 0.25f)));
        }
        const Sdf body = polygon(vane);
        pen.fill(body, paint);
        for (float s : {28.0f, 37.0f}) { // splits in the vane
            const Pt a = k.at(s, 8), b = k.at(s + 5, 1);
            // The splits are clipped to the vane grown by 1 unit, so their ends stop just past its
            // edge.
            pen.fill(intersect(grow(body, 1), segment(a.x, a.y, b.x, b.y, 0.8f)), withAlpha(kInk, 0.8f));
        }
        for (int i = 0; i < 5; ++i) {
            const float s = 20 + i * 7.0f;
            const Pt a = k.at(s, 0), b = k.at(s - 4, -4);
            pen.fill(segment(a.x, a.y, b.x, b.y, 0.35f), withAlpha(kInk, 0.35f));
        }
        // The quill runs the full 58 units, drawn last over the vane.
        pen.fill(k.bar(0, 58, 0.9f), withAlpha(kParchment, 1.0f)); // the quill
    };
}

Glyph glyphTallowCoin() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(circle(32, 32, 20), paint);
        pen.fill(ring(circle(32, 32, 17), 0.8f), withAlpha(kInk, 0.5f));
        // The guild's seal of red wax, pressed with a candle.
        const Sdf wax = polygon({{32, 20}, {38, 22}, {44, 28}, {43, 36}, {38, 43}, {31, 44}, {24, 41}, {20, 34}, {22, 25}});
        pen.fill(wax, sphere(hex(0xa82a20), 30, 30, 14));
        pen.fill(ring(circle(32, 32, 8.5f), 0.6f), withAlpha(kInk, 0.5f));
        // A small candle and flame are pressed into the middle of the seal.
        pen.fill(box(30, 31, 34, 39, 0.8f), withAlpha(kCandle, 0.8f));
        pen.fill(flameShape(32, 27, 0.28f), withAlpha(kCandle, 0.9f));
    };
}

// A bundle of oilcloth knotted over a carrying stick.
Glyph glyphClothBundle() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(segment(8, 14, 56, 38, 1.8f), vertical(hex(0xa07a48), hex(0x5e4226), 14, 38)); // the stick
        // The body is a rounded box joined to a trapezoid neck; the two ear polygons are the
        // knot's loose ends.
        const Sdf body = unite(box(12, 30, 48, 56, 11), polygon({{22, 32}, {38, 32}, {34, 24}, {26, 24}}));
        pen.fill(body, paint);
        pen.fill(polygon({{28, 24}, {16, 14}, {20, 22}}), paint); // the knot's ears
        pen.fill(polygon({{32, 24}, {44, 12}, {42, 22}}), paint);
        pen.fill(ellipse(30, 24, 4, 2.6f), shade(hex(0x8a8a52), 0.6f));
        // The fold lines are clipped to the body so they stay on the cloth.
        pen.fill(intersect(body, arc(30, 20, 18, kPi * 0.55f, kPi * 0.8f, 0.6f)), withAlpha(kInk, 0.45f)); // folds
        pen.fill(intersect(body, arc(30, 20, 20, kPi * 0.2f, kPi * 0.42f, 0.6f)), withAlpha(kInk, 0.45f));
        pen.fill(ellipse(22, 40, 4, 6), withAlpha(kWhite, 0.3f)); // the oiled sheen
    };
}

// A parcel of sacking tied up with cord.
Glyph glyphSackParcel() {
    return [](const Pen& pen, const Paint& paint) {
        // Growing the quadrilateral by 3.5 rounds its corners the way sacking sags.
        const Sdf parcel = grow(polygon({{15, 25}, {47, 21}, {50, 43}, {18, 47}}), 3.5f);
        pen.fill(parcel, paint);
        for (int i = 0; i < 14; ++i) { // the coarse weave, both ways
            const float y = 18 + i * 2.5f, x = 10 + i * 3.4f;
            // Fourteen lines each way, clipped to the parcel, make the coarse weave at 18% ink.
            pen.fill(intersect(parcel, segment(8, y, 58, y - 4, 0.25f)), withAlpha(kInk, 0.18f));
            pen.fill(intersect(parcel, segment(x, 14, x + 4, 58, 0.25f)), withAlpha(kInk, 0.18f));
        }
        const Rgba cord = hex(0x5a3c1e);
        // The cords are clipped to the parcel grown by half a unit, so they wrap just over its
        // edge.
        pen.fill(intersect(grow(parcel, 0.5f), segment(30, 10, 33, 56, 1.4f)), cord);
        pen.fill(intersect(grow(parcel, 0.5f), segment(4, 37, 60, 30, 1.4f)), cord);
        pen.fill(circle(31.5f, 33.5f, 2.8f), cord); // the knot
        pen.fill(polyline({{32, 34}, {37, 40}, {36, 47}}, 1.0f), cord);
        pen.fill(polyline({{31, 34}, {25, 39}, {23, 45}}, 1.0f), cord);
        pen.fill(ring(parcel, 0.5f), withAlpha(kInk, 0.6f));
    };
}

// A sheet nailed up, with a heading and lines of writing.
Glyph glyphNotice() {
    return [](const Pen& pen, const Paint& paint) {
        // The lower right corner is cut away here and filled back below in a darker tone as the
        // curled-up corner.
        const Sdf sheet = cut(polygon({{15, 12}, {49, 10}, {51, 54}, {17, 56}}), polygon({{51, 44}, {51, 56}, {40, 57}}));
        pen.fill(sheet, paint);
        pen.fill(polygon({{51, 44}, {40, 55}, {43, 46}}), shade(hex(0xe0d0a0), 0.75f)); // the corner curled up
        pen.fill(segment(22, 22, 42, 21, 1.4f), withAlpha(kInk, 0.85f)); // the heading
        for (int i = 0; i < 5; ++i) {
            const float y = 29 + i * 4.5f, end = i == 4 ? 32.0f : 43.0f - (i % 2) * 3.0f;
            pen.fill(segment(21, y, end, y - 0.4f, 0.6f), withAlpha(kInk, 0.6f));
        }
        pen.fill(circle(32, 15, 2.0f), sphere(hex(0x8a8a8a), 31, 14, 2.5f)); // the nail
    };
}

// Open jaws with their teeth.
Glyph glyphJaws() {
    return [](const Pen& pen, const Paint& paint) {
        // The upper jaw's circle is centred below (y 45) and the lower one above (y 19), so the
        // two circles overlap in a lens that forms the open maw.
        constexpr float r = 26, upperY = 45, lowerY = 19, a0 = 0.17f * kPi, a1 = 0.83f * kPi;
        pen.fill(intersect(circle(32, upperY, r), circle(32, lowerY, r)), hex(0x3a1410)); // the maw
        const Rgba teethColour = hex(0xd8c49a); // stained the colour of peat
        auto teeth = [&](float cy, float sign, int count) {
            for (int i = 0; i < count; ++i) {
                // Teeth are spaced evenly over the arc from a0 to a1. The negative sign puts the
                // upper teeth on the top arc of the circle centred at 45, since y points down.
                const float a = sign * (a0 + (a1 - a0) * (i + 0.5f) / count);
                const float x = 32 + r * std::cos(a), y = cy + r * std::sin(a);
                // n points from the tooth's base toward the circle's centre, into the mouth, and
                // the tip goes len along it; t spans the base.
                const float nx = (32 - x) / r, ny = (cy - y) / r, tx = -ny, ty = nx;
                // The second tooth from each end is a fang, longer and wider.
                const bool fang = i == 1 || i == count - 2;
                const float len = fang ? 11.0f : 6.5f, w = fang ? 2.8f : 2.2f;
                pen.fill(polygon({{x + tx * w, y + ty * w}, {x - tx * w, y - ty * w}, {x + nx * len, y + ny * len}}), teethColour);
            }
        };
        teeth(upperY, -1, 6);
        teeth(lowerY, 1, 5);
        // The jaws are drawn over the teeth's bases on a radius 2.5 wider, covering their roots.
        pen.fill(arc(32, upperY, r + 2.5f, -a1, -a0, 3.0f), paint); // the upper jaw
        pen.fill(arc(32, lowerY, r + 2.5f, a0, a1, 3.0f), paint);   // the lower jaw
        pen.fill(arc(32, upperY, r - 0.2f, -a1 + 0.12f, -a0 - 0.12f, 0.5f), withAlpha(kInk, 0.5f)); // the gum lines
        pen.fill(arc(32, lowerY, r - 0.2f, a0 + 0.12f, a1 - 0.12f, 0.5f), withAlpha(kInk, 0.5f));
    };
}

// ---------------------------------------------------------------- icons of the skills

// An eye over rippling water: feeling where the water moves under the reeds.
Glyph glyphEyeOverWater() {
    return [](const Pen& pen, const Paint& paint) {
        // As in glyphEye, two intersecting circles make the almond, here set higher to leave room
        // for the water.
        pen.fill(intersect(circle(32, 39, 24), circle(32, 5, 24)), paint); // the eye
        pen.fill(circle(32, 22, 6.5f), hex(0x3f6266));                     // a water-green iris
        pen.fill(ellipse(32, 22, 1.8f, 5.0f), kInk);                        // its slit, like a fish's
        pen.fill(circle(29.8f, 19.8f, 1.3f), kWhite);
        for (int i = 0; i < 3; ++i) { // the ripples, shorter further down
            // Each ripple sits 7 units lower and 3.5 units narrower, with a thinner stroke, as in
            // a view toward the horizon.
            const float y = 39 + i * 7.0f, half = 21 - i * 3.5f;
            std::vector<Pt> wave;
            for (int j = 0; j <= 16; ++j) {
                const float x = 32 - half + 2 * half * j / 16.0f;
                wave.push_back({x, y + 1.6f * std::sin((x + i * 5) * 0.42f)});
            }
            pen.fill(polyline(wave, 1.5f - i * 0.2f), paint);
        }
    };
}

// A shield with a candle flame burning on it.
Glyph glyphFlameShield() {
    return [](const Pen& pen, const Paint& paint) {
        const Sdf shield = polygon({{14, 11}, {32, 8}, {50, 11}, {50, 30}, {47, 40}, {40, 49}, {32, 56}, {24, 49}, {17, 40}, {14, 30}});
        pen.fill(shield, paint);
        // Shrinking the shield by 3 before ringing draws an inner rim that follows the outline.
        pen.fill(ring(grow(shield, -3.0f), 0.7f), withAlpha(kInk, 0.55f)); // the rim
        pen.fill(flameShape(32, 30, 0.9f), radial(kWhite, kCandle, 32, 34, 12)); // the flame
        pen.fill(flameShape(32, 33, 0.38f), withAlpha(kWhite, 0.8f));
        pen.fill(segment(32, 38, 32, 44, 0.8f), kInk); // the wick
        pen.fill(box(27, 44, 37, 50, 1.5f), withAlpha(kWhite, 0.55f)); // the tallow under it
    };
}

// A spear driven forward, with the rush of the lunge behind it.
Glyph glyphSpearThrust() {
    return [](const Pen& pen, const Paint& paint) {
        const Slant k(6, 47, 56, 25);
        pen.fill(k.bar(6, 32, 2.8f), paint); // the haft
        pen.fill(k.bar(30, 34, 3.7f), paint); // the socket
        pen.fill(k.shape({{33, -4.2f}, {40, -5.0f}, {51, 0}, {40, 5.0f}, {33, 4.2f}}), paint); // the head
        const Pt a = k.at(35, 0), b = k.at(48, 0);
        pen.fill(segment(a.x, a.y, b.x, b.y, 0.5f), withAlpha(kWhite, 0.6f));
        // Each tuple is (start s, end s, offset across): four streaks behind the spearhead.
        for (const auto& [s0, s1, t] : std::initializer_list<std::tuple<float, float, float>>{
                 {0, 14, -8.0f}, {4, 22, 7.5f}, {-4, 6, -14.0f}, {2, 12, 13.5f}}) { // the rush of the lunge
            const Pt p = k.at(s0, t), q = k.at(s1, t);
            pen.fill(segment(p.x, p.y, q.x, q.y, 1.0f), withAlpha(kParchment, 0.75f));
        }
        for (int i = 0; i < 3; ++i) { // the strike at the point
            const float a0 = -0.5f + i * 0.5f;
            // Three rays fan out from just ahead of the tip, spread over ±0.5 radians.
            const Pt p = k.at(52 + 2 * std::cos(a0), 5 * std::sin(a0)), q = k.at(52 + 7 * std::cos(a0), 12 * std::sin(a0));
            pen.fill(segment(p.x, p.y, q.x, q.y, 1.1f), kCandle);
        }
    };
}

// Reed stalks with a line of footprints passing between them.
Glyph glyphReedsAndFootprints() {
    return [](const Pen& pen, const Paint& paint) {
        for (const auto& [x, top, lean] : std::initializer_list<std::tuple<float, float, float>>{
                 {10, 14, -2.0f}, {16, 20, 1.5f}, {52, 12, 2.0f}, {57, 22, -1.0f}}) {
            // Each reed leans by its own amount and ends in a seed head with a short spike above
            // it.
            pen.fill(segment(x, 58, x + lean, top + 8, 1.2f), paint);
            pen.fill(ellipse(x + lean, top + 4, 2.1f, 5.5f), paint); // the seed head
            pen.fill(segment(x + lean, top - 1, x + lean, top - 4, 0.5f), paint);
        }
        for (int i = 0; i < 3; ++i) { // left, right, left, climbing the picture
            // side alternates −1, +1, −1, so the footprints step left, right, left, each 15 units
            // higher.
            const float side = i % 2 ? 1.0f : -1.0f, cx = 32 + 4.5f * side, cy = 50 - i * 15.0f;
            pen.fill(ellipse(cx, cy - 2.0f, 3.4f, 4.6f), paint);             // the ball of the foot
            pen.fill(ellipse(cx + 0.6f * side, cy + 6.4f, 2.5f, 3.0f), paint); // the heel
            for (int toe = 0; toe < 5; ++toe) { // the big toe on the inner side
                // The toes fan over 1.35 radians above the ball of the foot. toe 0 is larger and
                // sits on the inner side, which is mirrored with side.
                const float a = -kPi * 0.5f + side * (-0.95f + toe * 0.45f);
                const float r = toe == 0 ? 1.4f : 1.15f - toe * 0.1f;
                pen.fill(circle(cx + 5.2f * std::cos(a) - 0.4f * side, cy - 2.6f + 6.4f * std::sin(a), r), paint);
            }
        }
    };
}

// A bow drawn to the ear with an arrow on the string.
Glyph glyphDrawnBow() {
    return [](const Pen& pen, const Paint& paint) {
        const Slant k(30, 34, 52, 12); // along the arrow's flight
        std::vector<Pt> limb;
        for (int i = -12; i <= 12; ++i) {
            const float t = i * 2.0f, q = t / 24.0f;
            // The limb bows 9 units forward along the flight at its middle and curves back to the
            // string at the tips.
            limb.push_back(k.at(9 * (1 - q * q), t));
        }
        // The string runs from both tips back to the nock 13 units behind the grip, which draws
        // the bow pulled.
        const Pt top = limb.front(), bottom = limb.back(), nock = k.at(-13, 0);
        pen.fill(polyline({top, nock, bottom}, 0.6f), kParchment); // the string pulled back
        pen.fill(polyline(limb, 2.3f), paint);
        pen.fill(k.shape({{6, -3.5f}, {11, -3.5f}, {11, 3.5f}, {6, 3.5f}}), paint); // the grip
        for (const Pt& tip : {top, bottom}) pen.fill(circle(tip.x, tip.y, 2.0f), paint);
        // The arrow runs from the nock at −14 to 20, and its head reaches 27.
        pen.fill(k.bar(-14, 20, 1.1f), paint); // the arrow
        pen.fill(k.shape({{18, -3.6f}, {27, 0}, {18, 3.6f}, {19.5f, 0}}), paint);
        for (float t : {-1.0f, 1.0f})
            pen.fill(k.shape({{-13, 0.8f * t}, {-11, 4.5f * t}, {-4, 4.0f * t}, {-3, 0.8f * t}}), hex(0xc4ccd2));
    };
}

// ---------------------------------------------------------------- editor and launcher icons

Glyph glyphDoor() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(ring(box(14, 12, 38, 52, 2), 2), paint);
        // The arrow is the shared right-pointing arrow shifted 8 units right so it goes out
        // through the doorway.
        glyphArrow(0)(pen.offset(8, 0), paint);
    };
}

Glyph glyphFloppy() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(polygon({{14, 14}, {44, 14}, {50, 20}, {50, 50}, {14, 50}}), paint);
        pen.fill(box(22, 14, 40, 26, 1), withAlpha(kInk, 0.8f));
        pen.fill(box(20, 34, 44, 50, 1), withAlpha(kWhite, 0.9f));
    };
}

Glyph glyphFolder() {
    return shapeGlyph(unite(polygon({{12, 20}, {26, 20}, {30, 24}, {52, 24}, {52, 48}, {12, 48}}), box(12, 28, 52, 48, 2)));
}

Glyph glyphBall(bool moving, bool off) {
    return [=](const Pen& pen, const Paint& paint) {
        // moving adds motion lines on the left; off adds a red strike.
        pen.fill(circle(36, 32, 12), paint);
        if (moving)
            for (float y : {24.0f, 32.0f, 40.0f}) pen.fill(segment(10, y, 20, y, 1.5f), paint);
        if (off) pen.fill(segment(14, 50, 52, 12, 2.5f), kBlood);
    };
}

Glyph glyphBulb(bool off) {
    return [=](const Pen& pen, const Paint& paint) {
        pen.fill(unite(circle(32, 26, 13), polygon({{24, 34}, {40, 34}, {37, 44}, {27, 44}})), paint);
        pen.fill(box(26, 45, 38, 52, 2), withAlpha(kInk, 0.8f));
        if (off) pen.fill(segment(14, 52, 50, 12, 2.5f), kBlood);
    };
}

Glyph glyphGear() {
    return [](const Pen& pen, const Paint& paint) {
        // Eight teeth are capsules from radius 12 to 20 joined to a disc of 14, with a hole of 6
        // cut out afterwards.
        Sdf teeth = circle(32, 32, 14);
        for (int i = 0; i < 8; ++i) {
            const float a = kPi * 2 * i / 8;
            teeth = unite(teeth, segment(32 + 12 * std::cos(a), 32 + 12 * std::sin(a), 32 + 20 * std::cos(a), 32 + 20 * std::sin(a), 3.2f));
        }
        pen.fill(cut(teeth, circle(32, 32, 6)), paint);
    };
}

Glyph glyphCube() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(polygon({{32, 12}, {50, 22}, {50, 42}, {32, 52}, {14, 42}, {14, 22}}), paint);
        pen.fill(polyline({{14, 22}, {32, 32}, {50, 22}}, 0.9f), withAlpha(kInk, 0.7f));
        pen.fill(segment(32, 32, 32, 52, 0.9f), withAlpha(kInk, 0.7f));
    };
}

Glyph glyphNewMap() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(polygon({{16, 10}, {38, 10}, {48, 20}, {48, 54}, {16, 54}}), paint);
        pen.fill(unite(segment(24, 36, 40, 36, 2.5f), segment(32, 28, 32, 44, 2.5f)), hex(0x3f8a2a));
    };
}

Glyph glyphPerson() {
    return shapeGlyph(unite(circle(32, 20, 8), unite(box(22, 30, 42, 46, 6), unite(segment(26, 44, 24, 54, 3), segment(38, 44, 40, 54, 3)))));
}

Glyph glyphHills() {
    return shapeGlyph(unite(polygon({{8, 50}, {26, 20}, {40, 40}, {46, 32}, {58, 50}}), circle(46, 16, 5)));
}

Glyph glyphPotion() {
    return shapeGlyph(unite(circle(32, 40, 13), unite(box(28, 14, 36, 30, 1), box(26, 12, 38, 16, 1))));
}

Glyph glyphWall() {
    return [](const Pen& pen, const Paint& paint) {
        for (int r = 0; r < 4; ++r)
            for (int i = 0; i < 3; ++i) {
                // Odd rows are offset 7 units for the bond, and min keeps each brick's right end
                // at 54.
                const float x = 10 + i * 15.0f + (r % 2 ? 7 : 0), y = 14 + r * 10.0f;
                pen.fill(box(x, y, std::min(x + 13, 54.0f), y + 8, 1), paint);
            }
    };
}

Glyph glyphBrush(float size) {
    return [=](const Pen& pen, const Paint& paint) {
        pen.fill(segment(46, 14, 30, 34, 2.6f), paint);
        pen.fill(ellipse(24, 42, 8, 8), paint);
        // size sets the blob of paint's radius: 3 at 0, 4.8 at 0.6 and 6.6 at 1.2.
        pen.fill(circle(20, 48, 3 + size * 3), withAlpha(kMoss, 1));
    };
}

Glyph glyphBucket() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(polygon({{18, 22}, {44, 22}, {40, 50}, {22, 50}}), paint);
        pen.fill(arc(31, 22, 12, kPi, 2 * kPi, 1.5f), paint);
        pen.fill(ellipse(48, 46, 5, 7), withAlpha(kMoss, 1));
    };
}

Glyph glyphTerrainTool(int kind) { // 0 raise, 1 lower, 2 level, 3 smooth
    return [=](const Pen& pen, const Paint& paint) {
        // Kind 2 (level) is a flat slab, kind 3 (smooth) a gentle mound, and kinds 0 and 1 a peak.
        if (kind == 2)
            pen.fill(box(8, 40, 56, 52, 2), paint);
        else if (kind == 3)
            pen.fill(polygon({{8, 52}, {8, 42}, {20, 36}, {32, 34}, {44, 36}, {56, 42}, {56, 52}}), paint);
        else
            pen.fill(polygon({{8, 52}, {22, 36}, {32, 30}, {42, 36}, {56, 52}}), paint);
        // The raise and lower arrows are the shared arrow turned and moved 14 units up, above the
        // ground.
        if (kind == 0) glyphArrow(-kPi / 2)(pen.offset(0, -14), paint);
        if (kind == 1) glyphArrow(kPi / 2)(pen.offset(0, -14), paint);
        if (kind == 2) pen.fill(unite(segment(12, 24, 52, 24, 2), unite(segment(12, 18, 12, 30, 2), segment(52, 18, 52, 30, 2))), paint);
        if (kind == 3) pen.fill(arc(32, 44, 20, kPi * 1.2f, kPi * 1.8f, 2.0f), paint);
    };
}

Glyph glyphSpeaker() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(polygon({{12, 26}, {22, 26}, {34, 16}, {34, 48}, {22, 38}, {12, 38}}), paint);
        pen.fill(arc(34, 32, 10, -kPi / 3, kPi / 3, 2), paint);
        pen.fill(arc(34, 32, 18, -kPi / 3, kPi / 3, 2), paint);
    };
}

Glyph glyphZoom() {
    return shapeGlyph(unite(ring(circle(28, 28, 13), 3), segment(38, 38, 52, 52, 4)));
}

Glyph glyphPlay() { return shapeGlyph(polygon({{20, 14}, {50, 32}, {20, 50}})); }

Glyph glyphHelp() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(arc(32, 24, 10, -kPi, kPi * 0.45f, 3.2f), paint);
        pen.fill(segment(34, 34, 32, 40, 3.2f), paint);
        pen.fill(circle(32, 49, 3.6f), paint);
    };
}

Glyph glyphShield() {
    return [](const Pen& pen, const Paint& paint) {
        pen.fill(polygon({{32, 10}, {52, 18}, {48, 40}, {32, 54}, {16, 40}, {12, 18}}), paint);
        for (int i = 0; i < 3; ++i) pen.fill(box(22 + i * 7.0f, 36 - i * 6.0f, 27 + i * 7.0f, 42, 1), kBlood);
    };
}

Glyph glyphRaiseVertex() {
    return [](const Pen& pen, const Paint& paint) {
        glyphArrow(-kPi / 2)(pen.offset(0, -6), paint);
        pen.fill(circle(32, 50, 5), paint);
    };
}

Canvas heartIcon(bool filled) {
    Canvas c(32, 32);
    Pen pen(c, 64);
    // Two circles for the lobes and a kite for the point.
    const Sdf heart = unite(unite(circle(22, 24, 12), circle(42, 24, 12)), polygon({{11, 29}, {32, 54}, {53, 29}, {32, 22}}));
    pen.shadow(heart, 1.5f, 3);
    // Filled draws a lit red heart; empty draws only a parchment outline 5 units wide.
    if (filled)
        pen.fill(heart, sphere(hex(0xd2382c), 28, 26, 30));
    else
        pen.fill(ring(heart, 2.5f), kParchment);
    return c;
}

Canvas modTypeIcon(bool totalConversion) {
    Canvas c(32, 32);
    Pen pen(c, 64);
    pen.fill(box(2, 2, 62, 62, 12), vertical(totalConversion ? hex(0x7a3a2a) : hex(0x3a5a2a), totalConversion ? hex(0x4a1e14) : hex(0x1e3414), 2, 62));
    pen.fill(ring(box(3, 3, 61, 61, 11), 2), kBrass);
    // TC uses a smaller 17-pixel size so both letters fit in 32 pixels; "+" uses 26.
    drawTitle(c, totalConversion ? "TC" : "+", kSansBold, totalConversion ? 17 : 26, 16, totalConversion ? 22 : 25, solid(kParchment), withAlpha(kBlack, 0.9f), 0.8f);
    return c;
}

Canvas feedbackButton(bool hover) {
    // Starts from an unlabelled dark button, then adds its own speech bubble and label placed to
    // the right of it.
    Canvas c = letteredButton(128, 32, "", hover, false);
    Pen pen(c, 128);
    const Sdf bubble = unite(ellipse(16, 14, 10, 8), polygon({{10, 19}, {8, 27}, {17, 21}}));
    pen.fill(bubble, hover ? kCandle : kParchment);
    drawTitle(c, "Feedback", kSansBold, 15, 76, 21, solid(hover ? kBrassLight : kParchment), withAlpha(kBlack, 0.9f), 0.8f);
    return c;
}

// The maker's mark in the title menu's lower left corner (drawn 105 px above the bottom).
Canvas makerLogo() {
    Canvas c(256, 64);
    Pen pen(c, 256);
    // A quill in an ink pot beside the name.
    pen.fill(ellipse(31, 56, 14, 5), withAlpha(kBlack, 0.3f), 3.0f);
    // An ink pot beside the lettering, with its quill drawn after it so the quill leans out of the
    // mouth.
    pen.fill(box(19, 38, 43, 55, 5), sphere(hex(0x2a3a4a), 27, 43, 22));
    pen.fill(box(25, 33, 37, 39, 2), hex(0x1a2430));
    pen.fill(polygon({{31, 36}, {58, 7}, {66, 3}, {63, 11}, {35, 39}}), vertical(hex(0xf4efe2), hex(0xb8ae98), 3, 39));
    pen.fill(segment(31, 38, 62, 6, 0.5f), withAlpha(kInk, 0.6f));
    // The name is centred on x 160 at a 32-pixel size, with a small brass line of capitals centred
    // under it.
    drawTitle(c, "Quillwork", kSerifBold, 32, 160, 40, vertical(kParchment, kParchmentDark, 14, 42), withAlpha(kInk, 1.0f), 1.5f);
    drawText(c, "GAMES", kSansBold, 10, 160, 56, solid(kBrass), true);
    return c;
}

Canvas titlePicture() {
    // The main game's picture in the launcher: the fen at dusk with candle-lit windows.
    constexpr int W = 512, H = 256;
    Canvas c(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float v = y / float(H);
            Rgba sky = mix(hex(0x2a2f4a), hex(0xd08a4a), smooth(0.1f, 0.62f, v));
            // The horizon sits at row 150 to 162, moving with one-dimensional noise along x.
            const float horizon = 150 + 12 * fbm(x / 60.0f, 0, 91, 4);
            if (y > horizon) {
                const float n = fbm(x / 40.0f, y / 12.0f, 93, 4);
                sky = mix(hex(0x2c2a1c), hex(0x4a4a2a), n);
                // Water reflects the sky in bands.
                if (fbm(x / 90.0f, y / 20.0f, 95, 3) < 0.45f)
                    sky = mix(hex(0x8a6a4a), hex(0x3a3a4a), smooth(horizon, float(H), float(y)));
            }
            // Below the horizon, water bands where another noise falls under 0.45 and reflect a
            // gradient instead of the dark ground.
            c.at(x, y) = withAlpha(sky, 1);
        }
    Pen pen(c, W);
    pen.fill(circle(380, 120, 26), withAlpha(hex(0xffd8a0), 0.85f), 3.0f);
    // Houses on the skyline with lit windows.
    for (int i = 0; i < 5; ++i) {
        // Five houses 38 pixels apart on a base at row 158, alternating in height, each with a lit
        // window and a soft glow 6 pixels wide.
        const float x = 60 + i * 38.0f, base = 158;
        pen.fill(houseShape(x, base, 26, 16 + (i % 2) * 6.0f), hex(0x18140f));
        pen.fill(box(x - 3, base - 11, x + 3, base - 5, 1), kCandle);
        pen.fill(circle(x, base - 8, 9), withAlpha(kCandle, 0.25f), 6.0f);
    }
    for (int i = 0; i < 40; ++i) {
        const float x = 8 + i * 12.5f + 4 * std::sin(i * 1.7f);
        // Forty reed stems stand along the bottom, spaced and bent by fixed sines so the picture
        // never changes.
        pen.fill(segment(x, 256, x + 3 * std::sin(i * 2.3f), 196 + 18 * std::sin(i * 0.9f), 1.1f), hex(0x14120c));
    }
    drawTitle(c, "Tallowfen", kSerifBold, 64, W / 2.0f, 76, vertical(kBrassLight, hex(0xb07a2a), 30, 80), withAlpha(kInk, 1.0f), 2.5f);
    return c;
}

Canvas creditsBanner() {
    // The launcher's credits: a lantern hung over the reeds at night, the makers' thanks
    // lettered beside it.
    constexpr int W = 512, H = 128;
    Canvas c(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float v = y / float(H);
            Rgba sky = mix(hex(0x141a2c), hex(0x5a3a2a), smooth(0.2f, 1.0f, v));
            // Where the noise passes 0.72, a darker tone blends in as faint cloud.
            if (fbm(x / 50.0f, y / 30.0f, 131, 3) > 0.72f) sky = mix(sky, hex(0x2a3048), 0.5f);
            c.at(x, y) = withAlpha(sky, 1);
        }
    Pen pen(c, W);
    // The lantern's glow, its pole and its body.
    pen.fill(circle(64, 54, 40), withAlpha(kCandle, 0.18f), 24.0f);
    // The pole rises from the bottom, runs right, and drops a short hook to hold the lantern.
    pen.fill(segment(30, 128, 30, 18, 2.0f), hex(0x18140f));
    pen.fill(segment(30, 18, 64, 18, 2.0f), hex(0x18140f));
    pen.fill(segment(64, 18, 64, 34, 1.0f), hex(0x18140f));
    pen.fill(box(54, 34, 74, 66, 4), hex(0x2a2014));
    pen.fill(box(57, 38, 71, 62, 3), kCandle);
    pen.fill(ellipse(64, 50, 3, 7), withAlpha(hex(0xfff4d0), 0.9f), 2.0f);
    for (int i = 0; i < 44; ++i) {
        const float x = 4 + i * 11.7f + 3 * std::sin(i * 1.3f);
        pen.fill(segment(x, 128, x + 4 * std::sin(i * 2.1f), 92 + 14 * std::sin(i * 0.7f), 1.2f), hex(0x0e0c08));
    }
    // The heading and the line under it are both placed around x 300, right of the lantern.
    drawTitle(c, "With thanks", kSerifBold, 44, 300, 62, vertical(kBrassLight, hex(0xb07a2a), 28, 64), withAlpha(kInk, 1.0f), 2.0f);
    drawText(c, "FROM THE MAKERS OF TALLOWFEN", kSansBold, 13, 300, 88, solid(kParchment), true);
    return c;
}

// ---------------------------------------------------------------- stand-by pictures

Canvas bodyPartNotFound() {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) c.at(x, y) = ((x / 8 + y / 8) % 2) ? hex(0xd02cd0) : hex(0x201020);
    drawTitle(c, "?", kSansBold, 44, 32, 48, solid(kWhite), withAlpha(kBlack, 1.0f), 1.5f);
    return c;
}

Canvas crate() {
    Canvas c(64, 64);
    Pen pen(c, 64);
    pen.fill(box(2, 2, 62, 62, 2), wood(hex(0x8a6a44), 101));
    pen.fill(ring(box(3, 3, 61, 61, 2), 2.5f), hex(0x4a3620));
    // Two diagonal planks are drawn over the frame.
    pen.fill(unite(segment(6, 6, 58, 58, 2.5f), segment(58, 6, 6, 58, 2.5f)), hex(0x5a4228));
    return c;
}

Canvas portrait() {
    Canvas c(128, 128);
    Pen pen(c, 128);
    pen.fill(box(0, 0, 128, 128), vertical(hex(0x5a5040), hex(0x2a241c), 0, 128));
    pen.fill(circle(64, 50, 24), hex(0x1a1510));
    // The bust is an ellipse for the shoulders, partly off the bottom, plus a neck box under the
    // head.
    pen.fill(unite(ellipse(64, 118, 44, 34), box(54, 70, 74, 90, 6)), hex(0x1a1510));
    pen.fill(ring(box(2, 2, 126, 126, 4), 2), kBrassDark);
    return c;
}

Canvas groundTile() {
    Canvas c(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // x/32 spans 0 to 8 across the 256 pixels, and period 8 matches that, so the tile
            // repeats seamlessly in both directions.
            const float n = fbm(x / 32.0f, y / 32.0f, 111, 5, 8);
            c.at(x, y) = withAlpha(mix(hex(0x4a3e2c), hex(0x6e6044), n), 1);
        }
    return c;
}

Canvas waterTile() {
    Canvas c(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const float n = fbm(x / 16.0f, y / 16.0f, 121, 4, 8);
            // x/16 with period 8 tiles the noise across 128 pixels. The sine's period along x + y
            // is 64 pixels, so 128 pixels is two whole periods and the bands wrap as well.
            const float band = 0.5f + 0.5f * std::sin((x + y) * kPi / 32 + n * 6);
            // Alpha varies with the noise between 0.55 and 0.80, keeping the water translucent.
            c.at(x, y) = withAlpha(shade(kWater, 0.85f + 0.25f * band), 0.55f + 0.25f * n);
        }
    return c;
}

// ---------------------------------------------------------------- cursors

// The pointer outline every arrow-like cursor shares, tip at (0, 0) in 32-unit space.
Sdf arrowShape() {
    return polygon({{1, 1}, {1, 23}, {6.5f, 18}, {10.5f, 27}, {14, 25.5f}, {10, 16.5f}, {17, 16.5f}});
}

struct CursorArt {
    // The cursor's body in 32 units; it is drawn once grown into a black outline and once with the
    // paint.
    Sdf shape;
    Paint paint;
    // Hot spot in pixels, the point of the cursor that acts on the screen.
    int hotX, hotY;
    std::function<void(const Pen&)> extra; // drawn over the body, e.g. a badge
};

Picture cursorPicture(const CursorArt& art) {
    Canvas c(32, 32);
    Pen pen(c, 32);
    // Growing the shape by 1.1 units and filling it black first makes the outline that keeps
    // cursors visible on any background.
    pen.fill(grow(art.shape, 1.1f), kBlack);
    pen.fill(art.shape, art.paint);
    // Extras such as badges are drawn last, over the body; they draw their own outlines.
    if (art.extra) art.extra(pen);
    Picture p = pic(std::move(c));
    p.hotX = art.hotX;
    p.hotY = art.hotY;
    return p;
}

Sdf doubleArrow(float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
    // u is the unit direction and n the perpendicular. Each head's tip is at an end point, with
    // its base 6 units back and 5 either side.
    const float ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
    auto head = [&](float px, float py, float sx, float sy) {
        return polygon({{px, py}, {px - sx * 6 + nx * 5, py - sy * 6 + ny * 5}, {px - sx * 6 - nx * 5, py - sy * 6 - ny * 5}});
    };
    // The shaft is shortened by 4 at each end so the round caps stay inside the heads.
    return unite(segment(ax + ux * 4, ay + uy * 4, bx - ux * 4, by - uy * 4, 1.4f), unite(head(bx, by, ux, uy), head(ax, ay, -ux, -uy)));
}

Sdf handShape(bool closed) {
    Sdf palm = box(9, 14, 25, 28, 4);
    if (closed) {
        // A closed hand gets a row of knuckles along the top of the palm.
        for (int i = 0; i < 4; ++i) palm = unite(palm, circle(11 + i * 4.3f, 14, 2.6f));
    } else {
        // An open hand gets four fingers 4.3 units apart; the middle two reach y 3 and the outer
        // two y 6.
        for (int i = 0; i < 4; ++i) palm = unite(palm, segment(11 + i * 4.3f, 16, 11 + i * 4.3f, 3 + (i == 1 || i == 2 ? 0 : 3), 2.0f));
    }
    // The thumb slants out to the left from the side of the palm.
    return unite(palm, segment(9, 20, 4, 14, 2.2f));
}

Sdf crosshair() {
    // A ring of radius 9, a centre dot and four ticks that leave a gap between the ring and each
    // tick.
    return unite(unite(ring(circle(16, 16, 9), 1.2f), circle(16, 16, 1.2f)), unite(unite(segment(16, 2, 16, 10, 1.1f), segment(16, 22, 16, 30, 1.1f)),
                                                      unite(segment(2, 16, 10, 16, 1.1f), segment(22, 16, 30, 16, 1.1f))));
}

void blockedBadge(const Pen& pen, float cx, float cy) {
    // A black disc first, so the red no-entry sign reads over any cursor body.
    pen.fill(circle(cx, cy, 6.5f), kBlack);
    pen.fill(ring(circle(cx, cy, 4.6f), 1.3f), hex(0xe0301e));
    pen.fill(segment(cx - 3.2f, cy + 3.2f, cx + 3.2f, cy - 3.2f, 1.3f), hex(0xe0301e));
}

std::map<std::string, Recipe> cursorRecipes() {
    std::map<std::string, Recipe> r;
    const Paint pale = vertical(hex(0xfff8e6), hex(0xd8c9a0), 0, 28);
    const Paint gold = vertical(kBrassLight, kBrass, 0, 28);
    // Each art is copied into its recipe, so the cursor draws only when the recipe runs. Keys have
    // the form ui/mouse_<name>.cur.
    auto add = [&](const std::string& name, CursorArt art) { r["ui/mouse_" + name + ".cur"] = [art] { return cursorPicture(art); }; };
    // The hot spot (1, 1) is the arrow's tip.
    add("0", {arrowShape(), gold, 1, 1, nullptr});
    add("1", {arrowShape(), pale, 1, 1, [](const Pen& pen) { // busy: a small hourglass
                  const Sdf glass = polygon({{20, 18}, {30, 18}, {25, 24}, {30, 30}, {20, 30}, {25, 24}});
                  pen.fill(grow(glass, 1), kBlack);
                  pen.fill(glass, kCandle);
              }});
    add("2", {doubleArrow(16, 2, 16, 30), pale, 16, 16, nullptr});
    add("3", {unite(doubleArrow(16, 2, 16, 30), doubleArrow(2, 16, 30, 16)), pale, 16, 16, nullptr});
    add("4", {doubleArrow(2, 16, 30, 16), pale, 16, 16, nullptr});
    add("5", {doubleArrow(4, 4, 28, 28), pale, 16, 16, nullptr});
    // The open hand's hot spot (14, 4) is near the fingertips.
    add("6", {handShape(false), pale, 14, 4, nullptr});
    add("target", {crosshair(), vertical(hex(0xff8a6a), hex(0xd0301e), 0, 32), 16, 16, nullptr});
    add("8", {unite(segment(16, 5, 16, 27, 1.0f), unite(segment(12, 4, 20, 4, 1.0f), segment(12, 28, 20, 28, 1.0f))), pale, 16, 16, nullptr});
    add("pick", {handShape(true), pale, 11, 12, nullptr});
    // Its hot spot (4, 29) is the lower left tip of the shape.
    add("10", {unite(segment(27, 3, 12, 20, 2.2f), polygon({{4, 30}, {6, 21}, {11, 17}, {15, 21}, {11, 27}})),
               vertical(hex(0xc8a070), hex(0x7d9a45), 0, 30), 4, 29, nullptr});
    // The hot spot (2, 29) is the point of the speech bubble's tail.
    add("talk", {unite(ellipse(17, 12, 13, 9), polygon({{2, 30}, {8, 17}, {14, 19}})), pale, 2, 29, [](const Pen& pen) {
                     for (int i = 0; i < 3; ++i) pen.fill(circle(11 + i * 6.0f, 12, 1.6f), kInk);
                 }});
    add("target_blocked", {crosshair(), vertical(hex(0xb0a8a0), hex(0x6a6460), 0, 32), 16, 16,
                           [](const Pen& pen) { blockedBadge(pen, 24, 24); }});
    add("pick_blocked", {handShape(true), vertical(hex(0xb0a8a0), hex(0x8a8478), 0, 32), 11, 12,
                         [](const Pen& pen) { blockedBadge(pen, 24, 24); }});
    add("walk", {arrowShape(), vertical(hex(0xe6f0c8), hex(0x9ab860), 0, 28), 1, 1, [](const Pen& pen) {
                     const Sdf feet = unite(ellipse(22, 22, 2.6f, 4.2f), ellipse(27, 27, 2.6f, 4.2f));
                     pen.fill(grow(feet, 1), kBlack);
                     pen.fill(feet, hex(0x7d9a45));
                 }});
    // A blade from the upper left with a crossguard and grip toward the lower right; the hot spot
    // is the blade's point at (1, 1).
    add("attack", {unite(polygon({{1, 1}, {9, 3}, {23, 17}, {17, 23}, {3, 9}}), unite(segment(17, 27, 27, 17, 2.0f), segment(23, 23, 30, 30, 2.2f))),
                   vertical(hex(0xf4f4f4), hex(0x9aa0a8), 0, 30), 1, 1, nullptr});
    return r;
}

// ---------------------------------------------------------------- the recipe table

std::map<std::string, Recipe> allRecipes() {
    // Cursor entries come first. A later add with the same path replaces an earlier recipe,
    // because map assignment overwrites.
    std::map<std::string, Recipe> r = cursorRecipes();
    // Wraps a canvas maker in a Picture recipe; the hot spot stays −1, as non-cursors need.
    auto add = [&](const std::string& path, std::function<Canvas()> make) { r[path] = [make] { return pic(make()); }; };
    // Each pair is a 64-pixel medallion with suffix 0 for the normal state and 1 for hover.
    auto pair = [&](const std::string& stem, const Glyph& glyph) {
        add("mainmod/gui/" + stem + "0.png", [glyph] { return medallion(64, false, glyph); });
        add("mainmod/gui/" + stem + "1.png", [glyph] { return medallion(64, true, glyph); });
    };
    pair("logbutton", glyphBook());
    pair("weaponsetbutton", glyphSwap());
    pair("inventorybutton", glyphBag());
    pair("mapbutton", glyphMap());
    pair("newlevel", glyphLevelUp());
    pair("arrowleft", glyphArrow(kPi));
    pair("arrowright", glyphArrow(0));
    pair("exit", glyphCross());
    pair("takeall", glyphTakeAll());
    pair("menubutton", glyphBars());
    pair("minus", glyphMinus());
    pair("plus", glyphPlus());
    pair("reset", glyphReset());
    pair("rotatecw", glyphRotate(true));
    pair("rotateccw", glyphRotate(false));
    pair("backward", glyphChevrons(false));
    pair("forward", glyphChevrons(true));
    for (int hover = 0; hover < 2; ++hover) {
        const std::string n = std::to_string(hover);
        // The small plus and minus use the 32-pixel plate; hover lights the plate and turns the
        // glyph candle-coloured.
        add("mainmod/gui/sminus" + n + ".png", [hover] { return plateIcon(32, glyphMinus(), kPeatLight, hover ? kCandle : kParchment, hover); });
        add("mainmod/gui/splus" + n + ".png", [hover] { return plateIcon(32, glyphPlus(), kPeatLight, hover ? kCandle : kParchment, hover); });
        add("mainmod/gui/button" + n + ".png", [hover] { return letteredButton(128, 32, "", hover, true); });
        add("mainmod/gui/inventoryslot" + n + ".png", [hover] { return slotPicture(hover); });
    }
    const std::pair<const char*, Glyph> tabs[] = {{"general", glyphBag()}, {"paper", glyphScroll()}, {"crafting", glyphHammer()},
                                                  {"skills", glyphFlame()}, {"stats", glyphStats()},  {"talents", glyphTree()}};
    for (const auto& [name, glyph] : tabs) {
        const Glyph g = glyph;
        // For the tabs the suffix runs the other way: 0 is the shown tab and 1 the hidden one.
        add("mainmod/gui/inventorytab_" + std::string(name) + "0.png", [g] { return inventoryTab(g, true); });
        add("mainmod/gui/inventorytab_" + std::string(name) + "1.png", [g] { return inventoryTab(g, false); });
    }
    // Waypoint 0 and 1 are a downward arrow on green, unlit and lit; 2 and 3 are the door on a red
    // plate.
    add("mainmod/gui/waypoint0.png", [] { return plateIcon(64, glyphArrow(kPi / 2), hex(0x3a5a2a), kParchment); });
    add("mainmod/gui/waypoint1.png", [] { return plateIcon(64, glyphArrow(kPi / 2), hex(0x3a5a2a), kCandle, true); });
    add("mainmod/gui/waypoint2.png", [] { return plateIcon(64, glyphDoor(), hex(0x5a3a2a), kParchment); });
    add("mainmod/gui/waypoint3.png", [] { return plateIcon(64, glyphDoor(), hex(0x5a3a2a), kCandle, true); });
    // 128 × 16 meters in their colours; the empty one ignores its colour and draws the dark well.
    add("mainmod/gui/experience.png", [] { return meterBar(128, 16, hex(0xd8a838), false); });
    add("mainmod/gui/healthfull.png", [] { return meterBar(128, 16, kBlood, false); });
    add("mainmod/gui/healthpoisoned.png", [] { return meterBar(128, 16, kPoison, false); });
    add("mainmod/gui/healthempty.png", [] { return meterBar(128, 16, kBlack, true); });
    add("mainmod/gui/healthfull_small.png", [] { return meterBar(64, 8, kBlood, false); });
    add("mainmod/gui/healthpoisoned_small.png", [] { return meterBar(64, 8, kPoison, false); });
    add("mainmod/gui/healthempty_small.png", [] { return meterBar(64, 8, kBlack, true); });
    // Each globe has its own seed so the swirls differ between health, poison and mana.
    add("mainmod/gui/healthmeter.png", [] { return globe(kBlood, 131); });
    add("mainmod/gui/healthmeterpoisoned.png", [] { return globe(kPoison, 133); });
    add("mainmod/gui/manameter.png", [] { return globe(kMana, 137); });
    add("mainmod/gui/quickslots.png", quickSlots);
    // Five columns by ten rows at pitch 49, starting at (6, 11) to match the inventory window's
    // layout.
    add("mainmod/gui/inventoryback.png", [] { return cellPanel(256, 512, 5, 10, 49, 4, 6, 11, 23); });
    add("mainmod/gui/shop.png", shopPanel);
    add("mainmod/gui/container.png", containerPanel);
    add("mainmod/gui/statsback.png", [] { return parchmentPanel(256, 512, 41, true); });
    add("mainmod/gui/dialogueback.png", dialogueBack);
    add("mainmod/gui/newleveldialog0.png", newLevelDialog);
    add("mainmod/gui/noncombat.png", [] {
        Canvas c(64, 64);
        Pen pen(c, 64);
        pen.fill(circle(50, 14, 11), sphere(hex(0x3f8a2a), 48, 12, 12));
        pen.fill(ellipse(50, 14, 3, 7), kParchment);
        return c;
    });
    add("mainmod/gui/minimapplayer.png", [] {
        Canvas c(16, 16);
        Pen pen(c, 16);
        pen.fill(circle(8, 8, 6.5f), kBlack);
        pen.fill(circle(8, 8, 5), sphere(kCandle, 7, 7, 6));
        return c;
    });
    add("mainmod/gui/food.png", foodIcon);
    add("mainmod/gui/inventorycoins.png", [] {
        Canvas c(64, 64);
        glyphCoinStack()(Pen(c, 64), solid(kBrass));
        return c;
    });
    add("mainmod/gui/coin.png", [] { return coinIcon(32); });
    add("mainmod/gui/mana.png", [] { return manaIcon(32); });
    add("mainmod/gui/quest.png", [] { return questIcon(false); });
    add("mainmod/gui/questpassed.png", [] { return questIcon(true); });
    add("mainmod/gui/sun.png", sunIcon);
    add("mainmod/gui/moon.png", moonIcon);
    add("mainmod/gui/minimap.png", minimapFrame);
    add("mainmod/gui/minimapreveal.png", [] { return softDisc(64, 0.5f, 1.0f); });
    add("mainmod/gui/minimapalpha.png", [] { return softDisc(256, 0.9f, 0.97f); });
    add("mainmod/gui/inventoryflash.png", flashGlow);
    add("mainmod/gui/combatmode.png", combatModeIcon);
    // Index i is also the kind passed to highlightIcon, so entry 4 is drawn as the chevron.
    const Rgba highlight[5] = {kCandle, hex(0x6ac0e0), hex(0x8ad04a), hex(0xe0503a), kCandle};
    for (int i = 0; i < 5; ++i) {
        const Rgba colour = highlight[i];
        add("mainmod/gui/highlight" + std::to_string(i) + ".png", [colour, i] { return highlightIcon(colour, i); });
    }
    for (int i = 0; i < 3; ++i) add("mainmod/gui/attack" + std::to_string(i) + ".png", [i] { return attackIcon(i); });
    add("mainmod/gui/infinity.png", infinityIcon);
    add("mainmod/gui/attack_reticle.png", reticle);
    add("mainmod/gui/logo.png", logo);
    const char* talentNames[] = {"talentbutton", "talentbutton2", "talentbutton3", "talentbutton4", "talentbutton5", "talentbutton6"};
    // The array index is the kind handed to talentButton, so talentbutton6 gets kind 5, the lock
    // overlay.
    for (int i = 0; i < 6; ++i) add("mainmod/gui/" + std::string(talentNames[i]) + ".png", [i] { return talentButton(i); });

    // A .jpg path, so writeGuiPictures encodes it with the JPEG encoder.
    add("mainmod/mainmap/back.jpg", worldMap);
    add("mainmod/mainmap/circle1.png", [] { return areaCircle(false); });
    add("mainmod/mainmap/circle2.png", [] { return areaCircle(true); });
    add("mainmod/mainmap/areacomplete.png", areaComplete);
    const char* places[] = {"village", "hamlet", "landing", "ruin"};
    for (int i = 0; i < 4; ++i) add("mainmod/mainmap/" + std::string(places[i]) + ".png", [i] { return locationIcon(i); });

    const std::pair<const char*, std::pair<Glyph, Rgba>> talents[] = {
        {"attack_punch", {glyphFist(), hex(0xc88a5a)}},   {"reedwalker", {glyphReedFoot(), kMoss}},
        {"eelhand", {glyphEel(), hex(0x6a8a8a)}},          {"peatburner", {glyphPeatFire(), hex(0xd8782a)}},
        {"fogsight", {glyphEye(), hex(0xa8b8c8)}},         {"tallowchandler", {glyphCandle(), hex(0xe8d8a8)}},
        {"bogiron", {glyphIngot(), hex(0x9a6a4a)}},        {"lanternkeeper", {glyphLantern(), kBrass}},
    };
    for (const auto& [name, art] : talents) {
        const auto a = art;
        // Talent icons live in the items folder and share talentIcon with the item icons below.
        add("mainmod/graphics/items/" + std::string(name) + ".png", [a] { return talentIcon(a.first, a.second); });
    }
    // The item icons: the demo world's shield, salve, basket, torch and pelt, then the
    // fen's everyday things, then the skills (Strike shows the talents' fist); and the
    // paper the Causeway Notice is read on.
    const std::pair<const char*, std::pair<Glyph, Rgba>> demoItems[] = {
        {"reed_shield", {glyphRoundShield(), hex(0xb0964e)}}, {"marsh_salve", {glyphSalvePot(), hex(0xa87a52)}},
        {"eel_basket", {glyphEelBasket(), hex(0xc09a5a)}},    {"rush_torch", {glyphRushTorch(), hex(0x8a6038)}},
        {"hound_pelt", {glyphPelt(), hex(0x8a6a48)}},
        {"reed_knife", {glyphReedKnife(), hex(0xa8b0b4)}},         {"eel_spear", {glyphEelSpear(0), hex(0xa89878)}},
        {"old_eel_spear", {glyphEelSpear(1), hex(0x9a7458)}},     {"cracked_eel_spear", {glyphEelSpear(2), hex(0x8a7a64)}},
        {"reed_bow", {glyphReedBow(), hex(0xb08a50)}},            {"reed_arrow", {glyphReedArrow(), hex(0xb8a070)}},
        {"oilskin_coat", {glyphCoat(), hex(0xa89a58)}},           {"wardens_cloak", {glyphCloak(), hex(0x7a8c6a)}},
        {"smoked_eel", {glyphSmokedEel(), hex(0xb07a3a)}},        {"rush_bread", {glyphFlatBread(), hex(0xc89a5c)}},
        {"tallow_candle", {glyphCandlePair(), hex(0xb8a470)}},    {"peat_brick", {glyphPeatBrick(), hex(0x7a5a3c)}},
        {"heron_feather", {glyphFeather(), hex(0x9aa4ae)}},       {"tallow_coin", {glyphTallowCoin(), hex(0xd8c48a)}},
        {"fen_bundle", {glyphClothBundle(), hex(0x8a8a52)}},      {"shed_bundle", {glyphSackParcel(), hex(0xb09868)}},
        {"causeway_notice", {glyphNotice(), hex(0xe0d0a0)}},      {"hound_jaws", {glyphJaws(), hex(0x8a6a4a)}},
        {"eel_sense", {glyphEyeOverWater(), hex(0x7aa4a8)}},      {"tallow_ward", {glyphFlameShield(), hex(0xb89a62)}},
        {"spear_lunge", {glyphSpearThrust(), hex(0xa89878)}},     {"reed_walk", {glyphReedsAndFootprints(), hex(0x9aac66)}},
        {"loose", {glyphDrawnBow(), hex(0xb08a50)}},
    };
    // Each name becomes an items-folder path; the glyph and tint pair are copied into the recipe.
    for (const auto& [name, art] : demoItems) {
        const auto a = art;
        add("mainmod/graphics/items/" + std::string(name) + ".png", [a] { return talentIcon(a.first, a.second); });
    }
    // A plain parchment panel without the ornament rules, for reading documents on.
    add("mainmod/graphics/documents/notice_paper.png", [] { return parchmentPanel(512, 512, 67, false); });
    add("mainmod/graphics/bodypartNotFound.png", bodyPartNotFound);
    add("mainmod/graphics/object/default.png", crate);
    add("mainmod/graphics/portraits/default.jpg", portrait);
    add("mainmod/graphics/terrain/default.png", groundTile);
    add("mainmod/graphics/terrain/water4.png", waterTile);

    add("ui/feedback0.png", [] { return feedbackButton(false); });
    add("ui/feedback1.png", [] { return feedbackButton(true); });
    add("ui/quillwork3.png", makerLogo);
    add("ui/like.png", [] { return heartIcon(false); });
    add("ui/like2.png", [] { return heartIcon(true); });
    add("ui/maingame.jpg", titlePicture);
    add("ui/credits.png", creditsBanner);
    add("ui/playtallowfen.png", [] { return letteredButton(256, 64, "Play Tallowfen", false, false); });
    add("ui/modtypemod.png", [] { return modTypeIcon(false); });
    add("ui/modtypetc.png", [] { return modTypeIcon(true); });
    // One dark plate colour for every editor and tool icon.
    const Rgba plate = hex(0x3a3026);
    const std::pair<const char*, Glyph> editor[] = {
        {"exiticon", glyphDoor()},           {"save", glyphFloppy()},          {"load", glyphFolder()},
        {"physicsonicon", glyphBall(true, false)}, {"physicsofficon", glyphBall(false, true)}, {"lightonofficon", glyphBulb(true)},
        {"settingsicon", glyphGear()},       {"objecticon", glyphCube()},      {"newmapicon", glyphNewMap()},
        {"boticon", glyphPerson()},          {"terrainicon", glyphHills()},    {"itemicon", glyphPotion()},
        {"lighticon", glyphBulb(false)},     {"wallicon", glyphWall()},        {"floortoolsicon", glyphBrush(0.5f)},
        {"soundicon", glyphSpeaker()},       {"zoomicon", glyphZoom()},        {"playicon", glyphPlay()},
        {"scriptobject", glyphScroll()},     {"reseticon", glyphReset()},      {"helpicon", glyphHelp()},
        {"difficultyicon", glyphShield()},   {"raiseicon", glyphRaiseVertex()},
    };
    for (const auto& [name, glyph] : editor) {
        const Glyph g = glyph;
        // Editor icons are 32-pixel plates with parchment glyphs and no lit state.
        add("ui/" + std::string(name) + ".png", [g, plate] { return plateIcon(32, g, plate, kParchment); });
    }
    const std::pair<const char*, Glyph> tools[] = {
        {"paint_0", glyphBrush(0)},          {"paint_1", glyphBrush(0.6f)},    {"paint_2", glyphBrush(1.2f)},
        {"paint_3", glyphBucket()},          {"paint_texture", glyphBrush(0.6f)}, {"terrain_raise", glyphTerrainTool(0)},
        {"terrain_lower", glyphTerrainTool(1)}, {"terrain_level", glyphTerrainTool(2)}, {"terrain_smooth", glyphTerrainTool(3)},
    };
    for (const auto& [name, glyph] : tools) {
        const Glyph g = glyph;
        const std::string base = name;
        // The numbered paint tools add "lit" directly, giving paint_0lit; paint_texture and the
        // terrain tools add "_lit".
        const std::string lit = base.rfind("paint_", 0) == 0 && base != "paint_texture" ? base + "lit" : base + "_lit";
        add("ui/" + base + ".png", [g, plate] { return plateIcon(32, g, plate, kParchment); });
        add("ui/" + lit + ".png", [g, plate] { return plateIcon(32, g, plate, kCandle, true); });
    }
    return r;
}

// ---------------------------------------------------------------- encoders

uint8_t byteOf(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); }

// v & (v − 1) clears the lowest set bit, so it is zero only for a single bit: 64 & 63 = 0, but 96
// & 95 = 64.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// Alpha is judged after rounding to bytes, so 0.999 rounds to 255 and counts as opaque; only such
// canvases are written as RGB.
bool opaque(const Canvas& c) {
    for (const Rgba& p : c.px)
        if (byteOf(p.a) != 255) return false;
    return true;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::error_code ec;
    // Missing folders are created first. A failure there is not reported here; the fopen below
    // then fails and reports the path.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    // Both the byte count and the close are checked, since a buffered write can fail only when the
    // file is closed.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

void pngToMemory(png_structp png, png_bytep data, png_size_t length) {
    // The io pointer is the output vector given to png_set_write_fn, and each chunk libpng writes
    // is appended to it.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// libpng reports errors by longjmp: this frame holds nothing but its arguments.
bool writePngRows(const std::vector<uint8_t>& rows, int w, int h, bool rgb, std::vector<uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A libpng error jumps back here. Only the png and info structs need freeing, so nothing with
    // a destructor lives in this frame.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // Cleared only after setup succeeds; a partly written stream from the error path is left in
    // out.
    out.clear();
    png_set_write_fn(png, &out, pngToMemory, nullptr);
    // Level 6 trades some size for speed.
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, const_cast<png_bytep>(&rows[static_cast<size_t>(y) * static_cast<size_t>(w) * (rgb ? 3 : 4)]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool encodePngRgba(const Canvas& c, std::vector<uint8_t>& out) {
    // A fully opaque canvas drops the alpha channel and is written as 3-byte RGB.
    const bool rgb = opaque(c);
    const int channels = rgb ? 3 : 4;
    std::vector<uint8_t> rows(static_cast<size_t>(c.w) * c.h * channels);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const Rgba& p = c.px[static_cast<size_t>(y) * c.w + x];
            uint8_t* o = &rows[(static_cast<size_t>(y) * c.w + x) * channels];
            const uint8_t a = byteOf(p.a);
            // Fully transparent pixels get zero colour, so they all encode as identical bytes
            // whatever the canvas held under them.
            const bool clear = !rgb && a == 0;
            o[0] = clear ? 0 : byteOf(p.r);
            o[1] = clear ? 0 : byteOf(p.g);
            o[2] = clear ? 0 : byteOf(p.b);
            if (!rgb) o[3] = a;
        }
    return writePngRows(rows, c.w, c.h, rgb, out);
}

bool encodeJpegRgb(const Canvas& c, std::vector<uint8_t>& out) {
    std::vector<uint8_t> rgb(static_cast<size_t>(c.w) * c.h * 3);
    for (size_t i = 0; i < c.px.size(); ++i) {
        const Rgba& p = c.px[i];
        // Colour times alpha composites the canvas over black, because JPEG has no alpha.
        rgb[i * 3] = byteOf(p.r * p.a);
        rgb[i * 3 + 1] = byteOf(p.g * p.a);
        rgb[i * 3 + 2] = byteOf(p.b * p.a);
    }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates and grows the output buffer itself, updating buffer and size as
    // compression runs.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(c.w);
    cinfo.image_height = static_cast<JDIMENSION>(c.h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Quality 88 with baseline-compatible tables.
    jpeg_set_quality(&cinfo, 88, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The packed rows are fed one scanline at a time, indexed by next_scanline.
        JSAMPROW row = &rgb[static_cast<size_t>(cinfo.next_scanline) * c.w * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    out.assign(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    // The compressed bytes are copied out before the library's buffer is freed.
    std::free(buffer);
    return true;
}

void put16(std::vector<uint8_t>& o, uint32_t v) {
    // Little-endian: put16(o, 0x1234) pushes 0x34 and then 0x12.
    o.push_back(static_cast<uint8_t>(v & 255));
    o.push_back(static_cast<uint8_t>((v >> 8) & 255));
}
void put32(std::vector<uint8_t>& o, uint32_t v) {
    put16(o, v & 0xFFFF);
    put16(o, v >> 16);
}

// A Windows cursor file: one 32 x 32 image, 32-bit colour rows bottom-up, then the AND
// mask (set where the cursor is transparent).
std::vector<uint8_t> encodeCursor(const Canvas& c, int hotX, int hotY) {
    // For 32 × 32, the colour block is 4096 bytes. Each mask row is padded to 32 bits, (32 +
    // 31)/32 · 4 = 4 bytes, so the mask is 128 bytes and the image 40 + 4096 + 128 = 4264.
    const uint32_t colourBytes = static_cast<uint32_t>(c.w * c.h * 4);
    const uint32_t maskStride = static_cast<uint32_t>(((c.w + 31) / 32) * 4);
    const uint32_t maskBytes = maskStride * static_cast<uint32_t>(c.h);
    const uint32_t imageBytes = 40 + colourBytes + maskBytes;
    std::vector<uint8_t> o;
    // The header: reserved 0, type 2 for a cursor, then a count of one image.
    put16(o, 0);
    put16(o, 2);
    put16(o, 1);
    // The directory entry holds width and height as single bytes, then a colour count and a
    // reserved byte, both 0. The hot spot takes the place of planes and bit count, as in a cursor
    // file.
    o.push_back(static_cast<uint8_t>(c.w));
    o.push_back(static_cast<uint8_t>(c.h));
    o.push_back(0);
    o.push_back(0);
    put16(o, static_cast<uint32_t>(hotX));
    put16(o, static_cast<uint32_t>(hotY));
    put32(o, imageBytes);
    // The image starts right after the 6-byte header and the 16-byte entry, at 22.
    put32(o, 22);
    // A 40-byte bitmap info header. The height is doubled because the colour image and the mask
    // are stacked in it.
    put32(o, 40);
    put32(o, static_cast<uint32_t>(c.w));
    put32(o, static_cast<uint32_t>(c.h * 2));
    // One plane, 32 bits per pixel, no compression, the image size, and then four zero fields for
    // the resolution and palette counts.
    put16(o, 1);
    put16(o, 32);
    put32(o, 0);
    put32(o, colourBytes + maskBytes);
    put32(o, 0);
    put32(o, 0);
    put32(o, 0);
    put32(o, 0);
    std::vector<uint8_t> mask(maskBytes, 0);
    // Bitmap rows are stored bottom-up, so the last canvas row is written first.
    for (int row = c.h - 1; row >= 0; --row) {
        for (int x = 0; x < c.w; ++x) {
            const Rgba& p = c.px[static_cast<size_t>(row) * c.w + x];
            // The colour has alpha of only 0 or 255, so partial edge alpha from the anti-aliasing
            // becomes a hard edge at 0.5. Bytes are in blue, green, red, alpha order.
            const bool shown = p.a >= 0.5f;
            o.push_back(shown ? byteOf(p.b) : 0);
            o.push_back(shown ? byteOf(p.g) : 0);
            o.push_back(shown ? byteOf(p.r) : 0);
            o.push_back(shown ? 255 : 0);
            // The mask is bottom-up too, with the high bit as the leftmost pixel: x = 9 sets bit
            // 0x40 of byte 1 in its row.
            if (!shown) mask[static_cast<size_t>(c.h - 1 - row) * maskStride + static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
    o.insert(o.end(), mask.begin(), mask.end());
    return o;
}

bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    // The tail has to fit inside s before comparing, so a string shorter than the tail returns
    // false.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

} // namespace
} // namespace guipictures

PictureArea worldMapCompassArea() {
    using namespace guipictures;
    constexpr float S = 1024.0f;
    // The rose's box as fractions of the 1024-pixel picture, x before y and the upper left corner
    // first: about 0.820, 0.695, 0.9375 and 0.840.
    return {(kRoseX - kRoseAcross) / S, (kRoseY - kRoseAbove) / S, (kRoseX + kRoseAcross) / S, (kRoseY + kRoseBelow) / S};
}

std::vector<std::string> guiPictureNames() {
    std::vector<std::string> names;
    // The full recipe table is built only for its keys, none of which is run, so no fonts are
    // needed; names come back in sorted map order.
    for (const auto& [name, recipe] : guipictures::allRecipes()) names.push_back(name);
    return names;
}

bool writeGuiPictures(const std::string& root, const std::vector<ContentRow>& rows, std::string* error) {
    using namespace guipictures;
    // The fonts live for the whole call, and every recipe run below draws through them via
    // theFonts.
    Fonts fonts;
    std::string fontProblem;
    theFonts = &fonts;
    fontError = &fontProblem;
    // The destructor clears both globals on every return path, so they never outlive the Fonts
    // object they point into.
    struct Reset {
        ~Reset() {
            theFonts = nullptr;
            fontError = nullptr;
        }
    } reset;
    const std::map<std::string, Recipe> recipes = allRecipes();
    for (const ContentRow& row : rows) {
        // Rows belonging to other generators are left to their own tools.
        if (row.generator != kGuiPicturesGenerator) continue;
        const auto found = recipes.find(row.path);
        if (found == recipes.end()) {
            if (error) *error = "no drawing for " + row.path;
            return false;
        }
        // Runs the recipe, which draws the whole picture now.
        const Picture p = found->second();
        // A missing font does not stop drawing; the text is skipped, so the error is checked after
        // each recipe and ends the run before its file is written.
        if (!fontProblem.empty()) {
            if (error) *error = fontProblem;
            return false;
        }
        const Canvas& c = p.canvas;
        std::vector<uint8_t> bytes;
        const std::string target = root + "/" + row.path;
        if (row.kind == "cursor") {
            // A cursor needs a 32 × 32 canvas, a hot spot from a cursor recipe and a .cur path.
            if (c.w != 32 || c.h != 32 || p.hotX < 0 || p.hotY < 0 || !endsWith(row.path, ".cur")) {
                if (error) *error = row.path + ": a cursor is 32 x 32 with a hot spot";
                return false;
            }
            bytes = encodeCursor(c, p.hotX, p.hotY);
        } else {
            // Anything that is not a cursor has to be of kind picture with power-of-two sides, as
            // the existing comment notes for icons drawn at any power-of-two size.
            if (!isPowerOfTwo(c.w) || !isPowerOfTwo(c.h) || row.kind != "picture") {
                if (error) *error = row.path + ": not a power-of-two picture";
                return false;
            }
            // The encoder is picked from the extension: .jpg gives JPEG, and anything else is
            // written as PNG.
            const bool ok = endsWith(row.path, ".jpg") ? encodeJpegRgb(c, bytes) : encodePngRgba(c, bytes);
            if (!ok) {
                if (error) *error = row.path + ": encoder failed";
                return false;
            }
        }
        // The first failure stops the run, and files already written stay on disk.
        if (!writeFile(target, bytes, error)) return false;
    }
    return true;
}
