// Sections: the stored form; the active variant; load (tables, the device's resolve, layout) and
// release; values, textures and buffers; dispatch.
#include "Runtime/Shading/ComputeShader.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(ComputeShader)

namespace computeshader_detail
{
// Nested records see the streamed readers as their base classes.
template<class TF>
constexpr bool kIsRead = std::is_same_v<TF, transfer::SafeRead> || std::is_base_of_v<transfer::StreamedReadBase<false>, TF> ||
                         std::is_base_of_v<transfer::StreamedReadBase<true>, TF>;

// A property name is stored as its text; a read registers the text when it is new.
template<class TF>
void TransferPropertyName(TF& transfer, FastPropertyName& name, const char* field)
{
    core::string text(name.GetName());
    transfer.Transfer(text, field);
    if constexpr (kIsRead<TF>)
    {
        // Only the safe read can find the field missing, and the name then stays as it was. A
        // streamed read takes the field from the current position whatever is there, so it counts
        // as present.
        bool present = true;
        if constexpr (std::is_same_v<TF, transfer::SafeRead>)
            present = transfer.DidReadLastProperty();
        if (present)
        {
            name = FastPropertyName();
            name.Init(text.c_str());
        }
    }
}

// The largest constant buffer a variant may declare: the biggest uniform block the devices bind.
// A stored size beyond it (or below 0) would have the load allocate whatever the file claims.
constexpr int32_t kMaxConstantBufferBytes = 65536;
// The sampler kind that leaves a texture's own sampling in place.
constexpr uint32_t kTextureOwnSampler = 4;

// Decides three things for the callers: whether the feature level takes part in choosing a
// variant, whether an appended empty variant records that level, and whether the load drops the
// stored constant-buffer list.
bool IsOpenGLFamily(int32_t renderer)
{
    return renderer == kRendererOpenGLES20 || renderer == kRendererOpenGLES3x || renderer == kRendererOpenGLCore;
}

// Levels 1-4 are OpenGL ES, 5-12 desktop OpenGL: a fallback stays within the level's family.
bool SameLevelFamily(int32_t a, int32_t b) { return (a >= 1 && a <= 4) == (b >= 1 && b <= 4); }

// Returns an index into the list, or -1 when nothing fits. On OpenGL an exact level match wins at
// once, otherwise the highest lower level of the same family. With level 8 and stored levels 3, 5,
// 7 and 9 the result is 7: 3 belongs to the other family and 9 asks for more than the device has.
int32_t FindVariant(const dynamic_array<ComputeShaderVariant>& variants, int32_t renderer, int32_t level)
{
    if (IsOpenGLFamily(renderer))
    {
        int32_t best = -1;
        for (size_t i = 0; i < variants.size(); ++i)
        {
            const ComputeShaderVariant& v = variants[i];
            if (v.targetRenderer != renderer)
                continue;
            if (v.targetLevel == level)
                return static_cast<int32_t>(i);
            if (v.targetLevel < level && SameLevelFamily(v.targetLevel, level) &&
                (best < 0 || v.targetLevel > variants[static_cast<size_t>(best)].targetLevel))
                best = static_cast<int32_t>(i);
        }
        return best;
    }
    // Other renderers ignore the level, so the first entry in stored order wins and a later one
    // for the same renderer is not reached.
    for (size_t i = 0; i < variants.size(); ++i)
        if (variants[i].targetRenderer == renderer)
            return static_cast<int32_t>(i);
    return -1;
}

// Why the variant does not fit the runtime tables; empty when it does.
core::string TableRefusal(const ComputeShaderVariant& v)
{
    // Sixteen is the length of the fixed arrays that the load fills by buffer index, and it also
    // keeps the shift in the 32-bit dirty mask within range.
    if (v.constantBuffers.size() > kComputeShaderTableSize)
        return FormatString("its variant has %d constant buffers, at most %d are supported", static_cast<int>(v.constantBuffers.size()),
                            kComputeShaderTableSize);
    // Both ends matter because the load casts the size to unsigned: 65536 passes, 65537 is
    // refused, and -1 is refused before it could turn into 4294967295.
    for (const ComputeShaderCB& cb : v.constantBuffers)
        if (cb.byteSize < 0 || cb.byteSize > kMaxConstantBufferBytes)
            return FormatString("constant buffer '%s' has a size of %d bytes, at most %d are supported", cb.name.GetName(), cb.byteSize,
                                kMaxConstantBufferBytes);
    for (const ComputeShaderKernel& k : v.kernels)
    {
        // The kernel's cbs list needs no entry here. Its bind points are stored by the index of
        // the variant's buffer, which is already bounded above, so a long list cannot run past the
        // table.
        const std::pair<size_t, const char*> lists[] = { { k.textures.size(), "textures" },
                                                         { k.builtinSamplers.size(), "built-in samplers" },
                                                         { k.inBuffers.size(), "input buffers" },
                                                         { k.outBuffers.size(), "output buffers" } };
        for (const auto& list : lists)
            if (list.first > kComputeShaderTableSize)
                return FormatString("kernel '%s' has %d %s, at most %d are supported", k.name.GetName(), static_cast<int>(list.first), list.second,
                                    kComputeShaderTableSize);
    }
    return core::string();
}

// ---- The device's view of a kernel and of the constant buffers

ComputeParameterDesc ToDeviceParam(const ComputeShaderParam& p)
{
    // The device counts elements from one, so a stored arraySize of 0 (a plain value) goes out as
    // 1. FromDeviceParam turns that back into 0.
    ComputeParameterDesc d;
    d.nameID = p.name.index;
    d.type = p.type;
    d.location = p.offset;
    d.arraySize = std::max(1, p.arraySize);
    d.rows = p.rowCount;
    d.columns = p.colCount;
    return d;
}

ComputeShaderParam FromDeviceParam(const ComputeParameterDesc& d)
{
    ComputeShaderParam p;
    p.name = FastPropertyName(d.nameID);
    p.type = d.type;
    p.offset = d.location;
    // The difference shows in ParamSize: a single float with arraySize 0 takes 4 bytes, while
    // arraySize 1 would make it a 16-byte array element.
    p.arraySize = d.arraySize > 1 ? d.arraySize : 0; // the device counts a plain value as one element
    p.rowCount = d.rows;
    p.colCount = d.columns;
    return p;
}

// Keeps the order of the list, because TakeDeviceBuffers pairs the two lists by index and not by
// name.
std::vector<ComputeConstantBufferDesc> ToDeviceBuffers(const dynamic_array<ComputeShaderCB>& buffers)
{
    std::vector<ComputeConstantBufferDesc> descs;
    for (const ComputeShaderCB& cb : buffers)
    {
        ComputeConstantBufferDesc d;
        d.nameID = cb.name.index;
        d.size = cb.byteSize;
        for (const ComputeShaderParam& p : cb.params)
            d.members.push_back(ToDeviceParam(p));
        descs.push_back(d);
    }
    return descs;
}

// The device only appends buffers and fills the members of buffers that had none.
void TakeDeviceBuffers(const std::vector<ComputeConstantBufferDesc>& descs, dynamic_array<ComputeShaderCB>& buffers)
{
    // The position is the key: entry i of the device list is entry i of the variant's list.
    // CreateKernels passes the same device list for each kernel in turn, so a buffer added for one
    // kernel keeps its index for the following ones.
    for (size_t i = 0; i < descs.size(); ++i)
    {
        // Only an appended buffer takes its size from the device. A buffer the variant already had
        // keeps its stored byteSize, even when its members are filled in below.
        if (i >= buffers.size())
        {
            buffers.push_back(ComputeShaderCB());
            buffers.back().name = FastPropertyName(descs[i].nameID);
            buffers.back().byteSize = descs[i].size;
        }
        // Taken after the push_back, which may move the array's storage and would leave an earlier
        // reference dangling.
        ComputeShaderCB& cb = buffers[i];
        if (cb.params.empty())
            for (const ComputeParameterDesc& m : descs[i].members)
                cb.params.push_back(FromDeviceParam(m));
    }
}

// Gives 0 for a name that is not listed. That is the case for the first kernel on the OpenGL
// devices, since the load has just emptied the list there.
int32_t ByteSizeOf(const dynamic_array<ComputeShaderCB>& buffers, FastPropertyName name)
{
    for (const ComputeShaderCB& cb : buffers)
        if (cb.name == name)
            return cb.byteSize;
    return 0;
}

// Inputs and outputs go into one device list, inputs first; TakeDeviceKernel relies on that order
// to tell them apart again. Counters and built-in samplers are not part of this description, so
// they have to survive in the stored records, and the image list starts empty.
ComputeProgramKernel ToDeviceKernel(const ComputeShaderKernel& k, const dynamic_array<ComputeShaderCB>& buffers)
{
    ComputeProgramKernel d;
    for (const ComputeShaderResource& r : k.cbs)
        d.constantBufferBindings.push_back({ r.name.index, ByteSizeOf(buffers, r.name), r.bindPoint });
    for (const ComputeShaderResource& r : k.textures)
        d.textures.push_back({ r.name.index, r.bindPoint, static_cast<int32_t>(kTextureOwnSampler) });
    for (const ComputeShaderResource& r : k.inBuffers)
        d.buffers.push_back({ r.name.index, r.bindPoint, 0 });
    for (const ComputeShaderResource& r : k.outBuffers)
        d.buffers.push_back({ r.name.index, r.bindPoint, 0 });
    for (int i = 0; i < 3; ++i)
        d.threadGroupSize[i] = static_cast<int32_t>(k.threadGroupSize[i]);
    return d;
}

// Order counts: the same entries in another order are a difference, and the caller then takes over
// the new order.
bool SameResources(const std::vector<ComputeResourceDesc>& a, const std::vector<ComputeResourceDesc>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const ComputeResourceDesc& x, const ComputeResourceDesc& y) {
               return x.nameID == y.nameID && x.binding == y.binding && x.sampler == y.sampler;
           });
}

