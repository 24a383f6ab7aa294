// The layout check of a drawn GUI frame (see GuiLayoutCheck.h).
#include "graphics/GuiLayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

namespace guilayout {
namespace {

// Overlaps smaller than this (pixels, each way) are rounding, not a fault.
constexpr float kSlack = 1.0f;
// A picture this transparent or more neither holds a text nor hides one.
constexpr float kFaintPicture = 0.3f;

double channelLuminance(uint32_t channel) {
    const double c = static_cast<double>(channel & 0xFFu) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relativeLuminance(uint32_t colour) {
    return 0.2126 * channelLuminance(colour >> 16) + 0.7152 * channelLuminance(colour >> 8) +
           0.0722 * channelLuminance(colour);
}

uint32_t mix(uint32_t front, uint32_t back, double frontShare) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double f = static_cast<double>((front >> shift) & 0xFFu), b = static_cast<double>((back >> shift) & 0xFFu);
        const double v = std::clamp(f * frontShare + b * (1.0 - frontShare), 0.0, 255.0);
        out |= static_cast<uint32_t>(std::lround(v)) << shift;
    }
    return out;
}

float overlapAcross(const PixelRect& a, const PixelRect& b) {
    return std::min(a.right, b.right) - std::max(a.left, b.left);
}
float overlapDown(const PixelRect& a, const PixelRect& b) {
    return std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
}
bool overlaps(const PixelRect& a, const PixelRect& b) {
    return overlapAcross(a, b) >= kSlack && overlapDown(a, b) >= kSlack;
}
bool holds(const PixelRect& outer, float x, float y) {
    return x >= outer.left && x <= outer.right && y >= outer.top && y <= outer.bottom;
}
bool inside(const PixelRect& inner, const PixelRect& outer) {
    return inner.left >= outer.left - kSlack && inner.right <= outer.right + kSlack &&
           inner.top >= outer.top - kSlack && inner.bottom <= outer.bottom + kSlack;
}

// A drawn shape that can hold or hide a text.
struct Shape {
    bool present = false;
    bool isPicture = false;
    bool opaqueFill = false;  // a rectangle whose fill hides what lies under it
    bool hides = false;       // a picture or a filled rectangle of some weight
    uint32_t fill = 0;
    PixelRect rect;
};

Shape shapeOf(const GuiDrawCommand& c, float w, float h) {
    Shape s;
    if (c.kind == GuiDrawKind::Rect) {
        if (c.color == 0 && c.outlineColor == 0) return s;
        s.present = true;
        s.rect = {std::min(c.points[0].x, c.points[1].x) * w, std::min(c.points[0].y, c.points[1].y) * h,
                  std::max(c.points[0].x, c.points[1].x) * w, std::max(c.points[0].y, c.points[1].y) * h};
        s.fill = c.color;
        s.opaqueFill = (c.color >> 24) >= 0xF0u;
        s.hides = (c.color >> 24) >= 0x80u;
        return s;
    }
    if (c.kind == GuiDrawKind::Image) {
        if (!c.texture || c.alpha < kFaintPicture) return s;
        float left = c.points[0].x, right = left, top = 1.0f - c.points[0].y, bottom = top;
        for (const GuiPoint& p : c.points) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, 1.0f - p.y);
            bottom = std::max(bottom, 1.0f - p.y);
        }
        s.present = true;
        s.isPicture = true;
        s.rect = {left * w, top * h, right * w, bottom * h};
        s.hides = c.alpha >= 0.5f;
        return s;
    }
    return s;
}

std::string shortText(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (out.size() >= 60) {
            out += "...";
            break;
        }
        out += ch == '\n' ? '|' : ch;
    }
    return out;
}

std::string describeRect(const PixelRect& r) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "at %d,%d size %dx%d", static_cast<int>(std::lround(r.left)),
                  static_cast<int>(std::lround(r.top)), static_cast<int>(std::lround(r.width())),
                  static_cast<int>(std::lround(r.height())));
    return buffer;
}

std::string describeShape(const Shape& s) {
    return std::string(s.isPicture ? "a picture " : "a rectangle ") + describeRect(s.rect);
}

// The colour under a text from the frame's pixels in its rectangle: the mean of the half
// that lies farthest from the text's own colour. False when the rectangle holds no pixel.
bool backgroundFromPixels(const Frame& frame, const PixelRect& r, uint32_t textColour, uint32_t& background) {
    if (frame.bgra.size() < static_cast<size_t>(frame.width) * frame.height * 4) return false;
    const int x1 = std::max(0, static_cast<int>(r.left)), x2 = std::min(frame.width, static_cast<int>(r.right));
    const int y1 = std::max(0, static_cast<int>(r.top)), y2 = std::min(frame.height, static_cast<int>(r.bottom));
    if (x2 <= x1 || y2 <= y1) return false;
    struct Sample {
        int distance;
        uint32_t colour;
    };
    std::vector<Sample> samples;
    samples.reserve(static_cast<size_t>(x2 - x1) * (y2 - y1));
    const int tr = static_cast<int>((textColour >> 16) & 0xFFu), tg = static_cast<int>((textColour >> 8) & 0xFFu),
              tb = static_cast<int>(textColour & 0xFFu);
    for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x) {
            const uint8_t* p = frame.bgra.data() + (static_cast<size_t>(y) * frame.width + x) * 4;
            const int dr = p[2] - tr, dg = p[1] - tg, db = p[0] - tb;
            samples.push_back({dr * dr + dg * dg + db * db,
                               0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]}});
        }
    }
    const size_t half = std::max<size_t>(1, samples.size() / 2);
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(half - 1), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.distance > b.distance; });
    double sum[3] = {0, 0, 0};
    for (size_t i = 0; i < half; ++i) {
        sum[0] += (samples[i].colour >> 16) & 0xFFu;
        sum[1] += (samples[i].colour >> 8) & 0xFFu;
        sum[2] += samples[i].colour & 0xFFu;
    }
    const auto channel = [&](int i) { return static_cast<uint32_t>(std::lround(sum[i] / static_cast<double>(half))); };
    background = 0xFF000000u | (channel(0) << 16) | (channel(1) << 8) | channel(2);
    return true;
}

