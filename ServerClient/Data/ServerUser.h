// ServerUser: the client's picture of one user it can see (its own or one in a room it joined
// or watches). The system responses create and change users on the reader thread while the
// game reads them on the main thread; the variable and player-id tables are locked.
#pragma once

#include "ServerClient/Data/ServerVariable.h"
#include "Runtime/Threads/Mutex.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AreaVector;
class ServerRoom;
class TypedArray;
class UserManager;

class ServerUser
{
public:
    ServerUser(int32_t id, std::string name, bool isItMe = false);

    int32_t Id() const { return m_Id; }
    const std::string& Name() const { return m_Name; }
    bool IsItMe() const { return m_IsItMe; }
    int32_t Level() const;
    void SetLevel(int32_t level);

    // Stores the player id under the room's id (the system responses store -1 when the user
    // stops playing there).
    void SetPlayerId(int32_t playerId, const ServerRoom& room);
    // The player id stored for a room, or nothing.
    std::optional<int32_t> GetPlayerId(int32_t roomId) const;

    // Attaches the user to a manager once; a second manager raises ServerClientError.
    void SetUserManager(UserManager* manager);
    UserManager* GetUserManager() const;

    // Whether the room's own user table holds this user.
    bool IsJoinedInRoom(const ServerRoom& room) const;

    // Nothing for no variable; a variable of kind Null removes its name; any other is stored.
    void SetVariable(const UserVariableRef& variable);
    UserVariableRef GetVariable(const std::string& name) const;
    std::vector<UserVariableRef> VariableList() const;

    std::shared_ptr<AreaVector> AreaLocation() const;
    void SetAreaLocation(std::shared_ptr<AreaVector> location);

    std::string ToString() const;

    // Element 0 id, 1 name, 2 level (16-bit), 3 player id (16-bit, read only when a room is
    // given), 4 the user-variable arrays (required).
    static std::shared_ptr<ServerUser> FromTypedArray(const TypedArray& array, const ServerRoom* room);

private:
    void Init(int32_t id, std::string name, bool isItMe);

    int32_t m_Id = -1;
    std::string m_Name;
    bool m_IsItMe = false;
    mutable Mutex m_Lock; // level, variables, player ids, manager and location
    int32_t m_Level = 0;
    std::map<std::string, UserVariableRef> m_Variables;
    std::map<int32_t, int32_t> m_PlayerIds;
    UserManager* m_UserManager = nullptr;
    std::shared_ptr<AreaVector> m_AreaLocation;
};

using ServerUserRef = std::shared_ptr<ServerUser>;
