// MonoBehaviour's six transfer operations: the behaviour's own fields, then the script
// fields of its instance through the script-object serializer.
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptSerializer.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"

// The Behaviour part, "m_Script" and "m_Name"; answers the script reference as transferred.
template<class TransferFunction>
int32_t MonoBehaviour::TransferBehaviourFields(TransferFunction& transfer)
{
    // The owner travels as a reference: a read gives the behaviour the game object the data
    // names (also when that game object's own list does not name the behaviour), a remapping
    // pass the one the reference was remapped to.
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    PPtr<MonoScript> script(m_Script);
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name");
    return script.GetInstanceID();
}

void MonoBehaviour::TransferStreamedWrite(transfer::StreamedWrite& transfer)
{
    TransferBehaviourFields(transfer);
    if (ScriptObject* instance = GetInstance())
        TransferScriptingObject(transfer, instance, GetClass(), m_ScriptCache);
}

void MonoBehaviour::TransferTypeTree(transfer::TypeTree& transfer)
{
    TransferBehaviourFields(transfer);
    if (ScriptObject* instance = GetInstance())
    {
        transfer.SetScriptInstance(instance, size_t(GetClass() != nullptr ? GetClass()->instanceSize : 0));
        TransferScriptingObject(transfer, instance, GetClass(), m_ScriptCache);
        transfer.SetScriptInstance(nullptr, 0);
    }
}

// Reads bind the script first, so the script's initialisers run before the stored values
// overwrite them.
void MonoBehaviour::TransferStreamedRead(transfer::StreamedRead& transfer)
{
    SetScript(TransferBehaviourFields(transfer), nullptr);
    if (ScriptObject* instance = GetInstance())
        TransferScriptingObject(transfer, instance, GetClass(), m_ScriptCache);
}

void MonoBehaviour::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& transfer)
{
    SetScript(TransferBehaviourFields(transfer), nullptr);
    if (ScriptObject* instance = GetInstance())
        TransferScriptingObject(transfer, instance, GetClass(), m_ScriptCache);
}

void MonoBehaviour::TransferSafeRead(transfer::SafeRead& transfer)
{
    SetScript(TransferBehaviourFields(transfer), nullptr);
    if (ScriptObject* instance = GetInstance())
        TransferScriptingObject(transfer, instance, GetClass(), m_ScriptCache);
}

void MonoBehaviour::TransferRemapPPtr(transfer::RemapPPtr& transfer)
{
    const int32_t script = TransferBehaviourFields(transfer);
    if (transfer.WritesBack())
        SetScript(script, nullptr);
    if (ScriptObject* instance = GetInstance())
        TransferScriptingObject(transfer, instance, GetClass(), m_ScriptCache);
}
