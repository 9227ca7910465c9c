// The built bundle (<build>/resources) holds every picture the code names and every picture of
// the table, each decoding at the size in points its layouts rely on.
#include "tests/tools/SourcePictureNames.h"
#include "tools/picturegen/PictureTable.h"

#include "platform/gfx/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

using namespace picturegen;

TEST(BundlePictures, EveryPictureNamedInCodeIsInTheBundle)
{
    const std::string source = TP_SOURCE_DIR;
    // The platform names the launch pictures (BundleImages::launchImageName).
    const auto names =
        pictureNamesInSources({source + "/platform/uikit", source + "/ui", source + "/app", source + "/screens"});
    // The scanner must see the code at all, or the check below would pass on nothing.
    std::set<std::string> distinct;
    for (const auto& n : names)
        distinct.insert(n.name);
    ASSERT_GT(distinct.size(), 20u);
    ASSERT_TRUE(distinct.count("Default@2x.png"));

    std::set<std::string> reported;
    for (const auto& n : names) {
        const std::string file = std::string(TP_BUNDLE_DIR) + "/" + fileNameFor(n.name);
        if (!gfx::Image::fromFile(file).isNull() || !reported.insert(n.name).second)
            continue;
        ADD_FAILURE() << "\"" << n.name << "\" (" << n.where
                      << ") is not in the bundle: add it to tools/picturegen/pictures.tsv";
    }
}

TEST(BundlePictures, EveryTableRowIsDrawnAtItsSize)
{
    auto table = readPictureTableFile(TP_PICTURE_TABLE);
    ASSERT_TRUE(table.errors.empty()) << table.errors.front();
    ASSERT_FALSE(table.pictures.empty());
    for (const auto& spec : table.pictures) {
        SCOPED_TRACE(spec.name);
        const double scale = scaleFor(spec.name);
        auto image = gfx::Image::fromFile(std::string(TP_BUNDLE_DIR) + "/" + fileNameFor(spec.name));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.pixelWidth(), int(std::ceil(spec.width * scale - 1e-9)));
        EXPECT_EQ(image.pixelHeight(), int(std::ceil(spec.height * scale - 1e-9)));
        EXPECT_NEAR(image.size().width, spec.width, 0.5);
        EXPECT_NEAR(image.size().height, spec.height, 0.5);
        if (auto twin = retinaFileNameFor(spec.name)) {
            auto sharp = gfx::Image::fromFile(std::string(TP_BUNDLE_DIR) + "/" + *twin);
            ASSERT_FALSE(sharp.isNull());
            EXPECT_NEAR(sharp.size().width, spec.width, 0.5);
            EXPECT_NEAR(sharp.size().height, spec.height, 0.5);
        }
    }
}
