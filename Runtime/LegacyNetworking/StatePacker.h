// The state packer: one sequence of Serialize calls both writes a view's state (or a network
// instantiation's parameters) into a kit bit stream and reads it back. With a next-state array
// it delta-compresses against the previous exchange with the same peer: an unchanged value
// costs one 0 bit, and the packer builds the image the next exchange compares against. The
// image is host-order bytes and never leaves the process. Short-lived, one thread.
#pragma once

#include "Platform/NetKit/BitStream.h"
#include "Runtime/LegacyNetworking/NetworkViewID.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class StatePacker
{
public:
    // previous may be null (an empty previous state); next null turns delta mode off.
    StatePacker(netkit::BitStream& stream, const uint8_t* previous, int32_t previousSize, std::vector<uint8_t>* next, bool reading);

    void SerializeBool(bool& value);
    void SerializeByte(uint8_t& value);
    void SerializeInt(int32_t& value);
    // Floats within maxDelta of the previous value count as unchanged (a negative maxDelta
    // makes every float changed).
    void SerializeFloat(float& value, float maxDelta = -1.0f);
    void SerializeVector3(Vector3f& value, float maxDelta = -1.0f);
    void SerializeQuaternion(Quaternionf& value, float maxDelta = -1.0f);
    // Exactly length raw bytes; both ends agree on the length.
    void SerializeString(char* buffer, int32_t length);
    void SerializeViewID(NetworkViewID& value);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool IsOk() const { return m_Ok; }
    bool IsDelta() const { return m_Next != nullptr; }

private:
    // The previous image: a value beyond its end reads as zeros, and the offset still moves.
    void ReadPrevious(void* out, size_t size);
    void AppendNext(const void* data, size_t size);
    template<class T, class Equal, class WriteValue, class ReadValue>
    void SerializeDelta(T& value, Equal equal, WriteValue write, ReadValue read);

    netkit::BitStream& m_Stream;
    const uint8_t* m_Previous;
    int32_t m_PreviousSize;
    int32_t m_PreviousOffset = 0;
    std::vector<uint8_t>* m_Next;
    int32_t m_NextOffset = 0;
    bool m_Changed = false;
    bool m_Reading;
    bool m_Ok = true;
};
