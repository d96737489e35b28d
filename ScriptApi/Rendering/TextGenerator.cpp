/*
 * Carries fonts and text layout from script objects to the engine's internal calls. A text and its
 * settings are compared with the last ones laid out; if they differ, the settings are adjusted to
 * what the font can do and the native lays the text out. The vertices, characters and lines stay
 * on the native side until a getter first asks for them, and each new layout makes them due again.
 * The callbacks for rebuilt font textures form one chain for the whole process, kept under a lock.
 * The registration at the end ties these types to their script classes.
 */
#include "ScriptApi/Rendering/TextGenerator.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/Material.h"

#include <cstring>
#include <mutex>

namespace OrvexEngine
{
namespace textgenerator_detail
{
// Guards s_TextureRebuilt. It is held only while the chain is read or replaced, not while
// callbacks run.
std::mutex s_RebuiltLock;
// Never released: nothing is freed while the process exits.
ScriptStatic<ScriptDelegate> s_TextureRebuilt;

// The returned reference keeps the chain alive for the caller even if another thread replaces it
// right after the lock is gone.
ScriptRef<ScriptDelegate> RebuiltChain()
{
    std::lock_guard<std::mutex> lock(s_RebuiltLock);
    return s_TextureRebuilt.ref;
}

// Compares UTF-16 units exactly, without regard to culture. Null equals only null, so a null text
// and an empty one count as different.
bool SameText(const ScriptString* a, const ScriptString* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->m_Length != b->m_Length)
        return false;
    // The length counts units, not bytes: three units compare six bytes.
    return std::memcmp(a->Chars(), b->Chars(), size_t(a->m_Length) * sizeof(char16_t)) == 0;
}

// A formatted log naming the font: (context, text with {0}, the font's name).
void LogAboutFont(bool error, Object* context, const char* format, Font* font)
{
    ScriptRef<ScriptString> text = ScriptStringNew(format);
    ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, 1);
    // The slot holds a raw pointer, so Detach hands the name's reference over to the array instead
    // of letting the temporary release it. The font is used here without a check and must not be
    // null.
    args->At<ScriptObject*>(0) = font->get_name().Detach();
    if (error)
        Debug::LogErrorFormat(context, text.Get(), args.Get());
    else
        Debug::LogWarningFormat(context, text.Get(), args.Get());
}

// In all four texts {0} is filled from the one-element array that LogAboutFont builds. The first
// two go out as warnings when settings are adjusted, the last two as errors after a failed layout.
const char* const kSizeOrStyleWarning = "Font size and style overrides are only supported for dynamic fonts. Font '{0}' is not dynamic.";
const char* const kBestFitWarning = "Best fit needs a dynamic font. Font '{0}' is not dynamic.";
const char* const kSizeError = "Font '{0}' is not dynamic, which a size other than its own needs.";
const char* const kStyleError = "Font '{0}' is not dynamic, which a style other than normal needs.";

using PopulateCall = int32_t(ScriptObject*, ScriptString*, ScriptObject*, const Color*, int32_t, float, float, int32_t, int32_t, int32_t, int32_t,
                         int32_t, int32_t, int32_t, int32_t, int32_t, float, float, float, float, int32_t, int32_t, uint32_t*);
} // namespace textgenerator_detail

using namespace textgenerator_detail;

// ---- Font -------------------------------------------------------------------------------------------

ScriptRef<Material> Font::get_material()
{
    return AdoptResult<Material>(ORVEX_ICALL("OrvexEngine.Font::get_material()", ScriptObject*(ScriptObject*))(this));
}

// Asks about a single UTF-16 unit, so a character that needs a surrogate pair cannot be asked for
// as a whole.
bool Font::HasCharacter(char16_t c)
{
    return ORVEX_ICALL("OrvexEngine.Font::HasCharacter(System.Char)", int32_t(ScriptObject*, uint16_t))(this, uint16_t(c)) != 0;
}

