#pragma once
// A list of drawing commands. A finished list (from DrawingContext::Close
// without a target) never changes. A reusable list is overwritten by every
// recording into it and keeps a pool of geometry buffers that the k-th shape
// of the next recording reuses, so a steady frame allocates nothing, and
// keeps every command that a recording repeats at the same place.

#include "ui/graphics/DrawingCommand.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Zerant::UI::Graphics {

class PathGeometry;

class DrawingList {
public:
    static std::shared_ptr<DrawingList> CreateReusable();
    // The shared finished list without commands.
    static const std::shared_ptr<const DrawingList>& Empty();

    std::span<const DrawingCommand> Commands() const noexcept { return m_commands; }
    bool Wiederverwendbar() const noexcept { return m_wiederverwendbar; }

    DrawingList(const DrawingList&) = delete;
    DrawingList& operator=(const DrawingList&) = delete;

    // A finished list over these commands; use CreateReusable for a reusable one.
    explicit DrawingList(std::vector<DrawingCommand> commands) noexcept;

private:
    friend class DrawingContext;
    struct WiederverwendbarTag { };
    explicit DrawingList(WiederverwendbarTag) noexcept;

    // The recording's k-th command is aufnahme[quelle[k]], or this list's
    // k-th command where quelle[k] is kWieBisher. Leaves `aufnahme` empty
    // with its room.
    static constexpr std::uint32_t kWieBisher = 0xffffffffu;
    void Uebernimm(std::vector<DrawingCommand>& aufnahme, std::span<const std::uint32_t> quelle);
    std::shared_ptr<PathGeometry> EigeneGeometrie(int form);
    void BeginneAufnahme() noexcept { m_ausgegeben = 0; }

    std::vector<DrawingCommand> m_commands;
    bool m_wiederverwendbar = false;
    std::vector<std::shared_ptr<PathGeometry>> m_puffer;
    std::size_t m_ausgegeben = 0;
};

}