// The sheet a command is drawn on: a page's texts and its messages lie on one sheet, a
// tooltip on its own over it; a shadow belongs to its text alone.
int sheetOf(GuiDrawRole role) {
    switch (role) {
    case GuiDrawRole::Shadow: return 1;
    case GuiDrawRole::Tooltip: return 2;
    case GuiDrawRole::Page:
    case GuiDrawRole::Message:
    case GuiDrawRole::Picture: break;
    }
    return 0;
}

// The band of a text's line box where its glyphs stand: the top fifth and the bottom
// seventh of a line are its leading (above the capitals, below the descenders).
PixelRect glyphZone(const PixelRect& ink, float lineHeight) {
    PixelRect z = ink;
    z.top += std::max(kSlack, 0.2f * lineHeight);
    z.bottom -= std::max(kSlack, 0.14f * lineHeight);
    z.left += kSlack;
    z.right -= kSlack;
    return z;
}

// Whether the segment from a to b (pixels) passes through the rectangle (Liang-Barsky).
bool segmentMeets(float ax, float ay, float bx, float by, const PixelRect& r) {
    if (r.right <= r.left || r.bottom <= r.top) return false;
    float t0 = 0.0f, t1 = 1.0f;
    const float dx = bx - ax, dy = by - ay;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {ax - r.left, r.right - ax, ay - r.top, r.bottom - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) return false;
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0.0f) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

// A drawn line of some weight, as two points in pixels; false for any other command.
// (A rectangle's outline through a text is its box's edge: the box is its panel, and the
// edge shows in the presented pixels.)
struct Stroke {
    float ax, ay, bx, by;
};
// A stroke shorter than this draws a dot at most (an editor marker of no length), no line
// through anything.
constexpr float kShortestStroke = 2.0f;

bool strokeOf(const GuiDrawCommand& c, float w, float h, Stroke& out) {
    if (c.kind != GuiDrawKind::Line || (c.color >> 24) < 0x80u) return false;
    out = {c.points[0].x * w, c.points[0].y * h, c.points[1].x * w, c.points[1].y * h};
    return std::hypot(out.bx - out.ax, out.by - out.ay) >= kShortestStroke;
}

// One pixel of the presented frame as an opaque colour.
uint32_t pixelAt(const Frame& frame, int x, int y) {
    const uint8_t* p = frame.bgra.data() + (static_cast<size_t>(y) * frame.width + x) * 4;
    return 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
}

int colourDistance(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu);
        sum += d * d;
    }
    return static_cast<int>(std::lround(std::sqrt(static_cast<double>(sum))));
}

// A rule or border in the drawn pixels through a text's glyphs (one drawn in a picture, a
// panel's golden edge, a dialog's ornament): beside the text, in a strip clear of other
// texts, a band of rows no thicker than half a line, even along its length, lighter or
// darker than the rows on both sides of it, which lies in the glyphs' rows and goes on
// under the text between its letters: in a quarter of the gaps between the letters under
// the whole text, or under the line's height of it next to the strip (a rule that begins
// inside or under a word and runs on, however long the word). Each side is read whole and in short pieces
// along it: a thin rule that an ornament breaks (a star on it, a knot) is even in the
// pieces clear of the ornament, and runs on along most of the side. Answers the thinnest such band's first row, or -1.
constexpr float kStripPixels = 40.0f;    // the longest strip looked at beside a text
constexpr float kShortestStrip = 12.0f;  // a shorter strip tells nothing; the pieces' length
constexpr float kPieceStep = 6.0f;       // from one piece of a strip to the next
constexpr int kEvenAlong = 48;           // a band's pixels keep this close to its colour
constexpr int kRuleColour = 40;          // a pixel of the band's colour under the text
constexpr double kRuleContrast = 1.4;    // the band against the rows on each side of it
constexpr double kRuleUnderText = 0.25;  // the share of the columns between the letters it shows in
constexpr int kLeastShown = 4;           // fewer columns of it under a text tell nothing
constexpr double kRunsOnBeside = 0.6;    // the share of a side's strip a rule in a piece shows in

