// The sample world looks like a real portal's: each shop's logo is its own and leaves the tiles'
// name band free, pictures come in the shapes of the places that show them, captions stay clear of
// the page dots pagers draw along a picture's foot, and the linked web pages read as pages.

#include "peers/Pictures.h"
#include "peers/SampleData.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

using peers::PictureSpec;
using peers::SampleData;

const std::string kBase = "http://127.0.0.1:1";

struct Reading {
    const std::string* bytes;
    std::size_t at = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length)
{
    auto* r = static_cast<Reading*>(closure);
    if (r->at + length > r->bytes->size())
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// A drawn picture, decoded, with its pixels read as (r, g, b).
class Decoded {
public:
    explicit Decoded(const std::string& png)
    {
        Reading reading{&png};
        m_surface = cairo_image_surface_create_from_png_stream(readBytes, &reading);
    }
    ~Decoded() { cairo_surface_destroy(m_surface); }
    bool ok() const { return cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(m_surface); }
    int height() const { return cairo_image_surface_get_height(m_surface); }
    void rgb(int x, int y, int& r, int& g, int& b) const
    {
        const auto* row = cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
        std::uint32_t p;
        std::memcpy(&p, row + x * 4, 4);
        r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    }
    // Pixels in rows [from, to) whose every channel is above 235: the white of captions and seals.
    int whiteIn(int from, int to, int left = 0, int right = -1) const
    {
        int count = 0, r, g, b;
        for (int y = from; y < to; ++y)
            for (int x = left; x < (right < 0 ? width() : right); ++x) {
                rgb(x, y, r, g, b);
                count += r > 235 && g > 235 && b > 235;
            }
        return count;
    }
    // Pixels whose brightest channel is below 170: the dark ink of a logo's brand.
    int darkIn(int from, int to) const
    {
        int count = 0, r, g, b;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < width(); ++x) {
                rgb(x, y, r, g, b);
                count += std::max({r, g, b}) < 170;
            }
        return count;
    }

private:
    cairo_surface_t* m_surface = nullptr;
};

std::string file(const std::string& url) { return url.substr((kBase + "/pictures/").size()); }

// Every shop's logo bears the brand its name carries (the Hangzhou tea street's shops included),
// and is drawn as a logo.
TEST(PeersSampleWorld, EveryShopsLogoIsItsOwn)
{
    SampleData data(kBase);
    int hangzhou = 0;
    for (const auto& shop : data.shops("")) {
        const std::string name = shop["name"];
        auto logo = data.picture(file(shop["logoImageUrl"]));
        ASSERT_TRUE(logo) << name;
        EXPECT_EQ(logo->look, PictureSpec::Look::Logo) << name;
        EXPECT_FALSE(logo->caption.empty()) << name;
        EXPECT_NE(name.find(logo->caption), std::string::npos) << name << " wears the logo of " << logo->caption;
        hangzhou += shop["cityid"] == "3301";
    }
    EXPECT_GT(hangzhou, 26);
}

// Pictures come in the shapes of the places the client shows them in (points at two pixels each):
// nothing is squashed into its place.
TEST(PeersSampleWorld, PicturesComeInTheShapesOfTheirPlaces)
{
    SampleData data(kBase);
    const std::string item = data.supplyItems("10101").front()["imageUrls"];
    const std::string shopPhotos = data.shops("").front()["imageUrls"];
    const peers::Json menus = data.menus();
    const struct {
        const char* place;
        std::string name;
        int width, height;
    } cases[] = {
        {"home top banner, 312 × 127", "advert/top-1.jpg", 624, 254},
        {"home foot banner, 312 × 49", "advert/bottom-1.jpg", 624, 98},
        {"nearby banner, 312 × 49", file(menus["lbs"]["pic"][0]["pic"]), 624, 98},
        {"item pager, 320 × 190", file(item.substr(0, item.find(','))), 640, 380},
        {"shop pager, 320 × 190", file(shopPhotos.substr(0, shopPhotos.find(','))), 640, 380},
        {"topic card, 224 × 286", file(menus["topic"]["Info"][0]["theme_img"]), 448, 572},
        {"topic page picture, 210 × 282", file(data.topicPages("1")[0]["intheme_img"]), 420, 564},
        {"shop logo, 154 × 114 and 77 × 57", file(data.shops("").front()["logoImageUrl"]), 308, 228},
        {"category row, 77 × 57", file(menus["supply_demand"]["menus"][0]["sub"][0]["pic"]), 154, 114},
        {"shortcut tile, 77 × 57", file(menus["news"]["shortcuts"][0]["imageUrl"]), 154, 114},
    };
    for (const auto& c : cases) {
        auto spec = data.picture(c.name);
        ASSERT_TRUE(spec) << c.place;
        EXPECT_EQ(spec->width, c.width) << c.place;
        EXPECT_EQ(spec->height, c.height) << c.place;
    }
}

