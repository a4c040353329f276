/*
 * Collects writes in m_offen and lets a worker thread carry them out on m_ziel. Abgeben queues a
 * piece under m_mutex, Laufe writes it and gives the emptied buffers back, and Warte drains the
 * queue before the caller touches m_ziel itself. The first write failure stays in m_fehler and is
 * rethrown to the caller. m_offen and m_laenge have no lock, so calls must come from one thread at
 * a time.
 */
#include "pst/PstHintergrundStrom.h"

#include "base/Exception.h"
#include "pst/PstSchreibStrom.h"

#include <algorithm>

namespace Zerant::Global::Office {

namespace {

constexpr std::size_t kStueck = 1024 * 1024;
constexpr std::size_t kWartendHoechstens = 4;

}

PstHintergrundStrom::PstHintergrundStrom(std::shared_ptr<PstSchreibStrom> ziel)
    : m_ziel(std::move(ziel))
{
    if (!m_ziel)
        throw ArgumentNullException("ziel");
    m_laenge = m_ziel->Laenge();
    m_offen.Bytes.reserve(kStueck);
    m_faden = std::jthread([this] { Laufe(); });
}

PstHintergrundStrom::~PstHintergrundStrom()
{
    Schliesse();
}

void PstHintergrundStrom::Laufe()
{
    std::unique_lock sperre(m_mutex);
    for (;;) {
        // A halt wakes the thread too, but it returns only on an empty queue, so pieces still
        // waiting at Schliesse are taken first.
        m_arbeit.wait(sperre, [&] { return m_halt || !m_warten.empty(); });
        if (m_warten.empty())
            return;
        Stueck stueck = std::move(m_warten.front());
        m_warten.pop_front();
        m_schreibt = true;
        sperre.unlock();
        std::exception_ptr fehler;
        // Read without the lock, which holds because only this thread sets m_fehler. After a
        // failure the remaining pieces pass through unwritten.
        if (!m_fehler) {
            try {
                const std::span<const std::uint8_t> bytes(stueck.Bytes);
                for (const Teil& t : stueck.Teile)
                    m_ziel->SchreibeAn(t.Offset, bytes.subspan(t.Start, t.Laenge));
            } catch (const std::exception&) {
                fehler = std::current_exception();
            }
        }
        // clear keeps the capacity, which is what makes a returned piece worth reusing.
        stueck.Bytes.clear();
        stueck.Teile.clear();
        sperre.lock();
        m_schreibt = false;
        if (fehler && !m_fehler)
            m_fehler = fehler;
        m_frei.push_back(std::move(stueck));
        m_platz.notify_all();
    }
}

void PstHintergrundStrom::Abgeben()
{
    if (m_offen.Teile.empty())
        return;
    Stueck naechste;
    {
        std::unique_lock sperre(m_mutex);
        m_platz.wait(sperre, [&] { return m_warten.size() < kWartendHoechstens || m_fehler; });
        if (m_fehler)
            std::rethrow_exception(m_fehler);
        m_warten.push_back(std::move(m_offen));
        if (!m_frei.empty()) {
            naechste = std::move(m_frei.back());
            m_frei.pop_back();
        }
    }
    m_arbeit.notify_one();
    m_offen = std::move(naechste);
    m_offen.Bytes.reserve(kStueck);
}

void PstHintergrundStrom::Warte()
{
    Abgeben();
    std::unique_lock sperre(m_mutex);
    // An empty queue is not enough, as the piece last taken may still be in writing; m_schreibt
    // covers it.
    m_platz.wait(sperre, [&] { return (m_warten.empty() && !m_schreibt) || m_fehler; });
    if (m_fehler)
        std::rethrow_exception(m_fehler);
}

void PstHintergrundStrom::SchreibeAn(std::uint64_t offset, std::span<const std::uint8_t> data)
{
    if (m_geschlossen)
        throw ObjectDisposedException("PstHintergrundStrom");
    if (data.size() >= kStueck) {
        // Too large for a piece: written as it is, after all before it.
        Warte();
        m_ziel->SchreibeAn(offset, data);
    } else {
        // With 1,000,000 bytes held, another 50,000 would pass 1,048,576, so the piece is handed
        // on first and does not outgrow its reserve.
        if (m_offen.Bytes.size() + data.size() > kStueck)
            Abgeben();
        auto& teile = m_offen.Teile;
        // A part of 512 bytes at 4096 ends at 4608, so a write at 4608 lengthens it instead of
        // adding a part.
        if (!teile.empty() && teile.back().Offset + teile.back().Laenge == offset)
            teile.back().Laenge += data.size();
        else
            teile.push_back(Teil { offset, m_offen.Bytes.size(), data.size() });
        m_offen.Bytes.insert(m_offen.Bytes.end(), data.begin(), data.end());
    }
    m_laenge = std::max<std::uint64_t>(m_laenge, offset + data.size());
}

void PstHintergrundStrom::LiesAn(std::uint64_t offset, std::span<std::uint8_t> buffer)
{
    if (m_geschlossen)
        throw ObjectDisposedException("PstHintergrundStrom");
    Warte();
    m_ziel->LiesAn(offset, buffer);
}

void PstHintergrundStrom::Synchronisiere()
{
    if (m_geschlossen)
        throw ObjectDisposedException("PstHintergrundStrom");
    Warte();
    m_ziel->Sichere();
}

void PstHintergrundStrom::Schliesse() noexcept
{
    if (m_geschlossen)
        return;
    m_geschlossen = true;
    {
        // What waits is still written, as the file under it writes out its
        // buffer when closed; a failure there shows only in Synchronisiere.
        std::scoped_lock sperre(m_mutex);
        if (!m_offen.Teile.empty())
            m_warten.push_back(std::move(m_offen));
        m_halt = true;
    }
    m_arbeit.notify_one();
    // The join must come before m_ziel is closed, since the worker may still be writing to it.
    if (m_faden.joinable())
        m_faden.join();
    m_ziel->Schliesse();
}

}
