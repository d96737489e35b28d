#include "Game/Lobby/RoomRows.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace api = OrvexEngine;

namespace
{
template<class Row>
void RegisterRow(ScriptImage* image, const char* name, ScriptClass* base)
{
    if (ScriptClassFromName(image, "", name) == nullptr)
        api::RegisterScriptClassOf<Row>(image, "", name, base);
}
} // namespace

void RegisterRoomRowClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    ScriptClass* base = ScriptClassFromName(image, "", "RoomRow");
    if (base == nullptr)
    {
        base = api::RegisterScriptClassOf<RoomRow>(image, "", "RoomRow", api::ScriptClassOf<api::MonoBehaviour>());
        const ScriptType textType = ScriptTypeOf(api::ScriptClassOf<api::UI::Text>());
        struct TextField
        {
            const char* name;
            ScriptRef<api::UI::Text> RoomRow::*field;
        };
        const TextField texts[] = { { "idText", &RoomRow::idText },           { "nameText", &RoomRow::nameText },
                                    { "pairText", &RoomRow::pairText },       { "secondPairText", &RoomRow::secondPairText },
                                    { "amountBText", &RoomRow::amountBText }, { "amountCText", &RoomRow::amountCText },
                                    { "playersText", &RoomRow::playersText }, { "markValueText", &RoomRow::markValueText } };
        for (const TextField& text : texts)
            ScriptAddField(base, text.name, textType, kScriptFieldPublic, ScriptFieldOffset(text.field));
        ScriptAddField(base, "statusImage", ScriptTypeOf(api::ScriptClassOf<api::UI::Image>()), kScriptFieldPublic, ScriptFieldOffset(&RoomRow::statusImage));
        ScriptAddField(base, "markBadge", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic, ScriptFieldOffset(&RoomRow::markBadge));
        ScriptAddField(base, "alternateBadge", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic, ScriptFieldOffset(&RoomRow::alternateBadge));
    }
    RegisterRow<RoomRow0>(image, "RoomRow0", base);
    RegisterRow<RoomRow1>(image, "RoomRow1", base);
    RegisterRow<RoomRow2>(image, "RoomRow2", base);
    RegisterRow<RoomRow3>(image, "RoomRow3", base);
    RegisterRow<RoomRow4>(image, "RoomRow4", base);
    RegisterRow<RoomRow5>(image, "RoomRow5", base);
    RegisterRow<RoomRow6>(image, "RoomRow6", base);
}
} // namespace Game
