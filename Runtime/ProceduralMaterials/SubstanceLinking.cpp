// Packages and linking, on the generation thread: every snapshot waiting to be linked is packed
// into one linker pass, so that they share one LinkedSubstance (one kit handle); a single
// material may use, or leave, its package's saved linked data for its prototype.
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"

#include <cmath>

namespace substancelinking_detail
{
// The linker's collision callback carries no user data: the system packing on this thread.
thread_local SubstanceSystem* t_PackingSystem = nullptr;

// Flags the snapshots without logging: each caller reports the cause first, then breaks the whole
// list it holds.
void Break(dynamic_array<ProceduralMaterialData*>& snapshots)
{
    for (ProceduralMaterialData* snapshot : snapshots)
        snapshot->m_Flags |= FlagBroken;
}

// The kit's pixel format for a target texture format.
uint32_t KitFormatOfTarget(int32_t targetFormat)
{
    // Formats not listed get RGBA8. Target 5 is among them: the kit format stays RGBA8 and
    // ShuffleOutputs makes the ARGB32 byte order by reordering the channel entries.
    switch (targetFormat)
    {
    case 10: return kSubstancePixelDXT1;
    case 12: return kSubstancePixelDXT5;
    case 32: case 33: return kSubstancePixelPVRTC4;
    case 34: return kSubstancePixelETC1;
    default: return kSubstancePixelRGBA8;
    }
}

// A linker context with the collision callback and a handle on it; false when any step fails.
bool OpenLinker(SubstanceLinkerContext*& context, SubstanceLinkerHandle*& handle, SubstanceUIDCollisionCallback collision)
{
    // Both are cleared first and may be partly filled on failure: if the callback cannot be set,
    // context is live while handle is still null. The caller therefore passes both to CloseLinker
    // whatever the result.
    context = nullptr;
    handle = nullptr;
    if (substanceLinkerContextInit(&context, kSubstanceLinkerVersion, 27) != kSubstanceOK)
        return false;
    if (collision != nullptr && substanceLinkerContextSetCallback(context, kSubstanceLinkerCallbackUIDCollision, reinterpret_cast<void*>(collision)) != kSubstanceOK)
        return false;
    return substanceLinkerHandleInit(&handle, context) == kSubstanceOK;
}

void CloseLinker(SubstanceLinkerContext* context, SubstanceLinkerHandle* handle)
{
    // The handle was made on the context, so it goes first. Null checks let this follow a failed
    // or skipped OpenLinker.
    if (handle != nullptr)
        substanceLinkerHandleRelease(handle);
    if (context != nullptr)
        substanceLinkerContextRelease(context);
}
} // namespace substancelinking_detail

using namespace substancelinking_detail;

// Passes the linker's rename on to the system that PackSubstances registered for this thread;
// outside a pass the pointer is null and the call does nothing.
void SubstanceSystem::OnLinkerUidCollision(uint32_t kind, uint32_t oldUID, uint32_t newUID)
{
    if (t_PackingSystem != nullptr)
        t_PackingSystem->FollowLinkerCollision(kind, oldUID, newUID);
}

// Writes a rename into the snapshot being pushed. Matching uses the package's own identifiers,
// which stay unchanged, and only the linked ones are rewritten: if output 10 becomes N, GraphUID
// remains 10 and LinkedUID becomes N.
void SubstanceSystem::FollowLinkerCollision(uint32_t kind, uint32_t oldUID, uint32_t newUID)
{
    ProceduralMaterialData* snapshot = m_CollisionSnapshot;
    if (snapshot == nullptr)
        return;
    if (kind == 0)
    {
        // No early exit here: the renamed output may also be the alpha source of several others,
        // and each of them has to follow it.
        for (SubstanceTextureOutput& output : snapshot->outputs)
        {
            if (output.GraphUID() == oldUID)
                output.SetLinkedUID(newUID);
            if (output.AlphaGraphUID() == oldUID)
                output.SetAlphaLinkedUID(newUID);
        }
    }
    else if (kind == 1)
    {
        for (SubstanceInput& input : snapshot->m_Inputs)
            if (input.internalIdentifier == oldUID)
            {
                input.linkedIdentifier = newUID;
                break;
            }
    }
}

