// The table screens' fuzz targets' reply builder: a reply object from lines "path=kind:value"
// (kinds i int, d double, t text, b bool, a int list "1,2"; a path is a key, "data.key", or
// "data.list#n.key" for element n of a list of objects). Bounded: 200 lines, 64 list values.
#pragma once

#include "Game/Literals/TableScreenLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace fuzzreplylines
{
namespace lit = GameLiterals::TableScreen;

inline void Put(TypedObject& target, const std::string& key, char kind, const std::string& value)
{
    switch (kind)
    {
    case 'i': target.PutInt(key, std::atoi(value.c_str())); break;
    case 'd': target.PutDouble(key, std::strtod(value.c_str(), nullptr)); break;
    case 'b': target.PutBool(key, value == "1" || value == "true"); break;
    case 'a':
    {
        std::vector<int32_t> values;
        for (size_t at = 0; at <= value.size() && values.size() < 64;)
        {
            const size_t comma = value.find(',', at);
            values.push_back(std::atoi(value.substr(at, comma - at).c_str()));
            if (comma == std::string::npos)
                break;
            at = comma + 1;
        }
        target.PutIntArray(key, values);
        break;
    }
    default: target.PutText(key, value); break;
    }
}

// The object at the path's parent, made as needed; key is the last part.
inline TypedObject& Parent(TypedObject& root, std::map<std::string, TypedObjectRef>& made, const std::string& path, std::string& key)
{
    const size_t dot = path.find('.');
    if (dot == std::string::npos || path.compare(0, dot, lit::kKeyData) != 0)
    {
        key = path;
        return root;
    }
    TypedObjectRef& data = made[lit::kKeyData];
    if (!data)
    {
        data = TypedObject::NewInstance();
        root.PutObject(lit::kKeyData, data);
    }
    const std::string rest = path.substr(dot + 1);
    const size_t hash = rest.find('#');
    const size_t second = rest.find('.', hash == std::string::npos ? 0 : hash);
    if (hash == std::string::npos || second == std::string::npos)
    {
        key = rest;
        return *data;
    }
    const std::string listKey = rest.substr(0, hash);
    const std::string element = rest.substr(0, second);
    key = rest.substr(second + 1);
    TypedObjectRef& list = made["list:" + listKey];
    TypedObjectRef& object = made[element];
    if (!object)
    {
        object = TypedObject::NewInstance();
        if (!list)
        {
            list = TypedObject::NewInstance(); // a marker: the array is held by data
            data->PutArray(listKey, TypedArray::NewInstance());
        }
        if (TypedArrayRef array = data->GetArray(listKey))
            array->AddObject(object);
    }
    return *object;
}

inline TypedObjectRef ReplyFromLines(const std::string& text)
{
    TypedObjectRef root = TypedObject::NewInstance();
    std::map<std::string, TypedObjectRef> made;
    size_t lines = 0;
    for (size_t at = 0; at < text.size() && lines < 200; ++lines)
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq + 2 >= line.size() + 1 || line.size() < eq + 3 || line[eq + 2] != ':')
            continue;
        std::string key;
        TypedObject& parent = Parent(*root, made, line.substr(0, eq), key);
        Put(parent, key, line[eq + 1], line.substr(eq + 3));
    }
    return root;
}
} // namespace fuzzreplylines