// A photo's caption lies on its upper middle: the lower third, where pagers draw their page dots,
// holds no caption text, however long the caption. A logo writes nothing under its upper half,
// where the home tiles lay the shop's name.
TEST(PeersSampleWorld, CaptionsStayClearOfThePageDotsAndLogosOfTheNameBand)
{
    const PictureSpec photos[] = {
        {624, 254, "茶博会 十二月盛大开幕", 100, false},
        {624, 98, "茶叶质量检测服务", 290, false},
        {640, 380, "北京清风茶业有限公司 茶品", 30, false},
        {420, 564, "龙井之乡 1", 0, false},
    };
    for (const auto& spec : photos) {
        SCOPED_TRACE(spec.caption);
        Decoded picture(peers::Pictures::renderPng(spec));
        ASSERT_TRUE(picture.ok());
        EXPECT_GT(picture.whiteIn(0, picture.height() * 2 / 3), 100) << "no caption drawn";
        EXPECT_EQ(picture.whiteIn(picture.height() * 2 / 3, picture.height()), 0) << "caption text where the dots go";
    }
    PictureSpec logo{308, 228, "御茗", 58, false, PictureSpec::Look::Logo};
    Decoded picture(peers::Pictures::renderPng(logo));
    ASSERT_TRUE(picture.ok());
    EXPECT_GT(picture.darkIn(0, 228 / 2), 50) << "the brand is not on the seal";
    EXPECT_EQ(picture.darkIn(228 * 56 / 100, 228), 0) << "writing under the upper half";
    EXPECT_EQ(picture.whiteIn(228 * 56 / 100, 228), 0) << "the seal reaches into the name band";
}

// The pages adverts and records link to read as pages: a heading of their own, their picture and
// text, never their file name.
TEST(PeersSampleWorld, LinkedPagesHaveTheirOwnHeadingPictureAndText)
{
    SampleData data(kBase);
    const struct {
        std::string name, heading, picture;
    } cases[] = {
        {"advert-top-3.html", "紫砂名壶 大师作品展", "advert/top-3.jpg"},
        {"advert-bottom-2.html", "茶叶质量检测服务", "advert/bottom-2.jpg"},
        {"lbs-1.html", "周边好店 第1期", "lbs/advert-1.jpg"},
        {"shop-7.html", data.shop("7").value()["name"], "shop/7-1.jpg"},
        {"about.html", "关于我们", "about/logo.png"},
        {"message-500.html", "消息通知", ""},
        {"elsewhere.html", "欢迎访问中国茶叶商贸网", ""},
    };
    for (const auto& c : cases) {
        const std::string page = data.webPage(c.name);
        EXPECT_EQ(page.find(c.name), std::string::npos) << c.name << " shows its own file name";
        EXPECT_NE(page.find("<h2>" + c.heading + "</h2>"), std::string::npos) << c.name;
        if (!c.picture.empty()) {
            EXPECT_NE(page.find("<img src=\"" + kBase + "/pictures/" + c.picture + "\""), std::string::npos) << c.name;
        }
        EXPECT_NE(page.find("<p>"), std::string::npos) << c.name;
    }
}

}  // namespace
