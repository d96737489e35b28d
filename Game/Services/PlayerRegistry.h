// PlayerRegistry, the lazy service that knows the players: the local (signed-in) player and the
// other players seen at a table or in a room, each a PlayerInfo found by name or number, with
// their on-screen view objects. SetLocalPlayer starts a fresh table of one local player.
//
// The local player's record always exists (a blank one until the first SetLocalPlayer), so
// GetLocalPlayer never answers null; HasLocalPlayer says whether a sign-in set it. Main thread.
#pragma once

#include "Game/UIFramework/Core/Singletons.h"
#include "ScriptApi/Core/GameObject.h"

#include <map>
#include <memory>
#include <string>

namespace Game
{
struct PlayerInfo
{
    PlayerInfo() = default;
    explicit PlayerInfo(std::string name) : Name(std::move(name)) {}
    virtual ~PlayerInfo() = default;

    std::string Name;
    ScriptRef<OrvexEngine::GameObject> View;
    bool Flag = false; // true only for the local player's record
    int32_t Number = 0;
    double Amount = 0.0;
    std::string Text1;
    std::string Text2;
    double Amount2 = 0.0;
    bool Option1 = false;
    bool Option2 = false;
    // Filled by the lobby from the answer to the kind-0 session-start command; empty until then.
    std::string SessionKey;

    const std::string& GetName() const { return Name; }
    void SetName(const std::string& value) { Name = value; }
    OrvexEngine::GameObject* GetView() const { return View.Get(); }
    void SetView(OrvexEngine::GameObject* value) { View = ScriptRef<OrvexEngine::GameObject>(value); }
    bool GetFlag() const { return Flag; }
    int32_t GetNumber() const { return Number; }
    void SetNumber(int32_t value) { Number = value; }
    double GetAmount() const { return Amount; }
    void SetAmount(double value) { Amount = value; }
    const std::string& GetText1() const { return Text1; }
    void SetText1(const std::string& value) { Text1 = value; }
    const std::string& GetText2() const { return Text2; }
    void SetText2(const std::string& value) { Text2 = value; }
    double GetAmount2() const { return Amount2; }
    void SetAmount2(double value) { Amount2 = value; }
    bool GetOption1() const { return Option1; }
    void SetOption1(bool value) { Option1 = value; }
    bool GetOption2() const { return Option2; }
    void SetOption2(bool value) { Option2 = value; }
};

struct LocalPlayerInfo : PlayerInfo
{
    LocalPlayerInfo() = default;
    LocalPlayerInfo(const std::string& name, const std::string& credential) : PlayerInfo(name), Credential(credential) { Flag = true; }

    std::string Credential;
    std::string amountUpdateText;
    bool seated = false;
    double committed = 0.0; // the own bet in the current betting round (table B)
    int64_t roundValue = 0;
    double currentBetAmount = 0.0; // the local player's bet in this betting round (hold'em table)

    const std::string& GetCredential() const { return Credential; }
    void SetCredential(const std::string& value) { Credential = value; }
};

struct PlayerRegistry : LazySingleton<PlayerRegistry>
{
    std::shared_ptr<LocalPlayerInfo> localPlayer = std::make_shared<LocalPlayerInfo>();
    bool hasLocalPlayer = false;
    // The account poll's and the profile answer's four start-up texts.
    std::string startupText1;
    std::string startupText2;
    std::string startupText3;
    std::string startupText4 = "-";
    std::map<std::string, std::shared_ptr<PlayerInfo>> players;

    LocalPlayerInfo* GetLocalPlayer() { return localPlayer.get(); }
    bool HasLocalPlayer() const { return hasLocalPlayer; }
    std::map<std::string, std::shared_ptr<PlayerInfo>>& GetPlayers() { return players; }
    // Empties the table, then makes and adds the local player under its name.
    void SetLocalPlayer(const std::string& name, const std::string& credential);
    // A name already present keeps its record; the duplicate is logged as an error.
    void AddPlayer(std::shared_ptr<PlayerInfo> player);
    bool RemovePlayer(const std::string& name);
    void RemoveUnflaggedPlayers();
    int32_t CountUnflaggedPlayers() const;
    PlayerInfo* FindPlayerByName(const std::string& name) const;
    PlayerInfo* FindPlayerByNumber(int32_t number) const;
    // An empty name logs a warning and gives null.
    PlayerInfo* GetPlayer(const std::string& name) const;
    // The live view of the named player; a missing player or view logs an error and gives null.
    OrvexEngine::GameObject* GetPlayerView(const std::string& name) const;
    OrvexEngine::GameObject* GetLivePlayerView(const std::string& name) const;
    bool IsLocalPlayerView(OrvexEngine::Object* object) const;
    void ForEachPlayerView(bool active) const;
    // A new player view from its prefab resource, at the origin without a parent; null when the
    // resource is missing.
    static ScriptRef<OrvexEngine::GameObject> CreatePlayerView();
};
} // namespace Game
