#include "Game/Tables/Shared/SeatChipsFigure.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Core/LayoutFitters.h"
#include "UI/Graphics/Text.h"

namespace Game::tableparts
{
ScriptRef<OrvexEngine::UI::Text> AddSeatChipsFigure(OrvexEngine::GameObject* parent, const char* name, const Kit::Place& place,
                                                    const Kit::TextStyle& figure)
{
    namespace ui = OrvexEngine::UI;
    ScriptRef<OrvexEngine::GameObject> node = Kit::Node(name, parent, place);
    ScriptRef<ui::Text> text = Kit::AddText(node.Get(), "", figure);
    // The figure's rect follows its text, so the caption anchored to its right edge follows the
    // last digit as the figure counts up or down.
    node->AddComponent<ui::ContentSizeFitter>()->set_horizontalFit(ui::ContentSizeFitter::FitMode::PreferredSize);
    constexpr int32_t kMiddleLeft = 3;
    constexpr float kCaptionWidth = 40.0f;
    const Kit::TextStyle caption = Kit::Style(figure.size - kSeatChipsCaptionShrink, Kit::kTextMuted, false, kMiddleLeft);
    ScriptRef<OrvexEngine::GameObject> captionNode = Kit::Node("Caption", node.Get(), Kit::Place{ 1.0f, 0.5f, kSeatChipsCaptionGap, 0.0f, kCaptionWidth, place.height });
    // Its rect too follows its word from its left edge, so that a plate can tell whether the pair
    // still fits it (a fixed width would claim room the word does not take).
    auto* captionRect = static_cast<OrvexEngine::RectTransform*>(captionNode->get_transform().Get());
    captionRect->set_pivot(OrvexEngine::Vector2(0.0f, 0.5f));
    captionRect->set_anchoredPosition(OrvexEngine::Vector2(kSeatChipsCaptionGap, 0.0f));
    Kit::AddLabel(captionNode.Get(), GameLiterals::kSeatChipsCaptionKey, caption);
    captionNode->AddComponent<ui::ContentSizeFitter>()->set_horizontalFit(ui::ContentSizeFitter::FitMode::PreferredSize);
    return text;
}
} // namespace Game::tableparts
