// The engine script classes networking brings to the engine assembly ("OrvexEngine"):
// BitStream (the state packer's pointer at +16, what OnSerializeNetworkView writes through),
// the values NetworkMessageInfo, NetworkPlayer and NetworkViewID, and the RPC attribute.
// Registered find-or-create on the main thread before the script domain loads.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

class StatePacker;

void RegisterNetworkScriptClasses();

// The script BitStream object: a pointer to the packer it writes through (null outside a
// call).
struct ScriptBitStream : ScriptObject
{
    StatePacker* m_Packer;
};

// A new BitStream over the packer; null when the engine assembly has no BitStream class.
ScriptRef<ScriptObject> NewScriptBitStream(StatePacker* packer);
void SetScriptBitStreamPacker(ScriptObject* stream, StatePacker* packer);
