#include "Content/Scripts/ContentScripts.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontFaces.h"
#include "Runtime/TextRendering/TextGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasMaterials.h"

#include <algorithm>
#include <vector>

namespace contentscripts_detail
{
int32_t s_FramesCounted = 0;

// A behaviour that counts its updates and logs once, at its tenth, with the scene time that
// frame advanced: the visible sign that the scene was loaded, its script bound and the player
// loop is running at the frame time asked for (the first frames after a load advance by the
// fixed step, whatever the frame time, so they would tell nothing). It logs nothing per frame (the Player's summary line
// counts the frames and gives their costs). The line names this file as its source: a script's
// log carries its source in its trace, and with none the console showed an empty file name.
struct FrameCounter : ScriptingEngineObject
{
    int32_t frames;

    void Update()
    {
        ++frames;
        ++s_FramesCounted;
        if (frames != kFrameCounterLoggedFrame)
            return;
        const TimeManager* time = GetTimeManagerIfExists();
        const float milliseconds = time != nullptr ? time->GetDeltaTime() * 1000.0f : 0.0f;
        const core::string line = FormatString("%s, %.1f ms of scene time a frame", kFrameCounterFirstLine, milliseconds);
        LogMessage(line.c_str(), 0, "Content/Scripts/ContentScripts.cpp", __LINE__, kLogModeLog);
    }
};

// A behaviour that paints the main camera's background orange on its first update, through the
// engine's calls as the script side resolves them, by full name: the visible sign that scripts
// reach the camera bindings (a content of this camera alone shows nothing but the colour).
struct MainCameraPainter : ScriptingEngineObject
{
    int32_t painted;

    void Update()
    {
        if (painted != 0)
            return;
        painted = 1;
        using GetMain = ScriptObject*();
        using SetBackground = void(ScriptObject*, const ColorRGBA*);
        auto* getMain = reinterpret_cast<GetMain*>(const_cast<void*>(ResolveInternalCall("OrvexEngine.Camera::get_main()")));
        auto* setBackground =
            reinterpret_cast<SetBackground*>(const_cast<void*>(ResolveInternalCall("OrvexEngine.Camera::INTERNAL_set_backgroundColor(OrvexEngine.Color&)")));
        if (getMain == nullptr || setBackground == nullptr)
        {
            ErrorString("MainCameraPainter: the camera calls are not bound");
            return;
        }
        // The call hands its reference over; no main camera is a null result.
        const ScriptRef<ScriptObject> camera = ScriptRef<ScriptObject>::Adopt(getMain());
        if (camera.Get() == nullptr)
        {
            ErrorString("MainCameraPainter: no camera is tagged MainCamera");
            return;
        }
        const ColorRGBA orange(1.0f, 0.5f, 0.0f, 1.0f);
        setBackground(camera.Get(), &orange);
    }
};

// A behaviour that carries its object along +x at one unit a second for the first two seconds
// of the scene, then leaves it there: the path a trail renderer on the object draws.
struct TrailMover : ScriptingEngineObject
{
    int32_t started;
    float startX, startY, startZ, startTime;

    void Update()
    {
        const MonoBehaviour* behaviour = static_cast<const MonoBehaviour*>(m_CachedPtr);
        Transform* transform = behaviour != nullptr && behaviour->GetGameObjectPtr() != nullptr ? behaviour->GetGameObject().QueryComponent<Transform>() : nullptr;
        const TimeManager* time = GetTimeManagerIfExists();
        if (transform == nullptr || time == nullptr)
            return;
        const float now = static_cast<float>(time->GetTimeSinceLevelLoad());
        if (started == 0)
        {
            started = 1;
            const Vector3f at = transform->GetPosition();
            startX = at.x;
            startY = at.y;
            startZ = at.z;
            startTime = now;
        }
        const float travelled = std::min(now - startTime, kTrailMoverSeconds) * kTrailMoverSpeed;
        transform->SetPosition(Vector3f(startX + travelled, startY, startZ));
    }
};
// Builds a mesh of quads (four vertices each, in order around the quad) with positions, uv0
// and colours.
Mesh* MakeQuadsMesh(const std::vector<Vector3f>& positions, const std::vector<float>& uvs, const std::vector<Color32>& colours)
{
    Mesh* mesh = Object::Produce<Mesh>();
    const uint32_t count = static_cast<uint32_t>(positions.size());
    std::vector<uint16_t> indices;
    for (uint32_t base = 0; base + 3 < count; base += 4)
        for (uint32_t corner : { 0u, 1u, 2u, 2u, 3u, 0u })
            indices.push_back(static_cast<uint16_t>(base + corner));
    mesh->SetVertices(positions.data(), count);
    mesh->SetUVs(0, uvs.data(), 2, count);
    mesh->SetColors32(colours.data(), count);
    mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    mesh->RecalculateBounds();
    return mesh;
}

// Paints the canvas renderer of its game object once, when it starts; the painted mesh is
// copied into the renderer, the quad's texture is the painter's until it is destroyed (and no
// collection of unused assets takes it before).
struct CanvasPainter : ScriptingEngineObject
{
    CanvasPaint paint; // the serialized fields, right after the engine object's
    int32_t textureID; // the quad's uniform texture, made at start

