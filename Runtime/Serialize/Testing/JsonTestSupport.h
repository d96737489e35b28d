// Helpers of the JSON back end's tests: write a value's fields at the root and print them,
// parse a text and read a value's fields from its root.
#pragma once

#include "Runtime/Serialize/JsonReadTransfer.h"
#include "Runtime/Serialize/JsonWriteTransfer.h"

#include <string>

// A root with one field "v".
template<class T>
struct JsonOneField
{
    T v{};
    uint32_t meta = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v, "v", meta);
    }
};

template<class Root>
std::string WriteJsonText(Root& root, bool pretty = false, uint32_t flags = 0)
{
    JsonWriteTransfer writer(flags);
    root.Transfer(writer);
    core::string text;
    writer.Print(text, pretty);
    return std::string(text.c_str(), text.size());
}

template<class T>
std::string WriteOneField(const T& value, uint32_t meta = 0, uint32_t flags = 0)
{
    JsonOneField<T> root;
    root.v = value;
    root.meta = meta;
    return WriteJsonText(root, false, flags);
}

// Reads the root's fields from text; answers the error text ("" on success).
template<class Root>
std::string ReadJsonText(const std::string& text, Root& root, uint32_t flags = 0)
{
    core::string error;
    JsonReadTransfer* reader = JsonReadTransfer::Create(std::string_view(text), error, flags);
    if (reader == nullptr)
        return std::string(error.c_str(), error.size());
    root.Transfer(*reader);
    JsonReadTransfer::Destroy(reader);
    return std::string();
}