// Fills in the package's input identifiers by linking the package alone in a throwaway linker and
// asking the kit about each input's internalIndex. That index must therefore be the input's
// position in the package when this is called; PackSubstances later replaces it with the position
// in the shared handle.
void SubstanceSystem::LearnInputIdentifiers(ProceduralMaterialData& snapshot)
{
    SubstanceArchiveData* package = snapshot.GetPackageData();
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    const void* bytes = nullptr;
    size_t size = 0;
    // No collision callback: a single copy is pushed into a fresh linker, and the identifiers
    // wanted are the package's own. A missing package stops the chain before anything is opened
    // and is reported like a linker failure.
    const bool linked = package != nullptr && OpenLinker(context, linker, nullptr) &&
                        substanceLinkerHandlePushAssemblyMemory(linker, package->packageBytes.data(), package->packageBytes.size()) == kSubstanceOK &&
                        substanceLinkerHandleLink(linker, &bytes, &size) == kSubstanceOK;
    if (!linked)
    {
        ErrorStringObject("Failed to initialize substance linker", snapshot.materialID);
        snapshot.m_Flags |= FlagBroken;
        CloseLinker(context, linker);
        return;
    }
    SubstanceHandle* handle = nullptr;
    if (substanceHandleInit(&handle, m_KitContext, bytes, size) == kSubstanceOK)
    {
        for (SubstanceInput& input : snapshot.m_Inputs)
        {
            SubstanceInputDesc desc{};
            if (substanceHandleGetInputDesc(handle, input.internalIndex, &desc) == kSubstanceOK)
                input.internalIdentifier = desc.identifier;
        }
        // The kit handle was built on bytes the linker returned, so it is released before the
        // linker is closed.
        substanceHandleRelease(handle);
    }
    CloseLinker(context, linker);
}

// Gives each output the pixel format, mipmaps and channel layout its texture needs. Each channel
// entry names a source output, a channel index in it, and the values that 0 and 1 map to, so {
// self, 1, 1.0f, 0.0f } is this output's second channel inverted. Stops at the first refusal and
// returns the kit's result; the caller then breaks the snapshot.
int32_t SubstanceSystem::ShuffleOutputs(SubstanceLinkerHandle* linker, ProceduralMaterialData& snapshot)
{
    for (SubstanceTextureOutput& output : snapshot.outputs)
    {
        // Keeps the identifier from before the format change, as LinkedUID is overwritten below
        // and PackSubstances selects outputs by the earlier one. The levels flag stays false while
        // all ranges are the plain 0 to 1.
        output.preLinkUID = output.LinkedUID();
        const uint32_t self = output.preLinkUID;
        SubstanceLinkerChannel red{ self, 0, 0.0f, 1.0f }, green{ self, 1, 0.0f, 1.0f }, blue{ self, 2, 0.0f, 1.0f }, alpha{ self, 3, 0.0f, 1.0f };
        bool levels = false;
        if (output.usageMode == 3)
        {
            // A normal map stored as X in alpha, Y in green: Y inverted into the colour, X as alpha.
            red = green = blue = SubstanceLinkerChannel{ self, 1, 1.0f, 0.0f };
            // For a pixel of (0.2, 0.4, 0.6, 1.0) the colour becomes 1 - 0.4 = 0.6 three times and
            // alpha becomes 0.2.
            alpha = SubstanceLinkerChannel{ self, 0, 0.0f, 1.0f };
            levels = true;
        }
        else if (output.usageMode == 4)
        {
            green = SubstanceLinkerChannel{ self, 1, 1.0f, 0.0f };
            levels = true;
        }
        else
        {
            // The alpha comes from another output under its linked name, so a renamed copy reads
            // its own alpha source and not the first copy's. A grayscale source supplies its first
            // channel, others their fourth.
            if (output.alphaSource != 0 && output.AlphaLinkedUID() != 0)
                alpha = SubstanceLinkerChannel{ output.AlphaLinkedUID(), output.alphaSourceIsGrayscale ? 0u : 3u, 0.0f, 1.0f };
            // Applies to the output's own alpha too when no other source was chosen: an alpha of
            // 1.0 then becomes 0.
            if (output.alphaSourceIsInverted)
            {
                alpha.low = 1.0f;
                alpha.high = 0.0f;
                levels = true;
            }
        }
        // The entries give the result's byte order: ARGB32 takes alpha first.
        SubstanceLinkerChannel channels[4] = { red, green, blue, alpha };
        if (output.targetFormat == 5)
        {
            channels[0] = alpha;
            channels[1] = red;
            channels[2] = green;
            channels[3] = blue;
        }
        uint32_t uid = 0;
        const SubstanceResult r = substanceLinkerHandleSetOutputFormat(linker, &uid, KitFormatOfTarget(output.targetFormat), uint32_t(output.mipmaps), 2,
                                                                       channels, levels);
        if (r != kSubstanceOK)
            return r;
        output.SetLinkedUID(uid);
        // The texture now also holds the alpha source's data, so an input that alters the source
        // has to count as altering this texture; otherwise a change to that input would not mark
        // it. Both lookups use graph identifiers, which renames leave alone.
        if (output.alphaSource != 0)
            for (SubstanceInput& input : snapshot.m_Inputs)
                if (input.AltersTexture(output.AlphaGraphUID()))
                    input.AddAlteredTexture(output.GraphUID());
    }
    return kSubstanceOK;
}

