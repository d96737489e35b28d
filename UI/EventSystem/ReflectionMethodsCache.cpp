#include "UI/EventSystem/ReflectionMethodsCache.h"

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <initializer_list>
#include <string>

namespace OrvexEngine::UI
{
namespace reflectionmethodscache_detail
{
// The static method of the class with exactly these parameters, each the full name of its class
// and "&" for one passed by reference; null when the class or such a method is missing. Matching
// the parameters keeps an overload of the same name and count (a ray test by origin and
// direction, say) from being called with the wrong arguments.
ScriptMethod* FindStatic(ScriptImage* image, const char* className, const char* methodName, std::initializer_list<const char*> parameters)
{
    ScriptClass* klass = image != nullptr ? ScriptClassFromName(image, "OrvexEngine", className) : nullptr;
    if (klass == nullptr)
        return nullptr;
    for (ScriptMethod* method : klass->methods)
    {
        if (method->name != methodName || method->params.size() != parameters.size() || (method->flags & kScriptMethodStatic) == 0)
            continue;
        bool same = true;
        size_t i = 0;
        for (const char* expected : parameters)
        {
            std::string name = expected;
            const bool byRef = !name.empty() && name.back() == '&';
            if (byRef)
                name.pop_back();
            const ScriptType& type = method->params[i++];
            same = same && (type.code == kScriptTypeByRef) == byRef && type.klass != nullptr && ScriptClassGetFullName(type.klass) == name;
        }
        if (same)
            return method;
    }
    return nullptr;
}
} // namespace reflectionmethodscache_detail

ReflectionMethodsCache::ReflectionMethodsCache(ScriptImage* image)
{
    using reflectionmethodscache_detail::FindStatic;
    if (ScriptMethod* m = FindStatic(image, "Physics", "Raycast", { "OrvexEngine.Ray", "OrvexEngine.RaycastHit&", "System.Single", "System.Int32" }))
        raycast3D = [m](const Ray& ray, void* hit, float maxDistance, int32_t layerMask) {
            const bool found = CallScriptMethod<bool>(m, nullptr, ray, hit, maxDistance, layerMask);
            // The query leaves a counted reference in the record, which the caller's plain record
            // does not hold: it is dropped here, and the collider's wrapper, which its collider
            // keeps, stays valid while the collider lives.
            auto* record = static_cast<PhysicsRaycastHit*>(hit);
            if (record->collider != nullptr)
                ScriptRef<ScriptObject>::Adopt(record->collider);
            return found;
        };
    if (ScriptMethod* m = FindStatic(image, "Physics", "RaycastAll", { "OrvexEngine.Ray", "System.Single", "System.Int32" }))
        raycast3DAll = [m](const Ray& ray, float maxDistance, int32_t layerMask) {
            return CallScriptMethod<ScriptRef<ScriptArray>>(m, nullptr, ray, maxDistance, layerMask);
        };
    if (ScriptMethod* m = FindStatic(image, "Physics2D", "Raycast", { "OrvexEngine.Vector2", "OrvexEngine.Vector2", "System.Single", "System.Int32" }))
        raycast2D = [m](Vector2 origin, Vector2 direction, float maxDistance, int32_t layerMask) {
            return CallScriptMethod<ScriptRef<ScriptObject>>(m, nullptr, origin, direction, maxDistance, layerMask);
        };
    if (ScriptMethod* m = FindStatic(image, "Physics2D", "GetRayIntersectionAll", { "OrvexEngine.Ray", "System.Single", "System.Int32" }))
        getRayIntersectionAll = [m](const Ray& ray, float maxDistance, int32_t layerMask) {
            return CallScriptMethod<ScriptRef<ScriptArray>>(m, nullptr, ray, maxDistance, layerMask);
        };
}

ReflectionMethodsCache& ReflectionMethodsCache::Singleton()
{
    static ReflectionMethodsCache cache(GetEngineScriptImage());
    return cache;
}
} // namespace OrvexEngine::UI
