// The text generator and font calls: a disposed generator forgets its native object, a populate
// through the call fills script lists of the struct classes, a null list is refused first, and
// the font queries answer for a dynamic font.
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/TextRendering/Testing/FontTestSupport.h"
#include "Runtime/TextRendering/TextGenerator.h"

using namespace bindingstest;

namespace textgeneratorbindingstests
{
// The script classes the calls copy into, as the script side declares them.
struct TextClasses
{
    // The three struct classes take their sizes from the engine's own record types, so one element
    // of a script list is exactly as large as the record copied into it. A record that grows is
    // followed here without an edit.
    TextClasses()
    {
        ScriptImage* image = GetEngineScriptImage();
        generator = ScriptRegisterClass(image, "OrvexEngine", "TextGenerator", nullptr, 24);
        vertex = ScriptRegisterValueType(image, "OrvexEngine", "UIVertex", int32_t(sizeof(UIVertex)));
        character = ScriptRegisterValueType(image, "OrvexEngine", "UICharInfo", int32_t(sizeof(TextCharacterInfo)));
        line = ScriptRegisterValueType(image, "OrvexEngine", "UILineInfo", int32_t(sizeof(TextLineInfo)));
        // The engine's tables of script classes were built with the domain, before these
        // classes (or by an earlier test, without them): built again, as a new domain builds them.
        GetScriptingClassCallbackLists().clear.Invoke();
        // Clearing comes first so that the rebuild does not add to entries of an earlier set of
        // classes.
        GetScriptingClassCallbackLists().build.Invoke();
    }
    // Inflates the core library's generic list with one element class, so each fill call below
    // gets a list of exactly the struct it writes.
    ScriptRef<ScriptObject> NewList(ScriptClass* element) const { return ScriptObjectNew(ScriptClassInflate(ScriptGetCorlibClasses().list, { element })); }
    ScriptClass* generator;
    ScriptClass* vertex;
    ScriptClass* character;
    ScriptClass* line;
};

using Populate = int32_t(ScriptObject*, ScriptString*, ScriptObject*, const ColorRGBA*, int32_t, float, float, int32_t, int32_t, int32_t, int32_t, int32_t,
                         int32_t, int32_t, int32_t, int32_t, float, float, float, float, int32_t, int32_t, uint32_t*);
} // namespace textgeneratorbindingstests

using namespace textgeneratorbindingstests;

// Follows the native pointer of one generator: Init sets it, Dispose_cpp clears it, and the next
// query has to raise instead of using freed memory.
TEST(TextGeneratorBindings, ADisposedGeneratorRaisesGetRefAndDisposesOnce)
{
    BindingsScope host;
    TextClasses classes;
    auto init = Resolve<void(ScriptObject*)>("OrvexEngine.TextGenerator::Init()");
    auto dispose = Resolve<void(ScriptObject*)>("OrvexEngine.TextGenerator::Dispose_cpp()");
    auto count = Resolve<int32_t(ScriptObject*)>("OrvexEngine.TextGenerator::get_characterCount()");
    ScriptRef<ScriptObject> generator = ScriptObjectNew(classes.generator);
    // The script object is only a shell until Init gives it a native generator; the count below
    // needs one.
    init(generator.Get());
    EXPECT_EQ(0, count(generator.Get())) << "nothing populated yet";
    dispose(generator.Get());
    EXPECT_EQ(nullptr, GetNativePointerField(generator.Get()));
    // The script object itself is not null here, only the native pointer inside it. The message
    // "GetRef" marks that case: the null font in the next test raises the same class with an empty
    // message.
    const Raised raised = Catch([&] { count(generator.Get()); });
    EXPECT_EQ("System.NullReferenceException", raised.className);
    EXPECT_EQ("GetRef", raised.message);
    // A second dispose finds the cleared pointer, and the last one has no object at all. Neither
    // call is wrapped in Catch, because both have to return quietly.
    dispose(generator.Get());
    dispose(nullptr);
}

