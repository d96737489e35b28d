// The newer game-server client's data layer: typed values and their containers, the wire
// buffer and the binary body codec, server variables, users, rooms (area rooms included),
// buddies, invitations and match expressions with their managers, the library logger and the
// text dumps. Plain C++ over zlib; containers and buffers belong to one thread at a time, the
// managers and entities lock their tables for the reader thread.
#pragma once

#include "ServerClient/Data/AreaRoom.h"
#include "ServerClient/Data/DumpFormatter.h"
#include "ServerClient/Data/MatchExpression.h"
#include "ServerClient/Data/RoomManager.h"
#include "ServerClient/Data/ServerBuddy.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/ServerInvitation.h"
#include "ServerClient/Data/ServerLogger.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Data/ServerSerializable.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Data/ServerVariable.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedBinaryCodec.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/TypedValue.h"
#include "ServerClient/Data/UserManager.h"
#include "ServerClient/Data/WireBuffer.h"
