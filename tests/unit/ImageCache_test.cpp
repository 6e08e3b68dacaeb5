/*
 * Pins down how ImageCache loads, keeps and refuses images, and how ImageBitmap owns the pixels
 * behind them. Most cache tests put encoded files into a FakeImageSource, hand its callback to a
 * cache, then compare returned pointers and the request count, which together tell a cached answer
 * from a new load. AddImage is the other way in, for bitmaps that are ready; there a counted
 * release callback shows when the cache lets go of the pixels. Masks, forced alpha and the byte
 * budget are checked on top of these two paths.
 */
#include "toolkit/core/image/ImageCache.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "tests/unit/EncodedTestImage.h"

namespace {

// Image bytes by name, counting every request, as a package whose content a test decides.
struct FakeImageSource {
    std::map<std::u16string, std::vector<uint8_t>> files;
    std::vector<std::u16string> requests;

    // The callback holds a pointer to this object, so the source must stay in place for as long as
    // the cache may call it. Files are looked up at the time of the request, which lets a test add
    // one after the cache is built.
    ImageByteSource Source() {
        return [this](std::u16string_view name, EntryBytes& bytes) {
            // Recorded before the lookup, so requests that find nothing count too.
            requests.emplace_back(name);
            const auto found = files.find(std::u16string(name));
            if (found == files.end()) return false;
            bytes = CopyToEntryBytes(found->second);
            return true;
        };
    }
};

// A two-pixel image: opaque magenta and opaque grey.
std::vector<uint8_t> MagentaAndGrey() {
    // Encoded as PNG, which is lossless, so both colours come back exact; a mask test on exact
    // values could not rely on a JPEG.
    RgbaPixels pixels(2, 1);
    pixels.Set(0, 0, 0xFFFF00FF);
    pixels.Set(1, 0, 0xFF808080);
    return EncodeTestImage(pixels);
}

// A borrowed bitmap whose release is counted.
ImageBitmap CountedBitmap(std::vector<uint32_t>& pixels, int width, int height, int& releases) {
    // The bitmap points into the caller's vector and the callback refers to the caller's counter,
    // so both must outlive the bitmap and whatever it is moved into.
    return ImageBitmap(
        pixels.data(), width, height, [&releases] { ++releases; }, nullptr);
}

TEST(ImageCache, LoadsEachExactNameOnce) {
    FakeImageSource source;
    source.files[u"bg.png"] = EncodeSolidImage(3, 2, 0xFF203040);
    // A package finds entries without regard to case; the cache still keeps names apart.
    source.files[u"BG.png"] = source.files[u"bg.png"];
    ImageCache cache(source.Source());

    const TImageInfo* first = cache.GetImageEx(u"bg.png", u"", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->nX, 3);
    EXPECT_EQ(first->nY, 2);
    EXPECT_FALSE(first->alphaChannel);
    EXPECT_TRUE(first->sResType.IsEmpty());
    // Red, green and blue differ (20, 30, 40), so a swap of channels between file order and
    // 0xAARRGGBB would show here.
    EXPECT_EQ(first->bitmap.Bits()[0], 0xFF203040u);
    EXPECT_EQ(cache.GetImageEx(u"bg.png", u"", 0), first);
    EXPECT_EQ(cache.GetImage(u"bg.png"), first);
    EXPECT_EQ(source.requests.size(), 1u);

    const TImageInfo* otherCase = cache.GetImageEx(u"BG.png", u"", 0);
    ASSERT_NE(otherCase, nullptr);
    EXPECT_NE(otherCase, first);
    EXPECT_EQ(source.requests.size(), 2u);
    EXPECT_EQ(cache.Count(), 2u);
    // A third spelling that matches neither cached name; a lookup that ignored case would return
    // one of the two images.
    EXPECT_EQ(cache.GetImage(u"Bg.png"), nullptr);
}

TEST(ImageCache, TheFirstLoadOfANameDecidesItsMask) {
    FakeImageSource source;
    source.files[u"strip.png"] = MagentaAndGrey();
    {
        ImageCache cache(source.Source());
        const TImageInfo* plain = cache.GetImageEx(u"strip.png", u"", 0);
        ASSERT_NE(plain, nullptr);
        const TImageInfo* masked = cache.GetImageEx(u"strip.png", u"", 0xFFFF00FF);
        EXPECT_EQ(masked, plain);
        // The mask of the second call is ignored: the magenta pixel it names is still opaque in
        // the shared entry.
        EXPECT_EQ(masked->bitmap.Bits()[0], 0xFFFF00FFu);
        EXPECT_EQ(masked->dwMask, 0u);
        EXPECT_FALSE(masked->alphaChannel);
    }
    {
        // A new cache is needed, because in the one above the name is already settled without a
        // mask.
        ImageCache cache(source.Source());
        const TImageInfo* masked = cache.GetImageEx(u"strip.png", u"", 0xFFFF00FF);
        ASSERT_NE(masked, nullptr);
        // The pixel equal to the mask becomes fully transparent 0 and the grey one is untouched.
        // That is why alphaChannel is set although the file itself is opaque.
        EXPECT_EQ(masked->bitmap.Bits()[0], 0u);
        EXPECT_EQ(masked->bitmap.Bits()[1], 0xFF808080u);
        EXPECT_EQ(masked->dwMask, 0xFFFF00FFu);
        EXPECT_TRUE(masked->alphaChannel);
        EXPECT_EQ(cache.GetImageEx(u"strip.png", u"", 0), masked);
        EXPECT_EQ(masked->bitmap.Bits()[0], 0u);
    }
}

TEST(ImageCache, AMissingOrUndecodableImageIsAskedForAgainAtEveryUse) {
    FakeImageSource source;
    // The source does deliver these bytes, so this name fails in decoding, while absent.png fails
    // in the lookup.
    source.files[u"broken.png"] = {'n', 'o', 'p', 'e'};
    ImageCache cache(source.Source());
    for (const char16_t* name : {u"absent.png", u"broken.png"}) {
        EXPECT_EQ(cache.GetImageEx(name, u"", 0), nullptr);
        EXPECT_EQ(cache.GetImageEx(name, u"", 0), nullptr);
    }
    // Two names asked for twice each make 4 requests: a failure is not remembered and leaves no
    // entry.
    EXPECT_EQ(source.requests.size(), 4u);
    EXPECT_EQ(cache.Count(), 0u);

    // The next attempt finds the image once it is there.
    source.files[u"absent.png"] = EncodeSolidImage(1, 1, 0xFF000000);
    EXPECT_NE(cache.GetImageEx(u"absent.png", u"", 0), nullptr);
    EXPECT_EQ(cache.Count(), 1u);
}

TEST(ImageCache, ATransparentWindowBlendsEveryImage) {
    FakeImageSource source;
    source.files[u"opaque.png"] = EncodeSolidImage(2, 2, 0xFF112233);
    source.files[u"early.png"] = source.files[u"opaque.png"];
    ImageCache cache(source.Source());
    // An image cached before the window learns it is transparent is blended too.
    const TImageInfo* early = cache.GetImageEx(u"early.png", u"", 0);
    ASSERT_NE(early, nullptr);
    EXPECT_FALSE(early->alphaChannel);
    cache.SetForceAlpha(true);
    // Read through the pointer obtained before the switch, so the existing entry must change in
    // place and not be replaced.
    EXPECT_TRUE(early->alphaChannel);
    const TImageInfo* loaded = cache.GetImageEx(u"opaque.png", u"", 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->alphaChannel);
    // The last argument says the bitmap has no alpha; the forced setting overrides it.
    const TImageInfo* added =
        cache.AddImage(u"Logo.png", ImageBitmap(std::vector<uint32_t>(4, 0xFF000000), 2, 2), 2, 2, false);
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->alphaChannel);
}

