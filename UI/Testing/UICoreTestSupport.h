// Helpers for the UI core's tests: the UI scope with the core's classes registered too, canvas
// elements that record their rebuilds, a graphic that records its mesh and material updates, and
// the update pass run as the engine runs it (through the canvases' will-render event). The screen
// is the touches' square of UIScope::kScreenSize.
#pragma once

#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Core/UICore.h"
#include "UI/Testing/UITestSupport.h"

namespace uitest
{
namespace ui = OrvexEngine::UI;

// A behaviour that is a canvas element and records "<object>.Rebuild:<stage>",
// "<object>.LayoutComplete" and "<object>.GraphicUpdateComplete".
struct RecordingElement : es::UIBehaviour
{
    // The object's name, kept so that a destroyed element still says who it is.
    std::string label;

    const std::string& Name() { return label; }
    void Rebuild(ui::CanvasUpdate stage)
    {
        Received().push_back(Name() + ".Rebuild:" + std::to_string(int32_t(stage)));
        if (OnReceive())
            OnReceive()(Name(), ("Rebuild:" + std::to_string(int32_t(stage))).c_str(), nullptr);
    }
    void LayoutComplete() { Received().push_back(Name() + ".LayoutComplete"); }
    void GraphicUpdateComplete() { Received().push_back(Name() + ".GraphicUpdateComplete"); }
};

// A drawing graphic that records its updates as "<object>.UpdateGeometry" and
// "<object>.UpdateMaterial".
struct RecordingGraphic : ui::MaskableGraphic
{
    std::string Name() { return scriptapitest::Utf8(get_gameObject()->get_name()); }
    void UpdateGeometryImpl() { Received().push_back(Name() + ".UpdateGeometry"); }
    void UpdateMaterialImpl() { Received().push_back(Name() + ".UpdateMaterial"); }
};

// A material modifier that hands out its own material instead.
struct ReplacingModifier : es::UIBehaviour
{
    ScriptRef<OrvexEngine::Material> replacement;
    ScriptRef<OrvexEngine::Material> GetModifiedMaterial(OrvexEngine::Material*) { return replacement; }
};

struct CoreClasses
{
    ScriptClass* element;
    ScriptClass* graphic;
    ScriptClass* modifier;
};

inline const CoreClasses& Core()
{
    static const CoreClasses classes = [] {
        CoreClasses c{};
        ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
        c.element = ScriptRegisterClass(image, "UITests", "RecordingElement", OrvexEngine::ScriptClassOf<es::UIBehaviour>(),
                                        int32_t(sizeof(RecordingElement)));
        ScriptBindNativeClass<RecordingElement>(c.element);
        es::RegisterClassOps(c.element, es::ClassOpsOf<RecordingElement>());
        es::ImplementInterface<ui::ICanvasElement, RecordingElement>(c.element);

        c.graphic = ScriptRegisterClass(image, "UITests", "RecordingGraphic", OrvexEngine::ScriptClassOf<ui::MaskableGraphic>(),
                                        int32_t(sizeof(RecordingGraphic)));
        ScriptBindNativeClass<RecordingGraphic>(c.graphic);
        es::RegisterClassOps(c.graphic, es::ClassOpsOf<RecordingGraphic>());

        c.modifier = ScriptRegisterClass(image, "UITests", "ReplacingModifier", OrvexEngine::ScriptClassOf<es::UIBehaviour>(),
                                         int32_t(sizeof(ReplacingModifier)));
        ScriptBindNativeClass<ReplacingModifier>(c.modifier);
        es::RegisterClassOps(c.modifier, es::ClassOpsOf<ReplacingModifier>());
        es::ImplementInterface<ui::IMaterialModifier, ReplacingModifier>(c.modifier);
        return c;
    }();
    return classes;
}

// The default canvas material the engine would hand out.
inline ScriptObject*& DefaultCanvasMaterial()
{
    static ScriptObject* material = nullptr;
    return material;
}

namespace fakes
{
inline ScriptObject* GetDefaultCanvasMaterial()
{
    if (DefaultCanvasMaterial() != nullptr)
        DefaultCanvasMaterial()->Retain();
    return DefaultCanvasMaterial();
}
} // namespace fakes

class UICoreScope : public UIScope
{
public:
    UICoreScope() : UIScope(&ui::RegisterUILibraryClasses)
    {
        scriptapitest::FakeNative("OrvexEngine.Canvas::GetDefaultCanvasMaterial()", &fakes::GetDefaultCanvasMaterial);
        // The screen is the one the touches are made for (the test process has no display);
        // the base scope puts the shell's calls back.
        PlatformInputServices services = GetPlatformInputServices();
        services.screenWidth = [] { return int32_t(kScreenSize); };
        services.screenHeight = [] { return int32_t(kScreenSize); };
        SetPlatformInputServices(services);
        Core();
        // Whatever earlier scopes left queued goes now, unseen.
        LogCapture quiet;
        ui::CanvasUpdateRegistry::instance();
        OrvexEngine::Canvas::SendWillRenderCanvases();
        ClearReceived();
    }
    ~UICoreScope() { DefaultCanvasMaterial() = nullptr; }

    // The engine's will-render event, which runs the update pass.
    void RenderCanvases() { OrvexEngine::Canvas::SendWillRenderCanvases(); }
};

inline ScriptRef<RecordingElement> AddElement(OrvexEngine::GameObject* go)
{
    ScriptRef<RecordingElement> element = AddComponentOf<RecordingElement>(go, Core().element);
    element->label = scriptapitest::Utf8(go->get_name());
    return element;
}
// A graphic with the canvas renderer it draws through (the engine adds none by itself).
inline ScriptRef<RecordingGraphic> AddGraphic(OrvexEngine::GameObject* go)
{
    if (OrvexEngine::Object::CompareObjects(go->GetComponent<OrvexEngine::CanvasRenderer>().Get(), nullptr))
        go->AddComponent<OrvexEngine::CanvasRenderer>();
    return AddComponentOf<RecordingGraphic>(go, Core().graphic);
}
} // namespace uitest
