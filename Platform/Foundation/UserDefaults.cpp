#include "Platform/Foundation/UserDefaults.h"

#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/OutsideJsonParse.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation
{
int32_t DefaultsValue::IntValue() const
{
    if (kind != kNumber)
        return 0;
    if (typeCode == 'f' || typeCode == 'd')
    {
        if (!std::isfinite(real))
            return 0;
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(real)));
    }
    return static_cast<int32_t>(static_cast<uint32_t>(integer));
}

struct UserDefaults::State
{
    std::mutex mutex;
    std::string folder; // empty: the default folder
    bool loaded = false;
    bool dirty = false;
    long crashAfterBytes = -1;
    std::map<std::string, DefaultsValue> values;
};

namespace userdefaults_detail
{
// "<user folder>/Preferences" when the player is given "-user-folder <path>", else the
// configuration folder of the desktop ($XDG_CONFIG_HOME or ~/.config) joined with "orvex3d",
// beside the engine's data and cache folders.
std::string DefaultFolder()
{
    const core::string given = GetFirstValueForArgument("user-folder");
    if (!given.empty())
        return std::string(given.c_str()) + "/Preferences";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return std::string(config) + "/orvex3d";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr && home[0] != '\0' ? home : ".") + "/.config/orvex3d";
}

std::string FileIn(const std::string& folder)
{
    return (folder.empty() ? DefaultFolder() : folder) + "/PlayerPrefs.json";
}

// Creates the folder and its missing parents, private to the user.
bool MakeFolders(const std::string& folder)
{
    for (size_t slash = 1; slash != std::string::npos; slash = folder.find('/', slash + 1))
    {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

void ReportFailure(const char* what, const std::string& path, int error)
{
    ErrorString(FormatString("Preferences: could not %s '%s': %s", what, path.c_str(), std::strerror(error)).c_str());
}

// Reads the file into the map; a file that does not parse is moved aside (nothing is lost)
// and the defaults start empty.
void Load(UserDefaults::State& state, const std::string& path)
{
    state.values.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        if (errno != ENOENT)
            ReportFailure("read", path, errno);
        return;
    }
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    std::fclose(file);

    rapidjson::Document document;
    bool valid = ReadOutsideJson(document, text, "Preferences file") && document.IsObject();
    const rapidjson::Value& root = document;
    if (valid)
        for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it)
        {
            const rapidjson::Value& entry = it->value;
            if (!entry.IsArray() || entry.Size() != 2 || !entry[0].IsString() || entry[0].GetStringLength() != 1)
            {
                valid = false;
                break;
            }
            DefaultsValue value;
            const char code = entry[0].GetString()[0];
            const rapidjson::Value& stored = entry[1];
            if (code == 's' && stored.IsString())
            {
                value.kind = DefaultsValue::kString;
                value.text.assign(stored.GetString(), stored.GetStringLength());
            }
            else if ((code == 'q' || code == 'i' || code == 'c') && stored.IsInt64())
            {
                value.kind = DefaultsValue::kNumber;
                value.typeCode = code;
                value.integer = stored.GetInt64();
                value.real = static_cast<double>(value.integer);
            }
            else if ((code == 'f' || code == 'd') && stored.IsNumber())
            {
                value.kind = DefaultsValue::kNumber;
                value.typeCode = code;
                value.real = stored.GetDouble();
            }
            else
            {
                valid = false;
                break;
            }
            state.values[std::string(it->name.GetString(), it->name.GetStringLength())] = value;
        }
    if (!valid)
    {
        state.values.clear();
        const std::string aside = path + ".corrupt";
        ErrorString(FormatString("Preferences: '%s' is not a valid preferences file; it is kept as '%s' and the preferences start empty",
                                 path.c_str(), aside.c_str()).c_str());
        std::rename(path.c_str(), aside.c_str());
    }
}