TEST(ImageCache, ImagesWithAResourceTypeComeFromTheResourceSource) {
    FakeImageSource source;
    source.files[u"icon"] = EncodeSolidImage(1, 1, 0xFF0000FF);
    ImageCache cache(source.Source());
    // The plain source does hold a file of this name, so a null result shows that a typed request
    // does not fall back to it.
    EXPECT_EQ(cache.GetImageEx(u"icon", u"PNG", 0), nullptr);  // no resource source yet
    EXPECT_TRUE(source.requests.empty());

    std::vector<std::pair<std::u16string, std::u16string>> asked;
    cache.SetResourceSource([&](std::u16string_view name, std::u16string_view type, EntryBytes& bytes) {
        asked.emplace_back(name, type);
        // Green here against blue in the plain source, so the pixel checked below tells which of
        // the two was used.
        bytes = CopyToEntryBytes(EncodeSolidImage(1, 1, 0xFF00FF00));
        return true;
    });
    const TImageInfo* image = cache.GetImageEx(u"icon", u"PNG", 0);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, u"icon");
    EXPECT_EQ(asked[0].second, u"PNG");
    EXPECT_EQ(image->sResType, u"PNG");
    EXPECT_EQ(image->bitmap.Bits()[0], 0xFF00FF00u);
    EXPECT_TRUE(source.requests.empty());
}

