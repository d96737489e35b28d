// Texture, sprite, mesh and text asset calls as scripts make them: creation that fails without
// leaving an object, mip and readability checks, sprite regions that must lie inside their
// texture, element counts and list arguments that must fit, and text up to its first NUL.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Textures.h"

#include <functional>
#include <string>
#include <vector>

using namespace bindingstest;

namespace assetbindingstests
{
void RegisterAssetBindingsTestClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterTextureClasses);
    AddClassRegistrationFunction(&RegisterMeshClasses);
    AddClassRegistrationFunction(&RegisterSpriteClasses);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterAssetBindingsTestClasses);

using CreateTexture = void(ScriptObject*, int32_t, int32_t, int32_t, int32_t, int32_t, void*);

// Counts the Texture2D objects alive at this moment. Tests compare two counts, so textures that
// exist for other reasons do not matter.
size_t LiveTextures()
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(Texture2D::GetTypeStatic(), found);
    return found.size();
}

// A readable 64x32 (or other) texture made through the script's creation call.
ScriptRef<ScriptObject> MakeTexture(int32_t width, int32_t height, bool mipmaps)
{
    // The managed object comes first; the creation call then makes the native texture and ties it
    // to that object. The returned reference covers the managed side, so each test ends by passing
    // it to Destroy to free the native one.
    ScriptRef<ScriptObject> managed = ScriptObjectNew(EngineClass("Texture2D"));
    Resolve<CreateTexture>("OrvexEngine.Texture2D::Internal_Create(OrvexEngine.Texture2D,System.Int32,System.Int32,OrvexEngine.TextureFormat,System.Boolean,"
                           "System.Boolean,System.IntPtr)")(managed.Get(), width, height, kTexFormatRGBA32, mipmaps ? 1 : 0, 0, nullptr);
    return managed;
}

void Destroy(const ScriptRef<ScriptObject>& managed)
{
    // A managed object without a native one is passed over, so this can also follow a creation
    // that failed.
    if (Object* native = OptionalNative(managed.Get()))
        Object::DestroyAndFree(native);
}
} // namespace assetbindingstests

using namespace assetbindingstests;

TEST(AssetBindings, ATextureTooWideRaisesAndLeavesNoObject)
{
    BindingsScope host;
    auto create = Resolve<CreateTexture>("OrvexEngine.Texture2D::Internal_Create(OrvexEngine.Texture2D,System.Int32,System.Int32,OrvexEngine.TextureFormat,"
                                         "System.Boolean,System.Boolean,System.IntPtr)");
    ScriptRef<ScriptObject> managed = ScriptObjectNew(EngineClass("Texture2D"));
    // Taken before the failing call so that a texture left behind by it would show as a higher
    // count.
    const size_t before = LiveTextures();
    LogCapture log;
    // 16385 is one past the largest accepted width; the call with 16384 further down has to
    // succeed.
    const Raised raised = Catch([&] { create(managed.Get(), 16385, 4, kTexFormatRGBA32, 0, 0, nullptr); });
    EXPECT_EQ("OrvexEngine.OrvexException", raised.className);
    EXPECT_EQ("Failed to create texture because of invalid parameters.", raised.message);
    EXPECT_EQ(before, LiveTextures());
    // The count shows that no native object remains, and this shows that the managed object is not
    // tied to one either. The same managed object is then reused for the creation that succeeds.
    EXPECT_EQ(nullptr, OptionalNative(managed.Get()));
    EXPECT_TRUE(log.Contains("Texture has out of range width / height"));

    // The second flag is 1 here, which is what makes the stored color space linear in the check
    // below.
    create(managed.Get(), 16384, 4, kTexFormatRGBA32, 0, 1, nullptr);
    Texture2D* made = OptionalNative<Texture2D>(managed.Get());
    ASSERT_NE(nullptr, made) << "the largest size is allowed";
    EXPECT_EQ(kTexColorSpaceLinear, made->GetStoredColorSpace());
    Destroy(managed);
}

