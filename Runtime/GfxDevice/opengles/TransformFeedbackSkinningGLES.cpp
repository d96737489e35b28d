/*
 * Runs skinning in two steps that meet in a pose buffer: WritePoses copies bone rows into it
 * through an upload method, and Skin queues a job that pairs the poses with a program generated
 * for its vertex layout. Flush then draws the queued jobs as points with rasterisation off and
 * captures the vertex shader's outputs in the destination buffer. The generated shader, the
 * program key and RunJob have to agree on attribute order, output order and padded bone count.
 * Programs are cached until Shutdown, while jobs hold plain pointers that must stay valid until
 * the flush.
 */
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <cstring>

namespace tfskinning_detail
{
// Twelve floats per bone are three vec4 rows, or 48 bytes, the figure UniformBlockFits divides by.
enum
{
    kTFUsageConstants = 8,
    kGLFormatRGBA32Float = 27, // the bone texture's GLES format
    kTFFloatsPerBone = 12,
};

// Four components make one vec4; ten vec4 are held back and each bone takes three. With 1024
// components this gives (256 - 10) / 3 = 82.
int UniformBoneLimit() { return (GetGraphicsCapabilities().gl.maxVertexUniformComponents / 4 - 10) / 3; }
// A block of 4224 bytes holds exactly 88 bones of 48 bytes; one byte less holds 87.
bool UniformBlockFits(int bones)
{
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    return c.hasUniformBuffers && c.maxUniformBlockSize / 48 >= bones;
}
} // namespace tfskinning_detail

using namespace tfskinning_detail;

// ---- Upload methods

float* UniformTFMethod::Reserve(int floatCount)
{
    // The pointer handed out stays valid until the next Reserve resizes the vector. The floats are
    // kept on the CPU and sent at every Bind, which is why Commit has nothing to do here.
    m_Floats.resize(static_cast<size_t>(floatCount));
    return m_Floats.data();
}
// glUniform4fv writes to the program in use, so RunJob calls UseProgram first. The count is in
// vec4: 8 bones are 96 floats, or 24 vec4. A location of -1, meaning the uniform was not found,
// skips the upload.
void UniformTFMethod::Bind(int location)
{
    if (location >= 0 && !m_Floats.empty())
        m_Device.GetGL().gl.glUniform4fv(location, static_cast<GLsizei>(m_Floats.size() / 4), m_Floats.data());
}
// The limit itself is refused, matching the test WritePoses uses to choose this method.
bool UniformTFMethod::SupportsBoneCount(int boneCount) const { return boneCount < UniformBoneLimit(); }

