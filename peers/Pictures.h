#pragma once
// The picture host: every picture the sample data names, drawn once (a coloured card with simple
// shapes and its Chinese caption) and kept in <data>/pictures/ for later requests.

#include "peers/SampleData.h"

#include <mutex>
#include <optional>
#include <string>

namespace peers {

struct PictureFile {
    std::string bytes;
    std::string contentType;  // "image/png" or "image/jpeg"
};

class Pictures {
public:
    Pictures(const SampleData& data, std::string cacheFolder);

    // The picture at /pictures/<name>, or nothing when the sample data names no such picture.
    std::optional<PictureFile> get(const std::string& name);

    // Draws a picture (one at a time, with one shared font map); exposed for tests.
    static std::string renderPng(const PictureSpec& spec);
    static std::string renderJpeg(const PictureSpec& spec);

private:
    const SampleData& m_data;
    std::string m_folder;
};

}  // namespace peers
