// The game-server client: the one header the game includes. It offers ServerClientFacade
// (connect, sign in, send requests, receive events on the main thread), the request kinds
// and the event names. Stands on the transport client, the packet layer and the data layer.
// The game calls the facade from its main thread; events reach its listeners only inside
// ServerClientFacade::ProcessEvents.
#pragma once

#include "ServerClient/Transport/Requests.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/ServerMessage.h"
#include "ServerClient/Transport/ServerRequest.h"
