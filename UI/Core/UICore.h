// The UI core over the event system: canvas update registry, clipping, graphics, layout marking
// and the property helpers, with the one registration of the whole canvas UI library's script
// classes. Main thread.
#pragma once

#include "UI/Controls/Controls.h"
#include "UI/Controls/Selectable.h"
#include "UI/Core/BaseMeshEffect.h"
#include "UI/Core/Button.h"
#include "UI/Core/CanvasScaler.h"
#include "UI/Core/CanvasUpdate.h"
#include "UI/Core/CanvasUpdateRegistry.h"
#include "UI/Core/ClipperRegistry.h"
#include "UI/Core/ColorBlock.h"
#include "UI/Core/DefaultControls.h"
#include "UI/Core/Dropdown.h"
#include "UI/Core/FontData.h"
#include "UI/Core/Graphic.h"
#include "UI/Core/IndexedSet.h"
#include "UI/Core/LayoutFitters.h"
#include "UI/Core/TweenRunner.h"
#include "UI/EventSystem/UIEventSystem.h"
#include "UI/Graphics/GraphicRaycaster.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Mask.h"
#include "UI/Graphics/MaskableGraphic.h"
#include "UI/Graphics/MeshEffects.h"
#include "UI/Graphics/RectMask2D.h"
#include "UI/Graphics/Text.h"
#include "UI/Helpers/SetPropertyUtility.h"
#include "UI/Layout/LayoutElement.h"
#include "UI/Layout/LayoutGroup.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/Layout/LayoutUtility.h"
#include "UI/Layout/VertexHelper.h"

namespace OrvexEngine::UI
{
// Registers every script class of "OrvexEngine.UI.dll" (the event system's first), after the
// script API's own classes. Running it again changes nothing.
void RegisterUILibraryClasses();
} // namespace OrvexEngine::UI