// m_Mapped is true only between a Reserve that succeeded and its Commit, so a buffer destroyed in
// that gap is unmapped before it is released.
UniformBufferTFMethod::~UniformBufferTFMethod()
{
    if (m_Buffer != nullptr)
    {
        if (m_Mapped)
            m_Buffer->Unmap();
        m_Buffer->Release();
    }
}
float* UniformBufferTFMethod::Reserve(int floatCount)
{
    const uint64_t bytes = static_cast<uint64_t>(floatCount) * 4;
    // A buffer still in use, or of another size, is exchanged for a new one, so that writing new
    // poses neither waits for nor disturbs an earlier draw.
    if (m_Buffer != nullptr && (m_Buffer->IsInUse() || m_Buffer->GetSize() != bytes))
    {
        m_Buffer->Release();
        m_Buffer = nullptr;
    }
    if (m_Buffer == nullptr)
        m_Buffer = GetDataBufferPool().Acquire(bytes, kTFUsageConstants, false);
    // Invalidating the whole buffer lets the driver drop the old contents, so nothing from the
    // previous pose can be relied on after this call.
    void* p = m_Buffer->Map(0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    // A failed map returns null to WritePoses, which then skips the copy, and the cleared flag
    // turns the following Commit into a no-op.
    m_Mapped = p != nullptr;
    return static_cast<float*>(p);
}
// GL does not let a draw read a buffer that is mapped this way, so the unmapping has to come
// before the job runs.
void UniformBufferTFMethod::Commit()
{
    if (m_Buffer == nullptr || !m_Mapped)
        return;
    m_Buffer->Unmap();
    m_Mapped = false;
    m_Buffer->MarkWritten();
}
// The binding is the 0 stored in ProgramEntry::bones, the same point the program's MtxBlock was
// tied to when it was built.
void UniformBufferTFMethod::Bind(int binding)
{
    if (m_Buffer != nullptr)
        m_Device.GetGL().BindUniformBuffer(binding, m_Buffer->GetName());
}
// Records the draw on the buffer for the IsInUse test in the next Reserve.
void UniformBufferTFMethod::AfterDraw()
{
    if (m_Buffer != nullptr)
        m_Buffer->MarkUsed();
}
bool UniformBufferTFMethod::SupportsBoneCount(int boneCount) const { return UniformBlockFits(boneCount); }

TextureTFMethod::TextureTFMethod(GfxDeviceGLES& device) : TFMethod(device, kTFMethodTexture)
{
    // Only names are made here; each texture gets its storage the first time Commit reaches it.
    device.GetGL().gl.glGenTextures(3, m_Textures);
}
TextureTFMethod::~TextureTFMethod()
{
    for (GLuint& t : m_Textures)
        if (t != 0)
            m_Device.GetGL().DeleteTexture(t);
}
float* TextureTFMethod::Reserve(int floatCount)
{
    // One row of texels per bone: 96 floats give 8 rows.
    m_BoneCount = floatCount / kTFFloatsPerBone;
    m_Floats.resize(static_cast<size_t>(floatCount));
    return m_Floats.data();
}
void TextureTFMethod::Commit()
{
    GLInterfaceGLES& gl = m_Device.GetGL();
    const GLFormatDescGLES& f = gl.Format(kGLFormatRGBA32Float);
    // The texture has to be bound before the upload, since the glTex calls below act on whatever
    // is bound to the target.
    m_Device.SetTexture(m_Textures[m_Current], GL_TEXTURE_2D, 0, 0);
    if (m_AllocatedHeight[m_Current] < m_BoneCount)
    {
        // Three texels a row (one per bone row), one row per bone.
        gl.gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.internalFormat), 3, m_BoneCount, 0, f.format, f.type, m_Floats.data());
        // The default minifying filter expects mipmaps, and a texture without them would count as
        // incomplete. Nearest filtering also keeps the rows of neighbouring bones from blending.
        // These settings belong to the texture object, so setting them along with the storage is
        // enough.
        gl.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        m_AllocatedHeight[m_Current] = m_BoneCount;
    }
    else if (m_BoneCount > 0)
        gl.gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, m_BoneCount, f.format, f.type, m_Floats.data());
}
void TextureTFMethod::Bind(int unit) { m_Device.SetTexture(m_Textures[m_Current], GL_TEXTURE_2D, unit < 0 ? 0 : unit, 0); }
// Moves on from the texture just drawn with, in the order 0, 1, 2, 0, so that the next Commit
// writes to one this draw does not read.
void TextureTFMethod::AfterDraw()
{
    m_Device.SetTexture(0, GL_TEXTURE_2D, 0, 0);
    m_Current = (m_Current + 1) % 3;
}
// Bones are stacked as rows, so the texture's height is what limits them.
bool TextureTFMethod::SupportsBoneCount(int boneCount) const { return boneCount <= GetGraphicsCapabilities().maxTextureSize; }

// ---- Poses

