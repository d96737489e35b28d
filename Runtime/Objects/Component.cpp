/*
 * Passes component calls on to the owning game object and keeps the table that maps a runtime type
 * to its transfer callbacks. The macro-generated transfer methods search that table with the
 * object's runtime type on each call and do nothing when no entry or callback is found. A
 * component without a game object falls back to its class name, id 0, inactive and no transform,
 * and drops messages. The table is a plain static array without a lock, so installing must not
 * overlap with lookups on other threads.
 */
#include "Runtime/Objects/Component.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"

#include <cassert>
#include <cstring>

ORVEX_DEFINE_OBJECT_CLASS(Component)
ORVEX_DEFINE_OBJECT_CLASS(NamedObject)

namespace component_detail
{
struct InstalledTransferEntry
{
    const RuntimeTypeInfo* type;
    InstalledTransferFunctions functions;
};
// A handful of classes install their field lists at start-up; a short array is enough.
InstalledTransferEntry s_InstalledTransfers[32];
int32_t s_InstalledTransferCount = 0;
} // namespace component_detail

// A second install for the same type overwrites its entry in place, so pointers already returned
// by FindInstalledTransferFunctions stay valid and see the new callbacks.
void SetInstalledTransferFunctions(const RuntimeTypeInfo* type, const InstalledTransferFunctions& functions)
{
    using namespace component_detail;
    if (type == nullptr)
        return;
    for (int32_t i = 0; i < s_InstalledTransferCount; ++i)
        if (s_InstalledTransfers[i].type == type)
        {
            s_InstalledTransfers[i].functions = functions;
            return;
        }
    assert(s_InstalledTransferCount < 32 && "too many classes install their transfers");
    // Repeats the asserted limit because asserts compile away under NDEBUG; a 33rd type is then
    // dropped, and lookups for it end at a base class's entry or null.
    if (s_InstalledTransferCount < 32)
        s_InstalledTransfers[s_InstalledTransferCount++] = InstalledTransferEntry{ type, functions };
}

const InstalledTransferFunctions* FindInstalledTransferFunctions(const RuntimeTypeInfo* type)
{
    using namespace component_detail;
    // The base chain is the outer loop, so the nearest class wins whatever the install order. The
    // entry is taken whole: a null callback in it does not fall back to the base's.
    for (; type != nullptr; type = type->base)
        for (int32_t i = 0; i < s_InstalledTransferCount; ++i)
            if (s_InstalledTransfers[i].type == type)
                return &s_InstalledTransfers[i].functions;
    return nullptr;
}

ORVEX_DEFINE_INSTALLED_TRANSFERS(Component)
ORVEX_DEFINE_INSTALLED_TRANSFERS(GameObject)

Component::Component(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode), m_GameObject(nullptr) {}

Component::~Component() = default;

const char* Component::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : GetRuntimeType()->className;
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

int32_t Component::GetGameObjectInstanceID() const { return m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0; }

bool Component::IsActive() const { return m_GameObject != nullptr && m_GameObject->IsActive(); }

Transform* Component::GetTransformPtr() const { return m_GameObject != nullptr ? m_GameObject->FindTransform() : nullptr; }

void Component::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessage(message, data);
}

void Component::CheckConsistency()
{
    // Index -1 means the game object's list lacks this component although the component points at
    // it; the repair below adds the list entry before attaching.
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) != -1)
        return;
    core::string text = FormatString("CheckConsistency: GameObject does not reference component %s. Fixing.", GetTypeName());
    LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError, m_GameObject->GetInstanceID());
    m_GameObject->GetComponentContainerInternal().push_back(MakeComponentPair(this));
    m_GameObject->AttachComponent(this);
}

void Component::SetEnabled(bool)
{
    core::string text = FormatString("Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.",
                                     GetTypeName());
    LogMessage(text.c_str(), 0, "", __LINE__, kLogModeScriptingWarning);
}

void NamedObject::SetName(const char* name)
{
    // Compares contents, so name must not be null; an equal name leaves the shared string
    // untouched.
    if (std::strcmp(m_Name.c_str(), name) == 0)
        return;
    m_Name.Assign(name, GetMemoryLabel());
}
