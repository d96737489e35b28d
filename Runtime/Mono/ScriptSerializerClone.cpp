// The state copy of cloning: streamed write of the original, streamed read into the clone,
// then the clone's references remapped to the other clones of the same pass.
#include "Runtime/Mono/ScriptSerializer.h"

#include "Runtime/Serialize/TransferUtility.h"

namespace scriptserializerclone_detail
{
// Marks the read of a clone's copied state (the flag the clone read carries with the other two).
constexpr uint32_t kCloneStateRead = 0x10000000;

class CloneRemapFunctor : public GenerateIDFunctor
{
public:
    explicit CloneRemapFunctor(const TempRemapTable& table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override { return RemapInstanceIDThroughTable(m_Table, instanceID); }

private:
    const TempRemapTable& m_Table;
};
} // namespace scriptserializerclone_detail

void CopyClonedObjectState(Object& original, Object& clone, const TempRemapTable& remap)
{
    // The clone already sits on its own game object: the owner reference is not copied, or
    // the clone would point at the original's game object until the remapping.
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    if (!WriteObjectToVector(original, buffer, kSkipOwnerReference))
        return;
    // The clone's after-deserialize callbacks wait for the remapping below, which runs them
    // once its references point at the clones; reading the copy must not run them first.
    if (!ReadObjectFromVector(clone, buffer, kSkipOwnerReference | kSkipSerializationCallbacks | scriptserializerclone_detail::kCloneStateRead))
        return;
    scriptserializerclone_detail::CloneRemapFunctor functor(remap);
    transfer::RemapPPtr remapper(kSkipOwnerReference, true);
    remapper.SetGenerateIDFunctor(&functor);
    clone.TransferRemapPPtr(remapper);
}