// Runs one populate of a two-character text with a real dynamic font, then reads its vertices,
// characters, lines and extents back through the calls. The font queries at the end reuse the same
// font.
TEST(TextGeneratorBindings, APopulateFillsTheScriptListsOfItsRecords)
{
    BindingsScope host;
    TextClasses classes;
    fonttest::PlatformFontsScope platform;
    texturetest::TextureDeviceScope device;
    texturetest::TextureScope texture;
    fonttest::FontScope font;
    GetGraphicsCapabilities().maxTextureSize = 4096;
    const std::vector<char> data = fonttest::ReadFile(fonttest::kDejaVuSans);
    ASSERT_FALSE(data.empty()) << "the tests need " << fonttest::kDejaVuSans;
    // The dynamic mode is stored in m_ConvertCase; get_dynamic below answers 1 for a font set up
    // this way. Mode, file bytes, size and texture are all in place before AwakeAfterLoad runs, so
    // that the font wakes with its complete data.
    font->GetCore().m_ConvertCase = TextRendering::kDynamicFont;
    font->GetCore().m_FontData.assign(data.begin(), data.end());
    font->SetFontSize(16);
    font->SetTexture(PPtr<Texture>(texture.texture));
    font->AwakeAfterLoad(1);
    ScriptObject* managedFont = Managed(font.object);
    ASSERT_NE(nullptr, managedFont);

    auto init = Resolve<void(ScriptObject*)>("OrvexEngine.TextGenerator::Init()");
    auto populate = Resolve<Populate>("OrvexEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp()");
    auto vertices = Resolve<void(ScriptObject*, ScriptObject*)>("OrvexEngine.TextGenerator::GetVerticesInternal()");
    auto characters = Resolve<void(ScriptObject*, ScriptObject*)>("OrvexEngine.TextGenerator::GetCharactersInternal()");
    auto lines = Resolve<void(ScriptObject*, ScriptObject*)>("OrvexEngine.TextGenerator::GetLinesInternal()");
    auto extents = Resolve<void(ScriptObject*, ScriptRect*)>("OrvexEngine.TextGenerator::INTERNAL_get_rectExtents()");
    auto dispose = Resolve<void(ScriptObject*)>("OrvexEngine.TextGenerator::Dispose_cpp()");
    ScriptRef<ScriptObject> generator = ScriptObjectNew(classes.generator);
    init(generator.Get());
    // The length counts UTF-16 units, two for "Hi".
    ScriptRef<ScriptString> text = ScriptStringNewUtf16(u"Hi", 2);
    const ColorRGBA white(1.0f, 1.0f, 1.0f, 1.0f);
    // Starts at a value other than 0, so that the check for 0 proves the call wrote it.
    uint32_t errors = 99;
    // A result of 1 means success. The 200 and 50 in the argument list are the extents that
    // INTERNAL_get_rectExtents gives back further down. The order of the arguments has to follow
    // the Populate alias exactly, since many neighbours share a type and a swap would still
    // compile.
    EXPECT_EQ(1, populate(generator.Get(), text.Get(), managedFont, &white, 0, 1.0f, 1.0f, 0, 1, 0, 10, 40, 0, 0, 0, 0, 200.0f, 50.0f, 0.0f, 1.0f, 0, 0,
                          &errors));
    EXPECT_EQ(0u, errors);

    ScriptRef<ScriptObject> vertexList = classes.NewList(classes.vertex);
    vertices(generator.Get(), vertexList.Get());
    const ScriptList* list = static_cast<const ScriptList*>(vertexList.Get());
    // The two characters of "Hi" give three character records (checked below), and 12 vertices are
    // four for each of those: 3 * 4 = 12.
    EXPECT_EQ(12, list->m_Size);
    // A new list starts at version 0 and one fill moves it to 1. Script enumerators compare this
    // number to notice that a list changed under them, so a fill that left it alone would go
    // unseen.
    EXPECT_EQ(1, list->m_Version);
    ScriptRef<ScriptObject> characterList = classes.NewList(classes.character);
    characters(generator.Get(), characterList.Get());
    EXPECT_EQ(3, static_cast<const ScriptList*>(characterList.Get())->m_Size);
    ScriptRef<ScriptObject> lineList = classes.NewList(classes.line);
    lines(generator.Get(), lineList.Get());
    // The text has no line break and stays on a single line of the 200 wide rectangle.
    EXPECT_EQ(1, static_cast<const ScriptList*>(lineList.Get())->m_Size);
    ScriptRect rect{};
    extents(generator.Get(), &rect);
    EXPECT_NEAR(200.0f, rect.width, 0.001f);
    EXPECT_NEAR(50.0f, rect.height, 0.001f);

    // Both arguments are null on purpose: the class of the exception tells which one was looked at
    // first.
    const Raised refused = Catch([&] { vertices(nullptr, nullptr); });
    EXPECT_EQ("System.ArgumentException", refused.className);
    EXPECT_EQ("The results list cannot be null", refused.message) << "the list is checked before the generator";

    auto dynamic = Resolve<int32_t(ScriptObject*)>("OrvexEngine.Font::get_dynamic()");
    auto fontSize = Resolve<int32_t(ScriptObject*)>("OrvexEngine.Font::get_fontSize()");
    auto has = Resolve<int32_t(ScriptObject*, uint16_t)>("OrvexEngine.Font::HasCharacter(System.Char)");
    // These queries need no generator. 'A' is not part of the populated text, so the answer for it
    // does not come from the characters laid out above.
    EXPECT_EQ(1, dynamic(managedFont));
    EXPECT_EQ(16, fontSize(managedFont));
    EXPECT_EQ(1, has(managedFont, u'A'));
    // The default material's script object, null without one.
    auto material = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Font::get_material()");
    EXPECT_EQ(nullptr, Adopt(material(managedFont)).Get());
    Material* glyphs = Material::CreateMaterial(nullptr, 0);
    font->SetDefaultMaterial(PPtr<Material>(glyphs));
    // The call has to hand back the script object the material already has, not a second wrapper
    // for it.
    EXPECT_EQ(Managed(glyphs), Adopt(material(managedFont)).Get());
    // The font lets go of the material before it is destroyed, so it is not left referring to a
    // dead object.
    font->SetDefaultMaterial(PPtr<Material>());
    DestroyObjectHighLevel(glyphs, true);
    // A null receiver raises with an empty message, unlike the "GetRef" of a disposed generator.
    const Raised nullFont = Catch([&] { fontSize(nullptr); });
    EXPECT_EQ("System.NullReferenceException", nullFont.className);
    EXPECT_EQ("", nullFont.message);
    // Disposed by hand while the font, texture and device scopes are still alive; they end only
    // when the test returns.
    dispose(generator.Get());
}