// Stores a copy of the linker's bytes under the prototype's name. Existing data is kept, not
// replaced, because linked substances may already be using it. On false nothing was stored and the
// caller falls back to CopyLinkedData.
bool SubstanceSystem::SaveLinkedData(SubstanceArchiveData& package, const core::string& prototype, const void* bytes, size_t size)
{
    if (package.HasLinkedData(prototype))
    {
        WarningString("Trying to save linked substance data to a package that already has it");
        return false;
    }
    SharedBinaryData* data = SharedBinaryData::Create(bytes, size);
    if (data == nullptr)
    {
        WarningString("Could not allocate memory for a Substance package linked data");
        return false;
    }
    package.StoreLinkedData(prototype, data);
    return true;
}

// Gives the linked substance its own copy of the bytes, since the linker that produced them is
// closed at the end of the pass. On failure it has already broken the packed snapshots and
// released linked, so the caller must do neither and only ends the pass.
bool SubstanceSystem::CopyLinkedData(LinkedSubstance& linked, const void* bytes, size_t size, dynamic_array<ProceduralMaterialData*>& packed)
{
    SharedBinaryData* data = SharedBinaryData::Create(bytes, size);
    if (data == nullptr)
    {
        ErrorString("Could not allocate memory for Substance linked data");
        Break(packed);
        linked.Release();
        return false;
    }
    linked.SetLinkedData(data);
    data->Release();
    return true;
}

