// Whether a seat's chip figure carries its caption as the seat plates lay it out: the figure's
// rect follows its text (a horizontal preferred-size fitter), and its child "Caption" holds the
// text table's seat-chips word, anchored to the figure's right edge so it follows the last digit.
#pragma once

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/Localization.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Core/LayoutFitters.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace tabletest
{
inline ::testing::AssertionResult HasChipsCaption(OrvexEngine::UI::Text* figure)
{
    namespace api = OrvexEngine;
    if (figure == nullptr)
        return ::testing::AssertionFailure() << "no figure";
    ScriptRef<api::UI::ContentSizeFitter> fitter = figure->get_gameObject()->GetComponent<api::UI::ContentSizeFitter>();
    if (!fitter || fitter->get_horizontalFit() != api::UI::ContentSizeFitter::FitMode::PreferredSize)
        return ::testing::AssertionFailure() << "the figure's rect does not follow its text";
    ScriptRef<api::Transform> caption = figure->get_transform()->Find(ScriptStringNew("Caption").Get());
    if (!caption)
        return ::testing::AssertionFailure() << "no caption";
    ScriptRef<api::UI::Text> text = caption->GetComponent<api::UI::Text>();
    const std::string shown = text && text->get_text() ? ScriptStringToUtf8(text->get_text().Get()) : std::string();
    if (shown != Game::Localization::Get(GameLiterals::kSeatChipsCaptionKey))
        return ::testing::AssertionFailure() << "the caption reads \"" << shown << "\"";
    auto* rect = static_cast<api::RectTransform*>(caption.Get());
    if (rect->get_anchorMin().x != 1.0f || rect->get_anchorMax().x != 1.0f)
        return ::testing::AssertionFailure() << "the caption is not anchored to the figure's right edge";
    return ::testing::AssertionSuccess();
}
} // namespace tabletest
