// The newer client's table commands as payloads, and its two unsolicited table replies (a chat
// line and a balance update). A payload copies the login flow's room key when it is built (a
// payload built before the web sign-in carries ""), then writes its fields in a fixed order;
// the screens send it with LoginFlow::SendCommand. Seats are the server's seat positions;
// amounts are whole chips. Main thread.
#pragma once

#include "Game/Network/PendingCalls.h"
#include "Game/Network/TableCommand.h"

#include <cstdint>
#include <string>

namespace Game
{
// Base of the table payloads: the command and the room key seen at construction. Without a
// login flow in the scene construction fails with the null-reference error (after the scene
// singleton's error line), so the screen action sends nothing.
class TablePayload : public RequestMessage
{
public:
    explicit TablePayload(TableCommand command);
    TableCommand GetCommand() const { return TableCommand(Kind); }
    // The parameter object (RequestMessage::GetParameters under the payload base's name).
    TypedObjectRef ToTypedObject() { return GetParameters(); }

    std::string roomKey;
};

class TextCommand : public TablePayload
{
public:
    explicit TextCommand(std::string message);
    std::string message;

protected:
    void WriteParameters(TypedObject& into) override;
};

// Commands 1, 5, 6, 7, 8 and 9: the seat alone.
class SeatCommand : public TablePayload
{
public:
    // Raises the argument error for a command that is not a seat command.
    SeatCommand(TableCommand command, int32_t seat);
    int32_t seat;

protected:
    void WriteParameters(TypedObject& into) override;
};

// Command 4: the amount, then the seat.
class AmountSeatCommand : public TablePayload
{
public:
    AmountSeatCommand(int32_t amount, int32_t seat);
    int32_t amount;
    int32_t seat;

protected:
    void WriteParameters(TypedObject& into) override;
};

// Command 0: the seat, then the amount, under keys of their own.
class SeatAmountCommand : public TablePayload
{
public:
    SeatAmountCommand(int32_t seat, int32_t amount);
    int32_t seat;
    int32_t amount;

protected:
    void WriteParameters(TypedObject& into) override;
};

// Command 2: the room key alone.
class RoomOnlyCommand : public TablePayload
{
public:
    RoomOnlyCommand();

protected:
    void WriteParameters(TypedObject& into) override;
};

// A chat line: shown on the sender's seat by the room screen, when one is loaded.
class ChatReply : public ResponseMessage
{
public:
    explicit ChatReply(int32_t number) : ResponseMessage(number) {}
    void ReadFields(const TypedObjectRef& data) override;
    void Handle() override;

    std::string message;
    std::string sender;
};

// A balance update: the local player's amount from the displayed amount text, and the room
// notice. A text that is no number fails before anything changes.
class BalanceReply : public ResponseMessage
{
public:
    explicit BalanceReply(int32_t number) : ResponseMessage(number) {}
    void ReadFields(const TypedObjectRef& data) override;
    void Handle() override;

    std::string amountText;
    int64_t extra = 0; // read, and used by nothing
    std::string notice;
};
} // namespace Game
