// RaycastResult: one hit of a pointer raycast, shared by the event system, the input modules and
// every raycaster; a record copied by value that holds object references (never handed to native
// code). Main thread.
#pragma once

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Vector.h"

#include <vector>

namespace OrvexEngine::EventSystems
{
struct BaseRaycaster;

struct RaycastResult
{
    ScriptRef<GameObject> m_GameObject;
    ScriptRef<BaseRaycaster> module;
    float distance = 0.0f;
    // The result list's count when the hit was appended.
    float index = 0.0f;
    int32_t depth = 0;
    int32_t sortingLayer = 0;
    int32_t sortingOrder = 0;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;

    GameObject* get_gameObject() const { return m_GameObject.Get(); }
    void set_gameObject(GameObject* value) { m_GameObject = ScriptRef<GameObject>(value); }
    // Both the module and the game object exist (a destroyed one counts as none).
    bool get_isValid() const;
    // Every field zero or none, except the normal, which points up.
    void Clear();
    ScriptRef<ScriptString> ToString() const;
};

using RaycastResultList = std::vector<RaycastResult>;

void RegisterRaycastResultClass();
} // namespace OrvexEngine::EventSystems
