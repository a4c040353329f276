#pragma once
// The byte stream a D-Bus connection runs over: a connected, non-blocking
// stream socket that can carry file descriptors. The platform host supplies
// it; the connection above it is the same everywhere.

#include <cstddef>
#include <cstdint>

namespace Zerant::UI {

class DBusSocket {
public:
    // The most descriptors one send may carry.
    static constexpr std::size_t kHoechsteDeskriptoren = 253;

    DBusSocket() = default;
    DBusSocket(const DBusSocket&) = delete;
    DBusSocket& operator=(const DBusSocket&) = delete;
    virtual ~DBusSocket() = default;

    // The descriptor to poll; negative once disposed.
    virtual int Deskriptor() const noexcept = 0;
    virtual bool KannDeskriptoren() const noexcept = 0;
    // The count sent; 0 for no bytes, when it would block or was
    // interrupted; -1 on any other error.
    virtual std::int64_t Sende(const std::uint8_t* bytes, std::size_t anzahl) noexcept = 0;
    // The count received; 0 for no room or nothing there; -1 when the peer
    // closed the stream. Other errors throw IOException.
    virtual std::int64_t Empfange(std::uint8_t* puffer, std::size_t anzahl) = 0;
    // Like Sende with the descriptors attached to the first byte; -1 for no
    // bytes, no descriptors or more than kHoechsteDeskriptoren.
    virtual std::int64_t SendeMitDeskriptoren(
        const std::uint8_t* bytes, std::size_t anzahl, const std::int32_t* deskriptoren, std::size_t zahl) noexcept
        = 0;
    // Closes a descriptor the connection took over (its default release).
    virtual void SchliesseDeskriptor(std::int32_t deskriptor) noexcept = 0;
    virtual void Dispose() noexcept = 0;
};

}