std::string Serialize(const UserDefaults::State& state)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [key, value] : state.values)
    {
        writer.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
        writer.StartArray();
        const char code[2] = { value.kind == DefaultsValue::kString ? 's' : value.typeCode, 0 };
        writer.String(code, 1);
        if (value.kind == DefaultsValue::kString)
            writer.String(value.text.c_str(), static_cast<rapidjson::SizeType>(value.text.size()));
        else if (value.typeCode == 'f' || value.typeCode == 'd')
            writer.Double(std::isfinite(value.real) ? value.real : 0.0);
        else
            writer.Int64(value.integer);
        writer.EndArray();
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}
} // namespace userdefaults_detail

UserDefaults& UserDefaults::Standard()
{
    static UserDefaults s_Defaults;
    return s_Defaults;
}

UserDefaults::State& UserDefaults::GetState()
{
    static State s_State;
    std::lock_guard<std::mutex> lock(s_State.mutex);
    if (!s_State.loaded)
    {
        userdefaults_detail::Load(s_State, userdefaults_detail::FileIn(s_State.folder));
        s_State.loaded = true;
    }
    return s_State;
}

void UserDefaults::SetFolder(const std::string& folder)
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.folder = folder;
    state.loaded = false;
    state.dirty = false;
    state.values.clear();
}

std::string UserDefaults::FilePath()
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return userdefaults_detail::FileIn(state.folder);
}

bool UserDefaults::ValueForKey(const std::string& key, DefaultsValue& value)
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.values.find(key);
    if (found == state.values.end())
        return false;
    value = found->second;
    return true;
}

void UserDefaults::SetInteger(const std::string& key, int64_t integer)
{
    DefaultsValue value;
    value.kind = DefaultsValue::kNumber;
    value.typeCode = 'q';
    value.integer = integer;
    value.real = static_cast<double>(integer);
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.values[key] = value;
    state.dirty = true;
}

void UserDefaults::SetNumber(const std::string& key, char typeCode, double number)
{
    DefaultsValue value;
    value.kind = DefaultsValue::kNumber;
    value.typeCode = typeCode == 'c' || typeCode == 'f' ? typeCode : 'd';
    value.real = value.typeCode == 'c' ? (number != 0.0 ? 1.0 : 0.0) : number;
    value.integer = value.typeCode == 'c' ? static_cast<int64_t>(value.real) : 0;
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.values[key] = value;
    state.dirty = true;
}

void UserDefaults::SetString(const std::string& key, const std::string& text)
{
    DefaultsValue value;
    value.kind = DefaultsValue::kString;
    value.text = text;
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.values[key] = value;
    state.dirty = true;
}

void UserDefaults::RemoveObject(const std::string& key)
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.dirty = state.values.erase(key) > 0 || state.dirty;
}

void UserDefaults::SimulateCrashAfterBytesForTesting(long bytes)
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.crashAfterBytes = bytes;
}

bool UserDefaults::Synchronize()
{
    using namespace userdefaults_detail;
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.dirty)
        return true;
    const std::string folder = state.folder.empty() ? DefaultFolder() : state.folder;
    const std::string path = FileIn(state.folder);
    if (!MakeFolders(folder))
    {
        ReportFailure("create the folder of", path, errno);
        return false;
    }
    const std::string text = Serialize(state);
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        ReportFailure("write", temporary, errno);
        return false;
    }
    ::fchmod(fd, 0600); // an older temporary file may have had wider rights
    if (state.crashAfterBytes >= 0)
    {
        // As a crash would: part of the new text in the temporary file, the real file untouched.
        WriteAll(fd, text.data(), std::min(text.size(), static_cast<size_t>(state.crashAfterBytes)));
        ::close(fd);
        state.crashAfterBytes = -1;
        return false;
    }
    const bool written = WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written)
    {
        ReportFailure("write", temporary, written ? errno : writeError);
        ::unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        ReportFailure("replace", path, errno);
        ::unlink(temporary.c_str());
        return false;
    }
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0)
    {
        ::fsync(directory); // the rename itself survives a power loss
        ::close(directory);
    }
    state.dirty = false;
    return true;
}
} // namespace foundation
