// Decoding the skin's thirteen images: our decoder as the image cache calls it (header
// checks, decoding, premultiplying) against libpng decoding the same files to RGBA. The
// login window decodes its picture before its first frame; the others follow on first use.
#include <benchmark/benchmark.h>

#include <png.h>

#include <memory>
#include <vector>

#include "bench/SkinFiles.h"
#include "toolkit/core/image/ImageCache.h"

namespace {

constexpr uint32_t kNoMask = 0;

// Both benchmarks call this before their timing loop, so reading from disk stays out of the
// measured time and both decoders work from bytes already in memory.
std::vector<std::vector<uint8_t>> ReadImages() {
    std::vector<std::vector<uint8_t>> images;
    for (const char* name : skin_files::kImages) images.push_back(skin_files::ReadSkinFile(name));
    return images;
}

// An empty buffer counts as a missing file. Checking up front stops a benchmark before its first
// iteration, instead of timing a smaller set of images than its counterpart.
bool AnyEmpty(const std::vector<std::vector<uint8_t>>& images) {
    for (const std::vector<uint8_t>& image : images) {
        if (image.empty()) return true;
    }
    return false;
}

void OurDecoderOnTheSkinImages(benchmark::State& state) {
    const std::vector<std::vector<uint8_t>> images = ReadImages();
    if (AnyEmpty(images)) return state.SkipWithError("an image of the skin folder is missing");
    int64_t pixels = 0;
    for (auto _ : state) {
        for (const std::vector<uint8_t>& image : images) {
            // The bitmap is made anew for every image, so setting it up and releasing it belong to
            // the measured time, as the output buffer does in the libpng loop.
            ImageBitmap bitmap;
            bool hasAlpha = false;
            if (!DecodeImage(image.data(), image.size(), kNoMask, bitmap, hasAlpha)) {
                return state.SkipWithError("our decoder refused an image");
            }
            benchmark::DoNotOptimize(bitmap.Bits());
            // One factor is widened first, so the product is computed in 64 bits. The sum runs
            // over all iterations, not just one pass.
            pixels += static_cast<int64_t>(bitmap.Width()) * bitmap.Height();
        }
    }
    // kIsRate divides the total by the measured time: 2,000,000 pixels in half a second are
    // reported as 4,000,000 per second.
    state.counters["pixels"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
}
BENCHMARK(OurDecoderOnTheSkinImages)->Unit(benchmark::kMicrosecond);

// libpng's simplified API, which is what an application that only wants RGBA pixels uses.
class PngImage {
public:
    PngImage() { m_image.version = PNG_IMAGE_VERSION; }
    // A copy would share libpng's internal state with the original, and both destructors would
    // free it.
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    // Covers the early returns too; on an image whose state was never allocated or is already
    // released, this does nothing.
    ~PngImage() { png_image_free(&m_image); }
    png_image& Get() { return m_image; }

private:
    png_image m_image{};
};

void LibpngOnTheSkinImages(benchmark::State& state) {
    const std::vector<std::vector<uint8_t>> images = ReadImages();
    if (AnyEmpty(images)) return state.SkipWithError("an image of the skin folder is missing");
    int64_t pixels = 0;
    for (auto _ : state) {
        for (const std::vector<uint8_t>& bytes : images) {
            PngImage image;
            if (!png_image_begin_read_from_memory(&image.Get(), bytes.data(), bytes.size())) {
                return state.SkipWithError("libpng refused an image");
            }
            // The format has to be set between the two read calls: PNG_IMAGE_SIZE and the
            // finishing call both depend on it. A 10 by 4 image in RGBA needs 10 * 4 * 4 = 160
            // bytes.
            image.Get().format = PNG_FORMAT_RGBA;
            std::unique_ptr<png_byte[]> pixelsOut(new png_byte[PNG_IMAGE_SIZE(image.Get())]);
            // A row stride of 0 means tightly packed rows. No background is needed because the
            // alpha channel is kept, and no colour map because the output is not indexed.
            if (!png_image_finish_read(&image.Get(), nullptr, pixelsOut.get(), 0, nullptr)) {
                return state.SkipWithError("libpng could not decode an image");
            }
            benchmark::DoNotOptimize(pixelsOut.get());
            pixels += static_cast<int64_t>(image.Get().width) * image.Get().height;
        }
    }
    state.counters["pixels"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
}
BENCHMARK(LibpngOnTheSkinImages)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
