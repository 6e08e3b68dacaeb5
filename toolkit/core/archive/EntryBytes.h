#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

// An allocator like the standard one, except that an element made without a value is left
// as it is instead of being set to zero. A byte buffer sized for an entry is about to be
// written over in full by inflate or a copy: zeroing it first is a pass over every byte of
// the skin (about 3 % of reading the package) that nobody reads.
template <typename T>
class DefaultInitAllocator : public std::allocator<T> {
public:
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };

    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

    template <typename U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// The bytes of a skin entry or file, from the package to the image decoder and the markup
// reader. resize() leaves new bytes undefined: whoever grows it writes them.
using EntryBytes = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;

// A copy of bytes from elsewhere, for sources that have them in another buffer already (tests,
// the kit's folders).
inline EntryBytes CopyToEntryBytes(std::span<const std::uint8_t> bytes) {
    return EntryBytes(bytes.begin(), bytes.end());
}