// Works in stages: push packages and lay out outputs per snapshot, select the outputs of those
// that succeeded, link once, make one kit handle, then find each input's index in it. A snapshot
// refused in a per-snapshot stage is flagged broken and left out while the rest go on; a failure
// in a shared stage breaks all that are still packed.
void SubstanceSystem::PackSubstances(dynamic_array<ProceduralMaterialData*>& snapshots)
{
    if (snapshots.empty())
        return;
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    t_PackingSystem = this;
    // Every way out: the linker goes, and each package forgets this pass.
    auto endPack = [&]() {
        // Captured by reference, so it sees whatever OpenLinker writes later, even after a partial
        // failure.
        CloseLinker(context, linker);
        // Goes over all snapshots, not just the packed ones: a snapshot refused after its push has
        // marked its package too. A mark left behind would make the next pass skip the push into
        // its new linker.
        for (ProceduralMaterialData* snapshot : snapshots)
            if (SubstanceArchiveData* package = snapshot->GetPackageData())
            {
                package->pushed = false;
                package->pushedPrototypes.clear();
            }
        m_CollisionSnapshot = nullptr;
        t_PackingSystem = nullptr;
    };
    if (!OpenLinker(context, linker, &OnLinkerUidCollision))
    {
        ErrorString("Failed to initialize substance linker");
        Break(snapshots);
        endPack();
        return;
    }

    dynamic_array<ProceduralMaterialData*> packed(kMemSubstance);
    for (ProceduralMaterialData* snapshot : snapshots)
    {
        // Skipped snapshots are left unlinked, and they push nothing.
        if (snapshot->HasFlag(FlagBroken) || snapshot->m_LoadingBehavior == BakeAndDiscard)
            continue;
        // Set before the push, because renames are reported to this snapshot. The linked names are
        // reset to the package's own first; resetting them after the push would wipe out the
        // renames.
        m_CollisionSnapshot = snapshot;
        for (SubstanceTextureOutput& output : snapshot->outputs)
            output.SetLinkedUID(output.GraphUID());
        // The first input stands for all: a zero identifier there means none have been learned
        // yet. This has to precede the copy into linkedIdentifier below.
        if (!snapshot->m_Inputs.empty() && snapshot->m_Inputs[0].internalIdentifier == 0)
        {
            LearnInputIdentifiers(*snapshot);
            if (snapshot->HasFlag(FlagBroken))
                continue;
        }
        for (SubstanceInput& input : snapshot->m_Inputs)
            input.linkedIdentifier = input.internalIdentifier;
        for (SubstanceTextureOutput& output : snapshot->outputs)
            output.SetAlphaLinkedUID(output.AlphaGraphUID());

        SubstanceArchiveData* package = snapshot->GetPackageData();
        if (package == nullptr)
        {
            snapshot->m_Flags |= FlagBroken;
            continue;
        }
        // A second material of one prototype pushes the package again: its copy of the graph is
        // renamed by the linker, and the renames reach this snapshot through the callback.
        if (!package->pushed || package->pushedPrototypes.count(snapshot->m_PrototypeName) != 0)
        {
            if (substanceLinkerHandlePushAssemblyMemory(linker, package->packageBytes.data(), package->packageBytes.size()) != kSubstanceOK)
            {
                ErrorStringObject("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", snapshot->materialID);
                snapshot->m_Flags |= FlagBroken;
                continue;
            }
        }
        package->pushed = true;
        package->pushedPrototypes.insert(snapshot->m_PrototypeName);
        // The prototype is recorded before this step, so even if the layout fails halfway, the
        // next material of that prototype pushes a fresh copy and does not reuse half-changed
        // outputs.
        const int32_t shuffled = ShuffleOutputs(linker, *snapshot);
        if (shuffled != kSubstanceOK)
        {
            ErrorString(FormatString("Failed to pack substance (ShuffleOutputs, %d)", int(shuffled)).c_str());
            snapshot->m_Flags |= FlagBroken;
            continue;
        }
        // Fixes the linkable inputs at their current values, cut to integers. It uses
        // linkedIdentifier, so only this material's copy of the graph is affected, and it comes
        // after the push, when renames are known.
        if (snapshot->HasFlag(FlagConstantsLinked))
            for (const SubstanceInput& input : snapshot->m_Inputs)
            {
                if (!IsLinkableConstantName(input.name))
                    continue;
                const int32_t values[4] = { TruncateSubstanceScalar(input.value.scalar[0]), TruncateSubstanceScalar(input.value.scalar[1]), TruncateSubstanceScalar(input.value.scalar[2]),
                                            TruncateSubstanceScalar(input.value.scalar[3]) };
                if (substanceLinkerHandleSetConstantInput(linker, input.linkedIdentifier, values) != kSubstanceOK)
                    break;
            }
        packed.push_back(snapshot);
    }
    m_CollisionSnapshot = nullptr;

    if (!packed.empty())
    {
        // Start from an empty selection, so that outputs of refused snapshots and ones no texture
        // asked for stay out of the link.
        if (substanceLinkerHandleSelectOutputs(linker, kSubstanceLinkerSelectClear, 0) != kSubstanceOK)
        {
            ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
            Break(packed);
            endPack();
            return;
        }
        // Runs backwards so that erasing entry i leaves the entries still to visit in place: with
        // three packed, dropping 1 moves the old 2 down, which was already done. The break after
        // the erase is needed because packed[i] no longer means this snapshot.
        for (size_t i = packed.size(); i-- > 0;)
            for (const SubstanceTextureOutput& output : packed[i]->outputs)
            {
                const SubstanceResult r = substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, output.preLinkUID);
                if (r != kSubstanceOK)
                {
                    ErrorString(FormatString("Failed to pack substance (Substance_Linker_Select_Select, %d)", int(r)).c_str());
                    packed[i]->m_Flags |= FlagBroken;
                    packed.erase(packed.begin() + i);
                    break;
                }
            }
    }
    // Also reached when no snapshot got through the first loop; packed[0] is read below and needs
    // at least one.
    if (packed.empty())
    {
        endPack();
        return;
    }

    LinkedSubstance* linked = LinkedSubstance::Create(this);
    if (linked == nullptr)
    {
        ErrorString("Could not allocate memory for Substance data (PackSubstances)");
        Break(packed);
        endPack();
        return;
    }
    ProceduralMaterialData& first = *packed[0];
    SubstanceArchiveData* firstPackage = first.GetPackageData();
    // Sharing takes a pass of one: bytes linked from several materials hold all their graphs and
    // would not suit a single prototype.
    const bool single = packed.size() == 1 && first.HasFlag(FlagSharePackageLink);
    const void* bytes = nullptr;
    size_t size = 0;
    // With saved data the link is skipped and bytes stays null with size 0. That holds because the
    // single branch below then finds the saved data and does not read bytes.
    if (!(single && firstPackage->HasLinkedData(first.m_PrototypeName)))
    {
        if (substanceLinkerHandleLink(linker, &bytes, &size) != kSubstanceOK)
        {
            ErrorStringObject("Failed to pack substances (substanceLinkerHandleLink)", first.materialID);
            Break(packed);
            linked->Release();
            endPack();
            return;
        }
    }
    if (single)
    {
        SharedBinaryData* saved = firstPackage->FindLinkedData(first.m_PrototypeName);
        if (saved == nullptr && SaveLinkedData(*firstPackage, first.m_PrototypeName, bytes, size))
            saved = firstPackage->FindLinkedData(first.m_PrototypeName);
        // The package's data is shared as it is; only when saving failed does the material get a
        // private copy, with a warning in place of an error.
        if (saved != nullptr)
            linked->SetLinkedData(saved);
        else
        {
            WarningString(FormatString("Failed to save SBSBIN data for material %s", first.m_PrototypeName.c_str()).c_str());
            if (!CopyLinkedData(*linked, bytes, size, packed))
            {
                endPack();
                return;
            }
        }
    }
    else if (!CopyLinkedData(*linked, bytes, size, packed))
    {
        endPack();
        return;
    }

    SubstanceHandle* handle = nullptr;
    // Built on the linked substance's data, not on the linker's bytes, because the handle stays in
    // use after endPack closes the linker.
    if (substanceHandleInit(&handle, m_KitContext, linked->linkedData->GetData(), linked->linkedData->GetSize()) != kSubstanceOK)
    {
        ErrorStringObject("Failed to pack substances (substanceHandleInit)", first.materialID);
        Break(packed);
        linked->Release();
        endPack();
        return;
    }
    linked->kitHandle = handle;
    for (ProceduralMaterialData* snapshot : packed)
    {
        bool complete = true;
        for (SubstanceInput& input : snapshot->m_Inputs)
        {
            // The old index referred to another handle. In the shared one, two copies of a graph
            // have separate positions for the same input, so the index is searched by linked
            // identifier; the search ends when the kit refuses n, just past the last input.
            input.internalIndex = kNoInternalIndex;
            SubstanceInputDesc desc{};
            for (uint32_t n = 0; substanceHandleGetInputDesc(handle, n, &desc) == kSubstanceOK; ++n)
                if (desc.identifier == input.linkedIdentifier)
                {
                    input.internalIndex = n;
                    break;
                }
            // Linked as constants, "$outputsize" and "$randomseed" are no inputs any more.
            if (input.internalIndex == kNoInternalIndex && !(snapshot->HasFlag(FlagConstantsLinked) && IsLinkableConstantName(input.name)))
            {
                ErrorStringObject("Failed to pack substances (SubstanceInputDesc)", snapshot->materialID);
                complete = false;
            }
        }
        // Only this snapshot goes without the linked substance. The input loop does not stop at
        // the first miss, so each missing input is logged.
        if (!complete)
        {
            snapshot->m_Flags |= FlagBroken;
            continue;
        }
        snapshot->SetLinkedSubstance(linked);
    }
    linked->Release(); // the creator's reference
    endPack();
}
