// The engine's end of the connection between a running Player and an attached development tool:
// what the connection hands the script side. Each call goes to the script class
// PlayerConnection's static entry point of the same event, found by name in the engine's class
// table; nothing is sent while no script host runs. An error the entry point raises (a message
// id that is not a GUID, a byte count past the signed 64-bit range) is logged as the script's
// exception and goes no further.
#pragma once

#include <cstdint>

// A tool connected as player id.
void SendPlayerConnectionConnected(int32_t playerId);
// The tool of player id disconnected.
void SendPlayerConnectionDisconnected(int32_t playerId);
// The tool of player id sent size bytes at data (none when size is 0) under its message type,
// a GUID written as text.
void SendPlayerConnectionMessage(const void* data, uint64_t size, int32_t playerId, const char* messageId);