    void Start()
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(m_CachedPtr);
        GameObject* go = behaviour != nullptr ? behaviour->GetGameObjectPtr() : nullptr;
        UI::CanvasRenderer* renderer = go != nullptr ? go->QueryComponent<UI::CanvasRenderer>() : nullptr;
        RectTransform* rect = go != nullptr ? go->QueryComponent<RectTransform>() : nullptr;
        if (renderer == nullptr || rect == nullptr)
        {
            WarningString("CanvasPainter: its game object has no canvas renderer on a rect transform");
            return;
        }
        const RectTransformRect area = rect->GetRect();
        const ColorRGBA colour(paint.red, paint.green, paint.blue, paint.alpha);
        Mesh* mesh = nullptr;
        Texture* texture = nullptr;
        if (paint.shape == kCanvasPaintGlyph)
        {
            Font* font = GetBuiltinFont();
            if (font == nullptr)
            {
                WarningString("CanvasPainter: no built-in font");
                return;
            }
            TextGenerationSettings settings;
            settings.color = colour;
            settings.fontSize = paint.fontSize;
            settings.extents = Vector2f(area.width, area.height);
            settings.pivot = Vector2f(0.5f, 0.5f);
            settings.anchor = 4; // middle centre
            settings.horizontalOverflow = 1;
            settings.verticalOverflow = 1;
            settings.generateOutOfBounds = true;
            const uint16_t unit = static_cast<uint16_t>(paint.character);
            NativeTextGenerator generator;
            uint32_t errors = 0;
            if (!generator.Populate(&unit, 1, font, settings, errors) || generator.GetVertices().size() < 4)
            {
                WarningString("CanvasPainter: the glyph could not be laid out");
                return;
            }
            // The glyph's own quad is centred on the rectangle's centre (the layout centres
            // the line box, whose middle is not the glyph's). The layout ends with an empty
            // quad at the caret after the text, which neither counts nor is drawn.
            const dynamic_array<UIVertex>& laidOut = generator.GetVertices();
            const std::vector<UIVertex> vertices(laidOut.begin(), laidOut.begin() + 4);
            Vector2f low(vertices[0].position.x, vertices[0].position.y), high = low;
            for (const UIVertex& v : vertices)
            {
                low = Vector2f(std::min(low.x, v.position.x), std::min(low.y, v.position.y));
                high = Vector2f(std::max(high.x, v.position.x), std::max(high.y, v.position.y));
            }
            const Vector2f centre(area.x + area.width * 0.5f, area.y + area.height * 0.5f);
            const Vector2f shift = centre - (low + high) * 0.5f;
            std::vector<Vector3f> positions;
            std::vector<float> uvs;
            std::vector<Color32> colours;
            for (const UIVertex& v : vertices)
            {
                positions.push_back(Vector3f(v.position.x + shift.x, v.position.y + shift.y, 0.0f));
                uvs.push_back(v.uv0.x);
                uvs.push_back(v.uv0.y);
                colours.push_back(v.color);
            }
            mesh = MakeQuadsMesh(positions, uvs, colours);
            texture = font->GetTexture();
        }
        else
        {
            Texture2D* uniform = Object::Produce<Texture2D>();
            uniform->SetName("CanvasPainter Quad");
            // The painter holds the texture by instance ID alone, which no collection of unused
            // assets sees (the renderer keeps IDs too): it is kept from the collections and
            // destroyed with the painter.
            uniform->SetHideFlags(kDontUnloadUnusedAsset);
            uniform->InitTexture(4, 4, kTexFormatRGBA32, 0);
            const std::vector<Color32> texels(16, ToColor32(colour));
            uniform->SetPixels32(0, texels.data(), texels.size());
            uniform->Apply(false, false);
            textureID = uniform->GetInstanceID();
            const float x0 = area.x, y0 = area.y, x1 = area.x + area.width, y1 = area.y + area.height;
            mesh = MakeQuadsMesh({ { x0, y0, 0 }, { x0, y1, 0 }, { x1, y1, 0 }, { x1, y0, 0 } }, { 0, 0, 0, 1, 1, 1, 1, 0 },
                                 std::vector<Color32>(4, Color32(255, 255, 255, 255)));
            texture = uniform;
        }
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(UI::GetDefaultCanvasMaterial(), 0);
        renderer->SetTexture(texture);
        renderer->SetMesh(mesh);
        DestroyObjectHighLevel(mesh, true);
    }

