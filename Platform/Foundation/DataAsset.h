// The application's data assets: named byte blobs of the asset catalog, looked up by name.
// Here each asset is a file below the data-asset folder (default: the application folder's
// "Data/DataAssets"), its name the '/'-separated path inside that folder. Only the four
// things the engine needs: creation by name, whether data is present, its length, and copying
// a byte range (no whole-file copy). The class can be reported missing, as on systems that
// lack it. Any thread; each object belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <string>

namespace foundation
{
void SetDataAssetDirectory(const std::string& folder);
std::string GetDataAssetDirectory();
// Whether the platform has the data-asset class (NSClassFromString("NSDataAsset") != nil).
void SetDataAssetClassAvailable(bool available);
bool IsDataAssetClassAvailable();

class DataAsset
{
public:
    // Null when the class is missing; otherwise an asset (one reference for the caller), with
    // or without data. Names that climb out of the folder ("..", a leading '/') have no data.
    // The name's platform string is autoreleased (AutoreleasePool.h).
    static DataAsset* CreateWithName(const char* name);
    void Retain() { ++m_References; }
    void Release();

    bool HasData() const { return m_File >= 0; }
    uint64_t GetLength() const { return m_Length; }
    // The bytes [position, position + length) of the data; false when they are not all there.
    bool GetBytes(void* destination, uint64_t position, uint64_t length) const;

private:
    DataAsset() = default;
    ~DataAsset();

    int m_File = -1;
    uint64_t m_Length = 0;
    int m_References = 1;
};
}
