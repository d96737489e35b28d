// ConnectedView over a marker type T: the base of the seat and table views, a ConnectedBehaviour
// that sends its requests straight through its manager, whatever connection kind the manager is
// on (the views are only alive while their table's connection is). T is fixed by the deriving view
// and not used here. Script classes deriving from it register as ConnectedBehaviour's do
// (AddConnectedBehaviourMembers). Main thread.
#pragma once

#include "Game/Network/ConnectedBehaviour.h"
#include "Game/Network/ConnectionManager.h"
#include "Game/Network/GameErrors.h"

#include <memory>

namespace Game
{
template<class T>
struct ConnectedView : ConnectedBehaviour
{
    // Hands the request to the manager; a view without a manager raises the null-reference error.
    void Send(const std::shared_ptr<ClientRequest>& request)
    {
        if (Manager.Get() == nullptr)
            RaiseNullReferenceError();
        Manager->Send(request);
    }
};
} // namespace Game
