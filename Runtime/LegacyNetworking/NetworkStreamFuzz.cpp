// Fuzz target: received view IDs and packed state read back from arbitrary streams, and the
// safe reads of the stored NetworkManager and NetworkView over arbitrary bytes. The first
// byte chooses the reader.
#include "Runtime/Core/Logging.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/LegacyNetworking/StatePacker.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace networkstreamfuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; }

// Reads IDs until the stream runs out, and traps if an ID that is not a scene ID carries a level
// prefix.
void ReadIDs(netkit::BitStream& stream)
{
    NetworkViewID id;
    while (ReadViewIDCompact(id, stream))
        if (!id.IsSceneID() && id.levelPrefix != 0)
            __builtin_trap();
    if (id != NetworkViewID())
        __builtin_trap(); // a failed read leaves the ID zeroed
}

// Unpacks eight rounds of each value type without checking for the end of the stream, so short
// inputs also exercise reads past it. The previous image may be any length, including empty.
void ReadPacked(netkit::BitStream& stream, const uint8_t* previous, int32_t previousSize, bool delta)
{
    std::vector<uint8_t> next;
    StatePacker packer(stream, previous, previousSize, delta ? &next : nullptr, true);
    for (int i = 0; i < 8; ++i)
    {
        bool b = false;
        uint8_t byte = 0;
        int32_t n = 0;
        float f = 0;
        Vector3f v(0, 0, 0);
        Quaternionf q(0, 0, 0, 1);
        NetworkViewID id;
        char text[5];
        packer.SerializeBool(b);
        packer.SerializeByte(byte);
        packer.SerializeInt(n);
        packer.SerializeFloat(f, 0.01f);
        packer.SerializeVector3(v, 0.01f);
        packer.SerializeQuaternion(q, 0.01f);
        packer.SerializeViewID(id);
        packer.SerializeString(text, 5);
    }
    // One round takes 59 bytes, the last 4 + 5 being the string, so eight rounds make 472. The
    // size must hold even when the stream ends early.
    if (delta && next.size() != size_t(8 * (1 + 1 + 4 + 4 + 12 + 16 + 12 + 4 + 5)))
        __builtin_trap(); // the image always holds every value
}

template<class T>
void ReadStored(const uint8_t* data, size_t size)
{
    T object(kMemDefault);
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    MemoryCacheReader reader(bytes);
    // The tree comes from the object's own layout, while the bytes are arbitrary. The second read
    // then runs on the same object, over whatever the first one left in it.
    ReadObjectSafe(object, tree, reader, 0, bytes.size(), 0);
    // The parity of the size picks the last argument, so inputs of different lengths cover both
    // settings.
    ReadObjectFromVector(object, bytes, 0, (size & 1) != 0);
}
} // namespace networkstreamfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace networkstreamfuzz_detail;
    // A function-local static is initialised once, so the setup runs on the first input only and
    // later calls reuse the object model.
    static const bool ready = [] {
        AddLogListener(&Silence, nullptr);
        AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
        AddClassRegistrationFunction(&RegisterLegacyNetworkingClasses);
        InitializeObjectModel();
        return true;
    }();
    (void)ready;
    // The mode byte must exist before data[0] is read. The payload after it may still be empty.
    if (size == 0)
        return 0;
    const uint8_t mode = data[0] % 5;
    ++data;
    --size;
    netkit::BitStream stream(data, size, false);
    switch (mode)
    {
    case 0:
        ReadIDs(stream);
        break;
    case 1:
        ReadPacked(stream, nullptr, 0, false);
        break;
    case 2:
    {
        // The first bytes are the previous image, the rest the stream.
        const size_t split = size / 2;
        // With 9 payload bytes the split is 4: four bytes of previous image and five of stream.
        netkit::BitStream rest(data + split, size - split, false);
        ReadPacked(rest, data, int32_t(split), true);
        break;
    }
    case 3:
        ReadStored<NetworkView>(data, size);
        break;
    default:
        ReadStored<NetworkManager>(data, size);
        break;
    }
    return 0;
}
