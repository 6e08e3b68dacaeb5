// Reading every entry of the skin package: our archive reader, with all its checks, against
// zlib inflating the very same deflate streams and nothing else. The login window's first
// frame waits for its layout and its images to come out of the package, so whatever the
// reader adds to zlib's own work is start-up time.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/SkinFiles.h"
#include "toolkit/core/archive/ZipArchive.h"
#include "toolkit/core/archive/ZipCrc32.h"
#include "toolkit/core/archive/ZipFormat.h"

namespace {

constexpr ZipCrc32Method kEveryCrc32Method[] = {ZipCrc32Method::Table, ZipCrc32Method::Carryless128,
                                                ZipCrc32Method::Carryless128Avx2, ZipCrc32Method::Carryless256,
                                                ZipCrc32Method::Carryless512};

// One entry's deflate stream inside the package, found once, outside the timing.
struct DeflateStream {
    std::span<const uint8_t> compressed;
    uInt inflatedSize;
};

std::vector<DeflateStream> FindStreams(const std::vector<uint8_t>& package, const CZipArchive& archive) {
    using namespace zip_format;
    std::vector<DeflateStream> streams;
    const std::span<const uint8_t> bytes(package);
    for (const ZipEntryInfo& entry : archive.Entries()) {
        if (entry.method != kMethodDeflated) return {};
        const size_t header = entry.localHeaderOffset;
        const size_t data = header + local::kFixedSize + Load16(bytes, header + local::kNameLength) +
                            Load16(bytes, header + local::kExtraLength);
        streams.push_back({bytes.subspan(data, entry.compressedSize), entry.uncompressedSize});
    }
    return streams;
}

void OurArchiveReadingAllEntries(benchmark::State& state) {
    const std::vector<uint8_t> package = skin_files::ReadSkinPackage();
    const std::optional<CZipArchive> archive = CZipArchive::Open(package);
    if (!archive) return state.SkipWithError("the skin package does not open");
    int64_t bytes = 0;
    for (auto _ : state) {
        for (size_t index = 0; index < archive->Entries().size(); ++index) {
            const ZipEntryRead read = archive->ReadEntry(index, ZipSizeLimit::None);
            if (!read.Ok()) return state.SkipWithError("an entry does not read");
            benchmark::DoNotOptimize(read.bytes.data());
            bytes += static_cast<int64_t>(read.bytes.size());
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["entries"] = static_cast<double>(archive->Entries().size());
}
BENCHMARK(OurArchiveReadingAllEntries)->Unit(benchmark::kMicrosecond);

// The reader with its CRC-32 forced onto one path, as a processor whose widest path that is
// would run it: a processor with PCLMULQDQ but not VPCLMULQDQ takes Carryless128Avx2 when it
// has AVX2 (Haswell to Comet Lake, Zen 1 and 2) and Carryless128 when it has not, one with
// neither multiplication the tables. OurArchiveReadingAllEntries is whichever this one takes.
class ForcedCrc32Method {
public:
    explicit ForcedCrc32Method(ZipCrc32Method method) : m_before(SelectZipCrc32Method(method)) {}
    ForcedCrc32Method(const ForcedCrc32Method&) = delete;
    ForcedCrc32Method& operator=(const ForcedCrc32Method&) = delete;
    ~ForcedCrc32Method() { SelectZipCrc32Method(m_before); }

private:
    ZipCrc32Method m_before;
};

void OurArchiveReadingAllEntriesWithCrc32Method(benchmark::State& state, ZipCrc32Method method) {
    const ForcedCrc32Method forced(method);
    OurArchiveReadingAllEntries(state);
}

// Only the paths this processor runs are registered; the bench runner reports the others as
// not measured here.
void RegisterEveryAvailableCrc32Method() {
    for (ZipCrc32Method method : kEveryCrc32Method) {
        if (!ZipCrc32MethodAvailable(method)) continue;
        const std::string name = "OurArchiveReadingAllEntries/" + std::string(ZipCrc32MethodName(method));
        benchmark::RegisterBenchmark(name.c_str(), OurArchiveReadingAllEntriesWithCrc32Method, method)
            ->Unit(benchmark::kMicrosecond);
    }
}

// The CRC alone, path by path, over each entry's inflated bytes as the reader checks them
// (the bench runner does not read these; they show where the reader's time goes).
void Crc32OfAllEntries(benchmark::State& state, ZipCrc32Method method) {
    const std::vector<uint8_t> package = skin_files::ReadSkinPackage();
    const std::optional<CZipArchive> archive = CZipArchive::Open(package);
    if (!archive) return state.SkipWithError("the skin package does not open");
    std::vector<EntryBytes> entries;
    for (size_t index = 0; index < archive->Entries().size(); ++index) {
        ZipEntryRead read = archive->ReadEntry(index, ZipSizeLimit::None);
        if (!read.Ok()) return state.SkipWithError("an entry does not read");
        entries.push_back(std::move(read.bytes));
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const EntryBytes& entry : entries) {
            benchmark::DoNotOptimize(ZipCrc32Using(method, entry));
            bytes += static_cast<int64_t>(entry.size());
        }
    }
    state.SetBytesProcessed(bytes);
}

void RegisterTheCrc32OfEveryAvailableMethod() {
    for (ZipCrc32Method method : kEveryCrc32Method) {
        if (!ZipCrc32MethodAvailable(method)) continue;
        const std::string name = "Crc32OfAllEntries/" + std::string(ZipCrc32MethodName(method));
        benchmark::RegisterBenchmark(name.c_str(), Crc32OfAllEntries, method)->Unit(benchmark::kMicrosecond);
    }
}

void ZlibInflatingAllEntries(benchmark::State& state) {
    const std::vector<uint8_t> package = skin_files::ReadSkinPackage();
    const std::optional<CZipArchive> archive = CZipArchive::Open(package);
    if (!archive) return state.SkipWithError("the skin package does not open");
    const std::vector<DeflateStream> streams = FindStreams(package, *archive);
    if (streams.empty()) return state.SkipWithError("the skin package holds an entry that is not deflated");
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const DeflateStream& stream : streams) {
            // Every reader needs somewhere to put the bytes; this one asks for nothing more.
            std::unique_ptr<uint8_t[]> out(new uint8_t[stream.inflatedSize]);
            z_stream inflater{};
            if (inflateInit2(&inflater, -MAX_WBITS) != Z_OK)
                return state.SkipWithError("inflateInit2 failed");
            inflater.next_in = const_cast<Bytef*>(stream.compressed.data());
            inflater.avail_in = static_cast<uInt>(stream.compressed.size());
            inflater.next_out = out.get();
            inflater.avail_out = stream.inflatedSize;
            const int result = inflate(&inflater, Z_FINISH);
            inflateEnd(&inflater);
            if (result != Z_STREAM_END) return state.SkipWithError("a stream does not inflate");
            benchmark::DoNotOptimize(out.get());
            bytes += stream.inflatedSize;
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["entries"] = static_cast<double>(streams.size());
}
BENCHMARK(ZlibInflatingAllEntries)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    RegisterEveryAvailableCrc32Method();
    RegisterTheCrc32OfEveryAvailableMethod();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