bool Font::get_dynamic() { return ORVEX_ICALL("OrvexEngine.Font::get_dynamic()", int32_t(ScriptObject*))(this) != 0; }
int32_t Font::get_fontSize() { return ORVEX_ICALL("OrvexEngine.Font::get_fontSize()", int32_t(ScriptObject*))(this); }

// Reading the chain, combining and storing happen under one lock; otherwise two threads adding at
// once could lose one of the callbacks.
void Font::add_textureRebuilt(FontTextureRebuildCallback* callback)
{
    std::lock_guard<std::mutex> lock(s_RebuiltLock);
    s_TextureRebuilt.ref = ScriptDelegateCombine(s_TextureRebuilt.ref.Get(), callback);
}

void Font::remove_textureRebuilt(FontTextureRebuildCallback* callback)
{
    std::lock_guard<std::mutex> lock(s_RebuiltLock);
    s_TextureRebuilt.ref = ScriptDelegateRemove(s_TextureRebuilt.ref.Get(), callback);
}

// The callbacks run on a reference taken beforehand, with the lock released. A callback may
// therefore add or remove callbacks itself, which would deadlock on this non-recursive mutex if it
// were still held. Such a change counts from the next rebuild on.
void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    if (ScriptRef<ScriptDelegate> chain = RebuiltChain())
        static_cast<FontTextureRebuildCallback*>(chain.Get())->Invoke(font);
}

// ---- Settings ---------------------------------------------------------------------------------------

bool TextGenerationSettings::ColorsMatch(Color left, Color right)
{
    // Approximate comparison, so float noise in a colour does not cause a new layout.
    return Mathf::Approximately(left.r, right.r) && Mathf::Approximately(left.g, right.g) && Mathf::Approximately(left.b, right.b) &&
           Mathf::Approximately(left.a, right.a);
}

bool TextGenerationSettings::VectorsMatch(Vector2 left, Vector2 right)
{
    return Mathf::Approximately(left.x, right.x) && Mathf::Approximately(left.y, right.y);
}

// Decides whether PopulateCached may keep the last layout. Whole numbers, enums and flags must be
// equal, floats only approximately so, and fonts go through CompareObjects instead of a bare
// pointer comparison.
bool TextGenerationSettings::Equals(const TextGenerationSettings& other) const
{
    return ColorsMatch(color, other.color) && fontSize == other.fontSize && Mathf::Approximately(scaleFactor, other.scaleFactor) &&
           bestFitMinSize == other.bestFitMinSize && bestFitMaxSize == other.bestFitMaxSize &&
           Mathf::Approximately(lineSpacing, other.lineSpacing) && fontStyle == other.fontStyle && richText == other.richText &&
           textAnchor == other.textAnchor && alignToGeometry == other.alignToGeometry && bestFit == other.bestFit &&
           computeBounds == other.computeBounds && horizontalWrap == other.horizontalWrap && verticalWrap == other.verticalWrap &&
           VectorsMatch(extents, other.extents) && VectorsMatch(pivot, other.pivot) && Object::CompareObjects(font.Get(), other.font.Get());
}

// ---- TextGenerator ----------------------------------------------------------------------------------

ScriptRef<TextGenerator> TextGenerator::New(int32_t initialCapacity)
{
    ScriptRef<TextGenerator> generator = NewScriptObject<TextGenerator>();
    // A negative capacity counts as zero, and one is added, so there is room for at least one
    // character. The widening to size_t comes before the addition, so the largest int32 does not
    // overflow.
    const size_t characters = size_t(initialCapacity < 0 ? 0 : initialCapacity) + 1;
    // Four vertices for each character's quad: a capacity of 50 gives 51 characters and 204
    // vertices.
    generator->m_VertexList = NewScriptValueList(ScriptClassOf<UIVertex>(), characters * 4);
    generator->m_CharacterList = NewScriptValueList(ScriptClassOf<UICharInfo>(), characters);
    generator->m_LineList = NewScriptValueList(ScriptClassOf<UILineInfo>(), 20);
    ORVEX_ICALL("OrvexEngine.TextGenerator::Init()", void(ScriptObject*))(generator.Get());
    return generator;
}

