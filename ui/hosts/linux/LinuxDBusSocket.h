#pragma once
// The D-Bus transport on Linux: a Unix-domain stream socket, connected
// blocking and then switched to non-blocking, that passes descriptors.

#include "ui/accessibility/DBusSocket.h"

#include <memory>
#include <optional>
#include <string_view>

namespace Zerant::UI::Linux {

class LinuxDBusSocket final : public DBusSocket {
public:
    // Takes over a connected stream socket (switched to non-blocking here).
    explicit LinuxDBusSocket(int deskriptor) noexcept;
    ~LinuxDBusSocket() override;

    // The socket of the address's first unix entry; none without one or
    // when connecting fails.
    static std::unique_ptr<LinuxDBusSocket> Verbinde(std::optional<std::string_view> adresse);

    int Deskriptor() const noexcept override { return m_deskriptor; }
    bool KannDeskriptoren() const noexcept override { return true; }
    std::int64_t Sende(const std::uint8_t* bytes, std::size_t anzahl) noexcept override;
    std::int64_t Empfange(std::uint8_t* puffer, std::size_t anzahl) override;
    std::int64_t SendeMitDeskriptoren(const std::uint8_t* bytes, std::size_t anzahl,
        const std::int32_t* deskriptoren, std::size_t zahl) noexcept override;
    void SchliesseDeskriptor(std::int32_t deskriptor) noexcept override;
    void Dispose() noexcept override;

private:
    int m_deskriptor;
};

}
