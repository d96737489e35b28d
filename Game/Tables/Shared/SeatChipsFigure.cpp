#include "Game/Tables/Shared/SeatChipsFigure.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Core/LayoutFitters.h"
#include "UI/Graphics/Text.h"

#include <algorithm>

namespace Game::tableparts
{
ScriptRef<OrvexEngine::UI::Text> AddSeatChipsFigure(OrvexEngine::GameObject* parent, const char* name, const Kit::Place& place,
                                                    const Kit::TextStyle& figure)
{
    ScriptRef<OrvexEngine::GameObject> node = Kit::Node(name, parent, place);
    ScriptRef<OrvexEngine::UI::Text> text = Kit::AddText(node.Get(), "", figure);
    CaptionFigure(text.Get(), GameLiterals::kSeatChipsCaptionKey, place.width);
    return text;
}

void CaptionFigure(OrvexEngine::UI::Text* figure, const char* captionKey, float width)
{
    namespace ui = OrvexEngine::UI;
    ScriptRef<OrvexEngine::GameObject> node = figure->get_gameObject();
    const float height = static_cast<OrvexEngine::RectTransform*>(node->get_transform().Get())->get_sizeDelta().y;
    // The figure's rect follows its text, so the caption anchored to its right edge follows the
    // last digit as the figure counts up or down.
    node->AddComponent<ui::ContentSizeFitter>()->set_horizontalFit(ui::ContentSizeFitter::FitMode::PreferredSize);
    constexpr int32_t kMiddleLeft = 3;
    constexpr float kCaptionWidth = 40.0f;
    const Kit::TextStyle caption = Kit::Style(figure->get_fontSize() - kSeatChipsCaptionShrink, Kit::kTextMuted, false, kMiddleLeft);
    ScriptRef<OrvexEngine::GameObject> captionNode = Kit::Node("Caption", node.Get(), Kit::Place{ 1.0f, 0.5f, kSeatChipsCaptionGap, 0.0f, kCaptionWidth, height });
    // Its rect too follows its word from its left edge, so that a plate can tell whether the pair
    // still fits it (a fixed width would claim room the word does not take).
    auto* captionRect = static_cast<OrvexEngine::RectTransform*>(captionNode->get_transform().Get());
    captionRect->set_pivot(OrvexEngine::Vector2(0.0f, 0.5f));
    captionRect->set_anchoredPosition(OrvexEngine::Vector2(kSeatChipsCaptionGap, 0.0f));
    Kit::AddLabel(captionNode.Get(), captionKey, caption);
    captionNode->AddComponent<ui::ContentSizeFitter>()->set_horizontalFit(ui::ContentSizeFitter::FitMode::PreferredSize);
    RegisterSeatChipsFigureClasses();
    ScriptRef<SeatChipsFigureFit> fit = node->AddComponent<SeatChipsFigureFit>();
    fit->figure = ScriptRef<ui::Text>(figure);
    fit->caption = captionNode->GetComponent<ui::Text>();
    fit->width = width;
}

void SeatChipsFigureFit::LateUpdate()
{
    ScriptRef<ScriptString> shown = figure->get_text(), word = caption->get_text();
    if (shown.Get() == fittedFigure.Get() && word.Get() == fittedCaption.Get())
        return;
    fittedFigure = shown;
    fittedCaption = word;
    if (captionOnlyWithFigure)
        caption->get_gameObject()->SetActive(shown && shown->m_Length > 0);
    // About the pivot p the figure (w wide) reaches p*w to its left and the rest of it, the gap
    // and the caption to its right; the place gave p*width and (1-p)*width.
    const float p = static_cast<OrvexEngine::RectTransform*>(get_transform().Get())->get_pivot().x;
    const float w = figure->get_preferredWidth();
    const float left = p * w, right = (1.0f - p) * w + kSeatChipsCaptionGap + caption->get_preferredWidth();
    float scale = 1.0f;
    if (left > 0.0f)
        scale = std::min(scale, p * width / left);
    if (right > 0.0f)
        scale = std::min(scale, (1.0f - p) * width / right);
    get_transform()->set_localScale(OrvexEngine::Vector3(scale, scale, 1.0f));
}

void RegisterSeatChipsFigureClasses()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "SeatChipsFigureFit") != nullptr)
        return;
    ScriptClass* fit = api::RegisterScriptClassOf<SeatChipsFigureFit>(image, "", "SeatChipsFigureFit", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<SeatChipsFigureFit, &SeatChipsFigureFit::LateUpdate>(fit, "LateUpdate");
}
} // namespace Game::tableparts