void TransformFeedbackSkinningGLES::WritePoses(TransformFeedbackSkinPoseBuffer& buffer, const SkinningRequest& request)
{
    // The bones may still be being written by the work behind the fence, so it has to finish
    // before they are read below.
    if (request.fence.HasFence())
        SyncFence(request.fence);
    const int n = std::max(request.boneCount, 0);
    // Rounds up to a multiple of 8: 3 becomes 8, 8 stays 8, 81 becomes 88. The padded count is
    // part of the shader text and the program key, so rounding lets skeletons of similar size
    // share a program.
    const int padded = (n + 7) & ~7;
    // The method is replaced only when the new count no longer fits it. A buffer that shrinks from
    // 88 bones to 8 therefore keeps its uniform block even though plain uniforms would do.
    if (padded != buffer.m_BoneCount && buffer.m_Method != nullptr && !buffer.m_Method->SupportsBoneCount(padded))
    {
        delete buffer.m_Method;
        buffer.m_Method = nullptr;
    }
    if (buffer.m_Method == nullptr)
    {
        // Tries uniforms, then a block, then a texture. With 1024 components, 80 bones pass the
        // test against 82, while 88 go on to the block test.
        if (padded < UniformBoneLimit())
            buffer.m_Method = new UniformTFMethod(m_Device);
        else if (UniformBlockFits(padded))
            buffer.m_Method = new UniformBufferTFMethod(m_Device);
        else
            buffer.m_Method = new TextureTFMethod(m_Device);
    }
    // Stored only now because the test above compares against the previous count.
    buffer.m_BoneCount = padded;
    float* out = buffer.m_Method->Reserve(padded * kTFFloatsPerBone);
    if (out != nullptr && request.bones != nullptr)
    {
        // Only the real bones are copied. The padding entries are left as Reserve gave them, so
        // vertex indices have to stay below request.boneCount.
        for (int b = 0; b < std::min(padded, n); ++b)
        {
            const float* m = request.bones[b].GetPtr(); // column-major
            // Transposes the matrix into rows and drops the bottom one, which the shader supplies
            // as a constant. The x translation, for example, is row 0, column 3: it is read from
            // m[12] and lands in out[3] of its bone.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    out[b * kTFFloatsPerBone + r * 4 + c] = m[c * 4 + r];
        }
    }
    buffer.m_Method->Commit();
    // Comes last because the callback may free the request along with its bones; neither is
    // touched afterwards.
    if (request.release != nullptr)
        request.release(&request);
}

// ---- Programs

uint64_t TransformFeedbackSkinningGLES::ProgramKey(uint32_t channelFlags, int bonesPerVertex, int methodKind, int paddedBones)
{
    // The fields occupy separate bit ranges, so adding them works like OR: flags below bit 16,
    // bones per vertex from 16, method from 19, padded bones from 25. Bones per vertex is at most
    // 4 and fits its three bits. Flags 3, two bones, the texture method and 16 padded bones give 3
    // + 131072 + 1048576 + 536870912.
    return static_cast<uint64_t>(channelFlags) + (static_cast<uint64_t>(bonesPerVertex) << 16) + (static_cast<uint64_t>(methodKind) << 19) +
           (static_cast<uint64_t>(paddedBones) << 25);
}

// OpenGL ES will not link a program without a fragment shader, so this minimal one is shared by
// all skinning programs. Its colour goes nowhere while rasterisation is discarded. ES also has no
// default float precision in fragment shaders, hence the extra line.
std::string TransformFeedbackSkinningGLES::FragmentShaderText(bool es)
{
    std::string s = std::string("#version ") + (es ? "300 es" : "150") + "\n" + "\n";
    if (es)
        s += "precision lowp float;\n";
    s += "out vec4 outcol;\n";
    s += "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    return s;
}

