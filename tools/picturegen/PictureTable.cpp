/*
 * Turns the tab-separated picture table into specs ready to draw and gathers a message for what it
 * cannot use. A row passes its checks in order (column count, name, size, shape, colours, file
 * clash); a failed check drops the row but reading goes on, so one run reports the faults of many
 * rows. The clash check uses the same fileNameFor as the program that writes the pictures, so both
 * agree on the file a name means.
 */
#include "tools/picturegen/PictureTable.h"

#include "tools/picturegen/PicturePainter.h"

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace picturegen {
namespace {

// Empty pieces are kept so that columns hold their positions: "a", tab, tab, "b" gives three
// pieces, and an empty text gives one.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> out;
    std::string::size_type start = 0;
    while (true) {
        auto tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return out;
        start = tab + 1;
    }
}

// The whole text must be a number, so "12pt" and " 12" fail. Writing the test as !(value > 0) also
// turns away NaN, which from_chars accepts; infinity falls to the upper limit.
std::optional<double> parsePoints(const std::string& text)
{
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !(value > 0) || value > 2000)
        return std::nullopt;
    return value;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Replaces just the pair backslash and n; a backslash before another character, or at the end,
// stays as it is.
std::string unescapeCaption(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string_view stem(std::string_view name) { return name.ends_with(".png") ? name.substr(0, name.size() - 4) : name; }

}  // namespace

std::optional<gfx::Color> parseColor(std::string_view text)
{
    if (!text.starts_with('#') || (text.size() != 7 && text.size() != 9))
        return std::nullopt;
    // Alpha starts at 1 for the seven-character form, whose loop fills three parts; nine
    // characters fill the fourth too. "#FF8000" gives 1, 128/255 (about 0.5), 0 and alpha 1.
    double parts[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        int hi = hexDigit(text[1 + i * 2]);
        int lo = hexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        parts[i] = (hi * 16 + lo) / 255.0;
    }
    return gfx::Color::rgb(parts[0], parts[1], parts[2], parts[3]);
}

std::string fileNameFor(std::string_view name)
{
    std::string file(name);
    if (!name.ends_with(".png"))
        file += ".png";
    return file;
}

double scaleFor(std::string_view name) { return stem(name).ends_with("@2x") ? 2 : 1; }

std::optional<std::string> retinaFileNameFor(std::string_view name)
{
    if (scaleFor(name) == 2)
        return std::nullopt;
    return std::string(stem(name)) + "@2x.png";
}

PictureTable readPictureTable(std::istream& in)
{
    PictureTable table;
    std::set<std::string> files;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Comments and empty lines count too, so the number in a message matches the line an
        // editor shows.
        ++number;
        // getline leaves the carriage return of a CRLF file, which would otherwise end up in the
        // caption.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        auto fail = [&](const std::string& what) {
            table.errors.push_back("line " + std::to_string(number) + ": " + what);
        };
        auto columns = splitTabs(line);
        if (columns.size() != 8) {
            fail("expected 8 tab-separated columns, found " + std::to_string(columns.size()));
            continue;
        }
        PictureSpec spec;
        spec.line = number;
        spec.name = columns[0];
        // A name becomes a file of the bundle folder: it must stay a plain file name there.
        if (spec.name.empty() || spec.name.find('/') != std::string::npos || stem(spec.name).empty()) {
            fail("unusable picture name \"" + spec.name + "\"");
            continue;
        }
        auto width = parsePoints(columns[1]);
        auto height = parsePoints(columns[2]);
        if (!width || !height) {
            fail("size of \"" + spec.name + "\" must be two positive numbers of points");
            continue;
        }
        spec.width = *width;
        spec.height = *height;
        spec.shape = columns[3];
        if (!isKnownShape(spec.shape)) {
            fail("unknown shape \"" + spec.shape + "\" for \"" + spec.name + "\"");
            continue;
        }
        // The three colours are checked before the row is dropped, so each bad one gets its own
        // message. A "-" leaves the optional unset, while an empty column is an error.
        bool coloursOk = true;
        auto colour = [&](const std::string& text, std::optional<gfx::Color>& out) {
            if (text == "-")
                return;
            out = parseColor(text);
            if (!out) {
                fail("bad colour \"" + text + "\" for \"" + spec.name + "\"");
                coloursOk = false;
            }
        };
        colour(columns[4], spec.fill);
        colour(columns[5], spec.accent);
        colour(columns[6], spec.ink);
        if (!coloursOk)
            continue;
        spec.caption = columns[7] == "-" ? std::string() : unescapeCaption(columns[7]);
        // Compares file names, not lookup names: "a" and "a.png" both land on "a.png", so the
        // second is refused. Coming last, this check lets a rejected row leave its file name free
        // for a later one.
        if (!files.insert(fileNameFor(spec.name)).second) {
            fail("\"" + spec.name + "\" lands on the file " + fileNameFor(spec.name) + " of an earlier line");
            continue;
        }
        table.pictures.push_back(std::move(spec));
    }
    return table;
}

PictureTable readPictureTableFile(const std::string& path)
{
    std::ifstream in(path);
    // Reported as an error so that an unreadable file is not taken for an empty table.
    if (!in) {
        PictureTable table;
        table.errors.push_back("cannot read " + path);
        return table;
    }
    return readPictureTable(in);
}

}  // namespace picturegen
