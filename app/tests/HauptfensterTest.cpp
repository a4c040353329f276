#include "app/Hauptfenster.h"

#include "base/Exception.h"
#include "mailmodel/Postfach.h"
#include "ui/core/ZerantObject.h"

#include <gtest/gtest.h>

namespace Zerant::Mail::Client {
namespace {

TEST(Hauptfenster, ohne_postfach_scheitert)
{
    EXPECT_THROW(UI::Neu<Hauptfenster>(nullptr, std::nullopt, nullptr, nullptr, nullptr), ArgumentNullException);
}

}
}