std::string TransformFeedbackSkinningGLES::VertexShaderText(bool es, int paddedBones, int bonesPerVertex, uint32_t channelFlags, int methodKind)
{
    const bool normals = (channelFlags & kSkinHasNormals) != 0;
    const bool tangents = (channelFlags & kSkinHasTangents) != 0;
    const std::string precision = es ? " highp " : " ";
    // GLSL wants the version directive ahead of everything else, and extension directives ahead of
    // the declarations.
    std::string s = std::string("#version ") + (es ? "300 es\n" : "150\n") + "\n";
    if (!es)
        s += "#extension GL_ARB_explicit_attrib_location : enable\n";
    // half_texel moves the lookup to the middle of a bone's row: with 8 bones, bone 2 is read at
    // 2/8 + 1/16 = 0.3125. Only the texture method uses these two constants.
    s += "const int max_bone_count = " + std::to_string(paddedBones) + ";\nconst" + precision +
         "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst" + precision + "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=" +
         "0" + ") in vec3 in_vertex;\n";
    // Locations are handed out without gaps, so they depend on the channels present. With normals,
    // four bones and tangents the order is position 0, normal 1, indices 2, weights 3, tangent 4;
    // without normals the later ones move down by one. RunJob counts the same way, and the two
    // must change together.
    int location = 1;
    if (normals)
        s += "layout(location=" + std::to_string(location++) + ") in vec3 in_normal;\n";
    // A single bone needs no weight, so that layout has an index attribute only.
    const char* indexType = bonesPerVertex == 2 ? "vec2" : (bonesPerVertex == 4 ? "vec4" : (es ? "highp float" : "float"));
    s += "layout(location=" + std::to_string(location++) + ") in " + indexType + " in_boneIndices;\n";
    if (bonesPerVertex == 2)
        s += "layout(location=" + std::to_string(location++) + ") in vec2 in_boneWeights;\n";
    else if (bonesPerVertex == 4)
        s += "layout(location=" + std::to_string(location++) + ") in vec4 in_boneWeights;\n";
    if (tangents)
        s += "layout(location=" + std::to_string(location++) + ") in vec4 in_tangent;\n";
    s += "out vec3 out_pos;\n";
    if (normals)
        s += "out vec3 out_normal;\n";
    if (tangents)
        s += "out vec4 out_tangent;\n";
    s += "\n";
    if (methodKind == kTFMethodUniform)
        s += "uniform vec4 bones[max_bone_count*3];\n";
    else if (methodKind == kTFMethodUniformBlock)
        s += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else
        s += "uniform sampler2D bones;\n";
    // mat4 takes its arguments as columns, so the stored bone rows become columns and the result
    // is the transposed matrix. That is why main puts the vector on the left of the product. In
    // the texture form, 0.166, 0.5 and 0.833 are the centres of the three texels in a row.
    s += "#define GET_MATRIX(idx) ";
    if (methodKind == kTFMethodUniform)
        s += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    else if (methodKind == kTFMethodUniformBlock)
        s += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else
        s += std::string("mat4(") + "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), " +
             "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), " +
             "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        // The first influence is added without a test because it initialises the sum. The others
        // are skipped at weight zero, so the index of an unused influence is not looked up.
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        s += "\tif(in_boneWeights[1] > 0.0)\n";
        s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (bonesPerVertex == 4)
        {
            s += "\tif(in_boneWeights[2] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n ";
            s += "\tif(in_boneWeights[3] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
        }
    }
    else
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    // Positions use w = 1 and pick up the translation; normals and tangents use w = 0 and do not.
    // Neither is normalised again, so a bone with scale 2 doubles a normal's length. The tangent's
    // own w passes through unchanged.
    s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    if (normals)
        s += "\tout_normal = ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix).xyz;\n";
    if (tangents)
        s += "\tout_tangent = vec4( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix).xyz, in_tangent.w);\n";
    s += "}\n";
    return s;
}