// Tells whether the device changed anything that TakeDeviceKernel would copy back. Because the
// description handed to the device has no images, a single reported image is enough to make the
// two differ.
bool SameKernel(const ComputeProgramKernel& a, const ComputeProgramKernel& b)
{
    const bool sameBindings = a.constantBufferBindings.size() == b.constantBufferBindings.size() &&
                              std::equal(a.constantBufferBindings.begin(), a.constantBufferBindings.end(), b.constantBufferBindings.begin(),
                                         [](const ComputeProgramKernel::Binding& x, const ComputeProgramKernel::Binding& y) {
                                             // The byte size in the binding is left out on purpose
                                             // of the comparison; TakeDeviceKernel does not read
                                             // it either.
                                             return x.nameID == y.nameID && x.bindPoint == y.bindPoint;
                                         });
    return sameBindings && SameResources(a.textures, b.textures) && SameResources(a.buffers, b.buffers) && SameResources(a.images, b.images) &&
           std::equal(a.threadGroupSize, a.threadGroupSize + 3, b.threadGroupSize);
}

// Returns the first entry with the name, or null. The pointer refers into the list itself, so it
// is valid only until that list changes.
const ComputeShaderResource* FindByName(const dynamic_array<ComputeShaderResource>& list, int32_t nameID)
{
    for (const ComputeShaderResource& r : list)
        if (r.name.index == nameID)
            return &r;
    return nullptr;
}

