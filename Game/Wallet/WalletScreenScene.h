// The wallet panel laid out from the art kit: BuildWalletPanel puts the open button and the panel
// (balance, tab bar, the transfer, history and request pages, the success dialog) under a canvas
// and wires a WalletScreen to them; WalletScreenScene is the wallet scene's one behaviour, which
// builds the panel open on its canvas. A room's scene builds the panel closed. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

namespace OrvexEngine
{
struct GameObject;
}

namespace Game
{
struct WalletScreen;

// The panel under the parent, open or closed; the wallet (on its own object under the parent)
// starts with the next frame.
WalletScreen* BuildWalletPanel(OrvexEngine::GameObject* parent, bool open);

struct WalletScreenScene : OrvexEngine::MonoBehaviour
{
    void Start();
};

void RegisterWalletScreenSceneClass();
} // namespace Game
