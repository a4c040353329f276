#include "base/AsyncSperre.h"

#include "base/Async.h"
#include "base/Exception.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace Zerant {

struct AsyncSperre::Zustand {
    enum class Ausgang { Belegt, Abgebrochen, Verworfen };

    struct Platz {
        bool abgebrochen = false;
        std::function<void(Ausgang)> wecker;
    };

    // The stop callback of one waiter.
    struct Abbruch {
        Zustand* zustand;
        std::shared_ptr<Platz> platz;
        void operator()() const { zustand->Breche(platz); }
    };

    // Takes the slot at once when it is free, else queues the waiter.
    struct Einreihen {
        Zustand* zustand;
        std::shared_ptr<Platz> platz;

        template <typename Handler>
        void operator()(Handler handler) const
        {
            auto wecker = detail::PostenderWecker<Ausgang>(std::move(handler));
            std::unique_lock schloss(zustand->mutex);
            if (zustand->verworfen || platz->abgebrochen || !zustand->belegt) {
                const Ausgang sofort = zustand->verworfen ? Ausgang::Verworfen
                    : platz->abgebrochen                  ? Ausgang::Abgebrochen
                                                          : Ausgang::Belegt;
                if (sofort == Ausgang::Belegt)
                    zustand->belegt = true;
                schloss.unlock();
                wecker(sofort);
                return;
            }
            platz->wecker = std::move(wecker);
            zustand->wartende.push_back(platz);
        }
    };

    // One wait, kept alive by the waiting coroutine until it has resumed.
    class Warten {
    public:
        Warten(std::shared_ptr<Zustand> zustand, const std::stop_token& token)
            : m_zustand(std::move(zustand))
            , m_platz(std::make_shared<Platz>())
        {
            m_abbruch.emplace(token, Abbruch { m_zustand.get(), m_platz });
        }

        asio::awaitable<Ausgang> Starte()
        {
            return asio::async_initiate<const asio::use_awaitable_t<>&, void(Ausgang)>(
                Einreihen { m_zustand.get(), m_platz }, asio::use_awaitable);
        }

        const std::string& Besitzer() const noexcept { return m_zustand->besitzer; }

    private:
        std::shared_ptr<Zustand> m_zustand;
        std::shared_ptr<Platz> m_platz;
        std::optional<std::stop_callback<Abbruch>> m_abbruch;
    };

    explicit Zustand(std::string name)
        : besitzer(std::move(name))
    {
    }

    void Gib()
    {
        std::function<void(Ausgang)> wecker;
        {
            std::scoped_lock sperre(mutex);
            if (wartende.empty()) {
                belegt = false;
                return;
            }
            // The slot passes straight to the next waiter.
            wecker = std::move(wartende.front()->wecker);
            wartende.pop_front();
        }
        wecker(Ausgang::Belegt);
    }

    void Verwirf()
    {
        std::deque<std::shared_ptr<Platz>> alle;
        {
            std::scoped_lock sperre(mutex);
            verworfen = true;
            alle.swap(wartende);
        }
        for (auto& platz : alle)
            platz->wecker(Ausgang::Verworfen);
    }

    // A waiter's token stopped: it leaves the queue, or, when it has not
    // queued yet, is turned away as it arrives.
    void Breche(const std::shared_ptr<Platz>& platz)
    {
        std::function<void(Ausgang)> wecker;
        {
            std::scoped_lock sperre(mutex);
            platz->abgebrochen = true;
            const auto it = std::find(wartende.begin(), wartende.end(), platz);
            if (it == wartende.end())
                return;
            wartende.erase(it);
            wecker = std::move(platz->wecker);
        }
        wecker(Ausgang::Abgebrochen);
    }

    const std::string besitzer;
    std::mutex mutex;
    bool belegt = false;
    bool verworfen = false;
    std::deque<std::shared_ptr<Platz>> wartende;
};

AsyncSperre::AsyncSperre(std::string besitzer)
    : m_zustand(std::make_shared<Zustand>(std::move(besitzer)))
{
}

AsyncSperre::~AsyncSperre() { Verwirf(); }

asio::awaitable<void> AsyncSperre::BelegeAsync(std::stop_token token)
{
    if (token.stop_requested())
        throw OperationCanceledException();
    // Everything the wait needs is built outside the coroutine frame: g++ 12
    // destroys temporaries with captured shared pointers in a coroutine twice.
    // After the wait only `warten` is used: the lock itself may be gone.
    const auto warten = std::make_unique<Zustand::Warten>(m_zustand, token);
    const Zustand::Ausgang ausgang = co_await warten->Starte();
    if (ausgang == Zustand::Ausgang::Abgebrochen)
        throw OperationCanceledException();
    if (ausgang == Zustand::Ausgang::Verworfen)
        throw ObjectDisposedException(warten->Besitzer());
}

void AsyncSperre::Gib() { m_zustand->Gib(); }

void AsyncSperre::Verwirf() { m_zustand->Verwirf(); }

AsyncSperre::Belegung::Belegung(AsyncSperre& sperre)
    : m_zustand(sperre.m_zustand)
{
}

AsyncSperre::Belegung::~Belegung() { m_zustand->Gib(); }

}
