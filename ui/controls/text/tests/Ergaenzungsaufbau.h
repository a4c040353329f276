#pragma once
// The window of the completion and search box tests: a box in a panel with
// the test fonts and the plain theme, so the box keeps its own template,
// laid out and drawn once, and its named parts.

#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/Control.h"
#include "ui/framework/testing/SchlichtesTheme.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/graphics/Brush.h"

#include <gtest/gtest.h>

#include <memory>

namespace Zerant::UI::Test {

template <typename T>
struct Aufbau {
    std::shared_ptr<StackPanel> Panel = Neu<StackPanel>();
    std::shared_ptr<T> Box = Neu<T>();
    std::unique_ptr<TestFenster> Fenster;

    explicit Aufbau(std::shared_ptr<const ControlTemplate> vorlage = nullptr)
    {
        MitTestSchriften(*Panel);
        Schlicht(*Panel);
        if (vorlage)
            Box->SetTemplate(std::move(vorlage));
        Panel->FuegeHinzu(Box);
        Fenster = std::make_unique<TestFenster>(Panel, 300, 60);
        Fenster->Bild();
    }
    template <typename Teil>
    std::shared_ptr<Teil> Hole(const char* name)
    {
        auto teil = Box->template GetTemplateChild<Teil>(name);
        EXPECT_TRUE(teil) << name;
        return teil;
    }
};

inline std::shared_ptr<const Graphics::Brush> Farbe(std::uint8_t r)
{
    return std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, r, 0, 0});
}

}
