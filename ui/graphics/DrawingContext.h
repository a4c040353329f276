#pragma once
// The recorder every element draws into. Without Open it records a new
// self-contained list that Close returns; after Open it records into a
// reusable list, reusing that list's geometry buffers in order.

#include "ui/graphics/DrawingCommand.h"
#include "ui/graphics/DrawingList.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Zerant::UI::Graphics {

class PathGeometry;

class DrawingContext {
public:
    DrawingContext() = default;
    DrawingContext(const DrawingContext&) = delete;
    DrawingContext& operator=(const DrawingContext&) = delete;

    // Whether what is drawn now shows mirrored: an odd number of open
    // mirroring transforms, flipped by AnfangGespiegelt.
    bool IstGespiegelt() const noexcept { return (m_spiegel.size() % 2 == 1) != m_anfangGespiegelt; }
    bool AnfangGespiegelt() const noexcept { return m_anfangGespiegelt; }
    void SetAnfangGespiegelt(bool value) noexcept { m_anfangGespiegelt = value; }

    void Open(const std::shared_ptr<DrawingList>& reusable);

    void DrawGeometry(std::shared_ptr<const Graphics::Brush> brush, std::shared_ptr<const Graphics::Pen> pen,
        std::shared_ptr<const PathGeometry> geometry);
    void DrawRectangle(std::shared_ptr<const Graphics::Brush> brush, std::shared_ptr<const Graphics::Pen> pen,
        double x, double y, double width, double height);
    void DrawRoundedRectangle(std::shared_ptr<const Graphics::Brush> brush, std::shared_ptr<const Graphics::Pen> pen,
        double x, double y, double width, double height, double radiusX, double radiusY);
    void DrawLine(std::shared_ptr<const Graphics::Pen> pen, double x0, double y0, double x1, double y1);
    void DrawDrawing(const std::shared_ptr<const DrawingList>& drawing);
    void DrawGlyphRun(std::shared_ptr<const Graphics::Brush> brush, std::shared_ptr<const Graphics::GlyphRun> glyphRun);
    void DrawImage(std::shared_ptr<const ImageSource> imageSource, BitmapScalingMode scalingMode, double x, double y,
        double width, double height);

    void PushTransform(const Matrix& matrix);
    void PushClip(std::shared_ptr<const PathGeometry> clip);
    void PushClip(double x, double y, double width, double height);
    void PushOpacity(double opacity);
    void Pop();

    // The target after Open, else a new finished list. With open pushes it
    // throws and the recording stays open.
    std::shared_ptr<DrawingList> Close();

private:
    std::shared_ptr<PathGeometry> Form(int form);
    std::shared_ptr<const PathGeometry> Rechteck(double x, double y, double width, double height);
    // The next command, built in place: a command is large, and a moved
    // temporary would cost a copy and a destruction each. Fertig drops it
    // again when the target already holds the same command at that place.
    DrawingCommand& Neu(DrawingCommandKind kind);
    DrawingCommand& NeuPush(DrawingCommandKind kind);
    void Fertig() noexcept;
    bool WieBisher(const DrawingCommand& command) const noexcept;
    bool WieBisherOhneVerweise(DrawingCommandKind kind, const Matrix& transform, double opacity) const noexcept;

    // The commands recorded so far, in order, less those that the target
    // holds already at the same place: m_quelle gives for each recorded
    // command its index here, or DrawingList::kWieBisher. Close leaves those
    // entries of the target alone, so a steady frame copies no command and
    // touches no reference count.
    std::vector<DrawingCommand> m_commands;
    std::vector<std::uint32_t> m_quelle;
    std::shared_ptr<DrawingList> m_ziel;
    int m_tiefe = 0;
    std::vector<int> m_spiegel;
    bool m_anfangGespiegelt = false;
};

}