// A resource the device reported: the stored record of that name keeps its other fields; one the
// data did not list has no counter.
ComputeShaderResource Reported(const ComputeShaderResource* stored, int32_t nameID, int32_t bindPoint)
{
    ComputeShaderResource r;
    if (stored != nullptr)
        r = *stored;
    else
    {
        r.name = FastPropertyName(nameID);
        // A default counter has bind point 0, which Packed() would pass on as a real binding. With
        // -1 it yields -1, the value for no counter.
        r.counter.bindpoint = -1;
    }
    r.bindPoint = bindPoint;
    return r;
}

// The kernel's lists as the device left them. Storage buffers go back to the list they came from;
// new ones, and every image, are outputs (the program may write them).
void TakeDeviceKernel(const ComputeProgramKernel& d, ComputeShaderKernel& k)
{
    // The new lists are built aside and swapped in at the end, because the old ones are searched
    // by name for each entry and must stay intact until the last lookup.
    ComputeShaderKernel taken;
    for (const ComputeProgramKernel::Binding& b : d.constantBufferBindings)
        taken.cbs.push_back(Reported(FindByName(k.cbs, b.nameID), b.nameID, b.bindPoint));
    for (const ComputeResourceDesc& t : d.textures)
        taken.textures.push_back(Reported(FindByName(k.textures, t.nameID), t.nameID, t.binding));
    for (size_t i = 0; i < d.buffers.size(); ++i)
    {
        const ComputeResourceDesc& b = d.buffers[i];
        // Handles a name that stands in both lists. With A as the only input and A as the only
        // output the device list is A, A: entry 0 matches input 0 by position and stays an input,
        // entry 1 lies past the inputs and, being found among the outputs, becomes the output. If
        // the device dropped or moved entries, the position no longer matches and the name alone
        // decides.
        const bool inPlace = i < k.inBuffers.size() && k.inBuffers[i].name.index == b.nameID;
        const ComputeShaderResource* in = inPlace ? &k.inBuffers[i] : FindByName(k.inBuffers, b.nameID);
        const ComputeShaderResource* out = FindByName(k.outBuffers, b.nameID);
        if (in != nullptr && (inPlace || out == nullptr))
            taken.inBuffers.push_back(Reported(in, b.nameID, b.binding));
        else
            taken.outBuffers.push_back(Reported(out, b.nameID, b.binding));
    }
    for (const ComputeResourceDesc& image : d.images)
        taken.outBuffers.push_back(Reported(FindByName(k.outBuffers, image.nameID), image.nameID, image.binding));
    // Only these four lists are exchanged. The kernel's name, code and built-in samplers are not
    // in the temporary record and stay as loaded.
    k.cbs.swap(taken.cbs);
    k.textures.swap(taken.textures);
    k.inBuffers.swap(taken.inBuffers);
    k.outBuffers.swap(taken.outBuffers);
    for (int i = 0; i < 3; ++i)
        k.threadGroupSize[i] = static_cast<uint32_t>(d.threadGroupSize[i]);
}

// Bytes a parameter occupies: arrays and matrices use 16-byte elements and rows. The stored
// counts are bounded by the largest buffer first, so their product cannot overflow.
int64_t ParamSize(const ComputeShaderParam& p)
{
    // A plain value counts as one element. Examples: 4 rows by 4 columns give 64 bytes, an array
    // of two of them 128, an array of five floats 80, and a three-component vector 12, as a single
    // vector is not padded.
    const int64_t elements = std::clamp<int64_t>(p.arraySize, 1, kMaxConstantBufferBytes);
    const int64_t columns = std::clamp<int64_t>(p.colCount, 0, kMaxConstantBufferBytes);
    if (p.rowCount > 1)
        return columns * 16 * elements;
    return p.arraySize >= 1 ? elements * 16 : columns * 4;
}
} // namespace computeshader_detail