    void OnDestroy()
    {
        if (Object* texture = Object::IDToPointer(textureID))
            DestroyObjectHighLevel(texture, true);
        textureID = 0;
    }
};
static_assert(alignof(CanvasPaint) <= alignof(ScriptingEngineObject), "the paint follows the engine object's fields directly");

ScriptClass* RegisterBehaviourClass(ScriptImage* image, const char* name)
{
    ScriptClass* monoBehaviour = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "MonoBehaviour");
    return ScriptRegisterClass(image, kFrameCounterNamespace, name, monoBehaviour, 0);
}
} // namespace contentscripts_detail

void RegisterContentScriptClasses()
{
    using namespace contentscripts_detail;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, kFrameCounterNamespace, kFrameCounterClassName) != nullptr)
        return;
    ScriptClass* counter = RegisterBehaviourClass(image, kFrameCounterClassName);
    ScriptBindNativeClass<FrameCounter>(counter);
    ScriptAddVoidMethod<FrameCounter, &FrameCounter::Update>(counter, "Update");

    ScriptClass* cameraPainter = RegisterBehaviourClass(image, kMainCameraPainterClassName);
    ScriptBindNativeClass<MainCameraPainter>(cameraPainter);
    ScriptAddVoidMethod<MainCameraPainter, &MainCameraPainter::Update>(cameraPainter, "Update");

    ScriptClass* mover = RegisterBehaviourClass(image, kTrailMoverClassName);
    ScriptBindNativeClass<TrailMover>(mover);
    ScriptAddVoidMethod<TrailMover, &TrailMover::Update>(mover, "Update");

    RegisterContentButtonStageClass(image);
    RegisterContentClickStageClass(image);
    RegisterContentSignInStageClass(image);
    RegisterContentLoginStageClass(image);
    RegisterContentGUIButtonStageClass(image);

    ScriptClass* painter = RegisterBehaviourClass(image, kCanvasPainterClassName);
    ScriptBindNativeClass<CanvasPainter>(painter);
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const int32_t base = static_cast<int32_t>(sizeof(ScriptingEngineObject));
    struct Field
    {
        const char* name;
        ScriptClass* type;
        size_t offset;
    };
    const Field fields[] = {
        { "shape", c.int32, offsetof(CanvasPaint, shape) },     { "character", c.int32, offsetof(CanvasPaint, character) },
        { "fontSize", c.int32, offsetof(CanvasPaint, fontSize) }, { "red", c.single, offsetof(CanvasPaint, red) },
        { "green", c.single, offsetof(CanvasPaint, green) },    { "blue", c.single, offsetof(CanvasPaint, blue) },
        { "alpha", c.single, offsetof(CanvasPaint, alpha) },
    };
    for (const Field& f : fields)
        ScriptAddField(painter, f.name, ScriptTypeOf(f.type), kScriptFieldPublic, base + static_cast<int32_t>(f.offset));
    ScriptAddVoidMethod<CanvasPainter, &CanvasPainter::Start>(painter, "Start");
    ScriptAddVoidMethod<CanvasPainter, &CanvasPainter::OnDestroy>(painter, "OnDestroy");
}

bool SetCanvasPaint(ScriptObject* painter, const CanvasPaint& paint)
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    ScriptClass* klass = ScriptClassFromName(image, kFrameCounterNamespace, kCanvasPainterClassName);
    if (painter == nullptr || klass == nullptr || painter->m_Class != klass)
        return false;
    static_cast<contentscripts_detail::CanvasPainter*>(painter)->paint = paint;
    return true;
}

int32_t GetContentFramesCounted() { return contentscripts_detail::s_FramesCounted; }