TEST(AssetBindings, PixelsAreWrittenOnlyToMipLevelsTheTextureHasAndOnlyWhenReadable)
{
    BindingsScope host;
    ScriptRef<ScriptObject> texture = MakeTexture(64, 64, true);
    Texture2D* native = OptionalNative<Texture2D>(texture.Get());
    ASSERT_NE(nullptr, native);
    // A side of 64 halves through 64, 32, 16, 8, 4, 2 and 1: seven levels, numbered 0 to 6.
    ASSERT_EQ(7, native->GetMipCount());
    auto setAll = Resolve<void(ScriptObject*, ScriptArray*, int32_t)>("OrvexEngine.Texture2D::SetAllPixels32(OrvexEngine.Color32[],System.Int32)");
    auto bilinear = Resolve<void(ScriptObject*, float, float, ColorRGBA*)>(
        "OrvexEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(OrvexEngine.Texture2D,System.Single,System.Single,OrvexEngine.Color&)");
    // Registered as a 4-byte value type, one byte per channel, so the memset calls below fill
    // exactly one element.
    ScriptClass* color32 = ScriptRegisterValueType(GetEngineScriptImage(), "OrvexEngine", "Color32", 4);
    ScriptRef<ScriptArray> one = ScriptArrayNew(color32, 1);
    std::memset(one->Elements(), 0xFF, 4);
    // A copy of the bytes of every level, so a stray write to any level would be noticed and not
    // only one to the level asked for.
    const std::vector<uint8_t> before(native->GetRawImageData(), native->GetRawImageData() + native->GetImageDataSize());
    // One past the last level and one below the first.
    for (const int32_t level : { 7, -1 })
    {
        SCOPED_TRACE(level);
        LogCapture log;
        setAll(texture.Get(), one.Get(), level);
        EXPECT_TRUE(log.Contains("SetPixels32 failed: invalid miplevel, must be between 0 and 7"));
        EXPECT_EQ(before, std::vector<uint8_t>(native->GetRawImageData(), native->GetRawImageData() + native->GetImageDataSize()));
    }
    // A single element is enough, as level 6 of a 64x64 texture is one pixel.
    ScriptRef<ScriptArray> level6 = ScriptArrayNew(color32, 1);
    std::memset(level6->Elements(), 0x80, 4);
    setAll(texture.Get(), level6.Get(), 6);
    EXPECT_NE(before, std::vector<uint8_t>(native->GetRawImageData(), native->GetRawImageData() + native->GetImageDataSize())) << "the last level exists";

    // Done last, because the comparisons above read the pixel data directly.
    native->SetIsReadable(false);
    ColorRGBA sample;
    const Raised raised = Catch([&] { bilinear(texture.Get(), 0.5f, 0.5f, &sample); });
    EXPECT_EQ("OrvexEngine.OrvexException", raised.className);
    // The quotes are empty because the test gives the texture no name.
    EXPECT_EQ("Texture '' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the Texture "
              "Import Settings.",
              raised.message);
    Destroy(texture);
}

// Without non-power-of-two support a 100x100 texture uploads at 128x128 with 8 levels, while its
// pixels have the 7 levels of 100x100: the script's whole-level write takes the pixels' count.
TEST(AssetBindings, WholeLevelPixelWritesTakeTheLevelsOfThePixelsNotOfTheUploadSize)
{
    BindingsScope host;
    GraphicsCaps& caps = GetGraphicsCapabilities();
    // The capabilities are global to the process, so the old value is kept and put back at the
    // end. The change has to come before MakeTexture for the creation to see it.
    const int32_t savedNpot = caps.gl.npotSupport;
    caps.gl.npotSupport = 0;
    ScriptRef<ScriptObject> texture = MakeTexture(100, 100, true);
    Texture2D* native = OptionalNative<Texture2D>(texture.Get());
    ASSERT_NE(nullptr, native);
    // 128 halves down to 1 in eight levels, while 100, 50, 25, 12, 6, 3, 1 makes seven. Level 7
    // therefore exists for the upload but has no pixels to write.
    ASSERT_EQ(8, native->GetMipCount()) << "the chain of the 128x128 upload size";
    auto setAll = Resolve<void(ScriptObject*, ScriptArray*, int32_t)>("OrvexEngine.Texture2D::SetAllPixels32(OrvexEngine.Color32[],System.Int32)");
    ScriptClass* color32 = ScriptRegisterValueType(GetEngineScriptImage(), "OrvexEngine", "Color32", 4);
    ScriptRef<ScriptArray> one = ScriptArrayNew(color32, 1);
    std::memset(one->Elements(), 0x11, 4);
    const std::vector<uint8_t> before(native->GetRawImageData(), native->GetRawImageData() + native->GetImageDataSize());
    {
        LogCapture log;
        setAll(texture.Get(), one.Get(), 7);
        EXPECT_TRUE(log.Contains("SetPixels32 failed: invalid miplevel, must be between 0 and 7"));
    }
    EXPECT_EQ(before, std::vector<uint8_t>(native->GetRawImageData(), native->GetRawImageData() + native->GetImageDataSize()));
    // 100 shifted right by 6 is 1, so the one-element array covers the whole level.
    setAll(texture.Get(), one.Get(), 6);
    EXPECT_NE(before, std::vector<uint8_t>(native->GetRawImageData(), native->GetRawImageData() + native->GetImageDataSize()))
        << "level 6 of 100x100 is one pixel";
    caps.gl.npotSupport = savedNpot;
    Destroy(texture);
}

