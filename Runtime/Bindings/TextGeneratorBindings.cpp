// OrvexEngine.TextGenerator and OrvexEngine.Font: the native text generator behind a script
// generator (populate, its rectangle, the copy-out of vertices, characters and lines into script
// lists) and four font queries. A generator without its native object raises
// NullReferenceException "GetRef"; a null or destroyed font receiver raises it with no text.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/ScriptLookupTables.h"
#include "Runtime/TextRendering/TextGenerator.h"

namespace textgenerator_bindings
{
// Ties a script's generator to a native one that it owns through a pointer field, and answers a
// few font queries. Init must come first and stores the generator, Populate lays out a text with
// the given settings, the getters then copy out what the generator holds, and Dispose_cpp frees
// it. Generators are found through the raw pointer field, while fonts are engine objects and found
// through their native object, which is why there are two receiver helpers.
const TextModuleScriptClasses& Classes() { return GetTextModuleScriptClasses(); }

NativeTextGenerator& Self(ScriptObject* self) { return *RequireNativePointer<NativeTextGenerator>(self); }
Font& SelfFont(const ScriptObject* self) { return *RequireNative<Font>(self); }

void Init(ScriptObject* self)
{
    // A null receiver is ignored without an exception, and no generator is allocated for it.
    if (self != nullptr)
        SetNativePointerField(self, new NativeTextGenerator());
}

// The script object forgets the freed generator, so later calls raise "GetRef" and a second
// dispose does nothing.
void Dispose_cpp(ScriptObject* self)
{
    // Reads the field directly and not through Self, which would raise on a generator that was
    // never initialized or is already disposed.
    NativeTextGenerator* generator = static_cast<NativeTextGenerator*>(GetNativePointerField(self));
    if (generator == nullptr)
        return;
    // The field is cleared before the delete, so the script object at no moment points to freed
    // memory.
    SetNativePointerField(self, nullptr);
    delete generator;
}

int32_t INTERNAL_CALL_Populate_Internal_cpp(ScriptObject* self, ScriptString* text, ScriptObject* font, const ColorRGBA* color, int32_t fontSize,
                                            float scaleFactor, float lineSpacing, int32_t style, int32_t richText, int32_t resizeTextForBestFit,
                                            int32_t resizeTextMinSize, int32_t resizeTextMaxSize, int32_t verticalOverflow,
                                            int32_t horizontalOverflow, int32_t updateBounds, int32_t anchor, float extentsX, float extentsY,
                                            float pivotX, float pivotY, int32_t generateOutOfBounds, int32_t alignByGeometry, uint32_t* error)
{
    // The receiver is resolved first, so a disposed generator raises before the other arguments
    // are read.
    NativeTextGenerator& generator = Self(self);
    TextGenerationSettings settings;
    settings.color = *color;
    settings.fontSize = fontSize;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.fontStyle = style;
    // Booleans arrive from the script side as int32_t and are turned into bool here and for the
    // flags below.
    settings.richText = ArgBool(richText);
    settings.resizeTextForBestFit = ArgBool(resizeTextForBestFit);
    settings.resizeTextMinSize = resizeTextMinSize;
    settings.resizeTextMaxSize = resizeTextMaxSize;
    settings.verticalOverflow = verticalOverflow;
    settings.horizontalOverflow = horizontalOverflow;
    settings.updateBounds = ArgBool(updateBounds);
    settings.anchor = anchor;
    settings.extents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    settings.generateOutOfBounds = ArgBool(generateOutOfBounds);
    settings.alignByGeometry = ArgBool(alignByGeometry);
    // A null string is laid out as an empty one: null characters with length 0. The length counts
    // 16-bit units and not bytes, matching the pointer type.
    const uint16_t* chars = text != nullptr ? reinterpret_cast<const uint16_t*>(text->Chars()) : nullptr;
    // The errors are gathered in a local, so Populate can always write them while the caller may
    // pass a null pointer when it does not want them.
    uint32_t errors = 0;
    // The font may be missing: a null or destroyed one is passed on as null, and Populate decides
    // what the result is.
    const bool valid = generator.Populate(chars, text != nullptr ? text->m_Length : 0, OptionalNative<Font>(font), settings, errors);
    if (error != nullptr)
        *error = errors;
    return ReturnBool(valid);
}

void INTERNAL_get_rectExtents(ScriptObject* self, ScriptRect* out)
{
    // The rectangle starts at the origin and takes the extents as its size: extents of 200 by 50
    // give (0, 0, 200, 50), whatever the pivot was.
    const Vector2f& extents = Self(self).GetExtents();
    *out = ScriptRect{ 0.0f, 0.0f, extents.x, extents.y };
}

// One body for the three record lists. The member pointers choose the script class of the elements
// and the getter to read, and T follows from the getter. Both must speak of the same record, since
// the compiler does not check the class against T.
template<class T>
void CopyOut(ScriptObject* self, ScriptList* list, ScriptClass* TextModuleScriptClasses::*klass, const dynamic_array<T>& (NativeTextGenerator::*records)() const)
{
    // The list is checked before the receiver, so a null list on a disposed generator raises the
    // argument exception and not "GetRef".
    if (list == nullptr)
        RaiseArgumentException("%s", "The results list cannot be null");
    const NativeTextGenerator& generator = Self(self);
    const dynamic_array<T>& values = (generator.*records)();
    FillScriptingList(list, Classes().*klass, values.data(), values.size());
}

void GetVerticesInternal(ScriptObject* self, ScriptList* list) { CopyOut(self, list, &TextModuleScriptClasses::uiVertex, &NativeTextGenerator::GetVertices); }
void GetCharactersInternal(ScriptObject* self, ScriptList* list)
{
    CopyOut(self, list, &TextModuleScriptClasses::uiCharInfo, &NativeTextGenerator::GetCharacters);
}
void GetLinesInternal(ScriptObject* self, ScriptList* list) { CopyOut(self, list, &TextModuleScriptClasses::uiLineInfo, &NativeTextGenerator::GetLines); }
int32_t get_characterCount(ScriptObject* self) { return Self(self).GetCharacterCount(); }
int32_t get_lineCount(ScriptObject* self) { return Self(self).GetLineCount(); }

// The material is returned by its instance ID, not through a pointer to the native object.
ScriptObject* get_material(ScriptObject* self) { return ReturnInstanceID(SelfFont(self).GetDefaultMaterial().GetInstanceID()); }
// The character is a single 16-bit unit, so a character beyond U+FFFF, which takes two units,
// cannot be asked for as a whole.
int32_t HasCharacter(ScriptObject* self, uint16_t character) { return ReturnBool(SelfFont(self).HasCharacter(character, 0, 0)); }
// Whether the font is dynamic is known to its core object, not to the Font itself.
int32_t get_dynamic(ScriptObject* self) { return ReturnBool(SelfFont(self).GetCore().IsDynamic()); }
int32_t get_fontSize(ScriptObject* self) { return SelfFont(self).GetFontSize(); }
} // namespace textgenerator_bindings

