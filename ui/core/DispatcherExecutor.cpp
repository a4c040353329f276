/*
 * Gives dispatcher executors the one Asio context they share, allocated once and never destroyed,
 * so references to it stay valid through shutdown.
 */
#include "ui/core/DispatcherExecutor.h"

namespace Zerant::UI {

static_assert(asio::execution::is_executor<DispatcherExecutor>::value);

asio::execution_context& DispatcherExecutor::Kontext() noexcept
{
    static auto* kontext = new asio::execution_context;
    return *kontext;
}

}