struct StripRows {
    int x1 = 0, x2 = 0;  // columns
    bool right = false;  // right of the text (else left of it)
    bool piece = false;  // a short piece of a side's strip: only a thin rule counts in it
    int sideX1 = 0, sideX2 = 0;  // a piece's whole strip (columns)
    std::vector<uint32_t> mean;
    std::vector<bool> even;
};

StripRows readStrip(const Frame& frame, int x1, int x2, int y1, int y2) {
    StripRows s;
    s.x1 = x1;
    s.x2 = x2;
    for (int y = y1; y < y2; ++y) {
        double sum[3] = {0, 0, 0};
        for (int x = x1; x < x2; ++x) {
            const uint32_t c = pixelAt(frame, x, y);
            sum[0] += (c >> 16) & 0xFFu;
            sum[1] += (c >> 8) & 0xFFu;
            sum[2] += c & 0xFFu;
        }
        const double n = static_cast<double>(x2 - x1);
        const uint32_t mean = 0xFF000000u | (static_cast<uint32_t>(std::lround(sum[0] / n)) << 16) |
                              (static_cast<uint32_t>(std::lround(sum[1] / n)) << 8) |
                              static_cast<uint32_t>(std::lround(sum[2] / n));
        bool even = true;
        for (int x = x1; x < x2 && even; ++x) even = colourDistance(pixelAt(frame, x, y), mean) <= kEvenAlong;
        s.mean.push_back(mean);
        s.even.push_back(even);
    }
    return s;
}

// Where a text's pixels are looked at: its columns, the rows of its glyphs and the rows
// read around them (a band may be up to half a line thick).
struct RuleWindow {
    int inkLeft = 0, inkRight = 0;
    int zoneTop = 0, zoneBottom = 0;
    int y1 = 0, y2 = 0;
    int thickest = 0;
    float reach = 0.0f;  // how far under the text a rule from its side is looked for
    uint32_t textColour = 0;
};

// The strips left and right of the text, whole and in pieces from the text outwards, cut
// short where another text stands beside it and left out where another text reaches into
// it (a line above or below, wrapped words: their letters are no rule).
std::vector<StripRows> stripsBeside(const Frame& frame, const PixelRect& ink, const RuleWindow& rw,
                                    const std::vector<PixelRect>& otherTexts) {
    float leftEnd = std::max(0.0f, ink.left - kStripPixels);
    float rightEnd = std::min(static_cast<float>(frame.width), ink.right + kStripPixels);
    for (const PixelRect& o : otherTexts) {
        if (o.bottom <= static_cast<float>(rw.y1) || o.top >= static_cast<float>(rw.y2)) continue;
        if (o.right <= ink.left + kSlack) leftEnd = std::max(leftEnd, o.right + 1.0f);
        else if (o.left >= ink.right - kSlack) rightEnd = std::min(rightEnd, o.left - 1.0f);
    }
    const auto clear = [&](float left, float right) {
        const PixelRect strip{left, static_cast<float>(rw.y1), right, static_cast<float>(rw.y2)};
        for (const PixelRect& o : otherTexts)
            if (overlapAcross(o, strip) > 0.0f && overlapDown(o, strip) > 0.0f) return false;
        return true;
    };
    const float gap = 2.0f;  // a letter's overhang and its smoothed edge
    const float leftStart = std::ceil(leftEnd), leftStop = std::floor(ink.left) - gap;
    const float rightStart = std::floor(ink.right) + gap, rightStop = std::floor(rightEnd);
    std::vector<StripRows> strips;
    const auto add = [&](float start, float stop, bool right, bool piece) {
        if (stop - start < kShortestStrip || !clear(start, stop)) return;
        strips.push_back(readStrip(frame, static_cast<int>(start), static_cast<int>(stop), rw.y1, rw.y2));
        strips.back().right = right;
        strips.back().piece = piece;
        strips.back().sideX1 = static_cast<int>(right ? rightStart : leftStart);
        strips.back().sideX2 = static_cast<int>(right ? rightStop : leftStop);
    };
    add(leftStart, leftStop, false, false);
    add(rightStart, rightStop, true, false);
    for (float x = leftStop; x - kShortestStrip >= leftStart && leftStop - leftStart > kShortestStrip; x -= kPieceStep)
        add(x - kShortestStrip, x, false, true);
    for (float x = rightStart; x + kShortestStrip <= rightStop && rightStop - rightStart > kShortestStrip; x += kPieceStep)
        add(x, x + kShortestStrip, true, true);
    return strips;
}

// A band found beside a text: its rows (frame rows, inclusive) and colour.
struct Band {
    int top = -1, bottom = -1;
    uint32_t colour = 0;
    int thickness() const { return bottom - top + 1; }
};

