// Writes the main content's bodies and looks: the races' bodies "objects/bots/*.ob2" (body
// parts with walk, attack, thrust, shoot, stand and death animations), the looks of a bow,
// a shield and a torch "objects/items/*.ob2", two fen props "objects/props/*.ob2", their
// pictures "graphics/bodies/*.png" (with the reed arrow's picture in flight) and the OBJ models "models/teapot.obj" and
// "models/items/*.obj". The object files go through the game's own object-file writer; the
// pictures (RGBA PNG, power-of-two sizes) and models are drawn from the formulas below
// with fixed seeds, so the same files come out every run and nothing outside the output
// folder is touched.
//
//   ninja -C build make_fen_bodies
//   build/make_fen_bodies mainmod          (the folder that receives objects/, models/, graphics/)
//
// Every body shares one animation layout, so a race may name any of them by number:
//   0 walk, 1 attack (an overhead swing), 2 thrust, 3 shoot (bow drawn), 4 stand, 5 death.
// Body-part slot numbers: 0 the right hand, 1 the left hand, 2 the head, 3 and 4 the feet,
// 5 the torso (where armour is worn).
#include <png.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/Animation.h"
#include "actor/BodyPart.h"
#include "actor/ObjectFile.h"
#include "engine/ModConfig.h"
#include "world/World.h"

namespace fenbodies {
namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- pictures ----

struct Rgba {
    double r, g, b, a;
};

// A small fixed-seed generator (the pictures' grain); independent of the game's own.
struct Grain {
    uint32_t state;
    explicit Grain(uint32_t seed) : state(seed) {}
    double next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1u << 24);
    }
};

// Value noise on a square lattice of `cells` cells that wraps around, 0..1.
struct LatticeNoise {
    int cells;
    std::vector<double> values;
    LatticeNoise(uint32_t seed, int cellCount) : cells(cellCount), values(static_cast<size_t>(cellCount * cellCount)) {
        Grain grain(seed);
        for (double& v : values) v = grain.next();
    }
    double at(double u, double v) const {
        const double x = u * cells, y = v * cells;
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        auto value = [&](int i, int j) {
            i = ((i % cells) + cells) % cells;
            j = ((j % cells) + cells) % cells;
            return values[static_cast<size_t>(j * cells + i)];
        };
        const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const double top = value(x0, y0) + (value(x0 + 1, y0) - value(x0, y0)) * sx;
        const double bottom = value(x0, y0 + 1) + (value(x0 + 1, y0 + 1) - value(x0, y0 + 1)) * sx;
        return top + (bottom - top) * sy;
    }
};

double clamp01(double v) { return std::fmin(1.0, std::fmax(0.0, v)); }

// Coverage of a soft-edged ellipse centred at (cx, cy) with radii (rx, ry), in picture
// units (0..1 across); `edge` is the width of the soft rim.
double ellipse(double u, double v, double cx, double cy, double rx, double ry, double edge = 0.03) {
    const double dx = (u - cx) / rx, dy = (v - cy) / ry;
    const double d = (std::sqrt(dx * dx + dy * dy) - 1.0) * std::fmin(rx, ry);
    return clamp01(0.5 - d / edge);
}

// Distance from (u, v) to the segment (ax, ay)-(bx, by).
double segmentDistance(double u, double v, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    double t = ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy);
    t = clamp01(t);
    return std::hypot(u - (ax + t * dx), v - (ay + t * dy));
}

double capsule(double u, double v, double ax, double ay, double bx, double by, double radius, double edge = 0.03) {
    return clamp01(0.5 - (segmentDistance(u, v, ax, ay, bx, by) - radius) / edge);
}

// Puts `top` over `base` with the coverage `cover`.
Rgba over(Rgba base, Rgba top, double cover) {
    const double a = clamp01(top.a * cover);
    const double outA = a + base.a * (1 - a);
    if (outA <= 0) return {0, 0, 0, 0};
    auto mixChannel = [&](double b, double t) { return (t * a + b * base.a * (1 - a)) / outA; };
    return {mixChannel(base.r, top.r), mixChannel(base.g, top.g), mixChannel(base.b, top.b), outA};
}

