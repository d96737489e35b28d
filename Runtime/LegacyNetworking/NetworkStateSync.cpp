// State synchronisation: the per-view send of initial states (128) and updates (127) to the
// players in the view's scope, the receive side, and the two per-view bit sets indexed by the
// players' scope indices. Main thread.
#include "Runtime/LegacyNetworking/NetworkManager.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/LegacyNetworking/StatePacker.h"

// Marks one player, by scope index, as in or out of scope for this view. The bit set grows on
// demand: with 3 bits stored, index 5 resizes it to 6 and leaves bits 3 and 4 false.
void NetworkManager::SetScope(NetworkView& view, int32_t scopeIndex, bool inScope)
{
    if (scopeIndex < 0)
        return;
    DynamicBitSet& bits = view.GetScopeBits();
    char text[128];
    view.GetViewID().ToString(text);
    // Taken before the resize, because afterwards the size no longer tells whether the index was
    // new, and the log wording depends on it.
    const bool grown = size_t(scopeIndex) >= bits.Size();
    if (grown)
        bits.Resize(size_t(scopeIndex) + 1, false);
    bits.Set(size_t(scopeIndex), inScope);
    NetworkInfo(&view, grown ? "New scope index %d is now %s scope for %s" : "Scope index %d is now %s scope for %s", scopeIndex,
                inScope ? "in" : "out of", text);
}

// Records whether a player has been given this view's initial state, which decides between a full
// state and an update in SendViewState. A negative index is ignored and so never gets a bit.
void NetworkManager::SetInitialStateSent(NetworkView& view, int32_t scopeIndex, bool sent)
{
    if (scopeIndex < 0)
        return;
    DynamicBitSet& bits = view.GetInitialStateBits();
    if (size_t(scopeIndex) < bits.Size())
    {
        bits.Set(size_t(scopeIndex), sent);
        if (sent)
            NetworkInfo(&view, "Initial state being sent to index %d", scopeIndex);
        return;
    }
    // Clearing a bit past the end needs no growth: SendViewState already treats an index beyond
    // the size as not sent.
    if (sent)
    {
        bits.Resize(size_t(scopeIndex) + 1, false);
        bits.Set(size_t(scopeIndex));
    }
}