using namespace computeshader_detail;

// ---- The stored form

template<class TransferFunction>
void ComputeBufferCounter::Transfer(TransferFunction& transfer)
{
    // The streamed forms hold values in the order of these calls, without names. This applies to
    // each Transfer in this section: reordering the calls or putting a field between them would
    // misread data that is already stored.
    transfer.Transfer(bindpoint, "bindpoint");
    transfer.Transfer(offset, "offset");
}

template<class TransferFunction>
void ComputeShaderResource::Transfer(TransferFunction& transfer)
{
    TransferPropertyName(transfer, name, "name");
    TransferPropertyName(transfer, generatedName, "generatedName");
    transfer.Transfer(bindPoint, "bindPoint");
    transfer.Transfer(counter, "counter");
}

template<class TransferFunction>
void ComputeShaderBuiltinSampler::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sampler, "sampler");
    transfer.Transfer(bindPoint, "bindPoint");
}

template<class TransferFunction>
void ComputeShaderParam::Transfer(TransferFunction& transfer)
{
    TransferPropertyName(transfer, name, "name");
    transfer.Transfer(type, "type");
    transfer.Transfer(offset, "offset");
    transfer.Transfer(arraySize, "arraySize");
    transfer.Transfer(rowCount, "rowCount");
    transfer.Transfer(colCount, "colCount");
}

template<class TransferFunction>
void ComputeShaderCB::Transfer(TransferFunction& transfer)
{
    TransferPropertyName(transfer, name, "name");
    transfer.Transfer(byteSize, "byteSize");
    transfer.Transfer(params, "params");
}

template<class TransferFunction>
void ComputeShaderKernel::Transfer(TransferFunction& transfer)
{
    TransferPropertyName(transfer, name, "name");
    transfer.Transfer(cbs, "cbs");
    transfer.Transfer(textures, "textures");
    transfer.Transfer(builtinSamplers, "builtinSamplers");
    transfer.Transfer(inBuffers, "inBuffers");
    transfer.Transfer(outBuffers, "outBuffers");
    transfer.Transfer(code, "code", kHideInEditorMask);
    // The code is a byte array and can end at any length, so the stream is brought back to its
    // alignment before the sizes that follow.
    transfer.Align();
    // Written as three values; a longer stored list is read whole and all but the first three
    // dropped, so the fields after it are read from where they are.
    dynamic_array<uint32_t> sizes(kMemTempAlloc);
    // Filled with the current sizes first: a write stores them, and a read that finds no such
    // field leaves the list, and with it the kernel, unchanged.
    sizes.assign(threadGroupSize, threadGroupSize + 3);
    transfer.TransferSTLStyleArray(sizes, "threadGroupSize", "staticvector");
    // A stored list shorter than three sets only the sizes it has; the others keep their values.
    if constexpr (kIsRead<TransferFunction>)
        for (size_t i = 0; i < 3 && i < sizes.size(); ++i)
            threadGroupSize[i] = sizes[i];
}

template<class TransferFunction>
void ComputeShaderVariant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetRenderer, "targetRenderer");
    transfer.Transfer(targetLevel, "targetLevel");
    transfer.Transfer(kernels, "kernels");
    transfer.Transfer(constantBuffers, "constantBuffers");
    transfer.Transfer(resourcesResolved, "resourcesResolved");
    // The flag before it is a bool, so the record is padded here and the next variant in the array
    // starts aligned.
    transfer.Align();
}

template<class TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    // The format holds no object references: the remap pass has nothing past the name to visit.
    TransferNamedObjectName(transfer, *this);
    if constexpr (!std::is_same_v<TransferFunction, transfer::RemapPPtr>)
    {
        if constexpr (kIsRead<TransferFunction>)
        {
            // Every variant is read anew: the runtime state no longer describes one of them.
            m_Variants.clear();
            m_BuiltVariant = -1;
        }
        transfer.Transfer(m_Variants, "variants");
    }
}

ORVEX_DEFINE_BINARY_TRANSFERS(ComputeShader)

// The records are also written and described on their own (tests build older data from them).
#define ORVEX_COMPUTE_RECORD_TRANSFERS(Record)                                      \
    template void Record::Transfer(transfer::StreamedWrite&);                       \
    template void Record::Transfer(transfer::TypeTree&);                            \
    template void Record::Transfer(transfer::SafeRead&);                            \
    template void Record::Transfer(transfer::StreamedReadBase<false>&);             \
    template void Record::Transfer(transfer::StreamedReadBase<true>&);
