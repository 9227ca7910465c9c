#pragma once
// Finds the picture names that code passes to the picture lookups as literal text, so that a test
// can check each one is in the bundle. What counts as a picture name:
// - every string literal ending in ".png" or holding "@2x";
// - every string literal among the arguments of a call whose function name holds "imagenamed" in
//   any case (imageNamed, themedImageNamed), conditionals included, but not inside a nested call
//   (a record key or a format there is that call's argument);
// - every string literal in the initialiser of a variable whose name holds "imagename" in any case
//   (arrays of tab pictures);
// - a named constant passed to such a call, through its definition `kName = "…"` in the scanned code.
// Comments are skipped; texts holding "/", "%" or ":" (paths, formats, addresses) and bare
// suffixes (".png", "@2x") never count.

#include <string>
#include <vector>

struct SourcePictureName {
    std::string name;
    std::string where;  // "file:line"
};

std::vector<SourcePictureName> pictureNamesInSources(const std::vector<std::string>& folders);

// The same rules on one text, for the scanner's own tests; `file` only labels the results.
std::vector<SourcePictureName> pictureNamesInText(const std::string& text, const std::string& file);
