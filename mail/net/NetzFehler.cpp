/*
 * Turns an error code into a symbolic name, a host name into ASCII and a time span into a
 * steady-clock duration, each with a fallback result for input that does not fit.
 */
#include "mail/net/NetzFehler.h"

#include "base/Uri.h"

#include <asio/error.hpp>


#include <algorithm>
#include <memory>
#include <utility>

namespace Zerant::Global::Mail {

std::string SocketFehlerName(const asio::error_code& fehler)
{
    static const std::pair<asio::error_code, const char*> kNamen[] = {
        { asio::error::connection_refused, "ConnectionRefused" },
        { asio::error::host_not_found, "HostNotFound" },
        { asio::error::host_not_found_try_again, "TryAgain" },
        { asio::error::no_data, "NoData" },
        { asio::error::no_recovery, "NoRecovery" },
        { asio::error::service_not_found, "TypeNotFound" },
        { asio::error::timed_out, "TimedOut" },
        { asio::error::network_unreachable, "NetworkUnreachable" },
        { asio::error::network_down, "NetworkDown" },
        { asio::error::host_unreachable, "HostUnreachable" },
        { asio::error::connection_reset, "ConnectionReset" },
        { asio::error::connection_aborted, "ConnectionAborted" },
        { asio::error::broken_pipe, "Shutdown" },
        { asio::error::shut_down, "Shutdown" },
        { asio::error::not_connected, "NotConnected" },
        { asio::error::address_family_not_supported, "AddressFamilyNotSupported" },
        { asio::error::address_in_use, "AddressAlreadyInUse" },
        { asio::error::access_denied, "AccessDenied" },
        { asio::error::eof, "Disconnecting" },
    };
    // Equality of two error codes covers the category as well as the number, so equal numbers from
    // different categories do not match.
    for (const auto& [code, name] : kNamen)
        if (fehler == code)
            return name;
    return "SocketError";
}

std::string AsciiHost(std::string_view host)
{
    return Uri::AsciiHost(host).value_or(std::string(host));
}

std::chrono::steady_clock::duration Wartedauer(TimeSpan spanne)
{
    // The upper bound keeps the multiplication by 100 in the next line within 64 bits. A tick is
    // 100 ns: 50,000 ticks become 5,000,000 ns, or 5 ms, and -1 becomes 0.
    const std::int64_t ticks = std::clamp<std::int64_t>(spanne.Ticks(), 0, INT64_MAX / 100);
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(ticks * 100));
}

}
