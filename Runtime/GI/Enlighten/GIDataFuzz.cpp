// Fuzz target: a scene's GI data files as they come from disk. The first byte picks the kind (and,
// in its top bit, whether the reader is quiet); the rest is the file, written under a scratch GI
// folder with the name the runtime would look for and read back through the page-cached kit
// stream and that kind's reader. Whatever a reader hands back must be whole: its sizes are
// walked and the object is freed the way the runtime frees it.
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GI/Enlighten/GIDataBlocks.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace gidatafuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; } // false: not printed

// One fixed hash serves both sides: the entry point builds the file name from it and ReadKind
// hands it to each reader, along with the same -1. If either side changed alone, the reader would
// look for a name that was not written.
const Hash128 kHash(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull);

// Reads each byte once, so a length larger than the real buffer turns into an actual read past its
// end. The unsigned sum may wrap, which does no harm because its value is not checked.
uint32_t Touch(const void* data, size_t bytes)
{
    uint32_t sum = 0;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i)
        sum += p[i];
    return sum;
}

uint32_t TouchBlock(const Enlighten::DataBlock& block) { return block.m_Data != nullptr ? Touch(block.m_Data, static_cast<size_t>(block.m_Length)) : 0u; }

// Reads the file as `kind` and walks what came back; the sum only keeps the reads alive.
uint32_t ReadKind(int32_t kind, const core::string& folder, bool quiet)
{
    uint32_t sum = 0;
    // Each case starts from a null pointer. Apart from the texture, the free call stands outside
    // the success test, so it also runs after a failed read, with whatever the reader left in the
    // pointer.
    switch (kind)
    {
        case kGIFileInputWorkspace:
        {
            Enlighten::InputWorkspace* w = nullptr;
            if (ReadInputWorkspaceFile(w, folder, kHash, -1, quiet) && w != nullptr)
                sum += Touch(w->m_Identifier, sizeof(w->m_Identifier)) + TouchBlock(w->m_Main) + TouchBlock(w->m_Optional[0]) + TouchBlock(w->m_Optional[1]) +
                       TouchBlock(w->m_Optional[2]);
            FreeInputWorkspace(w);
            break;
        }
        case kGIFileVisibility:
        {
            // This kind comes back as an untyped pointer with no sizes to walk, so only the read
            // and the free are exercised and the sum stays 0.
            void* v = nullptr;
            ReadVisibilityDataFile(v, folder, kHash, -1, quiet);
            FreeVisibilityData(v);
            break;
        }
        case kGIFileRadSystemCore:
        {
            Enlighten::RadSystemCore* core = nullptr;
            if (ReadRadSystemCoreFile(core, folder, kHash, -1, quiet) && core != nullptr)
                sum += Touch(core->m_Header, sizeof(core->m_Header)) + TouchBlock(core->m_Main) + TouchBlock(core->m_Optional[0]) + TouchBlock(core->m_Optional[1]) + TouchBlock(core->m_Optional[2]);
            FreeRadSystemCore(core);
            break;
        }
        case kGIFileRGBXTexture:
        {
            Geo::GeoRGBXTexture* texture = nullptr;
            if (ReadRGBXTextureFile(texture, folder, kHash, -1, quiet) && texture != nullptr)
            {
                // Four bytes a texel: 8 by 4 gives 128 bytes. The sides are widened before
                // multiplying, since 65536 by 65536 would overflow 32 bits.
                if (texture->GetData() != nullptr)
                    sum += Touch(texture->GetData(), static_cast<size_t>(texture->GetWidth()) * static_cast<size_t>(texture->GetHeight()) * 4u);
                // Release is a member call, so it stays inside the null test, unlike the free
                // functions of the other kinds.
                texture->Release();
            }
            break;
        }
        case kGIFileTexelIds:
        {
            TexelIdGrid* grid = nullptr;
            // A grid without data is not walked but still reaches DestroyTexelIdGrid below.
            if (ReadTexelIdGridFile(grid, folder, kHash, -1, quiet) && grid != nullptr && grid->m_Data != nullptr)
                sum += Touch(grid->m_Data, static_cast<size_t>(grid->m_Width) * static_cast<size_t>(grid->m_Height) * 4u);
            DestroyTexelIdGrid(grid);
            break;
        }
        case kGIFileMaterialData:
        {
            Enlighten::ClusterAlbedoWorkspaceMaterialData* m = nullptr;
            if (ReadClusterAlbedoWorkspaceFile(m, folder, kHash, -1, quiet) && m != nullptr)
                sum += TouchBlock(m->m_Blocks[0]) + TouchBlock(m->m_Blocks[1]);
            FreeClusterAlbedoWorkspaceMaterialData(m);
            break;
        }
        case kGIFileRadProbeSetCore:
        {
            Enlighten::RadProbeSetCore* core = nullptr;
            if (ReadRadProbeSetCoreFile(core, folder, kHash, -1, quiet) && core != nullptr)
                for (const Enlighten::DataBlock& block : core->m_Blocks)
                    sum += TouchBlock(block);
            FreeRadProbeSetCore(core);
            break;
        }
        // Takes whichever kind has no case above. An empty position list has nothing to walk, but
        // its object is still destroyed.
        default:
        {
            ProbeSetPositions* positions = nullptr;
            if (ReadProbeSetPositionsFile(positions, folder, kHash, -1, quiet) && positions != nullptr && !positions->m_Positions.empty())
                sum += Touch(positions->m_Positions.data(), positions->m_Positions.size() * sizeof(ProbePositionRecord));
            DestroyProbeSetPositions(positions);
        }
    }
    return sum;
}

// The folder is made on the first call and shared by later inputs of the process. mkdtemp
// overwrites the X's in place, hence the writable array; if it fails, /tmp itself is used.
const std::string& ScratchFolder()
{
    static const std::string s_Folder = [] {
        char pattern[] = "/tmp/orvex-gi-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return s_Folder;
}

bool WriteScratchFile(const std::string& path, const uint8_t* data, size_t size)
{
    // The caller joins folder and name with a slash, so one is always found. Cutting at the last
    // one also creates any subfolder that is part of the relative name.
    const size_t slash = path.rfind('/');
    const core::string folder(path.substr(0, slash).c_str());
    if (!CreateDirectoryRecursive(folder))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose comes first in the test so the file is closed even after a short write. Its own
    // result counts because buffered bytes may only reach the disk here.
    return std::fclose(file) == 0 && written;
}
} // namespace gidatafuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace gidatafuzz_detail;
    // The static initialiser adds the listener once per process instead of once per input.
    static const bool once = (AddLogListener(&Silence, nullptr), true);
    (void)once;
    // One byte is needed for the kind. A size of exactly 1 is allowed and tests an empty file;
    // inputs above 1 MiB are ignored.
    if (size < 1 || size > (1u << 20))
        return 0;
    // 0x83 gives 3 modulo the kind count, with quiet set by the top bit. The modulo keeps the kind
    // within the known range.
    const int32_t kind = static_cast<int32_t>(data[0] & 0x7Fu) % kGIFileKindCount;
    const bool quiet = (data[0] & 0x80u) != 0;
    const core::string folder(ScratchFolder().c_str());
    const core::string relative = MakeGIFileName(kHash, static_cast<GIFileKind>(kind), -1);
    const std::string path = ScratchFolder() + "/" + relative.c_str();
    if (!WriteScratchFile(path, data + 1, size - 1))
        return 0;
    volatile uint32_t sum = ReadKind(kind, folder, quiet);
    (void)sum;
    std::remove(path.c_str());
    return 0;
}
