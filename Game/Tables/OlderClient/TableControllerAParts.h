// What table A's source files share: the checked steps on scene references (a missing one is the
// null-reference failure), list entries read by position (past the end is the runtime's index
// failure) and the JSON-format request. Main thread.
#pragma once

#include "Game/Helpers/TextHelpers.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/SessionManager.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Tables/Shared/SeatView.h"
#include "ServerClient/Legacy/LegacyRoom.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <any>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace OrvexEngine
{
struct MonoBehaviour;
}

namespace Game::tableaparts
{
using tablebsteps::Need;

template<class T>
const T& At(const std::vector<T>& list, size_t index)
{
    if (index >= list.size())
        RaiseIndexError();
    return list[index];
}

inline void ShowComponentObject(OrvexEngine::Component* component, bool shown) { Need(component)->get_gameObject()->SetActive(shown); }

// The text on a node's first child (the bet, the hand value); a node without one is the
// null-reference failure.
inline OrvexEngine::UI::Text* ChildText(OrvexEngine::GameObject* node)
{
    ScriptRef<OrvexEngine::UI::Text> text = FirstChildText(Need(node));
    return Need(text.Get());
}

// The amount a label shows (an empty label counts as the empty amount).
inline double ShownAmount(OrvexEngine::UI::Text* text)
{
    const std::string shown = tablebsteps::TextOf(text);
    return GameUtility::ParseNumber(shown.empty() ? std::string(GameLiterals::TableA::LitEmptyAmount) : shown);
}

inline void SendJson(const char* command, const LegacyTable& params)
{
    SessionManager* session = SessionManager::GetInstance();
    session->GetClient().SendExtensionMessage(session->ExtensionName, command, params, GameLiterals::TableA::LitFormatJson);
}

inline void Put(LegacyTable& params, const char* key, LegacyValue value) { params.emplace_back(LegacyKey(std::string(key)), std::move(value)); }
// Without keyboard navigation: the named event system's input module stops forcing itself active
// and every active control under the table gets no navigation.
void TurnNavigationOff(OrvexEngine::MonoBehaviour& table, const char* eventSystemName);
} // namespace Game::tableaparts
