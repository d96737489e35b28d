/*
 * Builds the controls scene in code when the behaviour starts: a picker box filled with captions,
 * and below it a line of text with two pictures. Start creates the nodes under the prepared
 * canvas, gives each control its sprites and then its content, and keeps both controls in the
 * behaviour's fields. ControlsSceneClass registers the behaviour together with the two control
 * classes that Start adds, so it has to run first.
 */
#include "Game/Helpers/ControlsScene.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/PickerBox.h"
#include "Game/Helpers/TextPic.h"
#include "Game/Literals/HelpersLiterals.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Texture.h"

namespace Game
{
namespace controlsscene
{
namespace api = OrvexEngine;

// A square sprite of one colour whose 4-pixel border keeps its size when sliced.
ScriptRef<api::Sprite> PlainSprite(api::Color colour)
{
    // With a side of 16 and a border of 4, the middle 8 by 8 pixels are what stretches when the
    // sprite is sliced.
    constexpr int32_t kSide = 16;
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(kSide, kSide);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
            texture->SetPixel(x, y, colour);
    // SetPixel changes the texture's copy in memory; Apply sends it to the graphics card, and
    // without it the colour would not be drawn.
    texture->Apply();
    return api::Sprite::Create(texture.Get(), api::Rect(0, 0, float(kSide), float(kSide)), api::Vector2(0.5f, 0.5f), 100.0f, 0, api::FullRect,
                               api::Vector4(4, 4, 4, 4));
}
} // namespace controlsscene

void ControlsScene::Start()
{
    namespace api = OrvexEngine;
    namespace lit = GameLiterals::ControlsSceneTexts;
    ScriptRef<api::GameObject> canvas = Kit::PrepareCanvas(lit::kControlsCanvasName);
    // Without a canvas the controls hang under the behaviour's own object. The canvas reference
    // lives to the end of Start, which keeps this plain pointer valid.
    api::GameObject* parent = canvas ? canvas.Get() : get_gameObject().Get();
    ScriptRef<api::GameObject> node = Kit::Node(lit::kControlsPickerName, parent, Kit::Centre(0.0f, 100.0f, 180.0f, 40.0f));
    // The node stays inactive until both sprites are set, so the picker is activated with them
    // already in place.
    node->SetActive(false);
    picker = node->AddComponent<PickerBox>();
    picker->ButtonSprite = controlsscene::PlainSprite(api::Color(buttonRed, buttonGreen, buttonBlue, 1.0f));
    picker->ScrollbarSprite = controlsscene::PlainSprite(api::Color(0.2f, 0.2f, 0.2f, 1.0f));
    node->SetActive(true);
    std::vector<PickerBox::ItemSource> captions;
    for (const char* caption : lit::kControlsPickerItems)
        captions.emplace_back(std::string(caption));
    picker->AddItems(captions);
    // The layout is updated after the items are in, so that it takes them into account.
    picker->UpdateLayout();

    // A line of text with the kit's coin and star inside it, below where the picker's list opens.
    namespace pic = GameLiterals::TextPicTexts;
    ScriptRef<api::GameObject> lineNode = Kit::Node(pic::kControlsLineName, parent, Kit::Centre(0.0f, -190.0f, 400.0f, 48.0f));
    Kit::TextStyle style;
    style.size = 22;
    // The text starts out empty; SetText fills it once the pictures are in place.
    Kit::AddText(lineNode.Get(), std::string(), style);
    line = lineNode->AddComponent<TextPic>();
    // The array's length must match the slots filled below, here the coin in 0 and the star in 1.
    ScriptRef<ScriptArray> pictures = ScriptArrayNew(api::ScriptClassOf<api::Sprite>(), 2);
    // An array's slot owns a reference, which the array drops when it goes: each sprite's is
    // handed over to it.
    pictures->At<ScriptObject*>(0) = Kit::LoadSprite(Kit::kIconCoin).Detach();
    pictures->At<ScriptObject*>(1) = Kit::LoadSprite(Kit::kIconStar).Detach();
    line->sprites = pictures;
    line->SetText(pic::kControlsLineText);
}

ScriptClass* ControlsSceneClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "ControlsScene"))
        return existing;
    // Both control classes are registered ahead of the scene's own, so they exist by the time
    // Start adds them as components.
    PickerBoxClass();
    TextPicClass();
    ScriptClass* klass = api::RegisterScriptClassOf<ControlsScene>(image, "", "ControlsScene", api::ScriptClassOf<api::MonoBehaviour>());
    // The three colour parts become script fields by name, so that values can be given from
    // outside before Start reads them. The picker and the line are left out, since Start fills
    // them itself.
    const ScriptType single = ScriptTypeOf(ScriptGetCorlibClasses().single);
    ScriptAddField(klass, "buttonRed", single, kScriptFieldPublic, GameKits::ScriptFieldOffset(&ControlsScene::buttonRed));
    ScriptAddField(klass, "buttonGreen", single, kScriptFieldPublic, GameKits::ScriptFieldOffset(&ControlsScene::buttonGreen));
    ScriptAddField(klass, "buttonBlue", single, kScriptFieldPublic, GameKits::ScriptFieldOffset(&ControlsScene::buttonBlue));
    ScriptAddVoidMethod<ControlsScene, &ControlsScene::Start>(klass, "Start");
    return klass;
}
} // namespace Game
