/*
 * Collects the picture names that C++ code hands to image lookups, working on a flat list of
 * tokens rather than a parsed program. Each text is cut into tokens and scanned into a Scan, which
 * gathers literal names at once and notes the constants defined and used. Uses are matched to
 * definitions only after the last text, so a constant may be defined below its use or in another
 * file. Duplicates stay in the result.
 */
#include "tests/tools/SourcePictureNames.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

struct Token {
    enum Kind { String, Ident, Punct } kind;
    std::string text;
    int line;
};

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A small C++ lexer: identifiers, string literals (with their escapes undone only for \" and \\),
// single punctuation characters; comments, character literals and preprocessor lines dropped.
std::vector<Token> tokenize(const std::string& src)
{
    std::vector<Token> out;
    int line = 1;
    bool lineStart = true;
    for (std::size_t i = 0; i < src.size();) {
        const char c = src[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (lineStart && c == '#') {
            while (i < src.size() && src[i] != '\n')
                i += (src[i] == '\\' && i + 1 < src.size()) ? 2 : 1;
            continue;
        }
        lineStart = false;
        if (src.compare(i, 2, "//") == 0) {
            while (i < src.size() && src[i] != '\n')
                ++i;
            continue;
        }
        if (src.compare(i, 2, "/*") == 0) {
            auto end = src.find("*/", i + 2);
            end = end == std::string::npos ? src.size() : end + 2;
            // Line breaks inside the comment still count, or later tokens would be reported too
            // high up.
            line += int(std::count(src.begin() + long(i), src.begin() + long(end), '\n'));
            i = end;
            continue;
        }
        // Has to come before the identifier branch, which would take the R as a name. In
        // R"cpp(x)cpp" the text ends at )cpp" and the token is x.
        if (c == 'R' && i + 1 < src.size() && src[i + 1] == '"') {
            auto open = src.find('(', i);
            std::string delim = ")" + src.substr(i + 2, open - i - 2) + "\"";
            auto end = src.find(delim, open);
            end = end == std::string::npos ? src.size() : end;
            out.push_back({Token::String, src.substr(open + 1, end - open - 1), line});
            line += int(std::count(src.begin() + long(i), src.begin() + long(std::min(end, src.size())), '\n'));
            i = std::min(src.size(), end + delim.size());
            continue;
        }
        if (c == '"' || c == '\'') {
            std::string text;
            std::size_t j = i + 1;
            // A line break ends the literal, so an unmatched quote cannot swallow the rest of the
            // text. The character after a backslash is kept as it is, so \" does not end the
            // literal.
            while (j < src.size() && src[j] != c && src[j] != '\n') {
                if (src[j] == '\\' && j + 1 < src.size()) {
                    text += src[j + 1];
                    j += 2;
                } else {
                    text += src[j++];
                }
            }
            // Character literals are read the same way but not kept; otherwise the quote in '"'
            // would open a string.
            if (c == '"')
                out.push_back({Token::String, text, line});
            i = j + 1;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t j = i;
            while (j < src.size() && (std::isalnum(static_cast<unsigned char>(src[j])) || src[j] == '_'))
                ++j;
            out.push_back({Token::Ident, src.substr(i, j - i), line});
            i = j;
            continue;
        }
        // Takes digit separators along: in 1'000 the apostrophe would otherwise start a character
        // literal.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < src.size() &&
                   (std::isalnum(static_cast<unsigned char>(src[i])) || src[i] == '.' || src[i] == '\''))
                ++i;
            continue;
        }
        out.push_back({Token::Punct, std::string(1, c), line});
        ++i;
    }
    return out;
}

// Paths, formats and addresses are no names; nor are bare suffixes (".png", "@2x") that code
// appends to names it builds.
bool usable(const std::string& text)
{
    return !text.empty() && text.front() != '.' && text.front() != '@' &&
        text.find_first_of("/%:") == std::string::npos;
}

bool isPunct(const std::vector<Token>& tokens, std::size_t i, const char* p)
{
    // An index past the end is simply no match, so callers may look ahead freely.
    return i < tokens.size() && tokens[i].kind == Token::Punct && tokens[i].text == p;
}

// The index of the bracket closing the one at `open`.
std::size_t closing(const std::vector<Token>& tokens, std::size_t open, const char* in, const char* out)
{
    int depth = 0;
    for (std::size_t i = open; i < tokens.size(); ++i) {
        if (isPunct(tokens, i, in))
            ++depth;
        else if (isPunct(tokens, i, out) && --depth == 0)
            return i;
    }
    // An unclosed bracket gives the end of the list, where the callers' loops stop.
    return tokens.size();
}