ORVEX_COMPUTE_RECORD_TRANSFERS(ComputeBufferCounter)
ORVEX_COMPUTE_RECORD_TRANSFERS(ComputeShaderResource)
ORVEX_COMPUTE_RECORD_TRANSFERS(ComputeShaderBuiltinSampler)
ORVEX_COMPUTE_RECORD_TRANSFERS(ComputeShaderParam)
ORVEX_COMPUTE_RECORD_TRANSFERS(ComputeShaderCB)
ORVEX_COMPUTE_RECORD_TRANSFERS(ComputeShaderKernel)
ORVEX_COMPUTE_RECORD_TRANSFERS(ComputeShaderVariant)
#undef ORVEX_COMPUTE_RECORD_TRANSFERS

// ---- The object

ComputeKernelRuntime::ComputeKernelRuntime() { std::fill(std::begin(cbBindPoints), std::end(cbBindPoints), -1); }

ComputeShader::ComputeShader(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

ComputeShader::~ComputeShader()
{
    // A shader freed without its clean-up still gives its device objects back.
    ReleaseKernels();
    FreeKernels();
}

// Builds the runtime state anew from m_Variants and may run again on a shader that is already
// loaded. The release must come first, since it needs the program pointers, the handles and the
// buffer count that FreeKernels throws away.
void ComputeShader::AwakeAfterLoad(int32_t /*mode*/)
{
    ReleaseKernels();
    FreeKernels();
    CreateKernels();
}

// Gives back the device objects but keeps the kernel entries with null programs. A dispatch after
// this ends in the "is invalid" error, and the destructor's second release finds nothing left to
// destroy.
void ComputeShader::CleanupBeforeDestroy() { ReleaseKernels(); }

// The returned reference points into m_Variants and holds until that list grows or is cleared.
// Without a device the renderer is kRendererNone, and the lookup runs with that value.
ComputeShaderVariant& ComputeShader::GetActiveVariant()
{
    const GfxDevice* device = GetMainGfxDevice();
    const int32_t renderer = device != nullptr ? device->GetRenderer() : kRendererNone;
    const int32_t level = GetGraphicsCapabilities().gl.glLevel;
    const int32_t found = FindVariant(m_Variants, renderer, level);
    if (found >= 0)
        return m_Variants[static_cast<size_t>(found)];
    // No variant for this device: an empty one, so every dispatch reports the kernel index.
    ComputeShaderVariant empty;
    // The new entry records the renderer and, on OpenGL, the level, so the next call finds it as
    // an exact match and does not append a second one.
    empty.targetRenderer = renderer;
    empty.targetLevel = IsOpenGLFamily(renderer) ? level : 0;
    m_Variants.push_back(empty);
    return m_Variants.back();
}

ComputeShaderVariant* ComputeShader::BuiltVariant()
{
    // An index is kept rather than a pointer because GetActiveVariant can append and move the
    // array. The upper bound is checked as well, since GetVariants hands out the list for changes.
    return m_BuiltVariant >= 0 && static_cast<size_t>(m_BuiltVariant) < m_Variants.size() ? &m_Variants[static_cast<size_t>(m_BuiltVariant)]
                                                                                          : nullptr;
}

// ---- Load and release

void ComputeShader::CreateKernels()
{
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr)
        return; // tools without a device: nothing is chosen, nothing appended
    ComputeShaderVariant& v = GetActiveVariant();
    // Computed after the call, which may have appended the entry. The reference stays valid to the
    // end of this method, as nothing below adds a variant.
    const int32_t variantIndex = static_cast<int32_t>(&v - m_Variants.data());
    // The OpenGL devices rebuild the buffer list from the programs.
    if (IsOpenGLFamily(device->GetRenderer()))
        v.constantBuffers.clear();

    // Undoes a partial load: programs made for earlier kernels are destroyed before their entries
    // go. The constant buffers are created last, so none exist yet at either point of use. The
    // caller has to return right after it, because the kernel list is then empty.
    const auto refuse = [&](const core::string& why) {
        ErrorStringObject(FormatString("Compute shader '%s' is not loaded: %s", NamedObject::GetName(), why.c_str()).c_str(), GetInstanceID());
        ReleaseKernels();
        FreeKernels();
    };
    core::string refusal = TableRefusal(v);
    if (!refusal.empty())
    {
        refuse(refusal);
        return;
    }

    // One runtime entry per stored kernel in the same order, so the index passed to the setters
    // and to Dispatch is valid for both lists.
    m_Kernels.resize(v.kernels.size());
    std::vector<ComputeConstantBufferDesc> deviceBuffers = ToDeviceBuffers(v.constantBuffers);
    for (size_t k = 0; k < v.kernels.size(); ++k)
    {
        ComputeKernelRuntime& runtime = m_Kernels[k];
        ComputeShaderKernel& kernel = v.kernels[k];
        runtime.program = device->CreateComputeProgram(kernel.code.data(), kernel.code.size());
        ComputeProgramKernel reported = ToDeviceKernel(kernel, v.constantBuffers);
        // The device edits its description in place, so a copy of what it was given is needed to
        // see whether anything changed. When nothing did, the stored records are left untouched.
        const ComputeProgramKernel given = reported;
        device->BindComputeProgramResources(runtime.program, &reported, &deviceBuffers, &runtime.looseParams, v.resourcesResolved);
        if (!SameKernel(reported, given))
            TakeDeviceKernel(reported, kernel);
        TakeDeviceBuffers(deviceBuffers, v.constantBuffers);
        // What the device reported must fit the tables as the data had to.
        refusal = TableRefusal(v);
        // Has to precede the table filling below: a device that reports a seventeenth texture
        // would otherwise be written past the end of the fixed arrays.
        if (!refusal.empty())
        {
            refuse(refusal);
            return;
        }

        // Turns names into buffer indices. If a kernel uses only the third buffer, at bind point
        // 0, then cbBindPoints[2] becomes 0 and the other entries keep the -1 from the
        // constructor. A name without a buffer in the variant is passed over.
        for (const ComputeShaderResource& cb : kernel.cbs)
            for (size_t i = 0; i < v.constantBuffers.size(); ++i)
                if (v.constantBuffers[i].name == cb.name)
                {
                    runtime.cbBindPoints[i] = cb.bindPoint;
                    break;
                }
        runtime.textureCount = static_cast<int32_t>(kernel.textures.size());
        for (size_t j = 0; j < kernel.textures.size(); ++j)
        {
            runtime.textureBindPoints[j] = kernel.textures[j].bindPoint;
            runtime.textureIDs[j] = 0;
            runtime.textureDimensions[j] = kTexDim2D;
        }
        runtime.samplerCount = static_cast<int32_t>(kernel.builtinSamplers.size());
        // Packs both numbers into one word: sampler 2 at bind point 3 becomes 0x00020003.
        // PrepareDispatch takes the halves apart again.
        for (size_t j = 0; j < kernel.builtinSamplers.size(); ++j)
            runtime.samplers[j] = (static_cast<uint32_t>(kernel.builtinSamplers[j].sampler) << 16) | static_cast<uint32_t>(kernel.builtinSamplers[j].bindPoint);
        runtime.inCount = static_cast<int32_t>(kernel.inBuffers.size());
        for (size_t j = 0; j < kernel.inBuffers.size(); ++j)
        {
            runtime.inBindPoints[j] = kernel.inBuffers[j].bindPoint;
            runtime.inCounters[j] = kernel.inBuffers[j].counter;
            runtime.inBuffers[j] = 0;
        }
        runtime.outCount = static_cast<int32_t>(kernel.outBuffers.size());
        for (size_t j = 0; j < kernel.outBuffers.size(); ++j)
        {
            // Held unsigned because the top bit is used as a flag: SetTextureParam sets it and
            // SetBufferParam clears it. It starts clear, so an output counts as a buffer until a
            // texture is set.
            runtime.outBindPoints[j] = static_cast<uint32_t>(kernel.outBuffers[j].bindPoint);
            runtime.outCounters[j] = kernel.outBuffers[j].counter;
            runtime.outBuffers[j] = 0;
            runtime.outTextures[j] = 0;
            runtime.outDimensions[j] = kTexDim2D;
        }
    }

    m_ConstantBufferCount = static_cast<int32_t>(v.constantBuffers.size());
    uint32_t total = 0; // at most 16 buffers of 64 KiB each
    m_DirtyMask = 0;
    for (int32_t i = 0; i < m_ConstantBufferCount; ++i)
    {
        // The buffers lie back to back with no padding: sizes 64, 256 and 16 get the offsets 0, 64
        // and 320, and the block is 336 bytes long.
        m_CBSizes[i] = static_cast<uint32_t>(v.constantBuffers[static_cast<size_t>(i)].byteSize);
        m_CBOffsets[i] = total;
        total += m_CBSizes[i];
    }
    // Zero-filled, so a parameter nobody has set reads as 0 in the CPU-side copy.
    m_Block.resize_initialized(total, 0);
    device->CreateComputeConstants(m_ConstantBufferCount, m_CBSizes, m_CBHandles);
    // Set as the last step, so BuiltVariant() returns null after a load that stopped early, and
    // the setters do not look into a variant whose tables were not finished.
    m_BuiltVariant = variantIndex;
}

