/*
 * Gives a tab button its selected or normal look, passing over an image or label it lacks, and
 * trims tab names.
 */
#include "Game/UIFramework/Components/TabMarks.h"

#include "ScriptApi/Core/GameObject.h"
#include "UI/Core/Graphic.h"
#include "UI/Graphics/Image.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

void MarkTab(api::Transform* tab, api::Sprite* sprite, bool selected)
{
    if (ScriptRef<ui::Image> image = tab->get_gameObject()->GetComponent<ui::Image>())
        image->set_sprite(sprite);
    if (tab->get_childCount() > 0)
        if (ScriptRef<ui::Graphic> label = tab->GetChild(0)->get_gameObject()->GetComponent<ui::Graphic>())
            label->set_color(selected ? kTabSelectedLabel : kTabNormalLabel);
}

void UnmarkTabs(api::Transform* bar, api::Sprite* normalSprite)
{
    for (int32_t i = 0; i < bar->get_childCount(); ++i)
        MarkTab(bar->GetChild(i).Get(), normalSprite, false);
}

std::string TrimmedTabName(const std::string& name)
{
    const char* blanks = " \t\r\n";
    const size_t first = name.find_first_not_of(blanks);
    // A name of blanks alone has no first character to keep; substr would throw on npos.
    if (first == std::string::npos)
        return std::string();
    // For " ab " the first index is 1 and the last 2, so the length is 2 - 1 + 1 = 2.
    return name.substr(first, name.find_last_not_of(blanks) - first + 1);
}
} // namespace Game
