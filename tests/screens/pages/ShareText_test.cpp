// The share texts the item and shop pages hand to each channel: header, fields and the body cut to
// the channel's limit in UTF-16 units on whole characters; the picture each page shares; the
// attachment kind of a mail; which Weibo screen a button opens.
#include "platform/foundation/Text.h"
#include "screens/pages/ShareSheet.h"
#include "screens/pages/ShareText.h"
#include "tests/ui/UiTestSupport.h"

#include <gmock/gmock.h>

namespace {

using namespace share_text;

// Counts pieces, not bytes: repeat("龙", 300) is 900 bytes of UTF-8 but 300 UTF-16 units. Zero or a
// negative count gives an empty string.
std::string repeat(const std::string& piece, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

const std::string kHeader = "我用茶商网手机客户端与您分享--";  // 16 units

TEST(ShareTextTest, TheHeaderNamesTheApplication)
{
    EXPECT_EQ(header("茶商"), kHeader);
    // Fourteen Chinese characters and two hyphens: 16 units, though 44 bytes. The sums in the
    // cases below all start from this number.
    EXPECT_EQ(text::utf16Length(kHeader), 16u);
}

TEST(ShareTextTest, LimitsByButton)
{
    // Indexed by channel number, so the order matters: Moments comes first with 200, the WeChat
    // chat second. The loop runs to kChannelCount, not to the array's length, so a new channel
    // needs its entry here.
    const std::size_t expected[] = {200, 65535, 140, 140, 140, 140};
    for (long i = 0; i < kChannelCount; ++i)
        EXPECT_EQ(limitForChannel(i), expected[i]) << i;
    // Numbers on either side of the channels get a limit of 0 and must not be used as an index.
    EXPECT_EQ(limitForChannel(6), 0u);  // cancel
    EXPECT_EQ(limitForChannel(-1), 0u);
}

// Each case: the record as the list delivered it, the DetailType, the channel, and the exact text.
TEST(ShareTextTest, ItemTextsPerChannel)
{
    // Longer than the 200 and 140 limits but far below 65535, so one record shows both the cut and
    // the whole text.
    const std::string description300 = repeat("龙", 300);
    const Value product = {
        {"name", "西湖龙井"}, {"price", "88.00"}, {"phone", "0571-1234"}, {"description", description300}};
    // header 16 + "西湖龙井#88.00#0571-1234#" 21 = 37 units before the body.
    const std::string productFields = "西湖龙井#88.00#0571-1234#";
    // Header, title and "#" make 16 + 130 + 1 = 147 units, already over 140. Fields are never
    // shortened to fit; only the body is dropped.
    const std::string longTitle = repeat("茶", 130);
    // Bodies that fill the room exactly: 16 + "标题#" 3 + 7 + 114 = 140, and for a demand
    // 16 + "标题##" 4 + 7 + 113 = 140.
    const std::string exactBody = repeat("叶", 114);
    // One character more makes 141 units. The text is then cut to 139, not 140, which leaves 139 -
    // 27 = 112 characters of the body.
    const std::string exactDemandBody = repeat("叶", 113);
    // 16 + "标题#" 3 = 19; room 121 on a 140 channel, so 120 units are kept: 7 indent spaces and 112
    // characters make 119, and the emoji after them (two units) would straddle the cut: it is left
    // out whole.
    const std::string emojiBody = repeat("叶", 112) + "😀😀😀";
    // The type is given as a bare number: 0 is news, 1 a product, 2 a demand, and 7 stands for any
    // other kind.
    struct Case {
        const char* name;
        int type;
        Value record;
        long channel;
        std::string expected;
    } cases[] = {
        {"product to Sina Weibo: cut to 139", 1, product, SinaWeibo, kHeader + productFields + repeat("龙", 139 - 37)},
        {"product to a WeChat chat: whole", 1, product, WeChatChat, kHeader + productFields + description300},
        {"product to Moments: cut to 199", 1, product, WeChatMoments, kHeader + productFields + repeat("龙", 199 - 37)},
        {"news whose title leaves no room: no body",
         0,
         {{"title", longTitle}, {"content", "<p>正文</p>"}},
         Mail,
         kHeader + longTitle + "#"},
        {"demand whose body fits exactly: limit long",
         2,
         {{"title", "标题"}, {"phone", ""}, {"description", exactDemandBody}},
         TextMessage,
         kHeader + "标题##" + "       " + exactDemandBody},
        {"demand one unit over: cut to 139",
         2,
         {{"title", "标题"}, {"phone", ""}, {"description", exactDemandBody + "叶"}},
         TextMessage,
         kHeader + "标题##" + "       " + repeat("叶", 112)},
        {"news body exactly the room: whole",
         0,
         {{"title", "标题"}, {"content", exactBody}},
         TencentWeibo,
         kHeader + "标题#" + "       " + exactBody},
        {"emoji at the cut is left out whole",
         0,
         {{"title", "标题"}, {"content", emojiBody}},
         SinaWeibo,
         kHeader + "标题#" + "       " + repeat("叶", 112)},
        {"missing keys read as empty fields", 1, Value::object(), Mail, kHeader + "###"},
        {"null values read as empty",
         2,
         {{"title", nullptr}, {"phone", nullptr}, {"description", nullptr}},
         Mail,
         kHeader + "##" + "       "},
        {"news entities decoded and paragraphs removed",
         0,
         {{"title", "茶市"}, {"content", "<p>本网讯&nbsp;&ldquo;春茶&rdquo;&lt;上市&gt;</p><b>x</b>"}},
         WeChatChat,
         kHeader + "茶市#" + "       本网讯 \u201C春茶\u201D<上市><b>x</b>"},
        {"product description keeps its tags and gets no indent",
         1,
         {{"name", "n"}, {"price", "1"}, {"phone", "2"}, {"description", "<p>a&amp;b</p>"}},
         WeChatChat,
         kHeader + "n#1#2#<p>a&b</p>"},
        {"another kind shares two empty fields and no body",
         7,
         {{"title", "t"}, {"description", "d"}},
         WeChatChat,
         kHeader + "##"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The body is prepared before anything is measured, so entities count as the characters
        // they decode to and the seven indent spaces use up room. News loses its paragraph marks
        // but keeps other tags, such as <b>; a product is only decoded. A demand gets its indent
        // even when the description is null.
        const std::string body = itemBodyText(c.type, c.record);
        // build writes the header, then each field followed by "#", then as much of the body as
        // the channel allows. Empty fields keep their "#", which is why a product without any keys
        // ends in "###".
        const std::string shared = build(kHeader, itemContent(c.type, c.record, body), c.channel);
        EXPECT_EQ(shared, c.expected);
        // The limit counts UTF-16 units while the string is UTF-8, so a cut in the middle of a
        // character would show up here.
        EXPECT_TRUE(text::isValidUtf8(shared));
    }
}

TEST(ShareTextTest, ACutTextIsOneUnitShortOfTheLimitAndAnUncutOneAtMostTheLimit)
{
    const std::string fields = "ab#";  // header 16 + 3 = 19
    // The room is 140 - 19 = 121 units, so the lengths lie on both sides of it. A body of 121
    // gives the full 140, while 122 is cut to 120 and gives 139: the longer body yields the
    // shorter text.
    for (std::size_t bodyLength : {0u, 1u, 120u, 121u, 122u, 500u}) {
        SCOPED_TRACE(bodyLength);
        const std::string body(bodyLength, 'x');
        const std::string shared = build(kHeader, std::vector<std::string>{"ab"}, body, 140);
        const std::size_t length = text::utf16Length(shared);
        if (bodyLength <= 121)
            EXPECT_EQ(length, 19 + bodyLength);
        else
            EXPECT_EQ(length, 139u);
        // Header and fields must come through unchanged whether or not the body was cut. Both
        // sides are measured in bytes, so the multi-byte header does no harm.
        EXPECT_EQ(shared.substr(0, kHeader.size() + fields.size()), kHeader + fields);
    }
    // Room of exactly one unit: a longer body adds nothing (its first 0 units).
    EXPECT_EQ(build("h", std::vector<std::string>{"f"}, "xyz", 4), "hf#");
    // No room at all, or less than none.
    EXPECT_EQ(build("h", std::vector<std::string>{"f"}, "xyz", 3), "hf#");
    // "hf#" already takes 3 units against a limit of 1. The sizes are unsigned, so a plain
    // subtraction would wrap round to an enormous room and let the whole body in.
    EXPECT_EQ(build("h", std::vector<std::string>{"f"}, "xyz", 1), "hf#");
}

TEST(ShareTextTest, ShopTextTakesNameAddressPhoneAndTheDescription)
{
    // The record has no description: that text is handed to shopContent separately. The logo
    // becomes the shared picture.
    const Value shop = {
        {"name", "西湖茶庄"}, {"address", "杭州"}, {"phone", "0571"}, {"logoImageUrl", "http://a/l.png"}};
    const ShareContent content = shopContent(shop, "好茶");
    EXPECT_EQ(build(kHeader, content, Mail), kHeader + "西湖茶庄#杭州#0571#好茶");
    EXPECT_EQ(content.pictureSource, "http://a/l.png");
    // Three missing fields still write their three separators, so the places of name, address and
    // phone stay recognisable.
    EXPECT_EQ(build(kHeader, shopContent(Value::object(), ""), Mail), kHeader + "###");
}

TEST(ShareTextTest, PictureSourceByKind)
{
    // News reads "imageUrl" and ignores "imageUrls". A product takes the first part that is not
    // blank, so a leading comma or a lone space is skipped. Other kinds share no picture even when
    // both keys are filled.
    struct Case {
        int type;
        Value record;
        std::string source;
    } cases[] = {
        {0, {{"imageUrl", "http://a/n.jpg"}, {"imageUrls", "http://a/x.jpg"}}, "http://a/n.jpg"},
        {1, {{"imageUrls", ",http://a/1.jpg,http://a/2.jpg"}}, "http://a/1.jpg"},
        {1, {{"imageUrls", " ,http://a/1.jpg"}}, "http://a/1.jpg"},
        {1, {{"imageUrls", ""}}, ""},
        {1, Value::object(), ""},
        // A demand takes the first part as it stands: an empty one means no picture.
        {2, {{"imageUrls", ",http://a/1.jpg"}}, ""},
        {2, {{"imageUrls", "http://a/1.jpg,http://a/2.jpg"}}, "http://a/1.jpg"},
        {5, {{"imageUrl", "http://a/n.jpg"}, {"imageUrls", "http://a/1.jpg"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.dump());
        // The body plays no part in choosing the picture, so it is left empty.
        EXPECT_EQ(itemContent(c.type, c.record, "").pictureSource, c.source);
    }
}

TEST(ShareSheetTest, AttachmentKindFollowsTheExtension)
{
    // Case is ignored and the answer is in small letters, but the spelling is kept: "jpeg" does
    // not become "jpg", nor "tiff" "tif". An extension outside the known picture kinds, or none at
    // all, gives an empty kind.
    const std::pair<const char*, const char*> cases[] = {
        {"/c/http:__a_p.png", "png"},
        {"/c/http:__a_p.JPG", "jpg"},
        {"/c/x.jpeg", "jpeg"},
        {"/c/x.Gif", "gif"},
        {"/c/x.tif", "tif"},
        {"/c/x.TIFF", "tiff"},
        {"/c/x.bmp", ""},
        {"/c/noextension", ""},
        {"", ""},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(share_sheet::attachmentKind(path), kind) << path;
}

TEST(ShareSheetTest, WeiboButtonsOpenTheComposerOnlyForABoundAccount)
{
    using share_sheet::WeiboScreen;
    // The two flags say whether the Sina and the Tencent account is bound, in that order. Each
    // line sets them to opposite values, so an answer taken from the wrong account would fail. The
    // number in the result counts the networks from 1 when the composer opens and from 0 when it
    // does not.
    EXPECT_EQ(share_sheet::weiboScreenFor(SinaWeibo, true, false), (WeiboScreen{true, 1, false}));
    EXPECT_EQ(share_sheet::weiboScreenFor(SinaWeibo, false, true), (WeiboScreen{false, 0, true}));
    EXPECT_EQ(share_sheet::weiboScreenFor(TencentWeibo, false, true), (WeiboScreen{true, 2, false}));
    EXPECT_EQ(share_sheet::weiboScreenFor(TencentWeibo, true, false), (WeiboScreen{false, 1, true}));
}

class SharePictureTest : public UiTest { };

TEST_F(SharePictureTest, ThePictureComesFromTheImageCacheAndItsPathIsGivenEvenWhenMissing)
{
    const std::string cached = "http://127.0.0.1:9/pictures/item/1-1.jpg";
    // The cache names a file after its whole address with each slash turned into an underscore, so
    // the picture has to be planted under exactly that name. Its bytes are PNG although the name
    // ends in .jpg, and it must load all the same.
    ASSERT_TRUE(files::writeAtomically(imageCacheFolder() + "/http:__127.0.0.1:9_pictures_item_1-1.jpg",
                                       uitest::pngBytes(60, 40)));
    // Surrounding blanks and line breaks have to go before the file name is formed; otherwise the
    // name would differ and the cached picture would be missed.
    auto picture = share_sheet::pictureForSource("  " + cached + "\n");
    ASSERT_TRUE(picture.image);
    EXPECT_EQ(picture.image->size().width, 60);
    EXPECT_EQ(picture.path, imageCacheFolder() + "/http:__127.0.0.1:9_pictures_item_1-1.jpg");

    // Nothing is cached under this address, yet the path is filled in. A caller must therefore
    // look at the image, not at the path, to learn whether there is a picture.
    auto missing = share_sheet::pictureForSource("http://127.0.0.1:9/pictures/never.png");
    EXPECT_FALSE(missing.image);
    EXPECT_EQ(missing.path, imageCacheFolder() + "/http:__127.0.0.1:9_pictures_never.png");

    // A blank source is empty once trimmed and gives an empty path, not the bare cache folder.
    auto none = share_sheet::pictureForSource(" ");
    EXPECT_FALSE(none.image);
    EXPECT_EQ(none.path, "");
}

}  // namespace
