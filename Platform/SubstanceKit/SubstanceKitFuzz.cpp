// Fuzz target for the kit's two parsers. Byte 0 even: the rest is a package, pushed twice (the
// second push renames), every output formatted and selected, linked and made into a handle;
// odd: the rest is linked bytes made into a handle. A handle whose graphs are small computes
// every output once.
#include "Platform/SubstanceKit/SubstanceKit.h"
#include "Platform/SubstanceKit/SubstanceKitFormat.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void IgnoreCollision(uint32_t, uint32_t, uint32_t) {}

void Use(SubstanceContext* context, const void* bytes, size_t size)
{
    substancekit::Linked linked;
    const bool readable = substancekit::ReadLinked(bytes, size, linked);
    SubstanceHandle* handle = nullptr;
    if (substanceHandleInit(&handle, context, bytes, size) != kSubstanceOK)
    {
        if (readable)
            abort(); // what the reader takes, a handle must take
        return;
    }
    // Sizes come from "$outputsize" too: keep both small enough to compute quickly.
    bool small = linked.outputs.size() <= 8;
    for (const substancekit::LinkedGraph& graph : linked.graphs)
        small = small && graph.log2Width <= 5 && graph.log2Height <= 5 && graph.sizeInput == substancekit::kNone;
    if (small)
    {
        SubstanceOutputDesc desc{};
        for (uint32_t i = 0; substanceHandleGetOutputDesc(handle, i, &desc) == kSubstanceOK; ++i)
            substanceHandleSelectOutputs(handle, 0, &desc.uid, 1);
        substanceHandleStartComputation(handle, 0);
    }
    substanceHandleFlush(handle);
    substanceHandleRelease(handle);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SubstanceContext* context = nullptr;
    substanceContextInit(&context, nullptr, kSubstanceEngineVersion, 0);
    if ((data[0] & 1) != 0)
    {
        Use(context, data + 1, size - 1);
        substanceContextRelease(context);
        return 0;
    }
    SubstanceLinkerContext* linkerContext = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    substanceLinkerContextInit(&linkerContext, kSubstanceLinkerVersion, 27);
    substanceLinkerContextSetCallback(linkerContext, kSubstanceLinkerCallbackUIDCollision, reinterpret_cast<void*>(&IgnoreCollision));
    substanceLinkerHandleInit(&linker, linkerContext);
    substancekit::Package package;
    const bool readable = substancekit::ReadPackage(data + 1, size - 1, package);
    const SubstanceResult pushed = substanceLinkerHandlePushAssemblyMemory(linker, data + 1, size - 1);
    if (readable != (pushed == kSubstanceOK))
        abort();
    if (pushed == kSubstanceOK)
    {
        substanceLinkerHandlePushAssemblyMemory(linker, data + 1, size - 1);
        for (const substancekit::Graph& graph : package.graphs)
            for (const substancekit::PackageOutput& output : graph.outputs)
            {
                SubstanceLinkerChannel channels[4];
                for (uint32_t k = 0; k < 4; ++k)
                    channels[k] = SubstanceLinkerChannel{ output.uid, k, 0.0f, 1.0f };
                uint32_t uid = 0;
                substanceLinkerHandleSetOutputFormat(linker, &uid, output.uid % 2 == 0 ? kSubstancePixelRGBA8 : kSubstancePixelDXT5, 0, 2, channels, false);
                substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, output.uid);
            }
        const void* linked = nullptr;
        size_t linkedSize = 0;
        if (substanceLinkerHandleLink(linker, &linked, &linkedSize) == kSubstanceOK)
            Use(context, linked, linkedSize);
    }
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(linkerContext);
    substanceContextRelease(context);
    return 0;
}
