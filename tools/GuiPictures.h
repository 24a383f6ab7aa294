#pragma once
// The GUI pictures, icons, world map and mouse cursors of the bundled content, drawn from
// shapes, gradients and seeded noise, with lettering rendered by FreeType from Debian's
// DejaVu fonts. Every file is power-of-two PNG (baseline JPEG where the name ends in
// ".jpg"), cursors 32 x 32 with 32-bit colour, an AND mask and a hot spot. Nothing reads a
// clock: the same bytes come out on every run.
#include <string>
#include <vector>

#include "ContentTable.h"

// The generator name of the rows this tool writes.
inline constexpr const char* kGuiPicturesGenerator = "make_gui_pictures";

// Writes every row of `rows` whose generator is kGuiPicturesGenerator under `root`
// (root + "/" + row path), creating folders, and nothing else. False with `error` when a
// row names a file this tool cannot draw, a font is missing or a file cannot be written.
bool writeGuiPictures(const std::string& root, const std::vector<ContentRow>& rows, std::string* error);

// The paths (relative to the game folder) this tool knows how to draw.
std::vector<std::string> guiPictureNames();

// The part of the world map picture (mainmod/mainmap/back.jpg) its compass rose takes, its
// "N" included, in fractions of the picture's width and height.
struct PictureArea {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};
PictureArea worldMapCompassArea();