const TransformFeedbackSkinningGLES::ProgramEntry* TransformFeedbackSkinningGLES::FindOrBuildProgram(uint32_t channelFlags, int bonesPerVertex,
                                                                                                     int methodKind, int paddedBones)
{
    // A failed build returns null and adds nothing to the cache, so the next job with this key
    // tries again.
    const uint64_t key = ProgramKey(channelFlags, bonesPerVertex, methodKind, paddedBones);
    auto it = m_Programs.find(key);
    if (it != m_Programs.end())
        return &it->second;
    GLInterfaceGLES& gl = m_Device.GetGL();
    const bool es = IsGLESLevel(gl.m_Level);
    if (!m_FragmentShaderTried)
    {
        // The name from the first compilation stays in use, failed or not.
        m_FragmentShaderTried = true;
        m_FragmentShader = gl.CreateShader(4, FragmentShaderText(es).c_str());
        GLint ok = 0;
        gl.gl.glGetShaderiv(m_FragmentShader, GL_COMPILE_STATUS, &ok);
        if (ok != GL_TRUE)
        {
            PrintToConsole("ERROR: Unable to compile Transform Feedback fragment shader!\n");
            return nullptr;
        }
    }
    const std::string text = VertexShaderText(es, paddedBones, bonesPerVertex, channelFlags, methodKind);
    GLuint vs = gl.CreateShader(0, text.c_str());
    GLint ok = 0;
    gl.gl.glGetShaderiv(vs, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        PrintToConsole("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        gl.DeleteShader(vs);
        return nullptr;
    }
    GLuint program = gl.CreateProgram(vs, m_FragmentShader);
    // Outputs are captured in this order, packed into one buffer. RunJob's outStride adds up the
    // same channels: 12 bytes for positions, 12 for normals, 16 for tangents.
    const char* varyings[3];
    int varyingCount = 0;
    if (channelFlags & kSkinWritePositions)
        varyings[varyingCount++] = "out_pos";
    if (channelFlags & kSkinHasNormals)
        varyings[varyingCount++] = "out_normal";
    if (channelFlags & kSkinHasTangents)
        varyings[varyingCount++] = "out_tangent";
    // The list of captured outputs takes effect at link time, so it must be set before
    // LinkProgram.
    gl.gl.glTransformFeedbackVaryings(program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS);
    gl.LinkProgram(program);
    gl.gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        PrintToConsole("ERROR: Unable to link Transform Feedback shader!\n");
        gl.DeleteProgram(program);
        gl.DeleteShader(vs);
        return nullptr;
    }
    ProgramEntry entry;
    entry.program = program;
    entry.vertexShader = vs;
    if (methodKind == kTFMethodUniformBlock)
    {
        const GLuint block = gl.gl.glGetUniformBlockIndex(program, "MtxBlock");
        if (block != GL_INVALID_INDEX)
            gl.gl.glUniformBlockBinding(program, block, 0);
        entry.bones = 0;
    }
    else if (methodKind == kTFMethodTexture)
    {
        // glUniform1i sets a value in the program in use, so this one is made current first. The
        // sampler keeps unit 0 from then on, the unit that Bind later receives.
        gl.UseProgram(program);
        gl.gl.glUniform1i(gl.gl.glGetUniformLocation(program, "bones"), 0);
        entry.bones = 0;
    }
    else
        entry.bones = gl.gl.glGetUniformLocation(program, "bones");
    // Map nodes do not move when others are inserted, so a queued job can keep this address until
    // Shutdown clears the map.
    return &m_Programs.emplace(key, entry).first->second;
}

// ---- Jobs

void TransformFeedbackSkinningGLES::Skin(const VertexStreamBinding& source, BufferGLES* skinStream, TransformFeedbackSkinPoseBuffer* poses,
                                         BufferGLES* destination, int vertexCount, int bonesPerVertex, uint32_t channelFlags, bool flush)
{
    // Poses without a method have not been written yet. A request that fails these checks is
    // dropped without a message, but its flush flag still applies to the jobs already queued.
    if (poses != nullptr && poses->m_Method != nullptr && destination != nullptr && skinStream != nullptr && vertexCount > 0 &&
        (bonesPerVertex == 1 || bonesPerVertex == 2 || bonesPerVertex == 4))
    {
        // The program is looked up when the job is queued, using the padded bone count the poses
        // have at that moment.
        Job job{ FindOrBuildProgram(channelFlags, bonesPerVertex, poses->m_Method->GetKind(), poses->m_BoneCount),
                 source,
                 destination,
                 poses,
                 skinStream,
                 vertexCount,
                 bonesPerVertex,
                 channelFlags };
        // A job whose program could not be built is not drawn: its destination stays as it was.
        if (job.entry != nullptr)
            m_Jobs.emplace(job.entry->program, job);
    }
    if (flush)
        Flush();
}

// Jobs are ordered by program name, so those sharing a program run one after another. On return
// the queue is empty, including jobs that RunJob skipped.
void TransformFeedbackSkinningGLES::Flush()
{
    if (m_Jobs.empty())
        return;
    GLInterfaceGLES& gl = m_Device.GetGL();
    // Even with rasterisation discarded a draw needs the bound framebuffer to be complete.
    m_Device.GetFramebufferCache().ApplyPending();
    gl.gl.glEnable(GL_RASTERIZER_DISCARD);
    for (const auto& entry : m_Jobs)
        RunJob(entry.second);
    m_Jobs.clear();
    gl.gl.glDisable(GL_RASTERIZER_DISCARD);
    // Indexed uniform buffer bindings exist only where the device reports some, so the call is
    // left out elsewhere.
    if (GetGraphicsCapabilities().gl.maxUniformBufferBindings > 0)
        gl.BindUniformBuffer(0, 0);
    // The capture binding is set by a direct GL call, so the cached value has to be changed by
    // hand alongside it, as in RunJob. Clearing it frees the last destination to be read as a
    // vertex buffer.
    gl.m_Cache.transformFeedbackBuffers[0] = 0;
    gl.gl.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
}

