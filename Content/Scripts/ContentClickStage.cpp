// The click stage: at its time, a one-shot of the click sound on the camera's source and the
// animated cube's trigger, both through the script-side engine API as game code calls them.
#include "Content/Scripts/ContentScripts.h"

#include "Platform/GameKits/Common/KitScripts.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Audio/Audio.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/Time.h"

namespace contentclickstage_detail
{
namespace api = OrvexEngine;

// Null until the first successful registration; once set, it makes later registration calls return
// early.
ScriptClass* s_StageClass = nullptr;

struct ClickStage : api::MonoBehaviour
{
    // In seconds since the level loaded. Registered below as a public script field; 1 is the value
    // when nothing else sets it.
    float at = 1.0f;
    bool done = false;

    void Update()
    {
        // With at = 1, a frame at 0.98 s returns here and the next at 1.01 s goes on; with 0 or
        // less the first update goes on.
        if (done || api::Time::get_timeSinceLevelLoad() < at)
            return;
        // Set before the lookups, so an object not found now is not looked for again on later
        // frames.
        done = true;
        ScriptRef<api::AudioClip> clip = api::Resources::Load<api::AudioClip>(ScriptStringNew(kContentClickStageSound).Get());
        ScriptRef<api::GameObject> camera = api::GameObject::Find(ScriptStringNew(kContentClickStageSource).Get());
        // A missing camera or source skips only the sound; the trigger below is still tried in the
        // same frame.
        if (api::Object::op_Implicit(camera.Get()))
        {
            ScriptRef<api::AudioSource> source = camera->GetComponent<api::AudioSource>();
            if (api::Object::op_Implicit(source.Get()))
                source->PlayOneShot(clip.Get(), 1.0f);
        }
        ScriptRef<api::GameObject> target = api::GameObject::Find(ScriptStringNew(kContentClickStageTarget).Get());
        if (api::Object::op_Implicit(target.Get()))
        {
            ScriptRef<api::Animator> animator = target->GetComponent<api::Animator>();
            if (api::Object::op_Implicit(animator.Get()))
                animator->SetTrigger(ScriptStringNew(kContentClickStageTrigger).Get());
        }
    }
};
} // namespace contentclickstage_detail

void RegisterContentClickStageClass(ScriptImage* image)
{
    using namespace contentclickstage_detail;
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    // A program without the script-side engine API runs no game script of it.
    if (behaviour == nullptr || s_StageClass != nullptr)
        return;
    s_StageClass = api::RegisterScriptClassOf<ClickStage>(image, kFrameCounterNamespace, kContentClickStageClassName, behaviour);
    api::EventSystems::AddMessage<ClickStage, &ClickStage::Update>(s_StageClass, "Update");
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Binds the field to the member by its offset, so the declared type, single, has to keep
    // matching the member's float. The done flag is not registered and stays private to the native
    // code.
    ScriptAddField(s_StageClass, kContentClickStageAtField, ScriptTypeOf(c.single), kScriptFieldPublic, GameKits::ScriptFieldOffset(&ClickStage::at));
}