// Whether the band shows in the row between the text's letters as a band there too (the
// rows just above and below it not of its colour: no wider area of that colour, as the
// background between a box's edges is): in a quarter of the row's columns clear of the
// letters (all its columns where the band is of the letters' colour) under the whole text,
// or under its part next to the strip.
bool bandUnderText(const Frame& frame, const RuleWindow& rw, const StripRows& strip, int y, const Band& band) {
    const auto of = [&](int x, int row) { return colourDistance(pixelAt(frame, x, row), band.colour) <= kRuleColour; };
    const bool likeLetters = colourDistance(band.colour, rw.textColour) <= kRuleColour;
    const auto share = [&](int from, int to) {
        int shown = 0, between = 0;
        for (int x = from; x < to; ++x) {
            if (!likeLetters && colourDistance(pixelAt(frame, x, y), rw.textColour) <= kRuleColour) continue;
            ++between;
            if (of(x, y) && !of(x, band.top - 1) && !of(x, band.bottom + 1)) ++shown;
        }
        if (shown < kLeastShown) return 0.0;
        return static_cast<double>(shown) / static_cast<double>(between);
    };
    if (share(rw.inkLeft, rw.inkRight) >= kRuleUnderText) return true;
    const int reach = std::min(rw.inkRight - rw.inkLeft, static_cast<int>(std::lround(rw.reach)));
    return strip.right ? share(rw.inkRight - reach, rw.inkRight) >= kRuleUnderText
                       : share(rw.inkLeft, rw.inkLeft + reach) >= kRuleUnderText;
}

// Whether a band found in a piece of a strip runs on along the whole strip (broken only by
// an ornament): its colour in most of the strip's columns of that row. A patch of a
// picture's pattern (a floor's joint, a blade of grass) stops short.
bool runsOnBeside(const Frame& frame, const StripRows& s, int y, uint32_t colour) {
    int shown = 0;
    for (int x = s.sideX1; x < s.sideX2; ++x)
        if (colourDistance(pixelAt(frame, x, y), colour) <= kRuleColour) ++shown;
    return static_cast<double>(shown) >= kRunsOnBeside * static_cast<double>(s.sideX2 - s.sideX1);
}

// The thinnest band in the strip, in the glyphs' rows, that goes on under the text, kept in
// `best` when it is thinner than the one there.
void ruleInStrip(const Frame& frame, const RuleWindow& rw, const StripRows& s, Band& best) {
    const int rows = rw.y2 - rw.y1;
    // In a short piece a patch of a picture (a blade of grass, a coin's rim) may look like a
    // band: only a thin one is taken for a rule there.
    const int thickest = s.piece ? std::max(3, rw.thickest / 4) : rw.thickest;
    const auto at = [](const auto& v, int i) { return v[static_cast<size_t>(i)]; };
    for (int i = rw.zoneTop - rw.y1; i < rw.zoneBottom - rw.y1; ++i) {
        if (!at(s.even, i)) continue;
        const uint32_t colour = at(s.mean, i);
        // The band's extent: the even rows of its colour around this one.
        int top = i, bottom = i;
        while (top - 1 >= 0 && at(s.even, top - 1) && colourDistance(at(s.mean, top - 1), colour) <= kRuleColour) --top;
        while (bottom + 1 < rows && at(s.even, bottom + 1) && colourDistance(at(s.mean, bottom + 1), colour) <= kRuleColour)
            ++bottom;
        if (top == 0 || bottom == rows - 1 || bottom - top + 1 > thickest) continue;
        if (best.top >= 0 && bottom - top + 1 >= best.thickness()) continue;
        // Beside a rule lies the plain background on one side at least; rows broken on
        // both sides are an icon's or a box's edges with the background between them.
        if (!at(s.even, top - 1) && !at(s.even, bottom + 1)) continue;
        const uint32_t above = at(s.mean, top - 1), below = at(s.mean, bottom + 1);
        const double l = relativeLuminance(colour), la = relativeLuminance(above), lb = relativeLuminance(below);
        const bool lighter = l > la && l > lb, darker = l < la && l < lb;
        if (!(lighter || darker)) continue;
        if (contrastRatio(colour, above) < kRuleContrast || contrastRatio(colour, below) < kRuleContrast) continue;
        // It goes on under the text: between the letters the row shows the band.
        if (s.piece && !runsOnBeside(frame, s, rw.y1 + i, colour)) continue;
        const Band band{rw.y1 + top, rw.y1 + bottom, colour};
        if (bandUnderText(frame, rw, s, rw.y1 + i, band)) best = band;
    }
}

int ruleThroughPixels(const Frame& frame, const PixelRect& ink, uint32_t textColour, const PixelRect& zone,
                      float lineHeight, const std::vector<PixelRect>& otherTexts) {
    if (frame.bgra.size() < static_cast<size_t>(frame.width) * frame.height * 4) return -1;
    RuleWindow rw;
    rw.textColour = textColour;
    rw.thickest = std::max(3, static_cast<int>(0.5f * lineHeight));
    rw.reach = lineHeight;
    rw.zoneTop = std::max(0, static_cast<int>(std::ceil(zone.top)));
    rw.zoneBottom = std::min(frame.height, static_cast<int>(std::floor(zone.bottom)));
    if (rw.zoneBottom <= rw.zoneTop) return -1;
    rw.y1 = std::max(0, rw.zoneTop - rw.thickest - 1);
    rw.y2 = std::min(frame.height, rw.zoneBottom + rw.thickest + 1);
    // A text just above or below (a heading's line of hint) ends the rows read beside it.
    for (const PixelRect& o : otherTexts) {
        if (o.right <= ink.left - kStripPixels || o.left >= ink.right + kStripPixels) continue;
        if (o.top >= static_cast<float>(rw.zoneBottom)) rw.y2 = std::min(rw.y2, static_cast<int>(std::floor(o.top)));
        else if (o.bottom <= static_cast<float>(rw.zoneTop)) rw.y1 = std::max(rw.y1, static_cast<int>(std::ceil(o.bottom)));
    }
    rw.inkLeft = std::max(0, static_cast<int>(ink.left));
    rw.inkRight = std::min(frame.width, static_cast<int>(ink.right));
    if (rw.inkRight <= rw.inkLeft) return -1;
    Band best;
    for (const StripRows& s : stripsBeside(frame, ink, rw, otherTexts)) ruleInStrip(frame, rw, s, best);
    return best.top;
}

