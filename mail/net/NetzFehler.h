#pragma once
// Socket and name-resolution errors by their symbolic names, and the
// IDNA form of host names; shared by the connections and the HTTP client.

#include "base/DateTime.h"

#include <asio/error_code.hpp>

#include <chrono>

#include <string>
#include <string_view>

namespace Zerant::Global::Mail {

// ConnectionRefused, HostNotFound, TimedOut, ...; SocketError for the rest.
std::string SocketFehlerName(const asio::error_code& fehler);

// The ASCII (A-label) form of a host name; the name itself when it is ASCII
// already or has no IDNA form (resolving it then fails).
std::string AsciiHost(std::string_view host);

// A time span as a steady-clock duration, negative spans as zero.
std::chrono::steady_clock::duration Wartedauer(TimeSpan spanne);

}