TEST(ImageCache, AddImageRegistersAReadyBitmap) {
    FakeImageSource source;
    ImageCache cache(source.Source());
    std::vector<uint32_t> pixels(6, 0x80402010);
    int releases = 0;
    const TImageInfo* added = cache.AddImage(u"Logo.png", CountedBitmap(pixels, 3, 2, releases), 3, 2, true);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->nX, 3);
    EXPECT_EQ(added->nY, 2);
    EXPECT_TRUE(added->alphaChannel);
    // The same address means the cache took over the bitmap without copying its pixels.
    EXPECT_EQ(added->bitmap.Bits(), pixels.data());
    // An added image answers later requests like a loaded one: the source holds no such file, and
    // the mask is ignored.
    EXPECT_EQ(cache.GetImageEx(u"Logo.png", u"", 0xFFFF00FF), added);
    EXPECT_EQ(releases, 0);
    // Emptying the cache is what releases the bitmap, while the pixels and the counter it refers
    // to still exist.
    cache.RemoveAll();
    EXPECT_EQ(releases, 1);
}

struct RefusalCase {
    const char* what;
    int bitmapWidth;  // 0: an empty bitmap
    int bitmapHeight;
    int width;
    int height;
    const char16_t* name;
};

// Each row is refused for its own reason, and a refusal must still use up the bitmap: the caller
// has given it away and will not release it. The bitmap's size and the requested size are separate
// columns, so a row can ask for more than the pixels cover, such as width 3 from a 2 x 2 bitmap.
TEST(ImageCache, AddImageRefusesAndFreesTheBitmap) {
    const RefusalCase cases[] = {
        {"empty bitmap", 0, 0, 2, 2, u"new.png"},
        {"width 0", 2, 2, 0, 2, u"new.png"},
        {"height 0", 2, 2, 2, 0, u"new.png"},
        {"negative size", 2, 2, -2, -2, u"new.png"},
        {"wider than its pixels", 2, 2, 3, 2, u"new.png"},
        {"taller than its pixels", 2, 2, 2, 3, u"new.png"},
        {"name already present", 2, 2, 2, 2, u"taken.png"},
    };
    FakeImageSource source;
    for (const RefusalCase& c : cases) {
        // A new cache for each row, holding only taken.png, so the expected count is 1 throughout.
        ImageCache cache(source.Source());
        ASSERT_NE(cache.AddImage(u"taken.png", ImageBitmap(std::vector<uint32_t>(4), 2, 2), 2, 2, false),
                  nullptr);
        std::vector<uint32_t> pixels(4, 0xFFFFFFFF);
        int releases = 0;
        // A bitmap width of 0 picks a bitmap with no pixels but with a release callback, which
        // must run all the same.
        ImageBitmap bitmap = c.bitmapWidth ? CountedBitmap(pixels, c.bitmapWidth, c.bitmapHeight, releases)
                                           : ImageBitmap(
                                                 nullptr, 0, 0, [&releases] { ++releases; }, nullptr);
        EXPECT_EQ(cache.AddImage(c.name, std::move(bitmap), c.width, c.height, false), nullptr) << c.what;
        // The local bitmap is still in scope, so a count of 1 means the refused call led to the
        // release, not the end of the loop body.
        EXPECT_EQ(releases, 1) << c.what;
        EXPECT_EQ(cache.Count(), 1u) << c.what;
    }
}

