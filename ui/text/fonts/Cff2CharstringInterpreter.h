#pragma once
// Runs one glyph's CFF2 charstring at one point of the design space (blend
// and vsindex applied with the store's region scalars) into absolute path
// commands. Hints are skipped; CFF2 charstrings carry no advance.

#include "ui/text/fonts/Cff2Tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Zerant::Global::Fonts {

enum class Cff2PathKind : std::uint8_t { Move = 0, Line = 1, Curve = 2, Close = 3 };

struct Cff2Point {
    double X = 0;
    double Y = 0;

    bool operator==(const Cff2Point&) const = default;
};

struct Cff2PathCommand {
    Cff2PathKind Kind = Cff2PathKind::Move;
    // One point for Move and Line, two control points and the end for
    // Curve, none for Close; absolute font units.
    std::shared_ptr<const std::vector<Cff2Point>> Points;

    bool operator==(const Cff2PathCommand&) const = default;
    std::string ToString() const;
};

struct Cff2GlyphOutline {
    std::shared_ptr<const std::vector<Cff2PathCommand>> Commands;

    bool operator==(const Cff2GlyphOutline&) const = default;
    std::string ToString() const;
};

class Cff2CharstringInterpreter {
public:
    // Against hostile fonts: subroutine nesting, operators per glyph, the
    // operand stack (CFF2's largest maxstack), and the points one glyph
    // may draw (as many as a simple glyf glyph).
    static constexpr std::int32_t MaxDepth = 10;
    static constexpr std::size_t MaxOperations = 100'000;
    static constexpr std::size_t MaxStack = 513;
    static constexpr std::size_t MaxPoints = 20'000;

    // All three must outlive the interpreter; `scalars` holds one array per
    // ItemVariationData (Cff2VarStore::ComputeScalars).
    Cff2CharstringInterpreter(std::span<const std::uint8_t> table, const Cff2Tables& tables,
                              const std::vector<std::vector<double>>& scalars);

    // A glyph past the limits above yields no commands and sets Exceeded().
    // A number cut off by the table's end, and rcurveline or rlinecurve
    // short of their last segment, throw ArgumentOutOfRangeException.
    Cff2GlyphOutline Run(std::int32_t glyph);
    bool Exceeded() const noexcept { return m_exceeded; }

private:
    void Execute(CffRange range, std::int32_t depth);
    void Escape(std::uint8_t op);
    void CallSubr(const std::vector<CffRange>& subrs, std::int32_t depth);
    void Blend();
    void AlternatingLines(bool horizontal);
    void VvCurve();
    void HhCurve();
    void AlternatingCurves(bool horizontal);
    void NewContour(double x, double y);
    void LineTo(double x, double y);
    void Curve(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3);
    void CloseContour();
    double ReadNumber(std::uint8_t b0, std::size_t& position);
    double Arg(std::size_t i) const noexcept { return i < m_stack.size() ? m_stack[i] : 0.0; }
    void Push(double value);
    void Add(Cff2PathKind kind, std::vector<Cff2Point> points);

    std::span<const std::uint8_t> m_table;
    const Cff2Tables& m_tables;
    const std::vector<std::vector<double>>& m_allScalars;
    std::span<const double> m_scalars;
    const std::vector<CffRange>* m_localSubrs = nullptr;
    // A fixed array: a fresh interpreter per glyph allocates no stack.
    class Stack {
    public:
        std::size_t size() const noexcept { return m_size; }
        bool empty() const noexcept { return m_size == 0; }
        bool full() const noexcept { return m_size == MaxStack; }
        void push_back(double v) noexcept { m_values[m_size++] = v; }
        void pop_back() noexcept { --m_size; }
        double back() const noexcept { return m_values[m_size - 1]; }
        void clear() noexcept { m_size = 0; }
        void resize(std::size_t n) noexcept { m_size = n; }
        double& operator[](std::size_t i) noexcept { return m_values[i]; }
        double operator[](std::size_t i) const noexcept { return m_values[i]; }
        const double* begin() const noexcept { return m_values.data(); }
        const double* end() const noexcept { return m_values.data() + m_size; }

    private:
        std::array<double, MaxStack> m_values;
        std::size_t m_size = 0;
    };
    Stack m_stack;
    std::vector<Cff2PathCommand> m_commands;
    double m_x = 0;
    double m_y = 0;
    std::size_t m_stems = 0;
    std::size_t m_operations = 0;
    std::size_t m_points = 0;
    bool m_open = false;
    bool m_finished = false;
    bool m_exceeded = false;
};

}
