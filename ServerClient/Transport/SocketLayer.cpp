/*
 * Builds the connection state machine shared by the socket layers and leaves it disconnected.
 */
#include "ServerClient/Transport/SocketLayer.h"

SocketLayerBase::SocketLayerBase(ServerLogger* logger) : m_Logger(logger) { InitStates(); }

void SocketLayerBase::InitStates()
{
    // Creates ids 0 to 2, matching SocketState. This comes first because AddTransition ignores a
    // source state that doesn't exist yet.
    m_States.AddAllStates(3);
    m_States.AddTransition(SocketStateDisconnected, SocketStateConnecting, SocketStateEventStartConnect);
    m_States.AddTransition(SocketStateConnecting, SocketStateConnected, SocketStateEventConnectionSucceeded);
    m_States.AddTransition(SocketStateConnecting, SocketStateDisconnected, SocketStateEventConnectionFailed);
    // Disconnect is wired from the connected state alone; while connecting, the event changes
    // nothing.
    m_States.AddTransition(SocketStateConnected, SocketStateDisconnected, SocketStateEventDisconnect);
    m_States.SetCurrentState(SocketStateDisconnected);
}
