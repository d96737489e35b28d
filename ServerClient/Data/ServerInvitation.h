// ServerInvitation: an invitation the server delivers, from one user to another, with the
// seconds left to answer and optional parameters. Built on the reader thread and handed to the
// game with its event.
#pragma once

#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Data/TypedValue.h"

#include <memory>

class ServerInvitation
{
public:
    ServerInvitation(ServerUserRef inviter, ServerUserRef invitee, int32_t secondsToAnswer, TypedObjectRef parameters)
    {
        Init(std::move(inviter), std::move(invitee), secondsToAnswer, std::move(parameters));
    }

    int32_t Id() const { return m_Id; }
    void SetId(int32_t id) { m_Id = id; }
    const ServerUserRef& Inviter() const { return m_Inviter; }
    const ServerUserRef& Invitee() const { return m_Invitee; }
    int32_t SecondsToAnswer() const { return m_SecondsToAnswer; }
    const TypedObjectRef& Parameters() const { return m_Parameters; }

private:
    void Init(ServerUserRef inviter, ServerUserRef invitee, int32_t secondsToAnswer, TypedObjectRef parameters)
    {
        m_Inviter = std::move(inviter);
        m_Invitee = std::move(invitee);
        m_SecondsToAnswer = secondsToAnswer;
        m_Parameters = std::move(parameters);
    }

    int32_t m_Id = 0;
    ServerUserRef m_Inviter;
    ServerUserRef m_Invitee;
    int32_t m_SecondsToAnswer = 0;
    TypedObjectRef m_Parameters;
};

using ServerInvitationRef = std::shared_ptr<ServerInvitation>;
