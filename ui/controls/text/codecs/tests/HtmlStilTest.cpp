/*
 * Checks how HtmlWerte reads colours and lengths and how HtmlStil takes over a style attribute.
 * The reading functions return an empty optional for text they refuse, which the tables spell as
 * `keine` or -1. MitStilattribut starts from the style in force and returns a new one, so a
 * refused declaration leaves the field at its earlier value.
 */
#include "ui/controls/text/codecs/HtmlStil.h"

#include <cmath>
#include <gtest/gtest.h>

namespace Zerant::UI {
namespace {

std::string Farbtext(std::string_view text)
{
    const auto farbe = HtmlWerte::Farbe(text);
    return farbe ? farbe->Color().ToString() : "keine";
}

TEST(HtmlStil, Colours)
{
    struct Fall {
        std::string_view ein;
        std::string aus;
    };
    // Alpha comes first: 255, 255, 0, 0 is opaque red.
    const std::string rot = Graphics::Color { 255, 255, 0, 0 }.ToString();
    const std::string schwarz = Graphics::Color { 255, 0, 0, 0 }.ToString();
    // Components outside 0 to 255 are clamped (300 becomes 255, -5 becomes 0), but 99999999999,
    // too large for 32 bits, is refused. Hex colours need exactly three or six digits.
    const Fall faelle[] = {
        { "rgb(255,0,0)", rot },
        { "#f00", rot },
        { " #FF0000 ", rot },
        { "RED", rot },
        { "rgb(300,0,0)", rot },
        { "rgb( 255 , +0 , -0 )", rot },
        { "rgb(-5,0,0)", schwarz },
        { "#ff000000", "keine" },
        { "#ff00", "keine" },
        { "#gg0000", "keine" },
        { "#", "keine" },
        { "rgb(1,2)", "keine" },
        { "rgb(1,2,3,4)", "keine" },
        { "rgb(1.5,2,3)", "keine" },
        { "rgb(99999999999,0,0)", "keine" },
        { "rgba(1,2,3)", "keine" },
        { "  ", "keine" },
        { "teal", "keine" },
        { "grey", Graphics::Color { 255, 128, 128, 128 }.ToString() },
        { "orange", Graphics::Color { 255, 255, 165, 0 }.ToString() },
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(Farbtext(f.ein), f.aus) << f.ein;
}

TEST(HtmlStil, Lengths)
{
    // -1 can stand for no result because no row expects it as a real length.
    const double kKeine = -1;
    struct Fall {
        // noexcept is part of the pointer type, so a rule that loses it no longer fits this table.
        std::optional<double> (*regel)(std::string_view) noexcept;
        std::string_view ein;
        double aus;
    };
    // A pt is 4/3 px, so 12pt is 16, and 1.5em counts from 16 px. Groesse and Pixel refuse values
    // above 10000, while Laenge clamps to 100000 either way. 1e308pt is still finite after the 4/3
    // and is clamped; 1.5e308pt would be 2e308, which overflows to infinity, and is refused.
    const Fall faelle[] = {
        { HtmlWerte::Groesse, "12pt", 16 },
        { HtmlWerte::Groesse, "1.5em", 24 },
        { HtmlWerte::Groesse, " 13PX ", 13 },
        { HtmlWerte::Groesse, "13", 13 },
        { HtmlWerte::Groesse, "+1e1px", 10 },
        { HtmlWerte::Groesse, "50%", kKeine },
        { HtmlWerte::Groesse, "small", kKeine },
        { HtmlWerte::Groesse, "0px", kKeine },
        { HtmlWerte::Groesse, "-3px", kKeine },
        { HtmlWerte::Groesse, "10000px", 10000 },
        { HtmlWerte::Groesse, "10001px", kKeine },
        { HtmlWerte::Groesse, "1e400", kKeine },
        { HtmlWerte::Groesse, "inf", kKeine },
        { HtmlWerte::Groesse, "px", kKeine },
        { HtmlWerte::Laenge, "20px", 20 },
        { HtmlWerte::Laenge, "-15pt", -20 },
        { HtmlWerte::Laenge, "3em", kKeine },
        { HtmlWerte::Laenge, "20", kKeine },
        { HtmlWerte::Laenge, "1e9px", 100000 },
        { HtmlWerte::Laenge, "-1e9px", -100000 },
        { HtmlWerte::Laenge, "1e308pt", 100000 },
        { HtmlWerte::Laenge, "1.5e308pt", kKeine },
        { HtmlWerte::Laenge, "nanpx", kKeine },
        { HtmlWerte::Pixel, "100", 100 },
        { HtmlWerte::Pixel, "100px", 100 },
        { HtmlWerte::Pixel, "100%", kKeine },
        { HtmlWerte::Pixel, "0", kKeine },
        { HtmlWerte::Pixel, "10000", 10000 },
        { HtmlWerte::Pixel, "10001", kKeine },
        { HtmlWerte::Pixel, "", kKeine },
    };
    for (const Fall& f : faelle) {
        const auto wert = f.regel(f.ein);
        EXPECT_EQ(wert.value_or(kKeine), f.aus) << f.ein;
    }
}

TEST(HtmlStil, Declarations)
{
    const HtmlStil leer;
    struct Fall {
        std::string_view style;
        std::optional<std::int32_t> gewicht;
        // Empty when the style says nothing about slant, 0 for `normal`, 1 for `oblique`.
        std::optional<std::uint8_t> kursiv;
        std::uint8_t linien;
        std::optional<std::string> familie;
        std::optional<double> groesse;
    };
    // Weights are clamped to 1 to 1000, and 600 followed by 100 stays 600. In the last row the
    // first declaration has an empty name and `x` has no colon, so both are skipped and only 11px
    // counts.
    const Fall faelle[] = {
        { "font-weight:1200", 1000, {}, 0, {}, {} },
        { "font-weight: normal", 400, {}, 0, {}, {} },
        { "font-weight:lighter", 400, {}, 0, {}, {} },
        { "FONT-WEIGHT:Bold", 700, {}, 0, {}, {} },
        { "font-weight:-3", 1, {}, 0, {}, {} },
        { "font-weight:600;font-weight:100", 600, {}, 0, {}, {} },
        { "font-style:oblique", {}, 1, 0, {}, {} },
        { "font-style:normal", {}, 0, 0, {}, {} },
        { "text-decoration: underline LINE-THROUGH", {}, {}, 3, {}, {} },
        { "text-decoration:none", {}, {}, 0, {}, {} },
        { "font-family: 'Segoe UI', Arial, sans-serif", {}, {}, 0, "Segoe UI", {} },
        { "font-family:\"'x'\"", {}, {}, 0, "x", {} },
        { "font-size:12pt", {}, {}, 0, {}, 16 },
        { "font-size:50%", {}, {}, 0, {}, {} },
        { ":font-size:12px;;x;font-size : 11px ;", {}, {}, 0, {}, 11 },
    };
    for (const Fall& f : faelle) {
        const HtmlStil s = leer.MitStilattribut(f.style);
        EXPECT_EQ(s.Gewicht, f.gewicht) << f.style;
        EXPECT_EQ(s.Kursiv, f.kursiv) << f.style;
        EXPECT_EQ(s.Linien, f.linien) << f.style;
        EXPECT_EQ(s.Familie, f.familie) << f.style;
        EXPECT_EQ(s.Groesse, f.groesse) << f.style;
    }

    // What is in force stays unless a declaration that parses replaces it;
    // decorations are never taken away.
    HtmlStil basis;
    basis.Linien = 1;
    basis.Groesse = 20;
    basis.Farbe = HtmlWerte::Farbe("red");
    // `#12` and `big` do not parse, so red and 20 stay; line-through joins the 1 already set,
    // giving 3.
    const HtmlStil s = basis.MitStilattribut("color:#12;font-size:big;text-decoration:line-through");
    EXPECT_EQ(s.Farbe, basis.Farbe);
    EXPECT_EQ(s.Groesse, 20);
    EXPECT_EQ(s.Linien, 3);
    EXPECT_EQ(basis.MitStilattribut(""), basis);
}

TEST(HtmlStil, FontSizes)
{
    // Sizes outside 1 to 7 are clamped: -4 and 0 read as 1, 99 as 7.
    const std::pair<std::int32_t, double> faelle[] = { { -4, 10 }, { 0, 10 }, { 1, 10 }, { 2, 13 }, { 3, 16 },
        { 4, 18 }, { 5, 24 }, { 6, 32 }, { 7, 48 }, { 99, 48 } };
    for (const auto& [size, px] : faelle)
        EXPECT_EQ(HtmlWerte::FontGroesse(size), px) << size;
}

}
}