// May be called repeatedly: programs and handles are nulled once given back, and a second run
// skips them. Without a device nothing is destroyed and the pointers are only dropped.
void ComputeShader::ReleaseKernels()
{
    GfxDevice* device = GetMainGfxDevice();
    for (ComputeKernelRuntime& kernel : m_Kernels)
    {
        if (kernel.program != nullptr && device != nullptr)
            device->DestroyComputeProgram(kernel.program);
        kernel.program = nullptr;
        // Loose parameters are sent straight to the kernel's program, so they must go together
        // with it; SetValueParam then has nothing to send to a null program.
        kernel.looseParams.clear();
    }
    const bool anyConstants = std::any_of(m_CBHandles, m_CBHandles + m_ConstantBufferCount, [](ConstantBufferHandle h) { return h != nullptr; });
    if (anyConstants && device != nullptr)
        device->DestroyComputeConstants(m_ConstantBufferCount, m_CBHandles);
    std::fill(std::begin(m_CBHandles), std::end(m_CBHandles), nullptr);
}

// Drops the CPU-side state only, and must follow ReleaseKernels: once the entries and the buffer
// count are gone, the device objects can no longer be reached. The stored variants stay.
void ComputeShader::FreeKernels()
{
    m_Kernels.clear();
    m_Block.clear();
    m_ConstantBufferCount = 0;
    m_DirtyMask = 0;
    m_BuiltVariant = -1;
    std::fill(std::begin(m_CBOffsets), std::end(m_CBOffsets), 0u);
    std::fill(std::begin(m_CBSizes), std::end(m_CBSizes), 0u);
}

