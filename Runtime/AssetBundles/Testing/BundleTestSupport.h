// BundleObjects for the bundle tests and the fuzz corpus: a serialized file written with the
// engine's object writer (an AssetBundle at local identifier 1 naming stored probes that
// reference each other), packed with the archive writer under a chosen first node name, and
// a scope that gives each test a fresh persistent manager, file system and temporary folder.
#pragma once

#include "Runtime/Assets/AssetCache.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/Core/Compression.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Serialize/Testing/PersistentTestSupport.h"
#include "Runtime/VirtualFileSystem/ArchiveFormat.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageWriter.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bundletest
{
typedef std::vector<uint8_t> BundleBytes;

struct BundleContent
{
    const char* bundleName = "probes";
    int probeCount = 3;
    bool typeTrees = true;
    bool scenes = false; // a streamed-scene bundle: the container lists scene paths
    std::vector<std::string> dependencies;
    std::vector<std::string> scenePaths;
};

// Probe i (local identifier i + 2, value 100 + i) references probe i + 1 (the last the first);
// the container names it "assets/probe<i>.asset" with the preload slice [probe i, its target].
inline BundleBytes WriteProbeBundleFile(const BundleContent& content)
{
    std::vector<StoredProbe*> probes;
    for (int i = 0; i < content.probeCount; ++i)
        probes.push_back(MakeStoredProbe(100 + i));
    for (int i = 0; i < content.probeCount; ++i)
        probes[i]->m_Strong = PPtr<Object>(probes[(i + 1) % content.probeCount]);
    AssetBundle* bundle = Object::Produce<AssetBundle>();
    bundle->SetName(content.bundleName);
    bundle->m_AssetBundleName = content.bundleName;
    bundle->m_IsStreamedSceneAssetBundle = content.scenes;
    for (const std::string& dependency : content.dependencies)
        bundle->m_Dependencies.push_back(core::string(dependency.c_str()));
    for (int i = 0; i < content.probeCount; ++i)
    {
        AssetInfo info;
        info.preloadIndex = static_cast<int32_t>(bundle->m_PreloadTable.size());
        info.preloadSize = 2;
        info.asset = PPtr<Object>(probes[i]);
        bundle->m_PreloadTable.push_back(PPtr<Object>(probes[i]));
        bundle->m_PreloadTable.push_back(PPtr<Object>(probes[(i + 1) % content.probeCount]));
        const std::string path = "assets/probe" + std::to_string(i) + ".asset";
        bundle->AddContainerEntry(core::string(path.c_str()), info);
        if (i == 0)
            bundle->m_MainAsset = info;
    }
    for (const std::string& scene : content.scenePaths)
        bundle->AddContainerEntry(core::string(scene.c_str()), AssetInfo());
    ObjectFileWriter writer(content.typeTrees);
    writer.AddObject(*bundle, 1);
    for (int i = 0; i < content.probeCount; ++i)
        writer.AddObject(*probes[i], i + 2);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    Object::DestroyAndFree(bundle);
    for (StoredProbe* probe : probes)
        Object::DestroyAndFree(probe);
    return BundleBytes(bytes.begin(), bytes.end());
}

struct BundleNode
{
    std::string path;
    BundleBytes bytes;
    uint32_t flags = kNodeSerializedFile;
};

// Packs the nodes into one archive at the path: LZ4 blocks of 4 KiB or one stored stream.
inline bool WriteBundleArchive(const std::string& path, const std::vector<BundleNode>& nodes, uint32_t compression = kCompressionLz4)
{
    ArchiveStorageWriter writer;
    const bool stored = compression == kCompressionNone;
    if (!writer.Begin(path.c_str()) || !writer.BeginBlock(stored, compression, 1, stored ? 0xFFFFFFFFu : 4096u))
        return false;
    uint64_t offset = 0;
    for (const BundleNode& node : nodes)
    {
        if (!node.bytes.empty() && !writer.AddData(node.bytes.data(), node.bytes.size()))
            return false;
        if (!writer.AddNode(node.path.c_str(), node.flags, offset, node.bytes.size()))
            return false;
        offset += node.bytes.size();
    }
    uint32_t crc = 0;
    return writer.Finish(&crc);
}

inline BundleBytes ReadFileBytes(const std::string& path)
{
    BundleBytes out;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            out.insert(out.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return out;
}

// The standard CRC-32 of the archive's uncompressed data stream: what a load's expected CRC
// is checked against; 0-length data when the archive cannot be read.
inline uint32_t CrcOfUncompressedData(const std::string& archivePath)
{
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    uint32_t crc = CRC32Begin();
    if (reader->InitializeFromPath(archivePath.c_str(), 0) == 0)
    {
        std::vector<uint8_t> data(reader->GetTotalUncompressedSize());
        uint64_t count = 0;
        reader->Read(0, data.size(), data.data(), &count);
        crc = CRC32Update(crc, data.data(), static_cast<size_t>(count));
        reader->CloseFile();
    }
    reader->Release();
    return CRC32End(crc);
}

// A fresh persistent manager and file system, a temporary folder removed at the end.
class BundleTestScope
{
public:
    BundleTestScope()
    {
        CreateFileSystem();
        char pattern[] = "/tmp/orvex-bundles-XXXXXX";
        m_Folder = ::mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    }
    ~BundleTestScope()
    {
        // Loads made during the test may have started the process-wide caching manager: it goes
        // with the test, joining its index thread.
        CleanupCachingManager();
        std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

    PersistentManager& Manager() { return m_Persistent.Manager(); }
    std::string Path(const char* name) const { return m_Folder + "/" + name; }
    // An archive of one bundle file under the node name.
    std::string WriteBundle(const char* fileName, const char* firstNode, const BundleContent& content = BundleContent(),
                            uint32_t compression = kCompressionLz4)
    {
        const std::string path = Path(fileName);
        WriteBundleArchive(path, { BundleNode{ firstNode, WriteProbeBundleFile(content) } }, compression);
        return path;
    }

private:
    PersistentTestScope m_Persistent;
    std::string m_Folder;
};
} // namespace bundletest
