/*
 * Starts two endless relative tweens when the behaviour starts and registers the behaviour's
 * script class. The first tween drives a transform directly; the second goes through
 * GetSecondPosition and SetSecondPosition, which must cope with a transform that has gone, since
 * the tween calls them long after Start has returned.
 */
#include "Game/Shared/TweenDemo.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/SharedScreensLiterals.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"

namespace Game
{
namespace tweendemo_detail
{
namespace lit = GameLiterals::TweenDemoTexts;

OrvexEngine::Vector3 Offset() { return OrvexEngine::Vector3(lit::kOffsetX, lit::kOffsetY, 0.0f); }
} // namespace tweendemo_detail

void TweenDemo::Start()
{
    namespace d = tweendemo_detail;
    // The kit needs no setting up beyond its place in the player loop: it keeps no tween pool to
    // recycle, checks every target before it writes and logs its failures as warnings.
    GameKits::EnsureTweenStepping();
    // Relative and incremental together make the offset add up: with an x offset of -2, an object
    // at x = 1 stands at -1, -3 and -5 after three plays.
    if (IsAlive(firstMoved.Get()))
        GameKits::TweenMove(firstMoved.Get(), d::Offset(), d::lit::kSeconds)->SetRelative().SetLoops(-1, GameKits::TweenLoop::Incremental);
    // The closures outlive this call, so they hold their own reference and check that the
    // behaviour is alive before using it.
    ScriptRef<TweenDemo> self(this);
    GameKits::TweenHandle value = GameKits::TweenVector3(
        [self] { return IsAlive(self.Get()) ? self->GetSecondPosition() : OrvexEngine::Vector3(); },
        [self](OrvexEngine::Vector3 position) {
            if (IsAlive(self.Get()))
                self->SetSecondPosition(position);
        },
        d::Offset(), d::lit::kSeconds);
    value->SetRelative().SetLoops(-1, GameKits::TweenLoop::Incremental);
    // A value tween knows nothing but its two functions. Naming the transform as its target lets
    // KillTweensOf find it by that object.
    if (IsAlive(secondMoved.Get()))
        value->SetTarget(secondMoved.Get());
}

OrvexEngine::Vector3 TweenDemo::GetSecondPosition() { return IsAlive(secondMoved.Get()) ? secondMoved->get_position() : OrvexEngine::Vector3(); }

void TweenDemo::SetSecondPosition(OrvexEngine::Vector3 position)
{
    if (IsAlive(secondMoved.Get()))
        secondMoved->set_position(position);
}

ScriptClass* TweenDemoClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Registration may be asked for repeatedly; later calls get the class made by the first.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "TweenDemo"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<TweenDemo>(image, "", "TweenDemo", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "firstMoved", ScriptTypeOf(api::ScriptClassOf<api::Transform>()), kScriptFieldPublic, ScriptFieldOffset(&TweenDemo::firstMoved));
    ScriptAddField(klass, "secondMoved", ScriptTypeOf(api::ScriptClassOf<api::Transform>()), kScriptFieldPublic, ScriptFieldOffset(&TweenDemo::secondMoved));
    ScriptAddVoidMethod<TweenDemo, &TweenDemo::Start>(klass, "Start");
    return klass;
}
} // namespace Game