// ---- Values, textures and buffers

bool ComputeShader::SetValueParam(FastPropertyName name, int32_t byteCount, const void* bytes)
{
    // A null pointer or a negative count becomes 0 bytes, so the copy below is skipped and the
    // null pointer is not read.
    const int64_t given = bytes != nullptr ? std::max(0, byteCount) : 0;
    if (const ComputeShaderVariant* v = BuiltVariant())
        for (int32_t i = 0; i < m_ConstantBufferCount; ++i)
            for (const ComputeShaderParam& p : v->constantBuffers[static_cast<size_t>(i)].params)
            {
                if (p.name != name)
                    continue;
                // The buffer is marked for upload even when no byte is copied. Bit i belongs to
                // buffer i, so a change in buffer 2 sets the value 4.
                m_DirtyMask |= 1u << i;
                // Never past the parameter's own buffer, whatever the stored offset says.
                const int64_t room = int64_t(m_CBSizes[i]) - p.offset;
                // The smallest of three limits wins. For a 64-byte matrix at offset 48 of an
                // 80-byte buffer, with 64 bytes given, the room is 32 and only 32 bytes are
                // copied. An offset past the end makes the room negative, and nothing is copied.
                const int64_t count = std::min({ ParamSize(p), given, room });
                if (p.offset >= 0 && count > 0)
                    std::memcpy(m_Block.data() + m_CBOffsets[i] + p.offset, bytes, static_cast<size_t>(count));
                // The first declaration ends the search: the same name in a later buffer, or among
                // the loose parameters, is not updated.
                return true;
            }
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr)
        return true;
    // Loose values belong to a program and not to the shared block, so each kernel that declares
    // the name gets its own call. They go to the device at once, without the dirty mask.
    for (const ComputeKernelRuntime& kernel : m_Kernels)
        for (const ComputeParameterDesc& p : kernel.looseParams)
            if (p.nameID == name.index)
                device->SetComputeUniform(kernel.program, p, static_cast<size_t>(given), bytes);
    return true;
}

// A name the kernel does not declare still returns true and changes nothing. The texture is only
// recorded here; the device sees it at the next dispatch of this kernel.
bool ComputeShader::SetTextureParam(uint32_t kernel, FastPropertyName name, TextureID texture, TextureDimension dimension)
{
    if (kernel >= m_Kernels.size())
        return false;
    const ComputeShaderVariant* v = BuiltVariant();
    if (v == nullptr)
        return true;
    const ComputeShaderKernel& record = v->kernels[kernel];
    ComputeKernelRuntime& runtime = m_Kernels[kernel];
    // Runs on after a match, so a texture listed several times under one name is set at each of
    // its bind points.
    for (int32_t j = 0; j < runtime.textureCount; ++j)
        if (record.textures[static_cast<size_t>(j)].name == name)
        {
            runtime.textureIDs[j] = texture;
            runtime.textureDimensions[j] = dimension;
        }
    for (int32_t j = 0; j < runtime.outCount; ++j)
        if (record.outBuffers[static_cast<size_t>(j)].name == name)
        {
            runtime.outTextures[j] = texture;
            runtime.outDimensions[j] = dimension;
            // Bind point 1 becomes 0x80000001. A buffer set earlier stays in outBuffers, and this
            // bit tells which of the two counts.
            runtime.outBindPoints[j] |= kOutputTextureBit;
            break;
        }
    return true;
}

// Looks through inputs and outputs separately, so a buffer declared in both is set in both, at the
// first match of each. Like the textures, it is applied at dispatch.
bool ComputeShader::SetBufferParam(uint32_t kernel, FastPropertyName name, ComputeBufferID buffer)
{
    if (kernel >= m_Kernels.size())
    {
        ErrorStringObject(FormatString("Kernel index (%i) out of range", static_cast<int>(kernel)).c_str(), GetInstanceID());
        return false;
    }
    const ComputeShaderVariant* v = BuiltVariant();
    if (v == nullptr)
        return true;
    const ComputeShaderKernel& record = v->kernels[kernel];
    ComputeKernelRuntime& runtime = m_Kernels[kernel];
    for (int32_t j = 0; j < runtime.inCount; ++j)
        if (record.inBuffers[static_cast<size_t>(j)].name == name)
        {
            runtime.inBuffers[j] = buffer;
            break;
        }
    for (int32_t j = 0; j < runtime.outCount; ++j)
        if (record.outBuffers[static_cast<size_t>(j)].name == name)
        {
            runtime.outBuffers[j] = buffer;
            // Takes back the mark of an earlier texture: 0x80000001 becomes 1 again, and the
            // texture left in outTextures no longer counts.
            runtime.outBindPoints[j] &= ~kOutputTextureBit;
            break;
        }
    return true;
}

