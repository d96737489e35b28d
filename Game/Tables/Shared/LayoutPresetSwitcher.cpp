/*
 * Rearranges a list of targets to match a named preset. Apply finds the preset, pairs target i
 * with the preset's template i, copies the local placement across and switches the target on;
 * targets beyond the template list are switched off. The script class that the two share decides
 * which copy is used. Null arrays, empty slots and destroyed objects are passed over rather than
 * treated as errors. The preset's getters give other code access to the same templates one at a
 * time.
 */
#include "Game/Tables/Shared/LayoutPresetSwitcher.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/UIFramework/Components/RectLayout.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/RectTransform.h"

namespace Game
{
namespace layoutpresetswitcher
{

// A null array counts as empty, so loops over an unset field simply do not run.
size_t Length(const ScriptRef<ScriptArray>& array)
{
    return array ? ScriptArrayLength(array.Get()) : 0;
}

// The cast is not checked: T must match the array's element class, and i must lie below Length. An
// empty slot comes back as null.
template<class T>
T* Element(const ScriptRef<ScriptArray>& array, size_t i)
{
    return static_cast<T*>(array->At<ScriptObject*>(i));
}
} // namespace layoutpresetswitcher

std::string LayoutSwitchPreset::GetName() const
{
    return name ? ScriptStringToUtf8(name.Get()) : std::string();
}

int32_t LayoutSwitchPreset::GetCount() const
{
    return int32_t(layoutpresetswitcher::Length(templates));
}

ScriptRef<OrvexEngine::Transform> LayoutSwitchPreset::GetTemplate(int32_t index) const
{
    namespace lps = layoutpresetswitcher;
    // The negative test has to come before the cast to size_t below, where -1 would turn into a
    // huge index.
    if (index < 0 || index >= GetCount())
        return {};
    ScriptRef<OrvexEngine::Transform> item(lps::Element<OrvexEngine::Transform>(templates, size_t(index)));
    // A destroyed template is reported as an empty reference, so callers have one missing case to
    // handle instead of two.
    return IsAlive(item.Get()) ? item : ScriptRef<OrvexEngine::Transform>();
}

ScriptRef<OrvexEngine::RectTransform> LayoutSwitchPreset::GetRectTemplate(int32_t index) const
{
    // Range and life are checked by GetTemplate, so the conversion is handed null when there is no
    // usable template.
    return RectLayout::AsRectTransform(GetTemplate(index).Get());
}

// These properties overlap: offsets, anchored position and size describe the same rectangle,
// measured from the anchors and pivot. Anchored position and size are therefore written last,
// after the anchors and pivot; if the anchors changed afterwards, the rectangle would shift.
void LayoutPresetSwitcher::CopyRectTransform(OrvexEngine::RectTransform& from, OrvexEngine::RectTransform& to)
{
    to.set_pivot(from.get_pivot());
    to.set_localPosition(from.get_localPosition());
    to.set_localRotation(from.get_localRotation());
    to.set_localScale(from.get_localScale());
    to.set_offsetMin(from.get_offsetMin());
    to.set_offsetMax(from.get_offsetMax());
    to.set_anchorMin(from.get_anchorMin());
    to.set_anchorMax(from.get_anchorMax());
    to.set_anchoredPosition(from.get_anchoredPosition());
    to.set_sizeDelta(from.get_sizeDelta());
}

// Local values are copied, so the target takes the template's place relative to its own parent,
// not the template's position in the world.
void LayoutPresetSwitcher::CopyTransform(OrvexEngine::Transform& from, OrvexEngine::Transform& to)
{
    to.set_localPosition(from.get_localPosition());
    to.set_localRotation(from.get_localRotation());
    to.set_localEulerAngles(from.get_localEulerAngles());
    to.set_localScale(from.get_localScale());
}

// The comparison is exact, including case, and the first match wins, so a later preset with the
// same name is not reached. Empty slots and presets without a name are skipped.
LayoutSwitchPreset* LayoutPresetSwitcher::FindPreset(const std::string& presetName) const
{
    namespace lps = layoutpresetswitcher;
    for (size_t i = 0; i < lps::Length(presets); ++i)
    {
        LayoutSwitchPreset* preset = lps::Element<LayoutSwitchPreset>(presets, i);
        if (preset != nullptr && preset->name && ScriptStringToUtf8(preset->name.Get()) == presetName)
            return preset;
    }
    return nullptr;
}

void LayoutPresetSwitcher::Apply(const std::string& presetName)
{
    namespace lps = layoutpresetswitcher;
    LayoutSwitchPreset* preset = FindPreset(presetName);
    // An unknown name changes nothing: the targets and currentPreset stay as they were, and a
    // warning is logged.
    if (preset == nullptr)
    {
        OrvexEngine::Debug::LogWarning(ScriptStringNew(FormatComposite(GameLiterals::TableScreen::kPresetMissingFormat, { presetName }).c_str()).Get());
        return;
    }
    // Holds the preset through the loop, since switching targets on and off can run other scripts.
    ScriptRef<LayoutSwitchPreset> keep(preset);
    const size_t count = lps::Length(preset->templates);
    for (size_t i = 0; i < lps::Length(targets); ++i)
    {
        ScriptRef<OrvexEngine::Transform> target(lps::Element<OrvexEngine::Transform>(targets, i));
        if (!IsAlive(target.Get()))
            continue;
        // With five targets and three templates, targets 3 and 4 are hidden. Templates beyond the
        // last target are not used.
        if (i >= count)
        {
            target->get_gameObject()->SetActive(false);
            continue;
        }
        ScriptRef<OrvexEngine::Transform> from(lps::Element<OrvexEngine::Transform>(preset->templates, i));
        // An empty or destroyed template leaves its target as it is.
        if (!IsAlive(from.Get()) || from->GetClass() != target->GetClass())
            continue;
        // The classes were compared just above, so testing the target is enough to make both casts
        // valid.
        if (target->GetClass() == OrvexEngine::ScriptClassOf<OrvexEngine::RectTransform>())
            CopyRectTransform(static_cast<OrvexEngine::RectTransform&>(*from), static_cast<OrvexEngine::RectTransform&>(*target));
        else
            CopyTransform(*from, *target);
        // Switched on after the copy, so scripts that run on activation find the target already in
        // its new place.
        target->get_gameObject()->SetActive(true);
    }
    // Recorded after the loop, so a script that runs during the switch still reads the previous
    // name.
    currentPreset = ScriptStringNew(presetName.c_str());
}

// Gives the recorded name without looking at the targets. The field is public to scripts, so it
// can hold a name before Apply has run.
std::string LayoutPresetSwitcher::GetCurrentPreset() const
{
    return currentPreset ? ScriptStringToUtf8(currentPreset.Get()) : std::string();
}

ScriptClass* LayoutSwitchPresetClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "LayoutSwitchPreset"))
        return existing;
    // The preset derives from the plain object class and not from a behaviour, so it is data held
    // by the switcher rather than a component.
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<LayoutSwitchPreset>(image, "", "LayoutSwitchPreset", c.object);
    ScriptAddField(klass, "name", ScriptTypeOf(c.string), kScriptFieldPublic, GameKits::ScriptFieldOffset(&LayoutSwitchPreset::name));
    ScriptAddField(klass, "templates", ScriptTypeOf(ScriptArrayClassOf(OrvexEngine::ScriptClassOf<OrvexEngine::Transform>())), kScriptFieldPublic,
                   GameKits::ScriptFieldOffset(&LayoutSwitchPreset::templates));
    return klass;
}

ScriptClass* LayoutPresetSwitcherClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "LayoutPresetSwitcher"))
        return existing;
    // The preset class has to exist first, because the type of the presets field is an array of
    // it.
    ScriptClass* preset = LayoutSwitchPresetClass();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<LayoutPresetSwitcher>(image, "", "LayoutPresetSwitcher", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddField(klass, "currentPreset", ScriptTypeOf(c.string), kScriptFieldPublic, GameKits::ScriptFieldOffset(&LayoutPresetSwitcher::currentPreset));
    ScriptAddField(klass, "presets", ScriptTypeOf(ScriptArrayClassOf(preset)), kScriptFieldPublic, GameKits::ScriptFieldOffset(&LayoutPresetSwitcher::presets));
    // The targets array uses the base Transform class, so it can hold plain and rectangle
    // transforms side by side.
    ScriptAddField(klass, "targets", ScriptTypeOf(ScriptArrayClassOf(OrvexEngine::ScriptClassOf<OrvexEngine::Transform>())), kScriptFieldPublic,
                   GameKits::ScriptFieldOffset(&LayoutPresetSwitcher::targets));
    return klass;
}
} // namespace Game
