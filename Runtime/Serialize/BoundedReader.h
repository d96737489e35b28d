// BoundedReader: fixed-size values read from a range of stored bytes (a file's metadata, a
// stored type tree) in the data's byte order, little-endian or with every value's bytes
// reversed. Nothing is read past the range's end: a value that does not fit reads as zero and
// clears ok, and every read after it fails too, so a parser checks ok once after a group of
// reads. Any thread; one reader per parse.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct BoundedReader
{
    const uint8_t* at;
    const uint8_t* end;
    bool swapped;
    bool ok = true;

    template<class T>
    static T Swap(T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        std::reverse(bytes, bytes + sizeof(T));
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    template<class T>
    T Read()
    {
        T value{};
        if (!ok || static_cast<size_t>(end - at) < sizeof(T))
        {
            ok = false;
            return value;
        }
        std::memcpy(&value, at, sizeof(T));
        at += sizeof(T);
        return swapped ? Swap(value) : value;
    }
};