void TransformFeedbackSkinningGLES::Shutdown()
{
    // Jobs point into m_Programs, so they go first. Without a current GL interface the names are
    // simply forgotten.
    m_Jobs.clear();
    GLInterfaceGLES* gl = GetCurrentGLInterface();
    if (gl != nullptr)
    {
        for (auto& entry : m_Programs)
        {
            // GL puts off deleting a program that is in use, and the cache would go on naming it,
            // so it is unbound first.
            if (gl->m_Cache.program == entry.second.program)
                gl->UseProgram(0);
            gl->DeleteProgram(entry.second.program);
            gl->DeleteShader(entry.second.vertexShader);
        }
        if (m_FragmentShader != 0)
            gl->DeleteShader(m_FragmentShader);
    }
    m_Programs.clear();
    m_FragmentShader = 0;
    m_FragmentShaderTried = false;
}

void TransformFeedbackSkinningGLES::RunJob(const Job& job)
{
    GLInterfaceGLES& gl = m_Device.GetGL();
    const bool normals = (job.channelFlags & kSkinHasNormals) != 0;
    const bool tangents = (job.channelFlags & kSkinHasTangents) != 0;
    BufferGLES* source = static_cast<BufferGLES*>(job.source.buffer);
    // A job without source or skin data ends here, before the destination is touched.
    if (source == nullptr || source->m_Data == nullptr || job.skinStream->m_Data == nullptr)
        return;

    // The destination holds what the varyings capture, interleaved, for every vertex.
    const uint64_t outStride = ((job.channelFlags & kSkinWritePositions) ? 12 : 0) + (normals ? 12 : 0) + (tangents ? 16 : 0);
    // Five vertices with positions and normals need 5 * 24 = 120 bytes, but the storage is not
    // made smaller than the size the buffer was created with.
    const uint64_t needed = std::max<uint64_t>(outStride * static_cast<uint64_t>(job.vertexCount), job.destination->m_Desc.size);
    BufferGLES* d = job.destination;
    // Storage that is too small or still in use is replaced rather than waited for; its old
    // contents are not copied over.
    if (d->m_Data != nullptr && (d->m_Data->GetSize() < needed || d->m_Data->IsInUse()))
    {
        d->m_Data->Release();
        d->m_Data = nullptr;
    }
    if (d->m_Data == nullptr)
        d->m_Data = GetDataBufferPool().Acquire(needed, d->m_Usage, false);
    d->m_Data->EnsureStorage(needed);
    gl.m_Cache.transformFeedbackBuffers[0] = d->m_Data->GetName();
    gl.gl.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, d->m_Data->GetName());

    gl.UseProgram(job.entry->program);
    job.poses->m_Method->Bind(job.entry->bones);

    // Attributes in the shader's location order: position, normal, bone indices, weights,
    // tangent. Indices are integers read as floats.
    const GLuint vertices = source->m_Data->GetName();
    const GLsizei stride = static_cast<GLsizei>(job.source.stride);
    const uint64_t base = job.source.offset;
    const GLuint skin = job.skinStream->m_Data->GetName();
    int location = 0;
    uint32_t bound = 0;
    gl.SetVertexAttrib(location, vertices, 0, 3, 0, stride, base);
    bound |= 1u << location++;
    if (normals)
    {
        gl.SetVertexAttrib(location, vertices, 0, 3, 0, stride, base + 12);
        bound |= 1u << location++;
    }
    const int bones = job.bonesPerVertex;
    // In the skin stream the weights precede the indices, the reverse of their location order.
    // Four influences take 16 bytes of weights and 16 of indices, two take 8 and 8, and one is a
    // lone 4-byte index.
    const GLsizei skinStride = bones == 4 ? 32 : (bones == 2 ? 16 : 4);
    const uint64_t indexOffset = bones == 4 ? 16 : (bones == 2 ? 8 : 0);
    gl.SetVertexAttrib(location, skin, 0, bones, 4, skinStride, indexOffset);
    bound |= 1u << location++;
    if (bones > 1)
    {
        gl.SetVertexAttrib(location, skin, 0, bones, 0, skinStride, 0);
        bound |= 1u << location++;
    }
    if (tangents)
    {
        // The source is laid out as position, normal, tangent, so the tangent starts at byte 24
        // with normals and at 12 without.
        gl.SetVertexAttrib(location, vertices, 0, 4, 0, stride, base + (normals ? 24 : 12));
        bound |= 1u << location++;
    }
    const int maxAttribs = GetGraphicsCapabilities().gl.maxVertexAttribs;
    // Arrays left enabled by earlier draws would still be part of this one and could refer to
    // buffers too short for it. The bound mask has 32 bits, which caps the loop.
    for (int i = 0; i < maxAttribs && i < 32; ++i)
        if (!(bound & (1u << i)) && (gl.m_Cache.enabledAttribs & (1u << i)))
            gl.DisableVertexAttrib(i);

    // Points produce one captured record per vertex in input order, so output vertex i belongs to
    // source vertex i.
    gl.gl.glBeginTransformFeedback(GL_POINTS);
    gl.gl.glDrawArrays(GL_POINTS, 0, job.vertexCount);
    gl.gl.glEndTransformFeedback();
    job.poses->m_Method->AfterDraw();
    d->m_Data->MarkWritten();
    source->m_Data->MarkUsed();
    job.skinStream->m_Data->MarkUsed();
}

