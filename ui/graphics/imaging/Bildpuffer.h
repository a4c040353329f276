#pragma once
// Byte buffers of decoded images. Their allocator leaves new elements
// uninitialised: the decoders write every byte before it is read, and
// clearing megabytes first only costs time.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Zerant::Global::Imaging {

template <typename T>
struct OhneNullen : std::allocator<T> {
    using value_type = T;
    OhneNullen() noexcept = default;
    template <typename U>
    OhneNullen(const OhneNullen<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... A>
    void construct(U* p, A&&... a)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

template <typename T, typename U>
bool operator==(const OhneNullen<T>&, const OhneNullen<U>&) noexcept
{
    return true;
}

using Bildbytes = std::vector<std::uint8_t, OhneNullen<std::uint8_t>>;

}