void RegisterTextGeneratorBindings()
{
    using namespace textgenerator_bindings;
    // Entries of two managed classes share this table; the class is part of the name, so the font
    // queries need no registration of their own.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.TextGenerator::Init", Init),
        BINDING("OrvexEngine.TextGenerator::Dispose_cpp", Dispose_cpp),
        BINDING("OrvexEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", INTERNAL_CALL_Populate_Internal_cpp),
        BINDING("OrvexEngine.TextGenerator::INTERNAL_get_rectExtents", INTERNAL_get_rectExtents),
        BINDING("OrvexEngine.TextGenerator::GetVerticesInternal", GetVerticesInternal),
        BINDING("OrvexEngine.TextGenerator::get_characterCount", get_characterCount),
        BINDING("OrvexEngine.TextGenerator::GetCharactersInternal", GetCharactersInternal),
        BINDING("OrvexEngine.TextGenerator::get_lineCount", get_lineCount),
        BINDING("OrvexEngine.TextGenerator::GetLinesInternal", GetLinesInternal),
        BINDING("OrvexEngine.Font::get_material", get_material),
        BINDING("OrvexEngine.Font::HasCharacter", HasCharacter),
        BINDING("OrvexEngine.Font::get_dynamic", get_dynamic),
        BINDING("OrvexEngine.Font::get_fontSize", get_fontSize),
    };
    RegisterBindingTable(entries);
}
