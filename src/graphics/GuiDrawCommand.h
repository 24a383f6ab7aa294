#pragma once
// The records of the immediate-mode GUI: one queued drawing command and the two vertex
// forms the GUI renderer draws with. Commands are plain records copied by value into the
// view's draw layers (ViewGui.cpp); nothing in them is owned except the text.
#include <cstdint>
#include <string>

class LoadedTexture;

// What a command draws. 5 draws nothing; it is also the "last kind" before a GUI pass
// has drawn anything.
enum class GuiDrawKind : int {
    Image = 0,
    Rect = 1,
    Text = 2,
    Line = 3,
    Circle = 4,
    None = 5,
    Vertices = 6,
    Triangle = 7,
};

// A textured GUI vertex (XYZ | DIFFUSE | TEX1, 24 bytes): pixels, y up from the bottom of
// the screen, z 0.
// Why a command lies where it may meet other texts, for the layout check
// (GuiLayoutCheck.h): a page's own drawing, a shadow under its own text, a tooltip over
// the page, a message or notice on the page that no window may be opened over (the
// corner's quest notice and messages), or a picture shown for what it shows, that no text
// of its page lies on (a mod's picture in the browser's list).
enum class GuiDrawRole : uint8_t { Page = 0, Shadow = 1, Tooltip = 2, Message = 3, Picture = 4 };

struct GuiVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t colour = 0;
    float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(GuiVertex) == 24, "GuiVertex is read by the device as 24 bytes");

// An untextured GUI vertex (XYZ | DIFFUSE, 16 bytes).
struct GuiColorVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t colour = 0;
};
static_assert(sizeof(GuiColorVertex) == 16, "GuiColorVertex is read by the device as 16 bytes");

struct GuiPoint {
    float x = 0.0f, y = 0.0f;
};

// One queued command. Points are screen fractions (x of the width, y of the height from the
// top), except an Image's, whose y is stored bottom-up (1 - screen y):
//   Image     p0 top-left, p1 top-right, p2 bottom-left, p3 bottom-right
//   Rect      p0 (left, top), p1 (right, bottom)
//   Line      p0 and p1, the end points
//   Circle    p0 the centre, p1.x the radius as a fraction of the width
//   Triangle  p0, p1, p2
//   Text      p0 the anchor, p1 the lower-right corner of the wrapping box (p1 == p0 for
//             a single line)
struct GuiDrawCommand {
    GuiDrawKind kind = GuiDrawKind::None;
    GuiPoint points[4];
    LoadedTexture* texture = nullptr;        // Image; Vertices (may be none)
    LoadedTexture* secondTexture = nullptr;  // Image: drawn first (darken, then screen)
    uint32_t color = 0;         // Image tint; Rect/Triangle fill (0 none); Line/Circle colour
    uint32_t outlineColor = 0;  // Rect/Triangle outline (0 none); Text: the text colour
    std::string text;
    bool centerX = false;
    bool centerY = false;
    int font = 0;               // Text: font slot 0..6
    float alpha = 1.0f;         // Image: opacity; Line: width (0 or less: one pixel)
    float uExtent = 1.0f;       // Image: the right-hand u
    GuiVertex vertices[4];      // Vertices: the quad in pixels
    bool pixelSnap = false;     // Image: corners on whole pixels
    GuiDrawRole role = GuiDrawRole::Page;  // the view's drawRole when it was queued
};
