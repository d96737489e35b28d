// A test fixture with a font of the game's metrics for measuring the tables' texts: the bold
// weight, which is at least as wide as the regular one, so a check with it errs on the safe side.
#pragma once

#include "Runtime/TextRendering/Testing/FontTestSupport.h"
#include "ScriptApi/Rendering/TextGenerator.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <vector>

namespace tabletest
{
class GameFontFixture : public fonttest::DynamicFontFixture
{
protected:
    void SetUp() override
    {
        DynamicFontFixture::SetUp();
        const std::vector<char> bold = fonttest::ReadFile(fonttest::kLiberationSansBold);
        ASSERT_FALSE(bold.empty()) << "the test needs " << fonttest::kLiberationSansBold << " (fonts-liberation2)";
        Load(16, bold);
    }
    OrvexEngine::Font* Font() { return static_cast<OrvexEngine::Font*>(GetOrCreateScriptingWrapper(font.object)); }
};
} // namespace tabletest
