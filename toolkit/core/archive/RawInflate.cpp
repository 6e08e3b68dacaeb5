#include "toolkit/core/archive/RawInflate.h"

#include <zlib.h>

namespace {

// Ends the stream on every path out of InflateRawExactly.
class InflateStream {
public:
    InflateStream() = default;
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    ~InflateStream() {
        if (m_initialised) inflateEnd(&m_stream);
    }

    // Negative window bits: a raw stream, with the largest window deflate can use.
    bool Init() {
        m_initialised = inflateInit2(&m_stream, -MAX_WBITS) == Z_OK;
        return m_initialised;
    }
    z_stream& Stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_initialised = false;
};

}  // namespace

bool InflateRawExactly(std::span<const std::uint8_t> compressed, std::span<std::uint8_t> out,
                       std::string& whyNot) {
    // ZIP sizes are 32-bit, so both lengths fit zlib's uInt even on a 32-bit build.
    InflateStream inflater;
    if (!inflater.Init()) {
        whyNot = "the inflater could not be started";
        return false;
    }
    z_stream& stream = inflater.Stream();
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());

    // One call does it all: the whole input is here and the output has its final size.
    const int result = inflate(&stream, Z_FINISH);
    if (result == Z_STREAM_END) {
        if (stream.total_out == out.size()) return true;
        whyNot = "the deflate stream ends after " + std::to_string(stream.total_out) + " of " +
                 std::to_string(out.size()) + " bytes";
        return false;
    }
    if (result == Z_DATA_ERROR) {
        whyNot =
            std::string("the deflate stream is corrupt (") + (stream.msg ? stream.msg : "no detail") + ")";
    } else if (result == Z_MEM_ERROR) {
        whyNot = "out of memory while inflating";
    } else if (stream.avail_out == 0) {
        whyNot = "the deflate stream yields more than " + std::to_string(out.size()) + " bytes";
    } else {
        whyNot = "the deflate stream is cut off after " + std::to_string(stream.total_out) + " of " +
                 std::to_string(out.size()) + " bytes";
    }
    return false;
}