// Also reached from the finaliser when the generator still has its native handle.
void TextGenerator::Dispose() { ORVEX_ICALL("OrvexEngine.TextGenerator::Dispose_cpp()", void(ScriptObject*))(this); }

// Reduces the outcome to success or failure; PopulateAndLog is the form that also reports the font
// errors.
bool TextGenerator::Populate(ScriptString* str, const TextGenerationSettings& settings)
{
    return PopulateCached(str, settings) == TextLayoutError::None;
}

bool TextGenerator::PopulateAndLog(ScriptString* str, const TextGenerationSettings& settings, Object* context)
{
    // A cached error comes back here as well, so a repeated call with the same failing input logs
    // its messages again although nothing is laid out.
    const TextLayoutError error = PopulateCached(str, settings);
    if (error == TextLayoutError::None)
        return true;
    Font* font = settings.font.Get();
    // The error is a set of bits, so one layout can log both the size and the style message.
    if ((int32_t(error) & int32_t(TextLayoutError::SizeNeedsDynamicFont)) != 0)
        LogAboutFont(true, context, kSizeError, font);
    if ((int32_t(error) & int32_t(TextLayoutError::StyleNeedsDynamicFont)) != 0)
        LogAboutFont(true, context, kStyleError, font);
    // Every error gives false, whether or not one of the two messages applied.
    return false;
}

// Lays the text out with overflow in both directions, so the extents neither wrap nor cut it, and
// reads the width of the result. This replaces the generator's current layout: its lists and
// counts then describe the measured text.
float TextGenerator::GetPreferredWidth(ScriptString* str, const TextGenerationSettings& settings)
{
    TextGenerationSettings copy = settings;
    copy.horizontalWrap = HorizontalWrapMode::Overflow;
    copy.verticalWrap = VerticalWrapMode::Overflow;
    copy.computeBounds = true;
    // The result is not looked at; after a failed layout the width is whatever the native reports.
    Populate(str, copy);
    return get_rectExtents().get_width();
}

// Keeps the caller's horizontal wrap, unlike the width, because the line breaks at the given
// extents decide how tall the text gets. It replaces the current layout in the same way.
float TextGenerator::GetPreferredHeight(ScriptString* str, const TextGenerationSettings& settings)
{
    TextGenerationSettings copy = settings;
    copy.verticalWrap = VerticalWrapMode::Overflow;
    copy.computeBounds = true;
    Populate(str, copy);
    return get_rectExtents().get_height();
}

TextLayoutError TextGenerator::PopulateCached(ScriptString* str, const TextGenerationSettings& settings)
{
    // m_Generated is needed for the very first call: a new generator's last text is null and would
    // match a null text before anything was laid out. An error is kept like a success, so a
    // failing input is not tried again until something changes.
    if (m_Generated && SameText(str, m_LastText.Get()) && settings.Equals(m_LastSettings))
        return m_LastError;
    m_LastError = PopulateNow(str, settings);
    return m_LastError;
}