// Passes one borrowed bitmap through a move construction and a move assignment. Neither may run
// the callback; only losing the last owner does.
TEST(ImageBitmap, ReleasesBorrowedPixelsExactlyOnce) {
    std::vector<uint32_t> pixels(4);
    int releases = 0;
    {
        ImageBitmap first = CountedBitmap(pixels, 2, 2, releases);
        ImageBitmap second(std::move(first));
        EXPECT_TRUE(first.IsEmpty());
        ImageBitmap third;
        third = std::move(second);
        EXPECT_EQ(third.Bits(), pixels.data());
        EXPECT_EQ(releases, 0);
        third = ImageBitmap(std::vector<uint32_t>(1, 7), 1, 1);  // replacing releases the old
        EXPECT_EQ(releases, 1);
        EXPECT_EQ(third.Bits()[0], 7u);
    }
    // Still 1 after all three objects are gone: the two moved-from bitmaps no longer hold the
    // callback, and the third held other pixels by then.
    EXPECT_EQ(releases, 1);
}

TEST(ImageBitmap, PixelsShorterThanTheSizeMakeNoBitmap) {
    // 3 x 2 needs 6 pixels and gets 5. On the next line there are pixels enough, but a width of 0
    // makes the bitmap empty.
    EXPECT_TRUE(ImageBitmap(std::vector<uint32_t>(5), 3, 2).IsEmpty());
    EXPECT_TRUE(ImageBitmap(std::vector<uint32_t>(6), 0, 6).IsEmpty());
    const ImageBitmap whole(std::vector<uint32_t>(6), 3, 2);
    EXPECT_FALSE(whole.IsEmpty());
    EXPECT_EQ(whole.Width(), 3);
}

}  // namespace

namespace {

// A window's images together stay within its budget: an image that would take the cache
// past it is missing (asked for again later, like any missing image), whether decoded or
// added ready; emptying the cache makes room again.
TEST(ImageCache, ImagesPastTheBudgetAreMissing) {
    FakeImageSource source;
    source.files[u"a.png"] = EncodeTestImage(RgbaPixels(10, 10));  // 400 bytes decoded
    source.files[u"b.png"] = EncodeTestImage(RgbaPixels(10, 10));
    source.files[u"c.png"] = EncodeTestImage(RgbaPixels(10, 10));
    ImageCache cache(source.Source());
    // Room for two decoded images of 400 bytes (800) but not for a third (1200).
    cache.SetBudgetBytes(1000);

    EXPECT_NE(cache.GetImageEx(u"a.png", u"", 0), nullptr);
    EXPECT_NE(cache.GetImageEx(u"b.png", u"", 0), nullptr);
    EXPECT_EQ(cache.HeldBytes(), 800u);
    EXPECT_EQ(cache.GetImageEx(u"c.png", u"", 0), nullptr) << "1200 bytes would pass the budget";
    EXPECT_EQ(cache.GetImageEx(u"c.png", u"", 0), nullptr);
    // 100 pixels of 4 bytes are 400 more, so a ready bitmap meets the same limit as a decoded one.
    EXPECT_EQ(cache.AddImage(u"logo.png", ImageBitmap(std::vector<uint32_t>(100), 10, 10), 10, 10, false),
              nullptr);
    EXPECT_NE(cache.AddImage(u"small.png", ImageBitmap(std::vector<uint32_t>(4), 2, 2), 2, 2, false), nullptr)
        << "what still fits is taken";
    // 800 plus 2 x 2 x 4 = 16. The refused images added nothing, and an earlier refusal does not
    // stop a smaller image from being taken.
    EXPECT_EQ(cache.HeldBytes(), 816u);
    EXPECT_EQ(cache.Count(), 3u);

    cache.RemoveAll();
    EXPECT_EQ(cache.HeldBytes(), 0u);
    // The image refused twice above now loads, since the held bytes went back to 0 and the
    // refusals were not remembered.
    EXPECT_NE(cache.GetImageEx(u"c.png", u"", 0), nullptr);
}

}  // namespace
