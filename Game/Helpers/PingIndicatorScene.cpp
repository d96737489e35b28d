/*
 * Lays out the ping indicator under a canvas and sets it going when its scene starts. Start picks
 * the canvas, BuildPingIndicator makes one node with four icons and a time text and fills the
 * component's references to them, and only then are the host resolved and the pings started. The
 * registration gives the script side a class with Start as its callable method.
 */
#include "Game/Helpers/PingIndicatorScene.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace pingindicatorscene
{
// The icons, best first, each tinted in the colour its band's time is written in.
struct Band
{
    const char* name;
    const char* icon;
    Kit::Colour tint;
};
constexpr Band kBands[4] = {
    { "Signal4", Kit::kIconSignal4, { 0.498f, 0.878f, 0.498f, 1.0f } },
    { "Signal3", Kit::kIconSignal3, { 0.498f, 0.878f, 0.498f, 1.0f } },
    { "Signal2", Kit::kIconSignal2, { 1.0f, 0.824f, 0.302f, 1.0f } },
    { "Signal1", Kit::kIconSignal1, { 1.0f, 0.478f, 0.302f, 1.0f } },
};
} // namespace pingindicatorscene

ScriptRef<PingIndicator> BuildPingIndicator(OrvexEngine::GameObject* canvas)
{
    namespace d = pingindicatorscene;
    const float* icon = kPingIconPlace;
    // Icon side, gap and text: 26 + 6 + 80 = 112 wide, with the icon's side as the height.
    const float width = icon[2] + 6.0f + kPingTextWidth;
    ScriptRef<OrvexEngine::GameObject> node = Kit::Node(kPingIndicatorName, canvas, Kit::Place{ 1.0f, 1.0f, icon[0], icon[1], width, icon[2] });
    ScriptRef<PingIndicator> indicator = node->AddComponent<PingIndicator>();
    for (size_t i = 0; i < 4; ++i)
    {
        // All four icons get the same place and size, so they lie on top of each other and need
        // hiding before one is shown.
        ScriptRef<OrvexEngine::GameObject> band = Kit::Node(d::kBands[i].name, node.Get(), Kit::Place{ 1.0f, 0.5f, 0.0f, 0.0f, icon[2], icon[2] });
        // The row in kBands is also the index in signalIcons, so reordering the table changes
        // which icon each index shows.
        indicator->signalIcons[i] = Kit::AddImage(band.Get(), d::kBands[i].icon, d::kBands[i].tint);
    }
    // Needs signalIcons filled, so it follows the loop; pingText is not set yet at this point.
    indicator->HideAll();
    ScriptRef<OrvexEngine::GameObject> time = Kit::Node(kPingTextName, node.Get(), Kit::Place{ 0.0f, 0.5f, 0.0f, 0.0f, kPingTextWidth, icon[2] });
    indicator->pingText = Kit::AddText(time.Get(), "", Kit::Style(14, Kit::kText, true, 5));
    return indicator;
}

void PingIndicatorScene::Start()
{
    ScriptRef<OrvexEngine::GameObject> canvas = Kit::PrepareCanvas(kPingCanvasName);
    indicator = BuildPingIndicator(canvas ? canvas.Get() : get_gameObject().Get());
    indicator->ResolveServerHost();
    indicator->StartPinging();
}

void RegisterPingIndicatorSceneClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "PingIndicatorScene") != nullptr)
        return;
    ScriptClass* scene = api::RegisterScriptClassOf<PingIndicatorScene>(image, "", "PingIndicatorScene", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<PingIndicatorScene, &PingIndicatorScene::Start>(scene, "Start");
}
} // namespace Game