// ---- Dispatch

bool ComputeShader::PrepareDispatch(uint32_t kernel)
{
    // The capability is asked first, so a platform without compute support reports that and not a
    // bad kernel index. Each of the checks fails before the device is touched and before the dirty
    // mask changes.
    if (!GetGraphicsCapabilities().hasComputeShaders)
    {
        ErrorStringObject("Platform does not support compute shaders", GetInstanceID());
        return false;
    }
    if (kernel >= m_Kernels.size())
    {
        ErrorStringObject(FormatString("Kernel index (%i) out of range", static_cast<int>(kernel)).c_str(), GetInstanceID());
        return false;
    }
    ComputeKernelRuntime& k = m_Kernels[kernel];
    GfxDevice* device = GetMainGfxDevice();
    if (k.program == nullptr || device == nullptr)
    {
        ErrorStringObject(FormatString("Kernel at index (%i) is invalid", static_cast<int>(kernel)).c_str(), GetInstanceID());
        return false;
    }
    device->SetComputeProgram(k.program);
    device->WriteComputeConstants(m_ConstantBufferCount, m_CBHandles, m_DirtyMask, m_Block.data(), m_CBSizes, m_CBOffsets, k.cbBindPoints);
    // The device takes a sampler kind per texture: the built-in sampler at the texture's bind
    // point, else the texture's own sampling; and one counter binding per buffer.
    uint32_t textureSamplers[kComputeShaderTableSize];
    for (int32_t j = 0; j < k.textureCount; ++j)
    {
        textureSamplers[j] = kTextureOwnSampler;
        // The first built-in sampler at the texture's bind point wins. A texture at 3 meets
        // 0x00020003 and gets 2; only the low 16 bits are compared, because that is all the packed
        // word keeps.
        for (int32_t s = 0; s < k.samplerCount; ++s)
            if ((k.samplers[s] & 0xFFFFu) == (static_cast<uint32_t>(k.textureBindPoints[j]) & 0xFFFFu))
            {
                textureSamplers[j] = k.samplers[s] >> 16;
                break;
            }
    }
    // Each counter travels whole: its binding in the low half, its byte offset in the high half.
    int64_t inCounters[kComputeShaderTableSize], outCounters[kComputeShaderTableSize];
    // Like the other local tables, filled only up to the kernel's count; the rest is
    // uninitialised, which is why the counts travel with the arrays. The cast keeps the bits, so
    // an output with a texture arrives as a negative number.
    int outBindings[kComputeShaderTableSize];
    for (int32_t j = 0; j < k.inCount; ++j)
        inCounters[j] = k.inCounters[j].Packed();
    for (int32_t j = 0; j < k.outCount; ++j)
    {
        outCounters[j] = k.outCounters[j].Packed();
        outBindings[j] = static_cast<int>(k.outBindPoints[j]);
    }
    device->ApplyComputeResources(k.textureCount, k.textureIDs, k.textureDimensions, k.textureBindPoints, textureSamplers, k.inCount, k.inBuffers,
                                  k.inBindPoints, inCounters, k.outCount, k.outTextures, k.outBuffers, outBindings, outCounters);
    return true;
}

// Buffers this kernel does not bind stay dirty for one that does. With mask 5 (buffers 0 and 2)
// and a kernel that binds only buffer 0, the mask becomes 4.
void ComputeShader::ClearBoundDirtyBits(const ComputeKernelRuntime& kernel)
{
    for (int32_t i = 0; i < m_ConstantBufferCount; ++i)
        if (kernel.cbBindPoints[i] >= 0)
            m_DirtyMask &= ~(1u << i);
}

bool ComputeShader::Dispatch(uint32_t kernel, uint32_t x, uint32_t y, uint32_t z)
{
    if (!PrepareDispatch(kernel))
        return false;
    GetMainGfxDevice()->DispatchComputeProgram(m_Kernels[kernel].program, x, y, z);
    // Done only once a dispatch was issued. When PrepareDispatch refuses, the bits stay set and
    // the pending values go out with a later dispatch.
    ClearBoundDirtyBits(m_Kernels[kernel]);
    return true;
}

// Differs from Dispatch only in the source of the group counts: they are taken from the arguments
// buffer at the given offset, so no count passes through here.
bool ComputeShader::DispatchIndirect(uint32_t kernel, ComputeBufferID arguments, uint32_t offset)
{
    if (!PrepareDispatch(kernel))
        return false;
    GetMainGfxDevice()->DispatchComputeProgramIndirect(m_Kernels[kernel].program, arguments, offset);
    ClearBoundDirtyBits(m_Kernels[kernel]);
    return true;
}

void RegisterComputeShaderClass() { RegisterObjectClass<ComputeShader>("ComputeShader", ComputeShader::kClassID); }