TextLayoutError TextGenerator::PopulateNow(ScriptString* str, const TextGenerationSettings& settings)
{
    m_LastText = ScriptRef<ScriptString>(str);
    m_Generated = true;
    // The lists still hold the previous layout; clearing the flags makes each getter fetch again.
    m_VerticesFetched = false;
    m_CharactersFetched = false;
    m_LinesFetched = false;
    // The caller's settings are stored, not the adjusted ones, because PopulateCached compares
    // against what the caller passes. With a font that is not dynamic, size 20 is adjusted to 0;
    // had the 0 been stored, the same call would never match and would lay out and warn each time.
    m_LastSettings = settings;
    const TextGenerationSettings s = SanitizeSettings(settings);
    // Stands when the font is null or no longer alive, in which case the native is not called.
    TextLayoutError error = TextLayoutError::NoFont;
    if (!Object::CompareObjects(s.font.Get(), nullptr))
    {
        uint32_t flags = 0;
        // The native takes the colour by address, so it needs a variable of its own.
        const Color color = s.color;
        // The order of the arguments must follow the signature text and PopulateCall. Vertical
        // wrap goes before horizontal wrap, and as both are int32 the compiler would not notice a
        // swap. Booleans travel as 0 or 1.
        ORVEX_ICALL("OrvexEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(OrvexEngine.TextGenerator,System.String,OrvexEngine.Font,"
                    "OrvexEngine.Color&,System.Int32,System.Single,System.Single,OrvexEngine.FontStyle,System.Boolean,System.Boolean,"
                    "System.Int32,System.Int32,System.Int32,System.Int32,System.Boolean,OrvexEngine.TextAnchor,System.Single,System.Single,"
                    "System.Single,System.Single,System.Boolean,System.Boolean,System.UInt32&)",
                    PopulateCall)(this, str, s.font.Get(), &color, s.fontSize, s.scaleFactor, s.lineSpacing, int32_t(s.fontStyle), s.richText ? 1 : 0,
                              s.bestFit ? 1 : 0, s.bestFitMinSize, s.bestFitMaxSize, int32_t(s.verticalWrap), int32_t(s.horizontalWrap),
                              s.computeBounds ? 1 : 0, int32_t(s.textAnchor), s.extents.x, s.extents.y, s.pivot.x, s.pivot.y,
                              s.includeOutOfBounds ? 1 : 0, s.alignToGeometry ? 1 : 0, &flags);
        // The native writes its error bits through the last pointer.
        error = TextLayoutError(int32_t(flags));
    }
    m_LastError = error;
    return error;
}

// A live dynamic font keeps the settings unchanged. For any other font the size becomes 0, the
// style Normal and best fit is turned off: size 20, bold with best fit logs two warnings, one for
// size and style together and one for best fit.
TextGenerationSettings TextGenerator::SanitizeSettings(const TextGenerationSettings& settings)
{
    Font* font = settings.font.Get();
    const bool alive = !Object::CompareObjects(font, nullptr);
    // The check for a live font comes first, since get_dynamic asks the native about it.
    if (alive && font->get_dynamic())
        return settings;
    TextGenerationSettings adjusted = settings;
    if (settings.fontSize != 0 || settings.fontStyle != FontStyle::Normal)
    {
        // A null font has no name to put in the message, so its settings are adjusted without a
        // warning.
        if (font != nullptr)
            LogAboutFont(false, font, kSizeOrStyleWarning, font);
        adjusted.fontSize = 0;
        adjusted.fontStyle = FontStyle::Normal;
    }
    if (settings.bestFit)
    {
        if (font != nullptr)
            LogAboutFont(false, font, kBestFitWarning, font);
        adjusted.bestFit = false;
    }
    return adjusted;
}

// Fills the caller's list directly from the native and leaves the generator's own list and flag
// alone.
void TextGenerator::GetVertices(ScriptList* vertices)
{
    ORVEX_ICALL("OrvexEngine.TextGenerator::GetVerticesInternal(System.Object)", void(ScriptObject*, ScriptObject*))(this, vertices);
}

void TextGenerator::GetCharacters(ScriptList* characters)
{
    ORVEX_ICALL("OrvexEngine.TextGenerator::GetCharactersInternal(System.Object)", void(ScriptObject*, ScriptObject*))(this, characters);
}

void TextGenerator::GetLines(ScriptList* lines)
{
    ORVEX_ICALL("OrvexEngine.TextGenerator::GetLinesInternal(System.Object)", void(ScriptObject*, ScriptObject*))(this, lines);
}

// Fetches at most once per layout. The returned list is the generator's own, so a caller who keeps
// it will see its contents change when the getter fetches again after a later layout.
ScriptRef<ScriptList> TextGenerator::get_vertices()
{
    if (!m_VerticesFetched)
    {
        GetVertices(m_VertexList.Get());
        m_VerticesFetched = true;
    }
    return m_VertexList;
}

ScriptRef<ScriptList> TextGenerator::get_characters()
{
    if (!m_CharactersFetched)
    {
        GetCharacters(m_CharacterList.Get());
        m_CharactersFetched = true;
    }
    return m_CharacterList;
}