// Sorts the players in scope into those due an update and those due the initial state, then packs
// each message once and sends the same bytes to everyone in that group. With broadcast set, target
// is the one address left out; otherwise it is the only one served. A client skips both the target
// and the group test and considers each player in its list.
void NetworkManager::SendViewState(NetworkView& view, const netkit::SystemAddress& target, bool broadcast)
{
    // Groups wrap at 32 bits: group 33 gives 33 % 32 = 1, mask 2, the same bit as group 1.
    // HandleStateUpdate computes its receive mask the same way, and the two must stay in step.
    const uint32_t groupBit = 1u << (uint32_t(view.GetGroup()) % 32u);
    const bool delta = view.GetStateSynchronization() == kNetworkSyncReliableDeltaCompressed;
    std::vector<const PlayerRecord*> updates;
    std::vector<const PlayerRecord*> initials;
    // The two lists hold pointers into this copy, so it must outlive both send loops, and changes
    // to m_Players while script code runs cannot invalidate them.
    const std::vector<PlayerRecord> players = m_Players;
    for (const PlayerRecord& player : players)
    {
        const bool candidate =
            m_PeerType == kClient || ((player.sendGroupMask & groupBit) != 0 && (broadcast ? player.address != target : player.address == target));
        if (!candidate || !view.IsPlayerInScope(*this, player.scopeIndex))
            continue;
        const DynamicBitSet& sent = view.GetInitialStateBits();
        if (player.scopeIndex >= 0 && size_t(player.scopeIndex) < sent.Size() && sent.Test(size_t(player.scopeIndex)))
            updates.push_back(&player);
        else
        {
            initials.push_back(&player);
            // Marked while sorting, before anything is packed or sent, so the next call puts this
            // player among the updates. A player with a negative index can't be marked and lands
            // among the initials each time.
            SetInitialStateSent(view, player.scopeIndex, true);
        }
    }
    // The view's instance ID: packing runs script code, which may destroy the view.
    const int32_t viewID = view.GetInstanceID();
    char text[128];
    view.GetViewID().ToString(text);
    if (!updates.empty())
    {
        std::vector<uint8_t> image;
        const std::vector<uint8_t>& last = view.GetLastSentState();
        // For a delta view the last sent image is the base to compare with, and the new image is
        // collected separately because the old one is still being read. A false result means that
        // no update goes out and the stored image stays as it was.
        const bool changed = view.WriteStateMessage(*this, m_MessageStream, delta ? &image : nullptr, delta ? last.data() : nullptr,
                                                    delta ? int32_t(last.size()) : 0, kIdStateUpdate);
        if (Object::IDToPointer(viewID) == nullptr)
            return;
        if (changed)
        {
            // Each delta builds on the one before, so a lost or reordered message would leave the
            // receiver with the wrong base. A full update stands alone and can go unreliably.
            const int32_t reliability = delta ? netkit::kReliableOrdered : netkit::kUnreliable;
            for (const PlayerRecord* player : updates)
                if (player->relayedThroughProxy)
                {
                    if (!SendThroughProxy(player->address, m_MessageStream.GetData(), m_MessageStream.GetNumberOfBytesUsed(), netkit::kPriorityHigh,
                                          reliability))
                        NetworkError(&view, "Failed to send relayed state update");
                    NetworkLog(&view, "Sending state update relay message through proxy, destination is %s", player->address.ToString().c_str());
                }
                else if (!m_Peer->Send(m_MessageStream, netkit::kPriorityHigh, reliability, 0, player->address, false))
                    NetworkError(&view, "Failed to send state update");
            NetworkLog(&view, "Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off", text);
            if (delta)
                view.GetLastSentState() = std::move(image);
        }
    }
    if (!initials.empty())
    {
        std::vector<uint8_t> image;
        // Packed without a previous image, so the message doesn't depend on anything the receiver
        // holds. The result is not tested: the initial state goes out whether or not a value
        // changed.
        view.WriteStateMessage(*this, m_MessageStream, delta ? &image : nullptr, nullptr, 0, kIdInitialState);
        if (Object::IDToPointer(viewID) == nullptr)
            return;
        for (const PlayerRecord* player : initials)
            if (player->relayedThroughProxy)
            {
                if (!SendThroughProxy(player->address, m_MessageStream.GetData(), m_MessageStream.GetNumberOfBytesUsed(), netkit::kPriorityHigh,
                                      netkit::kReliableOrdered))
                    NetworkError(&view, "Failed to send relayed initial update");
                NetworkLog(&view, "Sending initial state relay message through proxy, destination is %s", player->address.ToString().c_str());
            }
            else if (!m_Peer->Send(m_MessageStream, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, player->address, false))
                NetworkError(&view, "Failed to send initial update");
        NetworkLog(&view, "Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off", text);
        // The full image becomes the base for the next delta, matching the receiver, which drops
        // its own base on an initial state.
        if (delta)
            view.GetLastSentState() = std::move(image);
    }
}

