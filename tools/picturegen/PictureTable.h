#pragma once
// The table of the bundle's pictures (pictures.tsv): one picture a line, tab-separated:
//   name  width  height  shape  fill  accent  ink  caption
// `name` is the name the screens look the picture up by ("返回2.0@2x", "资讯头条.png"); its file
// is that name with ".png" added unless it already ends so. Sizes are points; a name whose stem
// ends in "@2x" is drawn at two pixels a point, any other at one. Colours are #RRGGBB or #RRGGBBAA;
// "-" leaves a column empty. "\n" in a caption starts a new line. Lines starting with "#" and
// empty lines are comments.

#include "platform/gfx/Geometry.h"

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace picturegen {

struct PictureSpec {
    std::string name;
    double width = 0;
    double height = 0;
    std::string shape;
    std::optional<gfx::Color> fill;
    std::optional<gfx::Color> accent;
    std::optional<gfx::Color> ink;
    std::string caption;
    int line = 0;  // in the table, for messages
};

struct PictureTable {
    std::vector<PictureSpec> pictures;
    std::vector<std::string> errors;  // "line N: …"; a table with errors produces nothing
};

PictureTable readPictureTable(std::istream& in);
PictureTable readPictureTableFile(const std::string& path);

// The bundle file a lookup name lands on: "返回2.0@2x" → "返回2.0@2x.png", "a.png" → "a.png".
std::string fileNameFor(std::string_view name);
// Pixels per point of a picture's file: 2 for "…@2x" and "…@2x.png", else 1.
double scaleFor(std::string_view name);
// The sharper twin a two-pixel screen prefers for a one-pixel name ("a.png" → "a@2x.png"); none
// for a name that is already "@2x".
std::optional<std::string> retinaFileNameFor(std::string_view name);

std::optional<gfx::Color> parseColor(std::string_view text);

}  // namespace picturegen