struct Scan {
    std::vector<SourcePictureName> names;
    std::map<std::string, std::string> constants;  // kName → its text
    std::vector<std::pair<std::string, std::string>> constantUses;  // kName, where
};

void scanText(const std::string& text, const std::string& file, Scan& scan)
{
    const auto tokens = tokenize(text);
    auto where = [&](const Token& t) { return file + ":" + std::to_string(t.line); };
    auto add = [&](const Token& t) {
        if (usable(t.text))
            scan.names.push_back({t.text, where(t)});
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Token::String) {
            if (usable(t.text) && (t.text.ends_with(".png") || t.text.find("@2x") != std::string::npos))
                add(t);
            continue;
        }
        if (t.kind != Token::Ident)
            continue;
        const std::string name = lower(t.text);
        // kName = "…", kName[] = "…", kName{"…"}
        std::size_t next = i + 1;
        if (isPunct(tokens, next, "[") && isPunct(tokens, next + 1, "]"))
            next += 2;
        // Punctuation comes one character at a time, so in x == "1" the first "=" is followed by
        // another "=" and the comparison is not taken for a definition. A later definition of the
        // same name replaces the earlier one, across files too.
        if ((isPunct(tokens, next, "=") || isPunct(tokens, next, "{")) && next + 1 < tokens.size() &&
            tokens[next + 1].kind == Token::String)
            scan.constants[t.text] = tokens[next + 1].text;
        // Names holding "imagenamed" pass this test as well, but the "(" of a call leaves nothing
        // to gather here.
        if (name.find("imagename") != std::string::npos) {
            std::size_t brace = i + 1;
            if (isPunct(tokens, brace, "="))
                ++brace;
            if (isPunct(tokens, brace, "{")) {
                const auto end = closing(tokens, brace, "{", "}");
                for (std::size_t j = brace; j < end; ++j)
                    if (tokens[j].kind == Token::String)
                        add(tokens[j]);
            }
        }
        if (name.find("imagenamed") != std::string::npos && isPunct(tokens, i + 1, "(")) {
            // The call's own arguments, conditionals included; a literal inside a nested call is
            // that call's argument (a record key, a format) unless the nested call is a lookup too.
            const auto end = closing(tokens, i + 1, "(", ")");
            // Depth 0 is the call's own argument list: in themedImageNamed(format("%@-%d@2x",
            // "win", 1)) the text "win" stands at depth 1 and is passed over.
            int depth = 0;
            for (std::size_t j = i + 2; j < end; ++j) {
                if (isPunct(tokens, j, "(") || isPunct(tokens, j, "[") || isPunct(tokens, j, "{"))
                    ++depth;
                else if (isPunct(tokens, j, ")") || isPunct(tokens, j, "]") || isPunct(tokens, j, "}"))
                    --depth;
                else if (depth == 0 && tokens[j].kind == Token::String)
                    add(tokens[j]);
                else if (depth == 0 && tokens[j].kind == Token::Ident && !isPunct(tokens, j + 1, "("))
                    scan.constantUses.emplace_back(tokens[j].text, where(tokens[j]));
            }
        }
    }
}

// Call it once, after the last `scanText`, as it moves the names out of `scan`. A constant's name
// is placed where it is used, as in "x.cpp:7 (kLogo)".
std::vector<SourcePictureName> finish(Scan& scan)
{
    for (const auto& [constant, at] : scan.constantUses) {
        auto it = scan.constants.find(constant);
        if (it != scan.constants.end() && usable(it->second))
            scan.names.push_back({it->second, at + " (" + constant + ")"});
    }
    return std::move(scan.names);
}

}  // namespace

std::vector<SourcePictureName> pictureNamesInText(const std::string& text, const std::string& file)
{
    Scan scan;
    scanText(text, file, scan);
    return finish(scan);
}

std::vector<SourcePictureName> pictureNamesInSources(const std::vector<std::string>& folders)
{
    namespace fs = std::filesystem;
    Scan scan;
    for (const auto& folder : folders) {
        std::error_code ec;
        // A missing folder is passed over in silence, so the caller has to check that enough names
        // were found, as the bundle test does.
        if (!fs::is_directory(folder, ec))
            continue;
        // An error in opening or advancing ends the walk of this folder instead of throwing. The
        // order of the walk is unspecified, and so is the order of the results.
        for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (ec)
                break;
            const auto ext = it->path().extension();
            if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            std::ifstream in(it->path());
            std::stringstream text;
            text << in.rdbuf();
            // Labels start with the folder's own name: for the folder /src/ui, /src/ui/a.cpp
            // becomes ui/a.cpp.
            scanText(text.str(), it->path().lexically_relative(fs::path(folder).parent_path()).string(), scan);
        }
    }
    return finish(scan);
}