Rgba shade(Rgba c, double f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

using Painter = std::function<Rgba(double u, double v)>;

bool writePng(const std::string& path, int size, const Painter& paint) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Rgba c = paint((x + 0.5) / size, (y + 0.5) / size);
            uint8_t* p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = static_cast<uint8_t>(std::lround(clamp01(c.r) * 255));
            p[1] = static_cast<uint8_t>(std::lround(clamp01(c.g) * 255));
            p[2] = static_cast<uint8_t>(std::lround(clamp01(c.b) * 255));
            p[3] = static_cast<uint8_t>(std::lround(clamp01(c.a) * 255));
        }
    // Volatile: libpng reports a failure by longjmp back to the setjmp below, and the file
    // must still be closed then.
    std::FILE* volatile file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) png_write_row(png, &pixels[static_cast<size_t>(y) * size * 4]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// A cloth, fur or skin surface: the colour with a little grain and a rim darkened toward
// the shape's edge (`cover` near 0.5).
Rgba surface(Rgba base, const LatticeNoise& noise, double u, double v, double grain) {
    const double n = noise.at(u, v) * 0.6 + noise.at(u * 3.0, v * 3.0) * 0.4;
    return shade(base, 1.0 + (n - 0.5) * grain);
}

struct Picture {
    const char* name; // below graphics/bodies/
    int size;
    Painter paint;
};

std::vector<Picture> pictures() {
    static const LatticeNoise fine(0x7a11, 16);
    static const LatticeNoise coarse(0xfe41, 6);
    const Rgba clear{0, 0, 0, 0};
    const Rgba skin{0.86, 0.67, 0.52, 1};
    const Rgba hair{0.33, 0.22, 0.13, 1};
    const Rgba oilskin{0.42, 0.38, 0.20, 1};
    const Rgba boot{0.20, 0.15, 0.11, 1};
    const Rgba mud{0.45, 0.33, 0.21, 1};
    const Rgba toad{0.38, 0.45, 0.20, 1};
    const Rgba heronGrey{0.68, 0.70, 0.72, 1};
    const Rgba wood{0.50, 0.34, 0.18, 1};
    std::vector<Picture> list;

    // Fenfolk, seen from above, facing +u (right).
    list.push_back({"fenfolk_head.png", 64, [=](double u, double v) {
        Rgba c = over(clear, surface(skin, fine, u, v, 0.2), ellipse(u, v, 0.5, 0.5, 0.42, 0.40));
        // Hair over the crown and the back of the head.
        const double hairCover = ellipse(u, v, 0.43, 0.5, 0.38, 0.37) * clamp01((0.62 - u) * 12.0);
        c = over(c, surface(hair, fine, u * 2, v * 2, 0.5), hairCover);
        c = over(c, shade(skin, 0.8), ellipse(u, v, 0.86, 0.5, 0.07, 0.09)); // nose
        return c;
    }});
    list.push_back({"fenfolk_torso.png", 128, [=](double u, double v) {
        Rgba c = over(clear, surface(oilskin, coarse, u, v, 0.35), ellipse(u, v, 0.5, 0.5, 0.30, 0.46));
        c = over(c, shade(oilskin, 0.65), capsule(u, v, 0.52, 0.1, 0.52, 0.9, 0.012)); // the seam
        c = over(c, shade(oilskin, 0.75), ellipse(u, v, 0.42, 0.5, 0.12, 0.2) * 0.35);   // the hood
        return c;
    }});
    list.push_back({"fenfolk_arm.png", 64, [=](double u, double v) {
        Rgba c = over(clear, surface(oilskin, fine, u, v, 0.3), capsule(u, v, 0.2, 0.5, 0.7, 0.5, 0.16));
        return over(c, surface(skin, fine, u, v, 0.15), ellipse(u, v, 0.8, 0.5, 0.13, 0.13));
    }});
    list.push_back({"fenfolk_foot.png", 64, [=](double u, double v) {
        return over(clear, surface(boot, fine, u, v, 0.4), ellipse(u, v, 0.5, 0.5, 0.36, 0.2));
    }});

    // Bog hound, long and low, facing +u.
    list.push_back({"boghound_body.png", 128, [=](double u, double v) {
        Rgba c = over(clear, surface(mud, coarse, u, v, 0.5), ellipse(u, v, 0.5, 0.5, 0.42, 0.24));
        return over(c, shade(mud, 0.7), capsule(u, v, 0.15, 0.5, 0.8, 0.5, 0.03) * 0.6); // the spine
    }});
    list.push_back({"boghound_head.png", 64, [=](double u, double v) {
        Rgba c = over(clear, surface(mud, fine, u, v, 0.4), ellipse(u, v, 0.45, 0.5, 0.32, 0.28));
        c = over(c, surface(mud, fine, v, u, 0.4), ellipse(u, v, 0.78, 0.5, 0.2, 0.14)); // muzzle
        c = over(c, shade(mud, 0.55), ellipse(u, v, 0.3, 0.2, 0.14, 0.09));              // ears
        c = over(c, shade(mud, 0.55), ellipse(u, v, 0.3, 0.8, 0.14, 0.09));
        return over(c, Rgba{0.08, 0.06, 0.05, 1}, ellipse(u, v, 0.95, 0.5, 0.04, 0.05));  // nose
    }});
    list.push_back({"boghound_leg.png", 32, [=](double u, double v) {
        return over(clear, surface(shade(mud, 0.8), fine, u, v, 0.4), ellipse(u, v, 0.5, 0.5, 0.4, 0.26));
    }});
    list.push_back({"boghound_tail.png", 64, [=](double u, double v) {
        return over(clear, surface(mud, fine, u, v, 0.4), capsule(u, v, 0.1, 0.5, 0.9, 0.5, 0.07));
    }});

    // Mire toad, round and warty.
    list.push_back({"miretoad_body.png", 64, [=](double u, double v) {
        Rgba c = over(clear, surface(toad, coarse, u, v, 0.4), ellipse(u, v, 0.5, 0.5, 0.4, 0.36));
        for (int i = 0; i < 7; ++i) {
            const double a = i * 2.4;
            c = over(c, shade(toad, 0.6), ellipse(u, v, 0.5 + 0.22 * std::cos(a), 0.5 + 0.2 * std::sin(a), 0.05, 0.05));
        }
        c = over(c, Rgba{0.85, 0.7, 0.2, 1}, ellipse(u, v, 0.78, 0.32, 0.06, 0.06)); // eyes
        return over(c, Rgba{0.85, 0.7, 0.2, 1}, ellipse(u, v, 0.78, 0.68, 0.06, 0.06));
    }});
    list.push_back({"miretoad_leg.png", 32, [=](double u, double v) {
        return over(clear, surface(shade(toad, 0.85), fine, u, v, 0.3), ellipse(u, v, 0.5, 0.5, 0.42, 0.25));
    }});
    list.push_back({"miretoad_throat.png", 32, [=](double u, double v) {
        return over(clear, Rgba{0.9, 0.85, 0.6, 0.9}, ellipse(u, v, 0.5, 0.5, 0.42, 0.42));
    }});

    // Grey heron: body, wings, a long neck with the head and the bill.
    list.push_back({"heron_body.png", 64, [=](double u, double v) {
        return over(clear, surface(heronGrey, fine, u, v, 0.25), ellipse(u, v, 0.5, 0.5, 0.4, 0.28));
    }});
    list.push_back({"heron_wing.png", 128, [=](double u, double v) {
        Rgba c = over(clear, surface(heronGrey, coarse, u, v, 0.3), ellipse(u, v, 0.45, 0.5, 0.42, 0.14));
        return over(c, shade(heronGrey, 0.35), ellipse(u, v, 0.12, 0.5, 0.1, 0.1)); // black tips
    }});
    list.push_back({"heron_head.png", 64, [=](double u, double v) {
        Rgba c = over(clear, Rgba{0.92, 0.92, 0.9, 1}, capsule(u, v, 0.1, 0.5, 0.5, 0.5, 0.08));
        c = over(c, Rgba{0.1, 0.1, 0.12, 1}, capsule(u, v, 0.3, 0.45, 0.5, 0.45, 0.03)); // the crest
        return over(c, Rgba{0.85, 0.65, 0.2, 1}, capsule(u, v, 0.55, 0.5, 0.95, 0.5, 0.04));
    }});
    list.push_back({"heron_leg.png", 32, [=](double u, double v) {
        return over(clear, Rgba{0.6, 0.5, 0.3, 1}, capsule(u, v, 0.1, 0.5, 0.9, 0.5, 0.06));
    }});

    // Marsh wisp: a cold glow drawn additively.
    list.push_back({"wisp_glow.png", 64, [=](double u, double v) {
        const double d = std::hypot(u - 0.5, v - 0.5) * 2.0;
        const double g = clamp01(1.0 - d);
        return Rgba{0.45 * g * g, 0.85 * g * g, 0.75 * g, 1.0};
    }});
    list.push_back({"wisp_core.png", 32, [=](double u, double v) {
        const double d = std::hypot(u - 0.5, v - 0.5) * 2.0;
        const double g = std::pow(clamp01(1.0 - d), 3.0);
        return Rgba{0.9 * g, 1.0 * g, 0.95 * g, 1.0};
    }});


    // Mireling: small and grey-green, a reed-woven hood, long thin arms for the bow.
    const Rgba mireSkin{0.52, 0.58, 0.50, 1};
    const Rgba reedWeave{0.55, 0.50, 0.28, 1};
    list.push_back({"mireling_head.png", 64, [=](double u, double v) {
        Rgba c = over(clear, surface(mireSkin, fine, u, v, 0.3), ellipse(u, v, 0.5, 0.5, 0.4, 0.36));
        // The hood of woven reed over the back of the head, its strands across.
        const double hood = ellipse(u, v, 0.4, 0.5, 0.36, 0.38) * clamp01((0.58 - u) * 10.0);
        c = over(c, surface(reedWeave, fine, u * 4, v * 0.5, 0.6), hood);
        c = over(c, Rgba{0.9, 0.75, 0.25, 1}, ellipse(u, v, 0.78, 0.36, 0.06, 0.05)); // eyes
        return over(c, Rgba{0.9, 0.75, 0.25, 1}, ellipse(u, v, 0.78, 0.64, 0.06, 0.05));
    }});
    list.push_back({"mireling_torso.png", 128, [=](double u, double v) {
        Rgba c = over(clear, surface(reedWeave, coarse, u * 2, v * 0.5, 0.45), ellipse(u, v, 0.5, 0.5, 0.26, 0.4));
        // The quiver slung across the back.
        c = over(c, surface(Rgba{0.35, 0.24, 0.14, 1}, fine, u, v, 0.3), capsule(u, v, 0.3, 0.25, 0.38, 0.75, 0.05));
        return over(c, Rgba{0.8, 0.8, 0.78, 1}, capsule(u, v, 0.24, 0.22, 0.3, 0.3, 0.02)); // fletchings
    }});
    list.push_back({"mireling_arm.png", 64, [=](double u, double v) {
        Rgba c = over(clear, surface(mireSkin, fine, u, v, 0.3), capsule(u, v, 0.15, 0.5, 0.75, 0.5, 0.1));
        return over(c, shade(mireSkin, 0.8), ellipse(u, v, 0.82, 0.5, 0.1, 0.1)); // the hand
    }});

    // Item and prop looks.
    list.push_back({"reed_bow.png", 128, [=](double u, double v) {
        // An arc of laminated reed opening toward -u, and its string.
        const double d = std::hypot(u - 0.1, v - 0.5);
        const double arc = clamp01(0.5 - (std::fabs(d - 0.55) - 0.03) / 0.02) * (u > 0.2 ? 1.0 : 0.0);
        Rgba c = over(clear, surface(Rgba{0.62, 0.52, 0.30, 1}, fine, u, v, 0.3), arc);
        return over(c, Rgba{0.85, 0.82, 0.72, 1}, capsule(u, v, 0.22, 0.04, 0.22, 0.96, 0.006, 0.01));
    }});
    list.push_back({"shield.png", 128, [=](double u, double v) {
        Rgba c = over(clear, surface(wood, coarse, u * 0.3, v * 3.0, 0.5), ellipse(u, v, 0.5, 0.5, 0.46, 0.46));
        c = over(c, Rgba{0.35, 0.37, 0.38, 1}, ellipse(u, v, 0.5, 0.5, 0.46, 0.46) * (1 - ellipse(u, v, 0.5, 0.5, 0.42, 0.42)));
        c = over(c, Rgba{0.55, 0.56, 0.55, 1}, ellipse(u, v, 0.5, 0.5, 0.12, 0.12)); // the boss
        return over(c, Rgba{0.8, 0.8, 0.78, 1}, ellipse(u, v, 0.46, 0.46, 0.04, 0.04));
    }});
    list.push_back({"torch_stick.png", 64, [=](double u, double v) {
        Rgba c = over(clear, surface(wood, fine, u * 3.0, v, 0.4), capsule(u, v, 0.08, 0.5, 0.8, 0.5, 0.07));
        return over(c, Rgba{0.15, 0.12, 0.1, 1}, capsule(u, v, 0.7, 0.5, 0.86, 0.5, 0.11)); // pitch-soaked rag
    }});
    list.push_back({"torch_flame.png", 64, [=](double u, double v) {
        const double d = std::hypot((u - 0.5) * 1.3, v - 0.5) * 2.0;
        const double g = clamp01(1.0 - d) * (0.75 + 0.25 * fine.at(u * 2, v * 2));
        return Rgba{1.0 * g, 0.62 * g * g, 0.2 * g * g * g, 1.0};
    }});
    list.push_back({"peat_stack.png", 128, [=](double u, double v) {
        Rgba c = clear;
        for (int i = 0; i < 6; ++i) {
            const double cx = 0.25 + 0.25 * (i % 3), cy = 0.3 + 0.4 * (i / 3);
            const double brick = clamp01(0.5 - (std::fmax(std::fabs(u - cx) - 0.1, std::fabs(v - cy) - 0.16)) / 0.015);
            c = over(c, surface(shade(Rgba{0.30, 0.21, 0.14, 1}, 0.85 + 0.05 * i), coarse, u, v, 0.6), brick);
        }
        return c;
    }});
    list.push_back({"lantern_glow.png", 64, [=](double u, double v) {
        const double g = std::pow(clamp01(1.0 - std::hypot(u - 0.5, v - 0.5) * 2.0), 2.0);
        return Rgba{1.0 * g, 0.78 * g, 0.45 * g, 1.0};
    }});
    // The reed arrow in flight, seen from above: a reed shaft, a flint head and heron-grey
    // fletching, drawn bold so it reads at an arrow's size. Unlike the bodies it points up
    // the picture (-v), the way a projectile is turned: its picture's top leads along its
    // flight. Below, u runs along the arrow from the picture's bottom to the tip at its top
    // and v across it.
    list.push_back({"reed_arrow.png", 128, [=](double x, double y) {
        const double u = 1.0 - y;
        const double v = x;
        const double across = std::fabs(v - 0.5);
        Rgba c = over(clear, surface(Rgba{0.72, 0.60, 0.36, 1}, fine, u * 4.0, v, 0.3),
                      capsule(u, v, 0.06, 0.5, 0.8, 0.5, 0.028, 0.02));
        // The fletching: two vanes swept back from the shaft, and the nock.
        const double vane = clamp01(0.5 - (across - 0.04 - 0.5 * (0.3 - u)) / 0.02) * clamp01((u - 0.04) / 0.02) *
                            clamp01((0.3 - u) / 0.02);
        c = over(c, surface(heronGrey, fine, u * 3.0, v * 6.0, 0.35), vane);
        c = over(c, shade(heronGrey, 0.55), capsule(u, v, 0.06, 0.5, 0.28, 0.5, 0.012, 0.015) * 0.8);
        // The head: a flint leaf from 0.76 to the tip at 0.97.
        const double half = 0.085 * clamp01((0.97 - u) / 0.21) * clamp01((u - 0.74) / 0.04 + 0.35);
        const double head = clamp01(0.5 - (across - half) / 0.015) * (u > 0.74 && u < 0.975 ? 1.0 : 0.0);
        return over(c, surface(Rgba{0.30, 0.31, 0.33, 1}, fine, u * 2.0, v * 2.0, 0.4), head);
    }});
    return list;
}

// ---- bodies ----

// One part of a body, in drawing order.
struct Part {
    int32_t id;
    int32_t parentId;
    int32_t slot;
    const char* picture; // below graphics/bodies/
    float size, x, y, angleZ;
    float altitude; // heights grow downward: above the ground is negative
    bool additive = false;
    bool shadow = true;
    const char* model = nullptr; // below models/, drawn with the picture as its texture
};

// A key of one part: frame, x, y, angleZ, scaleX, scaleY, alpha.
struct Key {
    int32_t part;
    int32_t frame;
    float x, y, angleZ, scale, alpha;
};

struct Motion {
    const char* name;
    int32_t length;
    bool smooth;
    std::vector<Key> keys;
};

struct Body {
    const char* file; // below objects/
    const char* name;
    float radius; // the physics circle
    std::vector<Part> parts;
    std::vector<Motion> motions; // in the shared layout's order
    // Bodies are drawn at twice their size: the races' template "size" of 0.5 halves the
    // parts (and the physics circle) again when a bot is built.
    float scale = 1.0f;
};

// The keys of a two-pose swing: part p rests at frame 0, moves by (dx, dy, da) at `peak`
// and comes back by the animation's end.
std::vector<Key> swing(int32_t p, int32_t peak, float dx, float dy, float da) {
    return {{p, 0, 0, 0, 0, 0, 1}, {p, peak, dx, dy, da, 0, 1}};
}

std::vector<Key> join(std::vector<std::vector<Key>> groups) {
    std::vector<Key> all;
    for (auto& g : groups) all.insert(all.end(), g.begin(), g.end());
    return all;
}

// Walking: the two parts a and b step in turns along the facing (+x) by `stride`, the
// two parts c and d (arms or a second pair of legs) swing the other way.
std::vector<Key> gait(int32_t a, int32_t b, int32_t c, int32_t d, float stride, float swingStride) {
    std::vector<Key> keys;
    for (int32_t frame : {0, 10}) {
        const float s = frame == 0 ? 1.0f : -1.0f;
        keys.push_back({a, frame, stride * s, 0, 0, 0, 1});
        keys.push_back({b, frame, -stride * s, 0, 0, 0, 1});
        if (c >= 0) keys.push_back({c, frame, -swingStride * s, 0, 0, 0, 1});
        if (d >= 0) keys.push_back({d, frame, swingStride * s, 0, 0, 0, 1});
    }
    return keys;
}

Body fenfolk() {
    // 0 right hand, 1 left hand, 2 head, 3 right foot, 4 left foot, 5 torso; drawn feet,
    // torso, arms, head.
    Body body{"bots/fenfolk.ob2", "Fenfolk", 0.3f, {}, {}};
    body.parts = {
        {3, -1, 3, "fenfolk_foot.png", 0.3f, 0.05f, 0.14f, 0, -0.02f},
        {4, -1, 4, "fenfolk_foot.png", 0.3f, 0.05f, -0.14f, 0, -0.02f},
        {5, -1, 5, "fenfolk_torso.png", 0.62f, 0.0f, 0.0f, 0, -1.0f},
        {0, -1, 0, "fenfolk_arm.png", 0.34f, 0.1f, 0.33f, 0, -1.2f},
        {1, -1, 1, "fenfolk_arm.png", 0.34f, 0.1f, -0.33f, 0, -1.2f},
        {2, -1, 2, "fenfolk_head.png", 0.28f, 0.0f, 0.0f, 0, -1.6f},
    };
    body.motions = {
        {"walk", 20, true, join({gait(3, 4, 0, 1, 0.16f, 0.1f), {{5, 0, 0, 0, 4, 0, 1}, {5, 10, 0, 0, -4, 0, 1}}})},
        {"attack", 12, true, join({{{0, 0, 0, 0, 0, 0, 1}, {0, 4, 0.05f, 0.05f, 70, 0, 1}, {0, 7, 0.25f, -0.12f, -50, 0, 1}},
                                   swing(5, 6, 0.03f, 0, -15)})},
        {"thrust", 12, true, join({swing(0, 5, 0.32f, -0.06f, -10), swing(1, 5, 0.18f, 0.1f, 0), swing(5, 5, 0.05f, 0, -10)})},
        {"shoot", 16, true, join({swing(1, 6, 0.22f, 0.12f, -20), swing(0, 6, -0.12f, -0.06f, 10), swing(2, 6, 0, 0, -8)})},
        {"stand", 40, true, {{5, 0, 0, 0, 0, 0, 1}, {5, 20, 0, 0, 0, 0.04f, 1}, {2, 0, 0, 0, -3, 0, 1}, {2, 20, 0, 0, 3, 0, 1}}},
        {"death", 20, true, {{2, 0, 0, 0, 0, 0, 1}, {2, 19, -0.45f, 0.05f, 20, 0, 1}, {5, 0, 0, 0, 0, 0, 1}, {5, 19, -0.2f, 0, 5, 0, 1},
                             {0, 0, 0, 0, 0, 0, 1}, {0, 19, -0.1f, 0.18f, 60, 0, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 19, -0.1f, -0.18f, -60, 0, 1}}},
    };
    return body;
}

Body boghound() {
    // 0, 1 the forelegs (the hound wields nothing), 2 head, 3, 4 the hind legs, 5 body, 6 tail.
    Body body{"bots/boghound.ob2", "Bog Hound", 0.35f, {}, {}};
    body.parts = {
        {3, -1, 3, "boghound_leg.png", 0.2f, -0.25f, 0.14f, 0, -0.02f},
        {4, -1, 4, "boghound_leg.png", 0.2f, -0.25f, -0.14f, 0, -0.02f},
        {0, -1, 0, "boghound_leg.png", 0.2f, 0.22f, 0.14f, 0, -0.02f},
        {1, -1, 1, "boghound_leg.png", 0.2f, 0.22f, -0.14f, 0, -0.02f},
        {6, -1, 6, "boghound_tail.png", 0.36f, -0.5f, 0.0f, 0, -0.6f},
        {5, -1, 5, "boghound_body.png", 0.85f, 0.0f, 0.0f, 0, -0.65f},
        {2, -1, 2, "boghound_head.png", 0.36f, 0.45f, 0.0f, 0, -0.75f},
    };
    body.motions = {
        {"walk", 20, true, join({gait(0, 4, 1, 3, 0.1f, 0.1f), {{6, 0, 0, 0, 15, 0, 1}, {6, 10, 0, 0, -15, 0, 1}}})},
        {"attack", 12, true, join({swing(2, 4, 0.2f, 0, 0), swing(5, 4, 0.08f, 0, 0)})},
        {"thrust", 12, true, join({swing(2, 5, 0.25f, 0.05f, 15), swing(5, 5, 0.1f, 0, 5)})},
        {"shoot", 16, true, swing(2, 8, 0.05f, 0, -25)},
        {"stand", 40, true, {{6, 0, 0, 0, 8, 0, 1}, {6, 20, 0, 0, -8, 0, 1}, {5, 0, 0, 0, 0, 0, 1}, {5, 20, 0, 0, 0, 0.03f, 1}}},
        {"death", 20, true, {{2, 0, 0, 0, 0, 0, 1}, {2, 19, -0.05f, 0.1f, 40, 0, 1}, {6, 0, 0, 0, 0, 0, 1}, {6, 19, 0, 0, -30, 0, 1},
                             {0, 0, 0, 0, 0, 0, 1}, {0, 19, 0, 0.12f, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 19, 0, 0.12f, 0, 0, 1}}},
    };
    return body;
}

Body miretoad() {
    // 0, 1 the front legs, 2 the throat sac, 3, 4 the hind legs, 5 body.
    Body body{"bots/miretoad.ob2", "Mire Toad", 0.2f, {}, {}};
    body.parts = {
        {3, -1, 3, "miretoad_leg.png", 0.2f, -0.12f, 0.14f, 30, -0.02f},
        {4, -1, 4, "miretoad_leg.png", 0.2f, -0.12f, -0.14f, -30, -0.02f},
        {0, -1, 0, "miretoad_leg.png", 0.14f, 0.12f, 0.12f, -30, -0.02f},
        {1, -1, 1, "miretoad_leg.png", 0.14f, 0.12f, -0.12f, 30, -0.02f},
        {5, -1, 5, "miretoad_body.png", 0.4f, 0.0f, 0.0f, 0, -0.2f},
        {2, -1, 2, "miretoad_throat.png", 0.14f, 0.12f, 0.0f, 0, -0.18f},
    };
    body.motions = {
        // A hop: the hind legs kick back while the body leans forward.
        {"walk", 20, true, join({{{3, 0, 0, 0, 0, 0, 1}, {3, 10, -0.1f, 0.03f, 20, 0, 1}}, {{4, 0, 0, 0, 0, 0, 1}, {4, 10, -0.1f, -0.03f, -20, 0, 1}},
                                 {{5, 0, 0, 0, 0, 0, 1}, {5, 10, 0.05f, 0, 0, 0.08f, 1}}})},
        // The croak: the throat swells.
        {"attack", 12, true, {{2, 0, 0, 0, 0, 0, 1}, {2, 5, 0.03f, 0, 0, 1.2f, 1}}},
        {"thrust", 12, true, swing(5, 5, 0.08f, 0, 0)},
        {"shoot", 16, true, swing(2, 6, 0.02f, 0, 0)},
        {"stand", 40, true, {{2, 0, 0, 0, 0, 0, 1}, {2, 20, 0, 0, 0, 0.25f, 1}}},
        {"death", 20, true, {{5, 0, 0, 0, 0, 0, 1}, {5, 19, 0, 0, 180, -0.2f, 1}, {2, 0, 0, 0, 0, 0, 1}, {2, 19, 0, 0, 0, 0, 0}}},
    };
    return body;
}

Body heron() {
    // 0, 1 the wings, 2 the head and neck, 3, 4 the legs, 5 body.
    Body body{"bots/heron.ob2", "Grey Heron", 0.25f, {}, {}};
    body.parts = {
        {3, -1, 3, "heron_leg.png", 0.3f, -0.2f, 0.05f, 180, -0.02f},
        {4, -1, 4, "heron_leg.png", 0.3f, -0.2f, -0.05f, 180, -0.02f},
        {5, -1, 5, "heron_body.png", 0.5f, 0.0f, 0.0f, 0, -1.1f},
        {0, -1, 0, "heron_wing.png", 0.7f, -0.05f, 0.18f, 0, -1.15f},
        {1, -1, 1, "heron_wing.png", 0.7f, -0.05f, -0.18f, 0, -1.15f},
        {2, -1, 2, "heron_head.png", 0.45f, 0.35f, 0.0f, 0, -1.3f},
    };
    body.motions = {
        // Flapping (herons fly where they go): the wings spread and fold.
        {"walk", 20, true, {{0, 0, 0, 0, 0, 0, 1}, {0, 10, 0, 0.25f, -35, 0.4f, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 10, 0, -0.25f, 35, 0.4f, 1},
                            {2, 0, 0, 0, 0, 0, 1}, {2, 10, 0.04f, 0, 0, 0, 1}}},
        {"attack", 12, true, swing(2, 3, 0.3f, 0, 0)},
        {"thrust", 12, true, swing(2, 4, 0.35f, 0.05f, 10)},
        {"shoot", 16, true, join({swing(0, 8, 0, 0.1f, -20), swing(1, 8, 0, -0.1f, 20)})},
        {"stand", 40, true, {{2, 0, 0, 0, -10, 0, 1}, {2, 20, 0, 0, 10, 0, 1}}},
        {"death", 20, true, {{2, 0, 0, 0, 0, 0, 1}, {2, 19, -0.1f, 0.2f, 70, 0, 1}, {0, 0, 0, 0, 0, 0, 1}, {0, 19, 0, 0.2f, -40, 0, 1},
                             {1, 0, 0, 0, 0, 0, 1}, {1, 19, 0, -0.1f, 20, 0, 1}}},
    };
    return body;
}

Body wisp() {
    // 0, 1 two motes circling the core, 2 the core, 5 the glow.
    Body body{"bots/wisp.ob2", "Marsh Wisp", 0.2f, {}, {}};
    Part glow{5, -1, 5, "wisp_glow.png", 1.1f, 0, 0, 0, -1.0f};
    glow.additive = true;
    glow.shadow = false;
    Part core{2, -1, 2, "wisp_core.png", 0.35f, 0, 0, 0, -1.05f};
    core.additive = true;
    core.shadow = false;
    Part mote0{0, -1, 0, "wisp_core.png", 0.15f, 0.3f, 0, 0, -1.05f};
    mote0.additive = true;
    mote0.shadow = false;
    Part mote1 = mote0;
    mote1.id = 1;
    mote1.slot = 1;
    mote1.x = -0.3f;
    body.parts = {glow, core, mote0, mote1};
    body.motions = {
        {"walk", 20, true, {{5, 0, 0, 0, 0, 0, 1}, {5, 10, 0, 0, 0, 0.25f, 0.7f}, {0, 0, 0, 0, 0, 0, 1}, {0, 10, -0.3f, 0.3f, 0, 0, 1},
                            {1, 0, 0, 0, 0, 0, 1}, {1, 10, 0.3f, -0.3f, 0, 0, 1}}},
        {"attack", 12, true, {{5, 0, 0, 0, 0, 0, 1}, {5, 4, 0, 0, 0, 0.8f, 1}}},
        {"thrust", 12, true, swing(2, 5, 0.3f, 0, 0)},
        {"shoot", 16, true, {{2, 0, 0, 0, 0, 0, 1}, {2, 8, 0, 0, 0, 0.6f, 1}}},
        {"stand", 40, true, {{5, 0, 0, 0, 0, 0, 1}, {5, 20, 0, 0, 0, 0.15f, 0.8f}}},
        {"death", 20, true, {{5, 0, 0, 0, 0, 0, 1}, {5, 19, 0, 0, 0, 1.0f, 0}, {2, 0, 0, 0, 0, 0, 1}, {2, 19, 0, 0, 0, 0, 0},
                             {0, 0, 0, 0, 0, 0, 1}, {0, 19, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 1}, {1, 19, 0, 0, 0, 0, 0}}},
    };
    return body;
}

Body mireling() {
    // The fenfolk layout on a smaller frame: 0 right hand (draws the string), 1 left hand
    // (holds the bow), 2 head, 3 right foot, 4 left foot, 5 torso.
    Body body{"bots/mireling.ob2", "Mireling", 0.25f, {}, {}};
    body.parts = {
        {3, -1, 3, "fenfolk_foot.png", 0.22f, 0.04f, 0.11f, 0, -0.02f},
        {4, -1, 4, "fenfolk_foot.png", 0.22f, 0.04f, -0.11f, 0, -0.02f},
        {5, -1, 5, "mireling_torso.png", 0.5f, 0.0f, 0.0f, 0, -0.8f},
        {0, -1, 0, "mireling_arm.png", 0.32f, 0.1f, 0.26f, 0, -0.95f},
        {1, -1, 1, "mireling_arm.png", 0.32f, 0.1f, -0.26f, 0, -0.95f},
        {2, -1, 2, "mireling_head.png", 0.26f, 0.02f, 0.0f, 0, -1.25f},
    };
    body.motions = {
        {"walk", 20, true, join({gait(3, 4, 0, 1, 0.14f, 0.08f), {{2, 0, 0, 0, 5, 0, 1}, {2, 10, 0, 0, -5, 0, 1}}})},
        {"attack", 12, true, join({{{0, 0, 0, 0, 0, 0, 1}, {0, 4, 0.04f, 0.04f, 60, 0, 1}, {0, 7, 0.2f, -0.1f, -40, 0, 1}},
                                   swing(5, 6, 0.03f, 0, -12)})},
        {"thrust", 12, true, join({swing(0, 5, 0.26f, -0.05f, -10), swing(5, 5, 0.04f, 0, -8)})},
        // The bow arm goes out and the string hand comes back to the cheek.
        {"shoot", 16, true, join({swing(1, 6, 0.26f, 0.14f, -25), swing(0, 6, -0.16f, -0.08f, 15), swing(2, 6, 0, 0, -12),
                                  swing(5, 6, 0, 0, -10)})},
        {"stand", 40, true, {{2, 0, 0, 0, -6, 0, 1}, {2, 20, 0, 0, 6, 0, 1}, {5, 0, 0, 0, 0, 0, 1}, {5, 20, 0, 0, 0, 0.05f, 1}}},
        {"death", 20, true, {{2, 0, 0, 0, 0, 0, 1}, {2, 19, -0.35f, -0.05f, -25, 0, 1}, {5, 0, 0, 0, 0, 0, 1}, {5, 19, -0.15f, 0, -8, 0, 1},
                             {0, 0, 0, 0, 0, 0, 1}, {0, 19, -0.1f, 0.15f, 50, 0, 1}, {1, 0, 0, 0, 0, 0, 1}, {1, 19, -0.1f, -0.15f, -50, 0, 1}}},
    };
    return body;
}

// Looks of items and props: one actor each, no physics of its own worth speaking of.
std::vector<Body> looks() {
    std::vector<Body> list;
    list.push_back({"items/reed_bow.ob2", "Reed Bow", 0.2f, {{0, -1, 0, "reed_bow.png", 0.8f, 0, 0, 0, -0.05f}}, {}});
    Body shield{"items/shield.ob2", "Shield", 0.25f, {}, {}};
    Part board{0, -1, 0, "shield.png", 0.55f, 0, 0, 0, -0.05f};
    board.model = "items/shield.obj";
    shield.parts = {board};
    list.push_back(shield);
    Body torch{"items/torch.ob2", "Torch", 0.15f, {}, {}};
    Part flame{1, -1, 1, "torch_flame.png", 0.3f, 0.27f, 0, 0, -0.15f};
    flame.additive = true;
    flame.shadow = false;
    torch.parts = {{0, -1, 0, "torch_stick.png", 0.6f, 0, 0, 0, -0.05f}, flame};
    torch.motions = {{"flicker", 8, true, {{1, 0, 0, 0, 0, 0, 1}, {1, 3, 0.01f, 0.01f, 10, 0.15f, 0.85f}, {1, 6, -0.01f, 0, -6, -0.05f, 1}}}};
    list.push_back(torch);
    list.push_back({"props/peat_stack.ob2", "Peat Stack", 0.4f, {{0, -1, 0, "peat_stack.png", 1.0f, 0, 0, 0, -0.3f}}, {}});
    Body lantern{"props/lantern_post.ob2", "Lantern Post", 0.15f, {}, {}};
    Part post{0, -1, 0, "torch_stick.png", 1.0f, 0, 0, 0, 0};
    post.model = "mooring_post.obj";
    Part light{1, -1, 1, "lantern_glow.png", 0.8f, 0, 0, 0, -1.3f};
    light.additive = true;
    light.shadow = false;
    lantern.parts = {post, light};
    lantern.motions = {{"glow", 30, true, {{1, 0, 0, 0, 0, 0, 1}, {1, 15, 0, 0, 0, 0.1f, 0.8f}}}};
    list.push_back(lantern);
    return list;
}

bool writeBody(World& world, const std::string& folder, const Body& body) {
    Actor* actor = world.createActor(ActorObject, true);
    if (!actor) return false;
    actor->name = body.name;
    actor->x = 0.0f;
    actor->y = 0.0f;
    for (const Part& part : body.parts) {
        BodyPartRecord record;
        record.id = part.id;
        record.parentId = part.parentId;
        record.texturePath = std::string("graphics/bodies/") + part.picture;
        record.size = part.size * body.scale;
        record.x = part.x * body.scale;
        record.y = part.y * body.scale;
        record.angleZ = part.angleZ;
        record.additive = part.additive ? 1 : 0;
        BodyPart* added = actor_add_body_part(actor, record);
        if (!added) return false;
        added->slotNumber = static_cast<uint16_t>(part.slot);
        added->altitude = part.altitude * body.scale;
        added->castShadow = part.shadow ? 1 : 0;
        added->zWrite = part.additive ? 0 : 1;
        if (part.model) added->modelPath = part.model;
    }
    for (const Motion& motion : body.motions) {
        const int32_t index = actor->addAnimation(-1);
        Animation& animation = actor->animations[static_cast<size_t>(index)];
        animation.name = motion.name;
        animation.length = motion.length;
        animation.linear = motion.smooth ? 0 : 1;
        animation.framesPerSecond = 1.0f;
        for (const Key& key : motion.keys) {
            if (key.part < 0 || key.part >= static_cast<int32_t>(animation.tracks.size())) return false;
            Keyframe frame;
            frame.frame = key.frame;
            frame.x = key.x * body.scale;
            frame.y = key.y * body.scale;
            frame.angleZ = key.angleZ;
            frame.scaleX = key.scale;
            frame.scaleY = key.scale;
            frame.alpha = key.alpha;
            auto& keys = animation.tracks[static_cast<size_t>(key.part)].keyframes;
            auto at = keys.begin();
            while (at != keys.end() && at->frame < key.frame) ++at;
            keys.insert(at, frame);
        }
    }
    actor->makeCircleShape(body.radius * body.scale, 0.0f);
    const std::string path = folder + "/objects/" + body.file;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const bool saved = saveObjectFile(path, {actor});
    world.removeActor(actor);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", path.c_str());
    return saved;
}

// ---- models ----

struct Mesh {
    std::vector<std::array<double, 3>> positions;
    std::vector<std::array<double, 2>> uvs;
    std::vector<std::array<double, 3>> normals;
    std::vector<std::array<int, 3>> faces; // 0-based, position = uv = normal index
};

// A surface of revolution about the y axis (height up, as the models of the main content
// stand): `profile` gives (radius, height) at t in 0..1, sampled at `rings` + 1 points.
void lathe(Mesh& mesh, int rings, int segments, const std::function<std::array<double, 2>(double)>& profile) {
    const int base = static_cast<int>(mesh.positions.size());
    for (int i = 0; i <= rings; ++i) {
        const double t = double(i) / rings;
        const auto p = profile(t);
        const double dt = 1e-3;
        const auto p0 = profile(std::fmax(0.0, t - dt)), p1 = profile(std::fmin(1.0, t + dt));
        // The normal in the profile plane: perpendicular to the tangent (dr, dh).
        double nr = p1[1] - p0[1], nh = -(p1[0] - p0[0]);
        const double len = std::hypot(nr, nh);
        if (len > 0) nr /= len, nh /= len;
        for (int j = 0; j <= segments; ++j) {
            const double a = 2 * kPi * j / segments;
            mesh.positions.push_back({p[0] * std::cos(a), p[1], p[0] * std::sin(a)});
            mesh.normals.push_back({nr * std::cos(a), nh, nr * std::sin(a)});
            mesh.uvs.push_back({double(j) / segments, t});
        }
    }
    const int row = segments + 1;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const int a = base + i * row + j, b = a + 1, c = a + row, d = c + 1;
            mesh.faces.push_back({a, c, b});
            mesh.faces.push_back({b, c, d});
        }
}