// Compares addresses only, so it never looks inside the pose buffer; erase returns the next
// iterator to carry on from.
void TransformFeedbackSkinningGLES::ForgetPoseBuffer(const TransformFeedbackSkinPoseBuffer* poses)
{
    for (auto it = m_Jobs.begin(); it != m_Jobs.end();)
        it = it->second.poses == poses ? m_Jobs.erase(it) : std::next(it);
}

// ---- Device slots

void GfxDeviceGLES::SkinningDeleter::operator()(TransformFeedbackSkinningGLES* skinning) const { delete skinning; }

// Created on first use. DeleteSkinPoseBuffer checks m_Skinning directly instead, so that a delete
// does not create it.
TransformFeedbackSkinningGLES& GfxDeviceGLES::GetSkinning()
{
    if (m_Skinning == nullptr)
        m_Skinning.reset(new TransformFeedbackSkinningGLES(*this));
    return *m_Skinning;
}

// Callers have to expect null. WriteSkinPoses and SkinVerticesOnGPU both accept it and then skin
// nothing.
GPUSkinPoseBuffer* GfxDeviceGLES::CreateSkinPoseBuffer()
{
    if (!GetGraphicsCapabilities().gl.hasGPUSkinning)
        return nullptr;
    return new TransformFeedbackSkinPoseBuffer();
}

void GfxDeviceGLES::DeleteSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // A queued job must not outlive the poses it would read.
    if (m_Skinning != nullptr)
        m_Skinning->ForgetPoseBuffer(static_cast<TransformFeedbackSkinPoseBuffer*>(buffer));
    // The destructor also deletes the upload method, which releases its GL objects through the
    // device, so this has to happen while the device is alive.
    delete buffer;
}

void GfxDeviceGLES::WriteSkinPoses(GPUSkinPoseBuffer* buffer, const SkinningRequest& request)
{
    if (buffer == nullptr)
    {
        // The request's owner (the skin job) is freed by its release: it must run either way.
        if (request.release != nullptr)
            request.release(&request);
        return;
    }
    GetSkinning().WritePoses(*static_cast<TransformFeedbackSkinPoseBuffer*>(buffer), request);
}

// The casts rely on the buffers having been created by this device. Null buffers or poses are
// sorted out in Skin.
void GfxDeviceGLES::SkinVerticesOnGPU(const VertexStreamBinding& source, GfxBuffer* skinStream, GPUSkinPoseBuffer* poses, GfxBuffer* destination,
                                      int vertexCount, int bonesPerVertex, uint32_t channelFlags, bool flush)
{
    GetSkinning().Skin(source, static_cast<BufferGLES*>(skinStream), static_cast<TransformFeedbackSkinPoseBuffer*>(poses),
                       static_cast<BufferGLES*>(destination), vertexCount, bonesPerVertex, channelFlags, flush);
}
