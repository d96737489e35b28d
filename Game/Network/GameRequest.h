// GameRequest, the request every screen sends over the newer game-server client (extension
// command, optional room, typed parameters, datagram flag), and RequestParameters: the chaining
// put helpers that fill a parameter object and ReadNumber, the tolerant numeric read of reply
// parameters. Main thread.
#pragma once

#include "Game/Network/ClientInterface.h"
#include "ServerClient/Data/TypedObject.h"

#include <any>
#include <memory>
#include <optional>
#include <string>

namespace Game
{
class GameRequest : public ClientRequest
{
public:
    // No room, the shared empty parameter object, the datagram flag off.
    static std::shared_ptr<GameRequest> Create(std::optional<std::string> command);
    // A null parameter object is replaced by the shared empty one.
    static std::shared_ptr<GameRequest> Create(std::optional<std::string> command, TypedObjectRef parameters);
    // The one empty object shared by every request made without parameters: nothing may be put
    // into it (the put helpers refuse it).
    static const TypedObjectRef& SharedEmptyParameters();

    GameRequest& InRoom(int32_t roomId)
    {
        RoomId = roomId;
        return *this;
    }
    GameRequest& WithDatagram(bool value)
    {
        UseDatagram = value;
        return *this;
    }
    const char* TypeName() const override { return "GameRequest"; }

    std::optional<std::string> Command;
    std::optional<int32_t> RoomId;
    TypedObjectRef Parameters;
    bool UseDatagram = false;
};

namespace RequestParameters
{
// Each puts the value under the key as the named kind and returns the target. A null target
// raises the null-reference error before anything is stored; the shared empty object of
// GameRequest raises the invalid-operation error.
TypedObject& WithValue(TypedObject* target, const std::string& key, TypedValue value);
TypedObject& WithBool(TypedObject* target, const std::string& key, bool value);
TypedObject& WithBoolArray(TypedObject* target, const std::string& key, std::vector<bool> value);
TypedObject& WithByte(TypedObject* target, const std::string& key, uint8_t value);
TypedObject& WithByteArray(TypedObject* target, const std::string& key, WireBufferRef value);
TypedObject& WithShort(TypedObject* target, const std::string& key, int16_t value);
TypedObject& WithShortArray(TypedObject* target, const std::string& key, std::vector<int16_t> value);
TypedObject& WithDouble(TypedObject* target, const std::string& key, double value);
TypedObject& WithDoubleArray(TypedObject* target, const std::string& key, std::vector<double> value);
TypedObject& WithFloat(TypedObject* target, const std::string& key, float value);
TypedObject& WithFloatArray(TypedObject* target, const std::string& key, std::vector<float> value);
TypedObject& WithInt(TypedObject* target, const std::string& key, int32_t value);
TypedObject& WithIntArray(TypedObject* target, const std::string& key, std::vector<int32_t> value);
TypedObject& WithLong(TypedObject* target, const std::string& key, int64_t value);
TypedObject& WithLongArray(TypedObject* target, const std::string& key, std::vector<int64_t> value);
TypedObject& WithNull(TypedObject* target, const std::string& key);
TypedObject& WithArray(TypedObject* target, const std::string& key, TypedArrayRef value);
TypedObject& WithObject(TypedObject* target, const std::string& key, TypedObjectRef value);
TypedObject& WithText(TypedObject* target, const std::string& key, std::optional<std::string> value);
TypedObject& WithTextArray(TypedObject* target, const std::string& key, std::vector<std::string> value);
TypedObject& WithLongText(TypedObject* target, const std::string& key, std::optional<std::string> value);
TypedObject& WithClass(TypedObject* target, const std::string& key, ClassInstanceRef value);

// The number under the key as a 64-bit float: the numeric kinds converted, a text parsed as a
// decimal number, 0 for a missing key or any other kind. A failed conversion logs one warning
// and gives 0. The source must hold a TypedObject (TypedObjectRef or JsonTypedObject's
// pointer): an empty source raises the null-reference error, any other the invalid-cast error.
double ReadNumber(const std::any& source, const std::string& key);
double ReadNumber(const TypedObject* source, const std::string& key);
// ReadNumber's value as an int32 enumeration value: truncated toward zero; a value outside the
// int32 range (or not a number) raises the overflow error.
int32_t EnumFromValue(const TypedObject* source, const std::string& key);
// An amount held as a double as the int32 a request carries: rounded half to even; a value
// outside the int32 range (or not a number) raises the overflow error.
int32_t ConvertDoubleToInt32(double value);
// The parse ReadNumber applies to texts: surrounding blanks allowed, invariant format; false
// when the text is no number.
bool ParseDecimal(const std::string& text, double& out);
} // namespace RequestParameters
} // namespace Game