// A tube of radius r(t) along the path c(t), t in 0..1.
void tube(Mesh& mesh, int rings, int segments, const std::function<std::array<double, 3>(double)>& path,
          const std::function<double(double)>& radius) {
    const int base = static_cast<int>(mesh.positions.size());
    for (int i = 0; i <= rings; ++i) {
        const double t = double(i) / rings;
        const auto c = path(t);
        const auto c1 = path(std::fmin(1.0, t + 1e-3)), c0 = path(std::fmax(0.0, t - 1e-3));
        std::array<double, 3> tangent{c1[0] - c0[0], c1[1] - c0[1], c1[2] - c0[2]};
        const double tl = std::sqrt(tangent[0] * tangent[0] + tangent[1] * tangent[1] + tangent[2] * tangent[2]);
        for (double& v : tangent) v /= tl;
        // The paths used here stay in the x-y plane, so z is always perpendicular.
        const std::array<double, 3> side{0, 0, 1};
        const std::array<double, 3> up{side[1] * tangent[2] - side[2] * tangent[1], side[2] * tangent[0] - side[0] * tangent[2],
                                       side[0] * tangent[1] - side[1] * tangent[0]};
        for (int j = 0; j <= segments; ++j) {
            const double a = 2 * kPi * j / segments;
            const std::array<double, 3> n{up[0] * std::cos(a) + side[0] * std::sin(a), up[1] * std::cos(a) + side[1] * std::sin(a),
                                          up[2] * std::cos(a) + side[2] * std::sin(a)};
            const double r = radius(t);
            mesh.positions.push_back({c[0] + n[0] * r, c[1] + n[1] * r, c[2] + n[2] * r});
            mesh.normals.push_back(n);
            mesh.uvs.push_back({double(j) / segments, t});
        }
    }
    const int row = segments + 1;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const int a = base + i * row + j, b = a + 1, c = a + row, d = c + 1;
            mesh.faces.push_back({a, b, c});
            mesh.faces.push_back({b, d, c});
        }
}

