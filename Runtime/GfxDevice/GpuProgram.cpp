/*
 * Collects the parameters of a GPU program into a ProgramParamLayout and writes their values as
 * one byte stream. The Add methods fill the layout, FinishParams then sorts the value lists and
 * computes a buffer size, and only after that may values be written, because the stream names
 * parameters by their position in the lists. The stream holds the globals, a section per constant
 * buffer, the textures and then pairs of position and buffer ID. The rest are process-wide hooks
 * for destroying and preparing shaders, a test for program kinds the current renderer cannot use,
 * and helpers for shader source text and names.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <atomic>
#include <cstring>

GpuProgram::GpuProgram()
{
    for (int32_t& b : m_Bindings)
        b = -1;
}

namespace gpuprogram_detail
{
// Copies the bytes with memcpy, so the end of the stream need not be aligned. The resize may move
// the storage, which is why callers keep offsets into it and not pointers.
void AppendU32(std::vector<uint8_t>& out, uint32_t v)
{
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &v, 4);
}

bool IsBuiltinName(int nameID) { return FastPropertyName(nameID).IsBuiltin(); }
int NameID(const char* name) { return FastPropertyName::IndexOf(name).index; }

// Records where in the stream a value lies, if the source says it can be patched later. A single
// unpatchable value sets the flag for the whole set of notes, and nothing here clears it. Without
// notes the source isn't asked at all.
void Note(ParamValueSource& source, ParamValueNotes* notes, int nameID, ParamValueNoteKind kind, int32_t dimension, size_t at, uint32_t count,
          uint32_t textureUnit = 0, uint32_t samplerUnit = 0)
{
    if (notes == nullptr)
        return;
    ParamValueNote note;
    note.kind = kind;
    note.offset = static_cast<uint32_t>(at);
    note.count = count;
    note.textureUnit = textureUnit;
    note.samplerUnit = samplerUnit;
    switch (source.GetValueOrigin(nameID, kind, dimension, note))
    {
    case kParamValueNoted: notes->notes.push_back(note); break;
    case kParamValueUnpatchable: notes->unpatchable = true; break;
    case kParamValueFixed: break;
    }
}

// onlyHeld: parameters the source holds no element of are left out (no header).
void WriteList(const ValueParameterList& list, ParamValueSource& source, std::vector<uint8_t>& out, bool onlyHeld = false,
               ParamValueNotes* notes = nullptr)
{
    for (size_t i = 0; i < list.values.size(); ++i)
    {
        const ValueParameter& p = list.values[i];
        // Bit 0 of the flags marks a matrix. A vector takes 16 bytes whatever its width, so a
        // two-column value uses as much room as a four-column one. FinishList counts with the same
        // sizes, and the two must change together.
        const uint32_t elementBytes = (p.flags & 1) ? 64 : (p.columns > 1 ? 16 : 4);
        // An array size of 0 means a plain value, written as one element.
        const int count = std::max(p.arraySize, 1);
        const uint8_t* data = nullptr;
        // A source with more elements than the parameter declares is cut to the declared count, so
        // the copy below stays inside the room reserved for it.
        const int found = std::min(source.GetValue(p.nameID, p, &data), count);
        if (onlyHeld && (found <= 0 || data == nullptr))
            continue;
        // The header has the element count in the high 16 bits and the position in the list in the
        // low 16. A three-element array at position 5 gives 0x00030005. The position depends on
        // the sorted order, so the list must not be sorted again between writing and reading.
        AppendU32(out, (static_cast<uint32_t>(count) << 16) | static_cast<uint32_t>(i));
        // Taken after the header, so the offset in a note points at the first byte of the value
        // itself.
        const size_t at = out.size();
        // Elements the source lacks stay zero: with 2 of 4 vectors held, 32 bytes are copied and
        // 32 remain zero.
        out.resize(at + elementBytes * count, 0);
        if (found > 0 && data != nullptr)
            std::memcpy(out.data() + at, data, elementBytes * found);
        const ParamValueNoteKind kind = (p.flags & 1) ? kParamNoteMatrix : (p.columns > 1 ? kParamNoteVector : kParamNoteFloat);
        Note(source, notes, p.nameID, kind, -1, at, static_cast<uint32_t>(count));
    }
    // Written for an empty list too, so the number of sections depends on the layout alone and not
    // on the values held.
    AppendU32(out, kParamBufferSectionEnd);
}
} // namespace gpuprogram_detail

// An index outside the existing buffers, such as the -1 used for "no buffer", selects the globals.
// The reference may dangle once another constant buffer is added, since that can move the vector's
// elements.
ValueParameterList& ProgramParamLayout::ListFor(int constantBuffer)
{
    if (constantBuffer >= 0 && constantBuffer < static_cast<int>(m_ConstantBuffers.size()))
        return m_ConstantBuffers[constantBuffer].params;
    return m_Globals;
}

// Names are appended as they come, so a name added twice is listed twice. Built-in names are left
// out.
static void NoteUsedName(int nameID, std::vector<int>* usedNames)
{
    if (usedNames != nullptr && !gpuprogram_detail::IsBuiltinName(nameID))
        usedNames->push_back(nameID);
}

void ProgramParamLayout::AddValueParam(const char* name, int index, int arraySize, int dataType, int columns, int constantBuffer,
                                       std::vector<int>* usedNames)
{
    const int nameID = gpuprogram_detail::NameID(name);
    ListFor(constantBuffer).values.push_back(ValueParameter{ nameID, index, arraySize, dataType, 1, static_cast<uint8_t>(columns), 0 });
    NoteUsedName(nameID, usedNames);
}

void ProgramParamLayout::AddMatrixParam(const char* name, int index, int arraySize, int dataType, int rows, int columns, int constantBuffer,
                                        uint32_t flags, std::vector<int>* usedNames)
{
    const int nameID = gpuprogram_detail::NameID(name);
    int perDraw = 0;
    // A built-in per-draw matrix gets its binding stored in a slot of its own. The two world
    // matrices stop there and appear neither in a value list nor in usedNames; the other built-in
    // ones go on to be listed like an ordinary matrix.
    if (FindBuiltinPerDrawMatrix(name, &perDraw))
    {
        BuiltinMatrixBinding& b = m_BuiltinMatrices[perDraw];
        b.location = index;
        b.rows = static_cast<uint16_t>(rows);
        b.columns = static_cast<uint16_t>(columns);
        // Name ID in the high half, constant buffer in the low half: name 0x12 in buffer 2 gives
        // 0x00120002. A buffer of -1 is stored as 0xFFFF. Both have to fit in 16 bits.
        b.constantBufferAndName = (static_cast<uint32_t>(nameID) << 16) | (static_cast<uint32_t>(constantBuffer) & 0xFFFF);
        b.flags = (flags & 2) ? 1 : 0;
        // The device sets the world matrices itself on every draw.
        if (perDraw == kPerDrawObjectToWorld || perDraw == kPerDrawWorldToObject)
            return;
    }
    // Bit 0 is set here for every matrix, and WriteList and FinishList rely on it to tell a matrix
    // from a vector. Of the caller's flags only bit 1 is kept.
    ListFor(constantBuffer)
        .values.push_back(ValueParameter{ nameID, index, arraySize, dataType, static_cast<uint8_t>(rows), static_cast<uint8_t>(columns),
                                          static_cast<uint8_t>(1 | (flags & 2)) });
    NoteUsedName(nameID, usedNames);
}

void ProgramParamLayout::AddTextureParam(const char* name, int index, int samplerIndex, int dim, std::vector<int>* usedNames)
{
    const int nameID = gpuprogram_detail::NameID(name);
    m_Textures.push_back(TextureParameter{ nameID, index, samplerIndex, dim });
    NoteUsedName(nameID, usedNames);
}

void ProgramParamLayout::AddBufferParam(const char* name, int index, int size, std::vector<int>* usedNames)
{
    const int nameID = gpuprogram_detail::NameID(name);
    m_Buffers.push_back(BufferParameter{ nameID, index, size });
    NoteUsedName(nameID, usedNames);
}

// The place in this vector matters beyond the layout: the value stream identifies a random write
// by it, not by its shader index.
void ProgramParamLayout::AddRandomWriteParam(const char* name, int index, std::vector<int>* usedNames, int extra0, int extra1)
{
    const int nameID = gpuprogram_detail::NameID(name);
    m_RandomWrites.push_back(RandomWriteParameter{ nameID, index, extra0, extra1 });
    NoteUsedName(nameID, usedNames);
}

// The returned index is what the other Add methods take as constantBuffer. Buffers are only ever
// appended here, so it stays valid as more are added.
int ProgramParamLayout::AddConstantBuffer(const char* name, int size, int bindIndex, bool isInstancing)
{
    ConstantBufferParameters cb;
    cb.nameID = gpuprogram_detail::NameID(name);
    cb.size = size;
    cb.bindIndex = bindIndex;
    cb.isInstancing = isInstancing;
    m_ConstantBuffers.push_back(cb);
    return static_cast<int>(m_ConstantBuffers.size()) - 1;
}

static uint32_t FinishList(ValueParameterList& list)
{
    // Orders by shape: value parameters have one row, so scalars come first, then wider vectors,
    // then 4x4 matrices. The sort is stable, so parameters of equal shape keep the order in which
    // they were added.
    std::stable_sort(list.values.begin(), list.values.end(), [](const ValueParameter& a, const ValueParameter& b) {
        if (a.rows != b.rows)
            return a.rows < b.rows;
        if (a.columns != b.columns)
            return a.columns < b.columns;
        return (a.flags & 1) < (b.flags & 1);
    });
    // The counts start from zero again, so finishing a list a second time does not double them.
    list.scalarCount = list.vectorCount = list.matrixCount = 0;
    uint32_t size = 0;
    for (const ValueParameter& p : list.values)
    {
        const uint32_t n = static_cast<uint32_t>(p.arraySize);
        if (p.flags & 1)
        {
            list.matrixCount++;
            // Each parameter costs a 4-byte header plus its elements, and size 0 counts as one
            // element: 64 + 4 = 68 for a matrix, 16 + 4 = 20 for a vector, 4 + 4 = 8 for a scalar.
            // An array of three vectors needs 16 * 3 + 4 = 52.
            size += n == 0 ? 68 : 64 * n + 4;
        }
        else if (p.columns == 1)
        {
            list.scalarCount++;
            size += n == 0 ? 8 : 4 * n + 4;
        }
        else
        {
            list.vectorCount++;
            size += n == 0 ? 20 : 16 * n + 4;
        }
    }
    // The last 4 bytes are for the section end mark.
    return size + 4;
}

void ProgramParamLayout::FinishParams()
{
    uint32_t size = FinishList(m_Globals);
    // A buffer bound as a whole writes no values, only its end mark. Its parameter list is not
    // sorted or counted either.
    for (ConstantBufferParameters& cb : m_ConstantBuffers)
        size += cb.boundAsWhole ? 4 : FinishList(cb.params);
    // The closing 8 bytes are the texture count in front of the bindings and the end mark after
    // the last pair.
    size += 12 * static_cast<uint32_t>(m_Textures.size()) + 20 * static_cast<uint32_t>(m_RandomWrites.size()) + 8 * static_cast<uint32_t>(m_Buffers.size()) + 8;
    m_ValueBufferSize = size;
}

// The storage buffers' pairs follow the random-write pairs, their positions going on from the
// random-write list's end, so a reader that knows only random writes stops before them.
static void WriteBufferBindings(const ProgramParamLayout& layout, ParamValueSource& source, std::vector<uint8_t>& out, bool heldOnly,
                                ParamValueNotes* notes = nullptr)
{
    using namespace gpuprogram_detail;
    for (size_t i = 0; i < layout.m_Buffers.size(); ++i)
    {
        const ComputeBufferID buffer = source.GetBuffer(layout.m_Buffers[i].nameID);
        // A skipped buffer leaves a gap and does not shift the others, because the position is
        // computed from i. With 2 random writes and only the second storage buffer held, the
        // single pair has position 2 + 1 = 3.
        if (heldOnly && buffer == 0)
            continue;
        AppendU32(out, static_cast<uint32_t>(layout.m_RandomWrites.size() + i));
        // Called between the two appends on purpose: out.size() is then the offset of the buffer
        // ID, the part that can be patched, and not of the position.
        Note(source, notes, layout.m_Buffers[i].nameID, kParamNoteBuffer, -1, out.size(), 1);
        AppendU32(out, static_cast<uint32_t>(buffer));
    }
}

void WriteParamValues(const ProgramParamLayout& layout, ParamValueSource& source, std::vector<uint8_t>& out, ParamValueNotes* notes)
{
    using namespace gpuprogram_detail;
    // Appends to out without clearing it, so note offsets count from the start of out, including
    // whatever it already held.
    WriteList(layout.m_Globals, source, out, false, notes);
    for (const ConstantBufferParameters& cb : layout.m_ConstantBuffers)
    {
        // The end mark keeps one section per constant buffer, so the sections after it still line
        // up with the layout.
        if (cb.boundAsWhole)
            AppendU32(out, kParamBufferSectionEnd);
        else
            WriteList(cb.params, source, out, false, notes);
    }
    AppendU32(out, static_cast<uint32_t>(layout.m_Textures.size()));
    for (const TextureParameter& t : layout.m_Textures)
    {
        // Starts with texture ID 0. The result of GetTextureSlot is ignored below, so a slot the
        // source does not fill is still written and the count above remains right.
        GfxTextureBinding binding{ static_cast<uint32_t>(t.index), static_cast<uint32_t>(t.samplerIndex), 0 };
        source.GetTextureSlot(t, binding);
        const size_t at = out.size();
        out.resize(at + sizeof(binding));
        std::memcpy(out.data() + at, &binding, sizeof(binding));
        Note(source, notes, t.nameID, kParamNoteTexture, t.dim, at, 1, static_cast<uint32_t>(t.index), static_cast<uint32_t>(t.samplerIndex));
    }
    for (size_t i = 0; i < layout.m_RandomWrites.size(); ++i)
    {
        AppendU32(out, static_cast<uint32_t>(i));
        Note(source, notes, layout.m_RandomWrites[i].nameID, kParamNoteBuffer, -1, out.size(), 1);
        AppendU32(out, static_cast<uint32_t>(source.GetBuffer(layout.m_RandomWrites[i].nameID)));
    }
    WriteBufferBindings(layout, source, out, false, notes);
    // Stands where the next pair's position would be and so ends the pairs.
    AppendU32(out, 0xFFFFFFFFu);
}

// Writes the same stream with only what the source holds: values, textures and buffers it lacks
// are left out instead of being written as zero. The sections and end marks remain, so the shape
// is that of WriteParamValues. No notes are taken.
void WriteParamValuesFromSheet(const ProgramParamLayout& layout, ParamValueSource& source, std::vector<uint8_t>& out)
{
    using namespace gpuprogram_detail;
    WriteList(layout.m_Globals, source, out, true);
    for (const ConstantBufferParameters& cb : layout.m_ConstantBuffers)
    {
        if (cb.boundAsWhole)
            AppendU32(out, kParamBufferSectionEnd);
        else
            WriteList(cb.params, source, out, true);
    }
    // The count comes before the bindings in the stream, so the held ones are gathered first.
    std::vector<GfxTextureBinding> held;
    for (const TextureParameter& t : layout.m_Textures)
    {
        GfxTextureBinding binding{ static_cast<uint32_t>(t.index), static_cast<uint32_t>(t.samplerIndex), 0 };
        if (source.GetTextureSlot(t, binding) && binding.textureID != 0)
            held.push_back(binding);
    }
    AppendU32(out, static_cast<uint32_t>(held.size()));
    const size_t at = out.size();
    out.resize(at + held.size() * sizeof(GfxTextureBinding));
    if (!held.empty())
        std::memcpy(out.data() + at, held.data(), held.size() * sizeof(GfxTextureBinding));
    for (size_t i = 0; i < layout.m_RandomWrites.size(); ++i)
        if (const ComputeBufferID buffer = source.GetBuffer(layout.m_RandomWrites[i].nameID))
        {
            // Writes the original index, so a buffer keeps its position even when earlier ones are
            // missing.
            AppendU32(out, static_cast<uint32_t>(i));
            AppendU32(out, static_cast<uint32_t>(buffer));
        }
    WriteBufferBindings(layout, source, out, true);
    AppendU32(out, 0xFFFFFFFFu);
}

// Expects position at the texture count, just after the last constant buffer section. Returns the
// address behind the bindings, where the buffer pairs begin. With a count of zero the device is
// not called and the result is 4 bytes further on.
const uint8_t* ApplyTextureBindings(const uint8_t* position, GfxDevice& device, ShaderType stage)
{
    uint32_t count = 0;
    std::memcpy(&count, position, 4);
    position += 4;
    if (count > 0)
    {
        // The bindings are copied out: the buffer's 4-byte alignment does not promise theirs.
        std::vector<GfxTextureBinding> bindings(count);
        std::memcpy(bindings.data(), position, count * sizeof(GfxTextureBinding));
        device.SetTextures(stage, static_cast<int>(count), bindings.data());
    }
    return position + count * sizeof(GfxTextureBinding);
}

std::vector<uint32_t> ComputeValueOffsets(std::vector<int>& offsets, const ProgramParamLayout& layout)
{
    offsets.clear();
    int total = 0;
    auto add = [&](const ValueParameterList& list) {
        for (const ValueParameter& p : list.values)
        {
            offsets.push_back(total);
            // Offsets count 32-bit values packed without padding, unlike the value stream, where a
            // vector always takes 16 bytes. A three-column vector followed by an array of two
            // four-column ones gets offsets 0 and 3, with a total of 3 + 4 * 2 = 11. Offsets
            // follow the lists' order, globals first, so the layout must be finished before this
            // is called.
            total += static_cast<int>(p.rows) * p.columns * std::max(p.arraySize, 1);
        }
    };
    add(layout.m_Globals);
    for (const ConstantBufferParameters& cb : layout.m_ConstantBuffers)
        add(cb.params);
    // The NaN pattern equals no value a caller sends, so every first upload counts as a change.
    return std::vector<uint32_t>(static_cast<size_t>(total), 0x7FC00000u);
}

namespace gpuprogram_detail
{
// Atomic, so the hook can be installed on one thread while another reads it.
std::atomic<SubProgramDestroyer> s_SubProgramDestroyer{ nullptr };
}

void SetSubProgramDestroyer(SubProgramDestroyer destroyer) { gpuprogram_detail::s_SubProgramDestroyer.store(destroyer); }

namespace gpuprogram_detail
{
std::atomic<ThreadableShaderPreparer> s_ThreadableShaderPreparer{ nullptr };
}

void SetThreadableShaderPreparer(ThreadableShaderPreparer preparer) { gpuprogram_detail::s_ThreadableShaderPreparer.store(preparer); }
ThreadableShaderPreparer GetThreadableShaderPreparer() { return gpuprogram_detail::s_ThreadableShaderPreparer.load(); }

// Returns false and leaves out untouched if no preparer is installed. The pointer is loaded once,
// so the one tested is also the one called, even if another thread replaces it in between.
bool PrepareThreadableShaders(const ShaderPass& pass, const ShaderPropertySheet* sheet, const void* extraData, PreparedShaderStages& out)
{
    const ThreadableShaderPreparer prepare = gpuprogram_detail::s_ThreadableShaderPreparer.load();
    if (prepare == nullptr)
        return false;
    prepare(pass, sheet, extraData, out);
    return true;
}

void DestroySubProgramNow(ShaderLab::SubProgram* subProgram)
{
    const SubProgramDestroyer destroy = gpuprogram_detail::s_SubProgramDestroyer.load();
    // Without an installed destroyer the call does nothing, and the sub-program is left as it was.
    if (subProgram != nullptr && destroy != nullptr)
        destroy(subProgram);
}

bool IsGpuProgramKindSkipped(int kind)
{
    GfxDevice* device = GetMainGfxDevice();
    const RendererKind r = device != nullptr ? device->GetRenderer() : kRendererNone;
    // Without a device or renderer nothing can be ruled out, so no kind is skipped. This comes
    // first, which means that even kGpuProgramNone is kept in that case.
    if (r == kRendererNone)
        return false;
    if (kind == kGpuProgramNone)
        return true;
    if (kind >= kGpuProgramGLSLFirst && kind <= kGpuProgramGLSLLast)
    {
        if (r != kRendererOpenGLES20 && r != kRendererOpenGLES3x && r != kRendererOpenGLCore)
            return true;
        const GraphicsCapabilities& caps = GetGraphicsCapabilities();
        // A GL renderer alone is not enough: the exact GLSL kind must be among the shader targets
        // listed in the capabilities.
        for (int i = 0; i < caps.shaderTargetCount; ++i)
            if (caps.shaderTargets[i] == kind)
                return false;
        return true;
    }
    if (kind >= kGpuProgramOtherFirst && kind <= kGpuProgramOtherLast)
        return true;
    if (kind == kGpuProgramMetalVS || kind == kGpuProgramMetalFS)
        return r != kRendererMetal;
    if (kind == kGpuProgramOther25)
        return true;
    // A kind that none of the tests above names is kept.
    return false;
}

static bool IsIfdefSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// Returns the bodies of all blocks opened by "#ifdef symbol", joined in order; remainder, if
// given, receives the text around them without the two directives. For symbol A and "x\n#ifdef
// A\ny\n#endif\nz" the result is "\ny\n" and the remainder "x\n\nz". The remainder must not be the
// source string itself, since it is cleared before the source is read.
std::string ExtractIfdefBlocks(const std::string& symbol, const std::string& source, std::string* remainder)
{
    const std::string marker = "#ifdef " + symbol;
    std::string result;
    if (remainder != nullptr)
        remainder->clear();
    size_t searchFrom = 0;
    size_t copiedUpTo = 0; // end of the previous block's "#endif" (or the start)
    bool found = false;
    for (;;)
    {
        size_t at = source.find(marker, searchFrom);
        if (at == std::string::npos)
            break;
        const size_t bodyStart = at + marker.size();
        // The symbol has to end here: a search for "#ifdef FOO" also finds "#ifdef FOO_BAR". Such
        // a hit moves only searchFrom, so its text is still copied to the remainder later.
        if (bodyStart >= source.size() || !IsIfdefSpace(source[bodyStart]))
        {
            searchFrom = bodyStart;
            continue;
        }
        int depth = 1;
        size_t pos = bodyStart;
        size_t endifAt = std::string::npos;
        while (depth > 0)
        {
            const size_t nextEndif = source.find("#endif", pos);
            if (nextEndif == std::string::npos)
                break;
            // "#if" is also the start of "#ifdef" and "#ifndef", so any nested conditional raises
            // the depth, and its "#endif" is not taken for the end of the outer block.
            const size_t nextIf = source.find("#if", pos);
            if (nextIf != std::string::npos && nextIf < nextEndif)
            {
                depth++;
                pos = nextIf + 3;
                continue;
            }
            depth--;
            endifAt = nextEndif;
            pos = nextEndif + 6;
        }
        // Blocks found earlier are kept; the unterminated one goes to the remainder, directive
        // included, with the rest of the source.
        if (depth > 0 || endifAt == std::string::npos)
            break; // an unterminated block is not a block
        found = true;
        result.append(source, bodyStart, endifAt - bodyStart);
        if (remainder != nullptr)
            remainder->append(source, copiedUpTo, at - copiedUpTo);
        // 6 is the length of "#endif", so neither result nor remainder receives the directive.
        copiedUpTo = endifAt + 6;
        searchFrom = copiedUpTo;
    }
    if (remainder != nullptr)
    {
        if (!found)
            *remainder = source;
        else
            remainder->append(source, copiedUpTo, std::string::npos);
    }
    return result;
}

bool IsArrayParamName(const char* name, int length, int arraySize, bool* endsWithZeroIndex)
{
    // At least 4 characters, so that something stands before the "[0]". For "_Tint[0]" with length
    // 8 the comparison starts at character 5. The caller's length decides where the name ends, and
    // a wrong one looks in the wrong place.
    const bool zero = length >= 4 && std::strncmp(name + length - 3, "[0]", 3) == 0;
    if (endsWithZeroIndex != nullptr)
        *endsWithZeroIndex = zero;
    // A name ending in "[0]" counts as an array even when its size is 1.
    return zero || arraySize > 1;
}
