// TweenDemo: readies the tween kit and keeps two objects moving for good, one through a move
// tween bound to its transform, the other through a value tween of a position read and written
// by the behaviour's own getter and setter; both go by the same offset each second, each play
// going on from where the last one ended. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"

namespace OrvexEngine
{
struct Transform;
}

namespace Game
{
struct TweenDemo : OrvexEngine::MonoBehaviour
{
    // ---- Fields (the scene sets them) ----
    ScriptRef<OrvexEngine::Transform> firstMoved;
    ScriptRef<OrvexEngine::Transform> secondMoved;

    void Start();
    // The value tween's getter and setter: the second object's world position.
    OrvexEngine::Vector3 GetSecondPosition();
    void SetSecondPosition(OrvexEngine::Vector3 position);
};

ScriptClass* TweenDemoClass();
} // namespace Game
