/*
 * Supplies the default text settings, limits loaded ones, and passes font texture rebuilds on to
 * the texts that use the font. The tracker maps each live font to a set of texts, and one engine
 * subscription exists from the first tracked font until the last one goes. When a rebuild arrives,
 * the font is looked up and its texts are told in turn. Registration must come before any
 * tracking, because the subscription's callback is found by name among the registered script
 * methods.
 */
#include "UI/Core/FontData.h"

#include "Runtime/Mono/EngineScriptClasses.h"

#include "ScriptApi/Math/Mathf.h"
#include "UI/Core/IndexedSet.h"
#include "UI/EventSystem/UIClassRegistration.h"
#include "UI/Graphics/Text.h"

#include <unordered_map>

namespace OrvexEngine::UI
{
namespace fontdata_detail
{
struct TrackedFont
{
    // The map's key is a bare pointer; this reference to the same font accompanies it for as long
    // as the entry exists.
    ScriptRef<Font> font;
    IndexedSet<ScriptRef<Text>> texts;
};

// Made at first use and never freed, as the library's other registries.
struct Tracker
{
    std::unordered_map<const Font*, TrackedFont> tracked;
    // Holds the very callback that was added, so the same one can be removed later. Whether it is
    // set also serves as the listening state.
    ScriptStatic<Font::FontTextureRebuildCallback> subscription;
};

Tracker& TheTracker()
{
    // The object sits behind a static pointer, so no destructor runs at exit and the map stays
    // usable while other statics are torn down.
    static Tracker* tracker = new Tracker();
    return *tracker;
}

// The target is null because RebuildForFont is static. The 1 is its parameter count, which must
// match the registration at the end.
ScriptRef<Font::FontTextureRebuildCallback> RebuildCallback()
{
    ScriptClass* klass = ScriptClassOf<FontUpdateTracker>();
    return Font::FontTextureRebuildCallback::Create(nullptr, FindOwnMethod(klass, "RebuildForFont", 1));
}

// The text's font when it is alive.
Font* LiveFontOf(Text* t)
{
    // A missing text, missing settings or a destroyed font all come out as null, so callers need
    // only one check.
    if (t == nullptr || !t->m_FontData)
        return nullptr;
    Font* font = t->m_FontData->m_Font.Get();
    return Object::CompareObjects(font, nullptr) ? nullptr : font;
}
} // namespace fontdata_detail

using namespace fontdata_detail;

ScriptRef<FontData> FontData::New() { return NewScriptObject<FontData>(); }

ScriptRef<FontData> FontData::get_defaultFontData()
{
    ScriptRef<FontData> data = New();
    data->m_FontSize = 14;
    data->m_LineSpacing = 1.0f;
    data->m_FontStyle = FontStyle::Normal;
    data->m_BestFit = false;
    // 10 <= 14 <= 40, so the defaults already satisfy the limits applied after loading and pass
    // through them unchanged.
    data->m_MinSize = 10;
    data->m_MaxSize = 40;
    data->m_Alignment = TextAnchor::UpperLeft;
    data->m_HorizontalOverflow = HorizontalWrapMode::Wrap;
    data->m_VerticalOverflow = VerticalWrapMode::Truncate;
    data->m_RichText = true;
    data->m_AlignByGeometry = false;
    return data;
}

void FontData::OnAfterDeserialize()
{
    // The size is limited first because the other two use it as a bound. Loaded as size 500,
    // minimum 20 and maximum 30, the record becomes 300, 20 and 300; size 12 with minimum 20 and
    // maximum 5 becomes 12, 12 and 12.
    m_FontSize = Mathf::Clamp(m_FontSize, 0, 300);
    m_MinSize = Mathf::Clamp(m_MinSize, 0, m_FontSize);
    m_MaxSize = Mathf::Clamp(m_MaxSize, m_FontSize, 300);
}

void FontUpdateTracker::TrackText(Text* t)
{
    Font* font = LiveFontOf(t);
    if (font == nullptr)
        return;
    Tracker& tracker = TheTracker();
    auto found = tracker.tracked.find(font);
    if (found == tracker.tracked.end())
    {
        // Tested before the new entry goes in: an empty map means this is the first font, the only
        // moment to subscribe. Later fonts share that subscription.
        if (tracker.tracked.empty())
        {
            tracker.subscription.ref = RebuildCallback();
            Font::add_textureRebuilt(tracker.subscription.ref.Get());
        }
        found = tracker.tracked.emplace(font, TrackedFont{ ScriptRef<Font>(font), {} }).first;
    }
    found->second.texts.AddUnique(ScriptRef<Text>(t));
}

// Finds the entry through the text's current font, so a text changing fonts must be untracked
// before the new font is set and tracked again after it. An untracked text is ignored.
void FontUpdateTracker::UntrackText(Text* t)
{
    Font* font = LiveFontOf(t);
    if (font == nullptr)
        return;
    Tracker& tracker = TheTracker();
    const auto found = tracker.tracked.find(font);
    if (found == tracker.tracked.end())
        return;
    found->second.texts.Remove(ScriptRef<Text>(t));
    if (found->second.texts.Count() != 0)
        return;
    // An entry without texts is removed at once, since the subscription's life depends on the map
    // being empty. The iterator is invalid from here on.
    tracker.tracked.erase(found);
    if (tracker.tracked.empty() && tracker.subscription.ref)
    {
        Font::remove_textureRebuilt(tracker.subscription.ref.Get());
        tracker.subscription.ref.Reset();
    }
}

void FontUpdateTracker::RebuildForFont(Font* f)
{
    Tracker& tracker = TheTracker();
    const auto found = tracker.tracked.find(f);
    if (found == tracker.tracked.end())
        return;
    // A text may stop being tracked while it reacts: walk a copy.
    std::vector<ScriptRef<Text>> texts;
    // The copy is complete before the first call because a reaction may erase this font's entry
    // and invalidate the iterator. A text untracked during the walk is still told this once.
    for (int32_t i = 0; i < found->second.texts.Count(); ++i)
        texts.push_back(found->second.texts[i]);
    for (const ScriptRef<Text>& text : texts)
        text->FontTextureChanged();
}

size_t FontUpdateTracker::TrackedFontCount() { return TheTracker().tracked.size(); }

size_t FontUpdateTracker::TrackedTextCount(Font* f)
{
    // Uses find, not the index operator, so asking about an untracked font adds no entry.
    const auto found = TheTracker().tracked.find(f);
    return found == TheTracker().tracked.end() ? 0 : size_t(found->second.texts.Count());
}

bool FontUpdateTracker::IsListening() { return bool(TheTracker().subscription.ref); }

void RegisterFontDataClasses()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    const FieldStorage stored = FieldStorage::kSerialized;
    // The enum fields are declared to the script side as plain 32-bit integers, so their type is
    // passed explicitly below.
    const ScriptType int32 = ScriptTypeOf(ScriptGetCorlibClasses().int32);
    ScriptClass* data = RegisterSerializableUIClass<FontData>(ns, "FontData");
    // The check for an empty interface list keeps a repeated registration from adding the receiver
    // twice.
    if (ScriptClass* receiver = SerializationCallbackReceiverClass(GetEngineScriptImage()); receiver != nullptr && data->interfaces.empty())
        data->interfaces.push_back(receiver);
    AddUIField(data, "m_Font", &FontData::m_Font, stored, ScriptTypeOf(ScriptClassOf<Font>()));
    AddUIField(data, "m_FontSize", &FontData::m_FontSize, stored);
    AddUIField(data, "m_FontStyle", &FontData::m_FontStyle, stored, int32);
    AddUIField(data, "m_BestFit", &FontData::m_BestFit, stored);
    AddUIField(data, "m_MinSize", &FontData::m_MinSize, stored);
    AddUIField(data, "m_MaxSize", &FontData::m_MaxSize, stored);
    AddUIField(data, "m_Alignment", &FontData::m_Alignment, stored, int32);
    AddUIField(data, "m_AlignByGeometry", &FontData::m_AlignByGeometry, stored);
    AddUIField(data, "m_RichText", &FontData::m_RichText, stored);
    AddUIField(data, "m_HorizontalOverflow", &FontData::m_HorizontalOverflow, stored, int32);
    AddUIField(data, "m_VerticalOverflow", &FontData::m_VerticalOverflow, stored, int32);
    AddUIField(data, "m_LineSpacing", &FontData::m_LineSpacing, stored);
    RegisterFormerFieldName(data, "font", "m_Font");
    RegisterFormerFieldName(data, "fontSize", "m_FontSize");
    RegisterFormerFieldName(data, "fontStyle", "m_FontStyle");
    RegisterFormerFieldName(data, "alignment", "m_Alignment");
    RegisterFormerFieldName(data, "richText", "m_RichText");
    EnsureScriptMethod<&FontData::OnBeforeSerialize>(data, "OnBeforeSerialize", 0)->flags |= kScriptMethodVirtual;
    EnsureScriptMethod<&FontData::OnAfterDeserialize>(data, "OnAfterDeserialize", 0)->flags |= kScriptMethodVirtual;

    ScriptClass* tracker = RegisterStaticScriptClassOf<FontUpdateTracker>(GetUIScriptImage(), ns, "FontUpdateTracker");
    // RebuildCallback looks up exactly this name with one parameter, so a change here has to be
    // made there too.
    EnsureScriptMethod<&FontUpdateTracker::RebuildForFont>(tracker, "RebuildForFont", 1);
}
} // namespace OrvexEngine::UI