struct TextItem {
    size_t index;  // in the frame
    TextExtent extent;
};

// A drawn line of the frame with its place in the drawing order.
struct DrawnLine {
    size_t index;
    Stroke stroke;
};

// What the check reads of a frame once: the shapes by command, the texts it judges (those
// with letters and a measured size) and the drawn lines.
struct Drawn {
    float w = 1.0f, h = 1.0f;
    PixelRect window;
    std::vector<Shape> shapes;
    std::vector<TextItem> texts;
    std::vector<DrawnLine> lines;
    std::vector<size_t> pictures;  // the pictures that hide what lies under them, by command
};

Drawn gatherDrawn(const Frame& frame, const TextMeasure& measure) {
    Drawn d;
    d.w = static_cast<float>(std::max(1, frame.width));
    d.h = static_cast<float>(std::max(1, frame.height));
    d.window = {0.0f, 0.0f, d.w, d.h};
    d.shapes.resize(frame.items.size());
    for (size_t i = 0; i < frame.items.size(); ++i) {
        const GuiDrawCommand& c = frame.items[i].command;
        if (c.kind == GuiDrawKind::Text) {
            if (c.text.find_first_not_of(" \t\n") == std::string::npos) continue;
            const TextExtent extent = measure(c);
            if (extent.ink.width() <= 0.0f || extent.ink.height() <= 0.0f) continue;
            d.texts.push_back({i, extent});
            continue;
        }
        d.shapes[i] = shapeOf(c, d.w, d.h);
        if (d.shapes[i].isPicture && d.shapes[i].hides) d.pictures.push_back(i);
        Stroke st{};
        if (strokeOf(c, d.w, d.h, st)) d.lines.push_back({i, st});
    }
    return d;
}

std::string describeStroke(const Stroke& st) {
    const auto at = [](float x, float y) {
        return std::to_string(static_cast<int>(std::lround(x))) + "," + std::to_string(static_cast<int>(std::lround(y)));
    };
    return "a line from " + at(st.ax, st.ay) + " to " + at(st.bx, st.by);
}

// One text of the frame and the steps that judge it, each adding its faults.
class TextJudge {
public:
    TextJudge(const Frame& frame, const Drawn& drawn, size_t t, std::vector<Fault>& faults)
        : item(drawn.texts[t]), entry(frame.items[item.index]), c(entry.command), ink(item.extent.ink),
          frame_(frame), drawn_(drawn), t_(t), faults_(faults),
          // A wrapped text's line: its box's height is all its lines.
          line_(item.extent.boxed ? std::min(ink.height(), 0.05f * drawn.h) : ink.height()),
          zone_(glyphZone(ink, std::min(line_, ink.height()))) {}

    const TextItem& item;
    const FrameItem& entry;
    const GuiDrawCommand& c;
    const PixelRect& ink;

    void report(FaultKind kind, const std::string& other, double contrast = 0.0) {
        Fault fault;
        fault.kind = kind;
        fault.text = c.text;
        fault.other = other;
        fault.rect = ink;
        fault.contrast = contrast;
        faults_.push_back(std::move(fault));
    }

    // Its panel: the smallest rectangle drawn before it in its layer or a lower one that
    // holds its middle and is not much lower than a line of it; a text leaving it is at
    // fault. Answers the last shape drawn under its middle (its background), or null.
    const Shape* checkPanel() {
        const float midX = (ink.left + ink.right) / 2, midY = (ink.top + ink.bottom) / 2;
        const Shape* panel = nullptr;
        const Shape* under = nullptr;
        for (size_t i = 0; i < item.index; ++i) {
            const Shape& s = drawn_.shapes[i];
            if (!s.present || frame_.items[i].layer > entry.layer) continue;
            if (frame_.items[i].command.role == GuiDrawRole::Tooltip && c.role != GuiDrawRole::Tooltip) continue;
            // A tooltip lies over the page: only its own box is its panel and its background.
            if (c.role == GuiDrawRole::Tooltip && frame_.items[i].command.role != GuiDrawRole::Tooltip) continue;
            if (!holds(s.rect, midX, midY)) continue;
            under = &s;
            // Pictures are often drawn past their visible edges (a logo, a frame), so only
            // rectangles are taken for panels.
            if (s.isPicture || s.rect.height() < ink.height() * 0.5f) continue;
            if (!panel || s.rect.width() * s.rect.height() <= panel->rect.width() * panel->rect.height()) panel = &s;
        }
        if (panel && !inside(ink, panel->rect)) report(FaultKind::PastPanel, describeShape(*panel));
        return under;
    }

