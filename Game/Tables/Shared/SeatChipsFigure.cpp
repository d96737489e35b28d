#include "Game/Tables/Shared/SeatChipsFigure.h"

#include "Game/Literals/UIFrameworkLiterals.h"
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
    Kit::AddLabel(Kit::Node("Caption", node.Get(), Kit::Place{ 1.0f, 0.5f, kSeatChipsCaptionGap + kCaptionWidth, 0.0f, kCaptionWidth, place.height }).Get(),
                  GameLiterals::kSeatChipsCaptionKey, caption);
    return text;
}
} // namespace Game::tableparts