bool writeObj(const std::string& path, const std::string& title, const Mesh& mesh) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fprintf(file, "# %s\n", title.c_str());
    for (const auto& p : mesh.positions) std::fprintf(file, "v %.4f %.4f %.4f\n", p[0], p[1], p[2]);
    for (const auto& t : mesh.uvs) std::fprintf(file, "vt %.4f %.4f\n", t[0], t[1]);
    for (const auto& n : mesh.normals) std::fprintf(file, "vn %.4f %.4f %.4f\n", n[0], n[1], n[2]);
    for (const auto& f : mesh.faces)
        std::fprintf(file, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", f[0] + 1, f[0] + 1, f[0] + 1, f[1] + 1, f[1] + 1, f[1] + 1,
                     f[2] + 1, f[2] + 1, f[2] + 1);
    const bool ok = std::fclose(file) == 0;
    std::printf("%s %s: %zu vertices, %zu triangles\n", ok ? "wrote" : "FAILED", path.c_str(), mesh.positions.size(),
                mesh.faces.size());
    return ok;
}

// A squat chandler's kettle: a round belly on a foot, a lid with a knob, a spout rising
// from one side and a loop handle on the other.
Mesh teapot() {
    Mesh mesh;
    lathe(mesh, 24, 32, [](double t) -> std::array<double, 2> {
        // From the foot (t = 0) round the belly to the rim (t = 1).
        const double a = -kPi * 0.5 + kPi * t * 0.92;
        const double r = 0.5 * std::cos(a) + 0.06 * std::sin(kPi * t);
        const double h = 0.28 + 0.28 * std::sin(a);
        return {std::fmax(0.08 + 0.1 * (1 - t), r), h};
    });
    lathe(mesh, 10, 32, [](double t) -> std::array<double, 2> {
        // The lid: a low dome and a knob on top.
        if (t < 0.7) {
            const double s = t / 0.7;
            return {0.26 * std::cos(s * kPi * 0.45), 0.55 + 0.1 * std::sin(s * kPi * 0.45)};
        }
        const double s = (t - 0.7) / 0.3;
        return {0.06 * std::sin(kPi * (0.15 + 0.85 * s)) + 0.001, 0.64 + 0.08 * s};
    });
    tube(mesh, 16, 12, [](double t) -> std::array<double, 3> {
        return {0.42 + 0.35 * t, 0.22 + 0.3 * t * t, 0.0};
    }, [](double t) { return 0.1 - 0.055 * t; });
    tube(mesh, 16, 10, [](double t) -> std::array<double, 3> {
        const double a = kPi * (0.15 + 1.2 * t);
        return {-0.47 - 0.2 * std::sin(a), 0.3 + 0.16 * std::cos(a), 0.0};
    }, [](double) { return 0.035; });
    return mesh;
}