    // Hidden in part by a control (a button, an icon, a box: no taller than one and a half
    // of its lines) drawn later in its layer on the same sheet. A window opened over the
    // page lies over it as a whole, as a tooltip does (but never over a message, below).
    bool checkCoveredByControl() {
        for (size_t i = item.index + 1; i < frame_.items.size(); ++i) {
            const Shape& s = drawn_.shapes[i];
            if (!s.present || !s.hides || frame_.items[i].layer != entry.layer) continue;
            if (s.rect.height() > 1.5f * line_) continue;
            if (sheetOf(frame_.items[i].command.role) != sheetOf(c.role)) continue;
            // A veil over the whole text (a darkened screen) shades it with everything else.
            if (overlaps(s.rect, ink) && !inside(ink, s.rect)) {
                report(FaultKind::Covered, "by " + describeShape(s));
                return true;
            }
        }
        return false;
    }

    // Printed over an icon or a button (a picture no taller than one and a half of its
    // lines) drawn before it in its layer on the same sheet: the picture lies under its
    // letters (its line box without the leading) in part. A text on a control has all its
    // letters inside it (a button's label, an icon's count). An icon inside a control's
    // frame that also holds all the letters is that control's (a talent's number on its
    // button, over the icon's corner); an icon hidden there by a panel or picture drawn
    // between them (a window opened over a bar of icons) is no longer seen.
    void checkOverIcon() {
        for (const size_t i : drawn_.pictures) {
            if (i >= item.index) break;
            const Shape& s = drawn_.shapes[i];
            if (!isControlFor(i) || !overlaps(s.rect, zone_) || inside(zone_, s.rect)) continue;
            if (inOwnControl(i) || hiddenBetween(i)) continue;
            report(FaultKind::OverIcon, describeShape(s));
            return;
        }
    }

    // A picture shown for what it shows (GuiDrawRole::Picture) holds no text of its layer
    // and sheet on any part of it: a text drawn after it over it (unless a panel or picture
    // drawn between them hides it there, a window opened over the page) or under it.
    void checkOverShownPicture() {
        for (size_t i = 0; i < frame_.items.size(); ++i) {
            const FrameItem& other = frame_.items[i];
            const Shape& s = drawn_.shapes[i];
            if (i == item.index || other.command.role != GuiDrawRole::Picture || !s.present || !s.isPicture) continue;
            if (other.layer != entry.layer || sheetOf(c.role) != 0 || !overlaps(s.rect, zone_)) continue;
            if (i < item.index && hiddenBetween(i)) continue;
            report(FaultKind::OverPicture, describeShape(s));
            return;
        }
    }

    // A message or notice is never under a window opened later, in its layer or a higher
    // one, in part or whole; only a see-through veil over all of it (a darkened screen)
    // and a tooltip may lie over it.
    void checkMessageUnderWindow() {
        if (c.role != GuiDrawRole::Message) return;
        for (size_t i = item.index + 1; i < frame_.items.size(); ++i) {
            const Shape& s = drawn_.shapes[i];
            const FrameItem& over = frame_.items[i];
            if (!s.present || !s.hides || over.layer < entry.layer) continue;
            if (over.command.role == GuiDrawRole::Tooltip || over.command.role == GuiDrawRole::Shadow) continue;
            if (!overlaps(s.rect, ink)) continue;
            if (!s.isPicture && !s.opaqueFill && inside(ink, s.rect)) continue;
            report(FaultKind::Covered, "by a window over the message: " + describeShape(s));
            return;
        }
    }

    // Under a tooltip's box: the page must not show through it, and the tooltip must not
    // hide the control it explains. Answers whether a page text lies under an opaque
    // tooltip: the drawn pixels there are the tooltip's, and the text is judged against
    // its page below.
    bool checkUnderTooltip() {
        if (c.role == GuiDrawRole::Tooltip) return false;
        bool underTooltip = false;
        for (size_t i = 0; i < frame_.items.size(); ++i) {
            const Shape& s = drawn_.shapes[i];
            if (!s.present || s.isPicture || frame_.items[i].command.role != GuiDrawRole::Tooltip) continue;
            if (!overlaps(s.rect, ink)) continue;
            if (!s.opaqueFill) {
                report(FaultKind::Covered, "by a see-through tooltip " + describeRect(s.rect));
                break;
            }
            underTooltip = true;
            if (frame_.tooltipForControl && overlaps(ink, frame_.tooltipControl)) {
                report(FaultKind::Covered, "by the tooltip of its own control " + describeRect(s.rect));
                break;
            }
        }
        return underTooltip;
    }

