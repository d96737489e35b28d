/*
 * Serves named, read-only byte blobs from files below one folder. CreateWithName checks the name,
 * opens the file and records its length; GetBytes then reads ranges through the descriptor, which
 * stays open until the last reference is released. The folder and the availability switch are
 * process-wide and read anew at each creation, so a change affects later assets and not those
 * already open.
 */
#include "Platform/Foundation/DataAsset.h"

#include "Platform/Foundation/AutoreleasePool.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/PathUtilities.h"

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation
{
namespace dataasset_detail
{
// Guards the folder and its flag; the flag tells a folder set on purpose from the default.
std::mutex s_Mutex;
std::string s_Folder;
bool s_FolderSet = false;
std::atomic<bool> s_ClassAvailable{ true };

// Checks whole path parts, so "a/../b" is refused while "a..b" passes.
bool IsSafeName(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..")
            return false;
        start = end + 1;
    }
    return true;
}
}

void SetDataAssetDirectory(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(dataasset_detail::s_Mutex);
    dataasset_detail::s_Folder = folder;
    dataasset_detail::s_FolderSet = true;
}

std::string GetDataAssetDirectory()
{
    std::lock_guard<std::mutex> lock(dataasset_detail::s_Mutex);
    if (!dataasset_detail::s_FolderSet)
        return JoinPath(JoinPath(GetApplicationFolder().c_str(), "Data").c_str(), "DataAssets").c_str();
    return dataasset_detail::s_Folder;
}

void SetDataAssetClassAvailable(bool available)
{
    dataasset_detail::s_ClassAvailable = available;
}

bool IsDataAssetClassAvailable()
{
    return dataasset_detail::s_ClassAvailable;
}

DataAsset* DataAsset::CreateWithName(const char* name)
{
    if (!IsDataAssetClassAvailable())
        return nullptr;
    DataAsset* asset = new DataAsset();
    // The name as a platform string: made from the UTF-8 text and handed out autoreleased, as
    // the platform's string constructor does.
    std::string* platformName = new std::string(name != nullptr ? name : "");
    // The pool owns the string from here, so the reference below holds until the innermost pool of
    // this thread ends.
    Autorelease(platformName, [](void* object) { delete static_cast<std::string*>(object); });
    const std::string& text = *platformName;
    if (!dataasset_detail::IsSafeName(text))
        return asset;
    const std::string path = GetDataAssetDirectory() + "/" + text;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return asset;
    struct stat info;
    // A directory opens read-only without error, so the type is checked too; what is not a regular
    // file leaves the asset without data.
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(file);
        return asset;
    }
    asset->m_File = file;
    asset->m_Length = static_cast<uint64_t>(info.st_size);
    return asset;
}

DataAsset::~DataAsset()
{
    if (m_File >= 0)
        ::close(m_File);
}

void DataAsset::Release()
{
    if (--m_References == 0)
        delete this;
}

bool DataAsset::GetBytes(void* destination, uint64_t position, uint64_t length) const
{
    // Subtracting avoids the overflow position + length could have: with 10 bytes, position 8 and
    // length 3 fail because 3 > 2.
    if (m_File < 0 || position > m_Length || length > m_Length - position)
        return false;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    while (done < length)
    {
        // pread may return fewer bytes than asked, hence the loop; a failure midway leaves the
        // destination partly written.
        const ssize_t n = ::pread(m_File, out + done, static_cast<size_t>(length - done), static_cast<off_t>(position + done));
        if (n <= 0)
            return false;
        done += static_cast<uint64_t>(n);
    }
    return true;
}
}