TEST(AssetBindings, ASpriteRegionMustLieInsideItsTexture)
{
    BindingsScope host;
    // Wider than it is high, so a check that mixed up the two axes would show.
    ScriptRef<ScriptObject> texture = MakeTexture(64, 32, false);
    using Create = ScriptObject*(ScriptObject*, const Rectf*, const Vector2f*, float, uint32_t, int32_t, const Vector4f*);
    auto create = Resolve<Create>("OrvexEngine.Sprite::INTERNAL_CALL_Create(OrvexEngine.Texture2D,OrvexEngine.Rect&,OrvexEngine.Vector2&,System.Single,"
                                  "System.UInt32,OrvexEngine.SpriteMeshType,OrvexEngine.Vector4&)");
    auto getRect = Resolve<void(ScriptObject*, Rectf*)>("OrvexEngine.Sprite::INTERNAL_get_rect(OrvexEngine.Rect&)");
    const Vector2f pivot(0.5f, 0.5f);
    const Vector4f border(0, 0, 0, 0);
    struct Case
    {
        Rectf rect;
        float pixelsPerUnit;
        const char* error; // null: made
    };
    // The first region covers the whole texture, so touching the far edges is allowed. The next
    // two pass them by one: 65 > 64, and 1 + 32 = 33 > 32. The regions with a negative size would
    // span 4 to 8 on that axis, which lies inside the texture, so they must be refused for their
    // sign. The last has a good region and fails on its scale alone.
    const Case cases[] = {
        { Rectf(0, 0, 64, 32), 100, nullptr },
        { Rectf(0, 0, 65, 32), 100, "Could not create sprite (0.000000, 0.000000, 65.000000, 32.000000) from a 64x32 texture." },
        { Rectf(0, 1, 64, 32), 100, "Could not create sprite (0.000000, 1.000000, 64.000000, 32.000000) from a 64x32 texture." },
        { Rectf(-1, 0, 8, 8), 100, "Could not create sprite (-1.000000, 0.000000, 8.000000, 8.000000) from a 64x32 texture." },
        { Rectf(0, -4, 8, 8), 100, "Could not create sprite (0.000000, -4.000000, 8.000000, 8.000000) from a 64x32 texture." },
        { Rectf(8, 8, -4, 8), 100, "Could not create sprite (8.000000, 8.000000, -4.000000, 8.000000) from a 64x32 texture." },
        { Rectf(8, 8, 8, -4), 100, "Could not create sprite (8.000000, 8.000000, 8.000000, -4.000000) from a 64x32 texture." },
        { Rectf(0, 0, 8, 8), 0, "PixelToUnits must be set to a positive non-zero value." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error ? c.error : "made");
        // Declared outside the lambda so that the created sprite is still held after Catch
        // returns.
        ScriptRef<ScriptObject> sprite;
        const Raised raised = Catch([&] { sprite = Adopt(create(texture.Get(), &c.rect, &pivot, c.pixelsPerUnit, 0, 0, &border)); });
        if (c.error != nullptr)
        {
            EXPECT_EQ("System.ArgumentException", raised.className);
            EXPECT_EQ(c.error, raised.message);
            continue;
        }
        ASSERT_FALSE(raised.raised) << raised.message;
        ASSERT_TRUE(sprite);
        Rectf rect;
        getRect(sprite.Get(), &rect);
        EXPECT_EQ(c.rect.width, rect.width);
        EXPECT_EQ(c.rect.height, rect.height);
        Destroy(sprite);
    }
    LogCapture log;
    const Rectf rect(0, 0, 8, 8);
    // A missing texture is not an error like a bad region: the call returns null, raises nothing
    // and logs nothing.
    EXPECT_EQ(nullptr, create(nullptr, &rect, &pivot, 100, 0, 0, &border));
    EXPECT_TRUE(log.Entries().empty()) << "no texture: no sprite and no message";
    Destroy(texture);
}