    // Printed over another text of its layer (each pair once).
    void checkOverprint() {
        for (size_t o = t_ + 1; o < drawn_.texts.size(); ++o) {
            const FrameItem& otherEntry = frame_.items[drawn_.texts[o].index];
            const GuiDrawCommand& oc = otherEntry.command;
            if (otherEntry.layer != entry.layer || oc.role == GuiDrawRole::Shadow || sheetOf(oc.role) != sheetOf(c.role))
                continue;
            const PixelRect& otherInk = drawn_.texts[o].extent.ink;
            if (oc.text == c.text && std::fabs(otherInk.left - ink.left) < 0.5f &&
                std::fabs(otherInk.top - ink.top) < 0.5f)
                continue;  // the same text drawn twice on its own place
            if (!overlaps(ink, otherInk)) continue;
            Fault fault;
            fault.kind = FaultKind::Overprint;
            fault.text = c.text;
            fault.other = oc.text;
            fault.rect = ink;
            faults_.push_back(std::move(fault));
        }
    }

    // A drawn line of its sheet, in its layer or a lower one, through its glyphs (the first
    // in drawing order), unless a panel drawn after the line hides the line there. Answers
    // whether one was found.
    bool checkDrawnLines() {
        for (const DrawnLine& l : drawn_.lines) {
            const FrameItem& other = frame_.items[l.index];
            if (other.layer > entry.layer) continue;
            if (sheetOf(other.command.role) != sheetOf(c.role) &&
                (other.command.role == GuiDrawRole::Tooltip || c.role == GuiDrawRole::Tooltip))
                continue;
            // A steep stroke counts only through the text's middle: at its ends the
            // letters' advance runs past their ink, and a text past its panel's side is
            // told as such.
            const Stroke& st = l.stroke;
            PixelRect where = zone_;
            if (std::fabs(st.bx - st.ax) < std::fabs(st.by - st.ay)) {
                const float inset = std::min(0.25f * ink.width(), line_);
                where.left = ink.left + inset;
                where.right = ink.right - inset;
            }
            if (!segmentMeets(st.ax, st.ay, st.bx, st.by, where) || lineHiddenUnderText(l)) continue;
            report(FaultKind::RuleThrough, describeStroke(st));
            return true;
        }
        return false;
    }

    // Whether a later picture or opaque fill over it (or an opaque tooltip, told by the
    // caller) hides it: its pixels are not its own then.
    bool hiddenByLaterShape() const {
        for (size_t i = item.index + 1; i < frame_.items.size(); ++i) {
            const Shape& s = drawn_.shapes[i];
            if (!s.present || frame_.items[i].layer < entry.layer || !overlaps(s.rect, ink)) continue;
            if ((s.isPicture && s.hides) || s.opaqueFill) return true;
        }
        return false;
    }

    // A rule or border in the drawn pixels through its glyphs.
    void checkRuleInPixels() {
        std::vector<PixelRect> otherTexts;
        for (size_t o = 0; o < drawn_.texts.size(); ++o)
            if (o != t_) otherTexts.push_back(drawn_.texts[o].extent.ink);
        const int row = ruleThroughPixels(frame_, ink, c.outlineColor, zone_, std::min(line_, ink.height()), otherTexts);
        if (row >= 0) report(FaultKind::RuleThrough, "a drawn rule or border at row " + std::to_string(row));
    }

    // Contrast against what lies under it: the drawn pixels, else the opaque fill of the
    // last shape under its middle; unknown, it is not judged.
    void checkContrast(const Shape* under, bool underTooltip) {
        uint32_t background = 0;
        bool known = !underTooltip && backgroundFromPixels(frame_, ink, c.outlineColor, background);
        if (!known && under && !under->isPicture && under->opaqueFill) {
            background = under->fill;
            known = true;
        }
        if (!known) return;
        const double alpha = static_cast<double>(c.outlineColor >> 24) / 255.0;
        const uint32_t seen = mix(c.outlineColor, background, alpha);
        const double ratio = contrastRatio(seen, background);
        if (ratio < kMinimumContrast) {
            char colour[16];
            std::snprintf(colour, sizeof colour, "#%06X", background & 0xFFFFFFu);
            report(FaultKind::LowContrast, colour, ratio);
        }
    }

private:
    // A picture of the text's layer and sheet small enough to be an icon or a button.
    bool isControlFor(size_t i) const {
        const FrameItem& other = frame_.items[i];
        return other.layer == entry.layer && sheetOf(other.command.role) == sheetOf(c.role) &&
               drawn_.shapes[i].rect.height() <= 1.5f * line_;
    }

    // Whether a control drawn before the icon holds both the icon and all the letters.
    bool inOwnControl(size_t icon) const {
        const PixelRect& r = drawn_.shapes[icon].rect;
        for (const size_t i : drawn_.pictures) {
            if (i >= icon) break;
            const PixelRect& frame = drawn_.shapes[i].rect;
            if (isControlFor(i) && inside(r, frame) && inside(zone_, frame)) return true;
        }
        return false;
    }

    // Whether a panel or picture drawn after the icon and before the text, in their layer,
    // hides the icon where the text lies over it.
    bool hiddenBetween(size_t icon) const {
        const PixelRect& r = drawn_.shapes[icon].rect;
        const PixelRect shared{std::max(r.left, zone_.left), std::max(r.top, zone_.top), std::min(r.right, zone_.right),
                               std::min(r.bottom, zone_.bottom)};
        for (size_t j = icon + 1; j < item.index; ++j) {
            const Shape& s = drawn_.shapes[j];
            if (!s.present || frame_.items[j].layer != entry.layer) continue;
            if (((s.isPicture && s.hides) || s.opaqueFill) && inside(shared, s.rect)) return true;
        }
        return false;
    }

