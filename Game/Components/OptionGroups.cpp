#include "Game/Components/OptionGroups.h"

#include "Game/Network/GameErrors.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace api = OrvexEngine;

namespace
{
std::string TrimmedWhiteSpace(const std::string& text)
{
    constexpr const char* kBlanks = " \t\n\v\f\r";
    const size_t begin = text.find_first_not_of(kBlanks);
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1);
}

void SetLook(api::Transform* button, api::Transform* textHolder, api::Sprite* sprite, api::Color color)
{
    ScriptRef<api::UI::Image> image = button->GetComponent<api::UI::Image>();
    if (!IsAlive(image.Get()))
        RaiseNullReferenceError();
    image->set_sprite(sprite);
    ScriptRef<api::UI::Text> text = IsAlive(textHolder) ? textHolder->GetComponent<api::UI::Text>() : ScriptRef<api::UI::Text>();
    if (!IsAlive(text.Get()))
        RaiseNullReferenceError();
    text->set_color(color);
}

ScriptRef<api::Transform> FirstChild(api::Transform* button)
{
    return button->get_childCount() > 0 ? button->GetChild(0) : ScriptRef<api::Transform>();
}
} // namespace

void HighlightOption(const OptionGroupStyle& style, OptionValue& current, const OptionValue& value)
{
    if (value == current)
        return;
    current = value;
    if (!IsAlive(style.container.Get()))
        RaiseNullReferenceError();
    ScriptRef<api::Transform> row = style.container->get_transform();
    const int32_t last = style.lastIndex >= 0 ? style.lastIndex : row->get_childCount() - 1;
    for (int32_t i = style.firstIndex; i <= last; ++i)
    {
        ScriptRef<api::Transform> button = row->GetChild(i);
        SetLook(button.Get(), FirstChild(button.Get()).Get(), style.normalSprite.Get(), style.normalText);
    }
    if (!value)
        return;
    ScriptRef<api::Transform> chosen = row->Find(ScriptStringNew(TrimmedWhiteSpace(*value).c_str()).Get());
    if (!IsAlive(chosen.Get()))
    {
        if (style.unmatchedRaises)
            RaiseNullReferenceError();
        return;
    }
    ScriptRef<api::Transform> textHolder =
        style.selectedTextChild.empty() ? FirstChild(chosen.Get()) : chosen->Find(ScriptStringNew(style.selectedTextChild.c_str()).Get());
    SetLook(chosen.Get(), textHolder.Get(), style.selectedSprite.Get(), style.selectedText);
    if (style.afterSelecting)
        style.afterSelecting(*value);
}
} // namespace Game
