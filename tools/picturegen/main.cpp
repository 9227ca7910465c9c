// picturegen TABLE FOLDER: draws every picture of TABLE into FOLDER (the build's bundle folder),
// each under its lookup name, plus the "@2x" twin of each one-pixel picture, which a two-pixel
// screen prefers. Files it wrote on an earlier run for names the table no longer has are removed
// (it keeps their list in FOLDER/.picturegen); no other file of the folder is touched.
#include "tools/picturegen/PicturePainter.h"
#include "tools/picturegen/PictureTable.h"

#include "platform/gfx/Text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: picturegen TABLE FOLDER\n");
        return 2;
    }
    const fs::path folder = argv[2];
    auto table = picturegen::readPictureTableFile(argv[1]);
    for (const auto& error : table.errors)
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    if (!table.errors.empty())
        return 1;

    std::error_code ec;
    fs::create_directories(folder, ec);
    std::set<std::string> written;
    for (const auto& spec : table.pictures)
        written.insert(picturegen::fileNameFor(spec.name));

    auto write = [&](const picturegen::PictureSpec& spec, const std::string& file, double scale) {
        std::string error;
        const auto boxes = gfx::missingGlyphsDrawn();
        auto picture = picturegen::paintPicture(spec, scale);
        // A caption character that no font has would be drawn as a box into the bundle.
        if (gfx::missingGlyphsDrawn() != boxes) {
            std::fprintf(stderr, "%s: line %d: %s: the caption holds characters that no font has\n", argv[1], spec.line,
                         spec.name.c_str());
            return false;
        }
        if (!picture.writePNG((folder / file).string(), &error)) {
            std::fprintf(stderr, "picturegen: cannot write %s: %s\n", file.c_str(), error.c_str());
            return false;
        }
        return true;
    };
    for (const auto& spec : table.pictures) {
        if (!write(spec, picturegen::fileNameFor(spec.name), picturegen::scaleFor(spec.name)))
            return 1;
        // A twin never replaces a picture the table names itself.
        auto twin = picturegen::retinaFileNameFor(spec.name);
        if (twin && written.insert(*twin).second && !write(spec, *twin, 2))
            return 1;
    }

    const fs::path manifest = folder / ".picturegen";
    std::ifstream previous(manifest);
    for (std::string file; std::getline(previous, file);) {
        // Only plain names of this folder that this program wrote itself.
        if (!file.empty() && file.find('/') == std::string::npos && file != "." && file != ".." && !written.count(file))
            fs::remove(folder / file, ec);
    }
    previous.close();
    std::ofstream out(manifest, std::ios::trunc);
    for (const auto& file : written)
        out << file << '\n';
    if (!out) {
        std::fprintf(stderr, "picturegen: cannot write %s\n", manifest.string().c_str());
        return 1;
    }
    return 0;
}
