#pragma once
// Test and benchmark side: a connection that hands out bytes from memory in
// reads of at most a chosen size, so lines and literals split across reads
// as they do on the wire (optionally a size that varies with the position).
// Writes are dropped.

#include "mail/net/Verbindung.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Test {

class Speicherverbindung final : public Global::Mail::Verbindung {
public:
    explicit Speicherverbindung(std::size_t stueck)
        : m_stueck(stueck)
    {
    }
    Speicherverbindung(std::string text, std::size_t stueck)
        : m_stueck(stueck)
    {
        Dazu(std::move(text));
    }

    void Dazu(std::string text)
    {
        m_eigene.push_back(std::move(text));
        DazuOhneKopie(m_eigene.back());
    }
    // The caller keeps the text alive while the connection reads it.
    void DazuOhneKopie(std::string_view text) { m_teile.push_back({ text, 0 }); }
    // A run of anzahl bytes 'x', so huge literals need no buffer in the test.
    void DazuLauf(std::size_t anzahl) { m_teile.push_back({ {}, anzahl }); }
    // Each read may take up to um - 1 bytes more than the chosen size, by
    // the position in the current text.
    void StueckSchwankt(std::size_t um) { m_schwankung = std::max<std::size_t>(um, 1); }
    // Reads so far, those at the end included.
    std::size_t Lesungen() const noexcept { return m_lesungen; }

    asio::awaitable<std::size_t> LiesAsync(std::span<std::uint8_t> puffer, std::stop_token) override
    {
        ++m_lesungen;
        while (m_teil < m_teile.size() && m_position == Laenge(m_teile[m_teil])) {
            ++m_teil;
            m_position = 0;
        }
        if (m_teil == m_teile.size())
            co_return 0;
        const Teil& teil = m_teile[m_teil];
        const std::size_t n = std::min({ puffer.size(), m_stueck + m_position % m_schwankung, Laenge(teil) - m_position });
        if (teil.lauf > 0)
            std::memset(puffer.data(), 'x', n);
        else
            std::memcpy(puffer.data(), teil.text.data() + m_position, n);
        m_position += n;
        co_return n;
    }
    asio::awaitable<void> SchreibeAsync(std::span<const std::uint8_t>, std::stop_token) override { co_return; }
    bool Verschluesselt() const noexcept override { return true; }
    void Schliesse() noexcept override { }

private:
    struct Teil {
        std::string_view text;
        std::size_t lauf;
    };
    static std::size_t Laenge(const Teil& teil) { return teil.lauf > 0 ? teil.lauf : teil.text.size(); }

    // A list, so the views into earlier texts stay valid as more are added.
    std::list<std::string> m_eigene;
    std::vector<Teil> m_teile;
    std::size_t m_stueck;
    std::size_t m_schwankung = 1;
    std::size_t m_lesungen = 0;
    std::size_t m_teil = 0;
    std::size_t m_position = 0;
};

}
