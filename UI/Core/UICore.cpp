/*
 * Registers the script classes of the UI library through one fixed sequence of calls, with the
 * event system's classes ahead of those built on them.
 */
#include "UI/Core/UICore.h"

namespace OrvexEngine::UI
{
void RegisterCanvasElementInterface()
{
    EventSystems::RegisterInterfaceClass<ICanvasElement>("OrvexEngine.UI", "ICanvasElement");
}

void RegisterUILibraryClasses()
{
    // A registration can pass its parent's script class, as RegisterBaseInputClass does with
    // UIBehaviour, so a new call belongs after the one that registers its parent.
    EventSystems::RegisterUIEventSystemClasses();
    RegisterCanvasElementInterface();
    RegisterCanvasUpdateRegistryClass();
    RegisterClipperClasses();
    RegisterLayoutClasses();
    RegisterGraphicClasses();
    RegisterRectMask2DClass();
    RegisterMaskableGraphicClass();
    RegisterGraphicRaycasterClass();
    RegisterTweenClasses();
    RegisterColorBlockClasses();
    RegisterLayoutElementInterfaces();
    RegisterLayoutElementClass();
    RegisterLayoutGroupClasses();
    RegisterVertexHelperClass();
    RegisterFontDataClasses();
    RegisterImageClasses();
    RegisterTextClass();
    RegisterMaskClass();
    RegisterSelectableClasses();
    RegisterButtonClass();
    RegisterControlClasses();
    RegisterCanvasScalerClass();
    RegisterLayoutFitterClasses();
    RegisterMeshEffectClasses();
    RegisterMeshEffectComponentClasses();
    RegisterDropdownClasses();
}
} // namespace OrvexEngine::UI