// Has its own flag, like the other two getters, so asking for lines does not fetch vertices or
// characters.
ScriptRef<ScriptList> TextGenerator::get_lines()
{
    if (!m_LinesFetched)
    {
        GetLines(m_LineList.Get());
        m_LinesFetched = true;
    }
    return m_LineList;
}

// Asked from the native each time, not cached here. The preferred size methods turn computeBounds
// on before they read it.
Rect TextGenerator::get_rectExtents()
{
    Rect extents;
    ORVEX_ICALL("OrvexEngine.TextGenerator::INTERNAL_get_rectExtents(OrvexEngine.Rect&)", void(ScriptObject*, Rect*))(this, &extents);
    return extents;
}

int32_t TextGenerator::get_characterCount()
{
    return ORVEX_ICALL("OrvexEngine.TextGenerator::get_characterCount()", int32_t(ScriptObject*))(this);
}

int32_t TextGenerator::get_lineCount() { return ORVEX_ICALL("OrvexEngine.TextGenerator::get_lineCount()", int32_t(ScriptObject*))(this); }

// ---- Registration -----------------------------------------------------------------------------------

namespace textgenerator_detail
{
void FinalizeGenerator(ScriptObject* object)
{
    auto* generator = static_cast<TextGenerator*>(object);
    // Without a native handle there is nothing to release.
    if (generator->m_NativeHandle == nullptr)
        return;
    RunFinalizerCleanup([&] { generator->Dispose(); });
}

// Finds the value type in the image, or registers it with the C++ size if it is not there yet.
template<class T>
ScriptClass* ValueRecord(ScriptImage* image, const char* name)
{
    ScriptClass* klass = ScriptClassFromName(image, "OrvexEngine", name);
    if (klass == nullptr)
        klass = ScriptRegisterValueType(image, "OrvexEngine", name, int32_t(sizeof(T)));
    // Set in both cases, so that ScriptClassOf finds the class also when it was registered
    // earlier.
    ScriptClassSlot<T>::klass = klass;
    return klass;
}
} // namespace textgenerator_detail

void RegisterTextGeneratorClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* font = RegisterScriptClassOf<Font>(image, "OrvexEngine", "Font", ScriptClassOf<Object>());
    // The 1 is the parameter count, the font whose texture was rebuilt.
    EnsureScriptMethod<&Font::InvokeTextureRebuilt_Internal>(font, "InvokeTextureRebuilt_Internal", 1);

    ScriptClass* charInfo = ValueRecord<UICharInfo>(image, "UICharInfo");
    // Field offsets start at 16. The cursor position is a Vector2 of two floats, 8 bytes, which
    // puts charWidth at 24.
    EnsureScriptField(charInfo, "cursorPos", ScriptTypeOf(ScriptClassOf<Vector2>()), kScriptFieldPublic, 16);
    EnsureScriptField(charInfo, "charWidth", ScriptTypeOf(c.single), kScriptFieldPublic, 24);
    ScriptClass* lineInfo = ValueRecord<UILineInfo>(image, "UILineInfo");
    // Four fields of 4 bytes each take the offsets 16, 20, 24 and 28; a new field must not overlap
    // them.
    EnsureScriptField(lineInfo, "startCharIdx", ScriptTypeOf(c.int32), kScriptFieldPublic, 16);
    EnsureScriptField(lineInfo, "height", ScriptTypeOf(c.int32), kScriptFieldPublic, 20);
    EnsureScriptField(lineInfo, "topY", ScriptTypeOf(c.single), kScriptFieldPublic, 24);
    EnsureScriptField(lineInfo, "leading", ScriptTypeOf(c.single), kScriptFieldPublic, 28);

    ScriptClass* generator = RegisterScriptClassOf<TextGenerator>(image, "OrvexEngine", "TextGenerator", nullptr);
    EnsureScriptField(generator, "m_Ptr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    // Lets a generator that is dropped without Dispose still release its native part.
    generator->finalizer = &FinalizeGenerator;
}
} // namespace OrvexEngine