    // A line drawn before a panel that lies over it under the text is hidden there.
    bool lineHiddenUnderText(const DrawnLine& l) const {
        const int layer = frame_.items[l.index].layer;
        for (size_t j = l.index + 1; j < item.index; ++j) {
            const Shape& s = drawn_.shapes[j];
            if (s.present && s.hides && frame_.items[j].layer >= layer && inside(zone_, s.rect)) return true;
        }
        return false;
    }

    const Frame& frame_;
    const Drawn& drawn_;
    size_t t_;
    std::vector<Fault>& faults_;
    float line_;
    PixelRect zone_;
};

} // namespace

double contrastRatio(uint32_t colourA, uint32_t colourB) {
    const double a = relativeLuminance(colourA), b = relativeLuminance(colourB);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::string Fault::describe() const {
    std::string what;
    switch (kind) {
    case FaultKind::OutsideWindow: what = "outside the window"; break;
    case FaultKind::CutByBox: what = "cut by its box"; break;
    case FaultKind::PastPanel: what = "past its panel"; break;
    case FaultKind::Covered: what = "covered"; break;
    case FaultKind::Overprint: what = "overprint"; break;
    case FaultKind::LowContrast: what = "low contrast"; break;
    case FaultKind::RuleThrough: what = "line through"; break;
    case FaultKind::TooltipOver: what = "tooltip over what it keeps clear of"; break;
    case FaultKind::OverIcon: what = "over an icon or button"; break;
    case FaultKind::OverPicture: what = "over a shown picture"; break;
    }
    std::string line = what + ": \"" + shortText(text) + "\" " + describeRect(rect);
    if (kind == FaultKind::Overprint) {
        line += " over \"" + shortText(other) + "\"";
    } else if (kind == FaultKind::LowContrast) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, " (%.2f:1 against %s)", contrast, other.c_str());
        line += buffer;
    } else if (!other.empty()) {
        line += " (" + other + ")";
    }
    return line;
}

namespace {

// A tooltip's box over the control it explains, or over a part of the window the frame
// keeps clear of tooltips: one fault a box, told by the first of its texts.
void tooltipOverFaults(const Frame& frame, const std::vector<TextItem>& texts, std::vector<Fault>& faults) {
    std::vector<std::pair<PixelRect, std::string>> parts;
    if (frame.tooltipForControl) parts.emplace_back(frame.tooltipControl, "the control it explains");
    for (const PixelRect& part : frame.tooltipClearOf) parts.emplace_back(part, "a part kept clear of tooltips");
    if (parts.empty()) return;
    const float w = static_cast<float>(std::max(1, frame.width)), h = static_cast<float>(std::max(1, frame.height));
    for (size_t i = 0; i < frame.items.size(); ++i) {
        const GuiDrawCommand& c = frame.items[i].command;
        if (c.role != GuiDrawRole::Tooltip || c.kind != GuiDrawKind::Rect) continue;
        const Shape box = shapeOf(c, w, h);
        if (!box.present) continue;
        for (const auto& [part, what] : parts) {
            if (!overlaps(box.rect, part)) continue;
            Fault fault;
            fault.kind = FaultKind::TooltipOver;
            for (const TextItem& t : texts) {
                const GuiDrawCommand& tc = frame.items[t.index].command;
                if (t.index > i && tc.role == GuiDrawRole::Tooltip && overlaps(t.extent.ink, box.rect)) {
                    fault.text = tc.text;
                    break;
                }
            }
            fault.other = what + " " + describeRect(part);
            fault.rect = box.rect;
            faults.push_back(std::move(fault));
            break;
        }
    }
}

} // namespace

std::vector<Fault> checkFrame(const Frame& frame, const TextMeasure& measure) {
    const Drawn drawn = gatherDrawn(frame, measure);
    std::vector<Fault> faults;
    for (size_t t = 0; t < drawn.texts.size(); ++t) {
        TextJudge judge(frame, drawn, t, faults);
        if (!inside(judge.ink, drawn.window)) judge.report(FaultKind::OutsideWindow, "");
        if (judge.c.role == GuiDrawRole::Shadow) continue;
        if (judge.item.extent.boxed && judge.ink.bottom > judge.item.extent.box.bottom + kSlack)
            judge.report(FaultKind::CutByBox,
                         "the box ends at " + std::to_string(static_cast<int>(judge.item.extent.box.bottom)));
        const Shape* under = judge.checkPanel();
        if (!judge.checkCoveredByControl()) judge.checkMessageUnderWindow();
        judge.checkOverIcon();
        judge.checkOverShownPicture();
        const bool underTooltip = judge.checkUnderTooltip();
        judge.checkOverprint();
        const bool ruled = judge.checkDrawnLines();
        if (!ruled && !underTooltip && !judge.hiddenByLaterShape()) judge.checkRuleInPixels();
        judge.checkContrast(under, underTooltip);
    }
    tooltipOverFaults(frame, drawn.texts, faults);
    return faults;
}

} // namespace guilayout