TEST(AssetBindings, MeshCallsRefuseCountsAndListsThatDoNotFitBeforeCopying)
{
    BindingsScope host;
    ScriptRef<ScriptObject> mesh = ScriptObjectNew(EngineClass("Mesh"));
    Resolve<void(ScriptObject*)>("OrvexEngine.Mesh::Internal_Create(OrvexEngine.Mesh)")(mesh.Get());
    Mesh* native = OptionalNative<Mesh>(mesh.Get());
    ASSERT_NE(nullptr, native);
    auto setChannel = Resolve<void(ScriptObject*, int32_t, int32_t, int32_t, ScriptArray*, int32_t)>(
        "OrvexEngine.Mesh::SetArrayForChannelImpl(System.Int32,System.Int32,System.Int32,System.Array,System.Int32)");
    auto setTriangles = Resolve<void(ScriptObject*, int32_t, ScriptArray*, int32_t, int32_t)>(
        "OrvexEngine.Mesh::SetTrianglesImpl(System.Int32,System.Int32[],System.Int32,System.Boolean)");
    auto hasChannel = Resolve<int32_t(ScriptObject*, int32_t)>("OrvexEngine.Mesh::HasChannel(System.Int32)");
    auto extract = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Mesh::ExtractArrayFromList(System.Object)");

    // Twelve bytes hold three 4-byte floats, so the array below has room for exactly three
    // vertices.
    ScriptClass* vector3 = ScriptRegisterValueType(GetEngineScriptImage(), "OrvexEngine", "Vector3", 12);
    ScriptRef<ScriptArray> three = ScriptArrayNew(vector3, 3);
    ScriptRef<ScriptArray> indices = ScriptArrayNew(ScriptGetCorlibClasses().int32, 3);
    // The calls have different parameter lists; wrapping each in a std::function lets one loop run
    // them all.
    struct Case
    {
        const char* call;
        std::function<void()> run;
    };
    // Each count disagrees with its array in its own way: too large, negative, or above zero with
    // no array at all. The triangle case asks for 6 indices from an array of 3.
    const Case cases[] = {
        { "vertices, 4 of 3", [&] { setChannel(mesh.Get(), 0, 0, 3, three.Get(), 4); } },
        { "vertices, -1", [&] { setChannel(mesh.Get(), 0, 0, 3, three.Get(), -1); } },
        { "vertices, 1 of none", [&] { setChannel(mesh.Get(), 0, 0, 3, nullptr, 1); } },
        { "triangles, 6 of 3", [&] { setTriangles(mesh.Get(), 0, indices.Get(), 6, 1); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        const Raised raised = Catch(c.run);
        EXPECT_EQ("System.ArgumentException", raised.className);
        // Only this part of the message is compared, so the rest of its wording is free to differ.
        EXPECT_NE(std::string::npos, raised.message.find("element count"));
        // The mesh starts empty, so a vertex count still at 0 means the refusal came before any
        // data was stored.
        EXPECT_EQ(0u, native->GetVertexCount()) << "nothing copied";
    }
    // The same array with its true count is accepted, which shows that the failures above came
    // from the count.
    setChannel(mesh.Get(), 0, 0, 3, three.Get(), 3);
    EXPECT_EQ(3u, native->GetVertexCount());
    EXPECT_EQ(1, hasChannel(mesh.Get(), 0));
    // A channel number below the range answers 0 and does not raise, just like channel 1, which
    // was not filled.
    EXPECT_EQ(0, hasChannel(mesh.Get(), -1));
    EXPECT_EQ(0, hasChannel(mesh.Get(), 1));

    ScriptClass* listOfVector3 = ScriptClassInflate(ScriptGetCorlibClasses().list, { vector3 });
    ScriptRef<ScriptObject> list = ScriptObjectNew(listOfVector3);
    // The list's backing array is set directly, without going through the list's own methods.
    static_cast<ScriptList*>(list.Get())->m_Items = three;
    // The very same array must come back, not a copy, so the pointers are compared. Adopt takes
    // over the returned reference and drops it at the end of the statement.
    EXPECT_EQ(static_cast<ScriptObject*>(three.Get()), Adopt(extract(list.Get())).Get());
    EXPECT_EQ(nullptr, extract(nullptr));
    // A bare array and a mesh are both real objects but not lists, so they must raise, whereas
    // null above simply gives null.
    for (ScriptObject* notAList : { static_cast<ScriptObject*>(three.Get()), mesh.Get() })
    {
        const Raised raised = Catch([&] { Adopt(extract(notAList)); });
        EXPECT_EQ("System.ArgumentException", raised.className);
    }
    Destroy(mesh);
}

TEST(AssetBindings, ATextAssetsTextEndsAtItsFirstNul)
{
    BindingsScope host;
    TextAsset* asset = Object::Produce<TextAsset>();
    // The length is given because the text holds a NUL: 6 characters, the NUL and 11 more make 18.
    // Built from the pointer alone, the string would already end at "seat 4" and the test would
    // prove nothing about get_text.
    asset->SetText(core::string("seat 4\0binary tail", 18));
    auto text = Resolve<ScriptString*(ScriptObject*)>("OrvexEngine.TextAsset::get_text()");
    // The asset was made on the native side, so Managed supplies the script object that the call
    // takes.
    EXPECT_EQ("seat 4", AdoptString(text(Managed(asset))));
    Object::DestroyAndFree(asset);
}
