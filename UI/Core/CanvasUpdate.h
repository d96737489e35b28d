// The rebuild stages of a canvas update pass and the interface of the elements queued for them.
// ICanvasElement: an element rebuilds its layout (stages 0-2) or its graphic (stages 3-4) when the
// update registry asks; CanvasElement is a queued element with its operations, compared and hashed
// as the element says (a layout rebuilder by its root, everything else by identity). Main thread.
#pragma once

#include "ScriptApi/Core/Transform.h"
#include "UI/Core/IndexedSet.h"
#include "UI/EventSystem/UIClassRegistration.h"

namespace OrvexEngine::UI
{
enum class CanvasUpdate : int32_t
{
    Prelayout = 0,
    Layout = 1,
    PostLayout = 2,
    PreRender = 3,
    LatePreRender = 4,
    // The number of stages; never passed to an element.
    MaxUpdateValue = 5,
};

struct ICanvasElement
{
    struct Ops
    {
        void (*Rebuild)(ScriptObject* self, CanvasUpdate executing);
        ScriptRef<Transform> (*transform)(ScriptObject* self);
        void (*LayoutComplete)(ScriptObject* self);
        void (*GraphicUpdateComplete)(ScriptObject* self);
        bool (*IsDestroyed)(ScriptObject* self);
        // Equality and hash of queue membership.
        bool (*Equals)(ScriptObject* self, ScriptObject* other);
        size_t (*GetHashCode)(ScriptObject* self);

        // T defines Rebuild, get_transform, LayoutComplete, GraphicUpdateComplete and IsDestroyed,
        // and may define CanvasElementEquals and CanvasElementHash.
        template<class T>
        static void Fill(Ops& ops)
        {
            ops.Rebuild = [](ScriptObject* s, CanvasUpdate stage) { static_cast<T*>(s)->Rebuild(stage); };
            ops.transform = [](ScriptObject* s) -> ScriptRef<Transform> { return static_cast<T*>(s)->get_transform(); };
            ops.LayoutComplete = [](ScriptObject* s) { static_cast<T*>(s)->LayoutComplete(); };
            ops.GraphicUpdateComplete = [](ScriptObject* s) { static_cast<T*>(s)->GraphicUpdateComplete(); };
            ops.IsDestroyed = [](ScriptObject* s) { return static_cast<T*>(s)->IsDestroyed(); };
            if constexpr (requires(T* t, ScriptObject* o) { t->CanvasElementEquals(o); })
                ops.Equals = [](ScriptObject* s, ScriptObject* other) { return static_cast<T*>(s)->CanvasElementEquals(other); };
            else
                ops.Equals = [](ScriptObject* s, ScriptObject* other) { return s == other; };
            if constexpr (requires(T* t) { t->CanvasElementHash(); })
                ops.GetHashCode = [](ScriptObject* s) { return static_cast<T*>(s)->CanvasElementHash(); };
            else
                ops.GetHashCode = [](ScriptObject* s) { return std::hash<const void*>()(s); };
        }
    };
};

// An element as the queues hold it.
struct CanvasElement
{
    ScriptRef<ScriptObject> object;
    const ICanvasElement::Ops* ops = nullptr;

    CanvasElement() = default;
    // The object's operations for ICanvasElement (an object that lacks them is treated as null).
    explicit CanvasElement(ScriptObject* element);
    CanvasElement(ScriptObject* element, const ICanvasElement::Ops* elementOps) : object(element), ops(elementOps) {}

    explicit operator bool() const { return object.Get() != nullptr && ops != nullptr; }
    ScriptObject* Get() const { return object.Get(); }
    void Rebuild(CanvasUpdate stage) const { ops->Rebuild(object.Get(), stage); }
    ScriptRef<Transform> get_transform() const { return ops->transform(object.Get()); }
    void LayoutComplete() const { ops->LayoutComplete(object.Get()); }
    void GraphicUpdateComplete() const { ops->GraphicUpdateComplete(object.Get()); }
    bool IsDestroyed() const { return ops->IsDestroyed(object.Get()); }
};

template<>
struct IndexedSetTraits<CanvasElement>
{
    static bool IsNull(const CanvasElement& item) { return !item; }
    static size_t Hash(const CanvasElement& item) { return item.ops->GetHashCode(item.object.Get()); }
    static bool Equal(const CanvasElement& a, const CanvasElement& b)
    {
        return a.object.Get() == b.object.Get() || a.ops->Equals(a.object.Get(), b.object.Get());
    }
};

void RegisterCanvasElementInterface();
} // namespace OrvexEngine::UI