// A round shield: a shallow dish with a boss, facing up.
Mesh shieldModel() {
    Mesh mesh;
    lathe(mesh, 12, 32, [](double t) -> std::array<double, 2> {
        if (t < 0.3) return {0.12 * std::sin(kPi * 0.5 * t / 0.3) + 0.001, 0.12 - 0.05 * (t / 0.3)};
        const double s = (t - 0.3) / 0.7;
        return {0.12 + 0.38 * s, 0.07 - 0.05 * s * s};
    });
    return mesh;
}

} // namespace
} // namespace fenbodies

int main(int argc, char** argv) {
    using namespace fenbodies;
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_fen_bodies <output folder, e.g. mainmod>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder + "/graphics/bodies", ec);
    if (ec) {
        std::fprintf(stderr, "cannot make %s/graphics/bodies\n", folder.c_str());
        return 1;
    }
    bool ok = true;
    for (const Picture& picture : pictures()) {
        const std::string path = folder + "/graphics/bodies/" + picture.name;
        const bool written = writePng(path, picture.size, picture.paint);
        std::printf("%s %s\n", written ? "wrote" : "FAILED", path.c_str());
        ok = written && ok;
    }
    ok = writeObj(folder + "/models/teapot.obj", "Tallowfen teapot: a chandler's kettle with spout, handle and lid.", teapot()) && ok;
    ok = writeObj(folder + "/models/items/shield.obj", "Tallowfen round shield.", shieldModel()) && ok;

    getModConfig().worldSize = 16;
    World world(nullptr, false);
    for (Body body : {fenfolk(), boghound(), miretoad(), heron(), wisp()}) {
        body.scale = 2.0f;
        ok = writeBody(world, folder, body) && ok;
    }
    for (const Body& look : looks()) ok = writeBody(world, folder, look) && ok;
    // Bodies added later come after the looks, so the files written before them stay as
    // they were.
    Body later = mireling();
    later.scale = 2.0f;
    ok = writeBody(world, folder, later) && ok;
    return ok ? 0 : 1;
}