// Reads the header of a received state message, finds the view and checks that the sender may
// write to it, then leaves the packed values, still unread in the stream, to ApplyViewState. A
// rejected message changes nothing in the view.
void NetworkManager::HandleStateUpdate(const netkit::SystemAddress& sender)
{
    netkit::BitStream& stream = m_MessageStream;
    stream.ResetReadPointer();
    uint8_t identifier = 0;
    double time = -1.0;
    stream.ReadUInt8(identifier);
    // The timestamp is an optional prefix, with the real message identifier following it. 1500 ms
    // becomes 1.5 seconds; without the prefix the time stays -1.0.
    if (identifier == netkit::kKitTimestamp)
    {
        uint64_t ms = 0;
        stream.ReadUInt64(ms);
        time = double(ms) / 1000.0;
        stream.ReadUInt8(identifier);
    }
    NetworkViewID id;
    ReadViewIDCompact(id, stream);
    char text[128];
    id.ToString(text);
    NetworkView* view = FindViewByID(id);
    if (view == nullptr)
    {
        NetworkError(nullptr, "Received state update for view id' %s' but the NetworkView doesn't exist", text);
        return;
    }
    const PlayerRecord* player = FindPlayerByAddress(sender);
    // An unknown sender is turned away here as well, so player is non-null from here on.
    if (player == nullptr || (player->receiveGroupMask & (1u << (uint32_t(view->GetGroup()) % 32u))) == 0)
    {
        NetworkInfo(view, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n", text, view->GetGroup());
        return;
    }
    // A client accepts state only from the server, and only for views whose owner address is zero.
    // Ownership is tested first, so state for an owned view is dropped even when the server sent
    // it.
    if (m_PeerType == kClient)
    {
        if (view->GetOwnerAddress().binaryAddress != 0)
        {
            NetworkError(view, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        if (sender != m_ServerAddress)
        {
            NetworkError(view, "State update was received from someone else than the server. Packet was ignored. Sender was %s",
                         sender.ToString().c_str());
            return;
        }
    }
    else if (m_PeerType == kServer && sender != view->GetOwnerAddress())
    {
        // Clients send only the views they own; state for any other view would let one client
        // move every object of the session.
        NetworkError(view, "State update for view '%s' from %s, which does not own it. Packet was ignored.", text, sender.ToString().c_str());
        return;
    }
    NetworkMessageInfo info{ time, player->playerID, id };
    ApplyViewState(*view, stream, info, identifier);
}

// Unpacks the values into the observed component and keeps the resulting image as the base for the
// next delta. The stream must already stand just past the view ID.
void NetworkManager::ApplyViewState(NetworkView& view, netkit::BitStream& stream, NetworkMessageInfo& info, uint8_t identifier)
{
    char text[128];
    view.GetViewID().ToString(text);
    const bool delta = view.GetStateSynchronization() == kNetworkSyncReliableDeltaCompressed;
    if (identifier == kIdInitialState)
    {
        view.SetReceivedInitialState(true);
        // Emptied before the packer takes its pointer and size, so an initial state is decoded
        // against no base at all, just as SendViewState packed it.
        view.GetLastReceivedState().clear();
    }
    else if (delta && !view.HasReceivedInitialState())
    {
        // Without an initial state there is no base, and a delta could not be turned into whole
        // values.
        NetworkError(&view, "Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n", text);
        return;
    }
    // Built apart from the stored image, which the packer still reads as its base. For a view
    // without delta compression it stays empty, so the move at the end leaves an empty stored
    // image.
    std::vector<uint8_t> image;
    const std::vector<uint8_t>& last = view.GetLastReceivedState();
    StatePacker packer(stream, delta ? last.data() : nullptr, delta ? int32_t(last.size()) : 0, delta ? &image : nullptr, true);
    const int32_t viewInstance = view.GetInstanceID();
    Component* observed = view.GetObservedComponent();
    const ObservedKind kind = GetObservedKind(observed);
    if (kind == kObservedNone)
        LogMessage("Receiving state for an object whose network view exists but the observed object no longer exists", 0, "", 0, kLogModeLog,
                   viewInstance);
    else if (kind == kObservedUnsupported)
        LogMessage("Network View synchronization error. Received packet but the observed class is not supported as a synchronization type", 0, "",
                   0, kLogModeError, viewInstance);
    else
        SerializeObservedState(*observed, kind, packer, info);
    // Serializing may run script code that destroys the view, so the instance ID taken beforehand
    // is looked up before the view is touched again.
    if (Object::IDToPointer(viewInstance) == nullptr)
        return;
    NetworkLog(&view, "Received state update for view ID %s\n", text);
    view.GetLastReceivedState() = std::move(image);
}
