#include "UI/Helpers/DestroyHelper.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"

namespace OrvexEngine::UI
{
void DestroyHelper::Destroy(Object* obj)
{
    if (Object::CompareObjects(obj, nullptr))
        return;
    if (!Application::get_isPlaying())
    {
        Object::DestroyImmediate(obj);
        return;
    }
    // Out of its parent's children now, although it goes only at the end of the frame.
    if (obj->m_Class == ScriptClassOf<GameObject>())
        static_cast<GameObject*>(obj)->get_transform()->set_parent(nullptr);
    Object::Destroy(obj);
}

void DestroyHelper::DestroyImmediate(Object* obj)
{
    if (Object::CompareObjects(obj, nullptr))
        return;
    if (Application::get_isEditor())
        Object::DestroyImmediate(obj);
    else
        Object::Destroy(obj);
}
} // namespace OrvexEngine::UI
