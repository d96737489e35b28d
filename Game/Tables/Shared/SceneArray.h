// SceneArray<T>: an array field of object references that the scene sets (a managed T[] to the
// serializer, registered at the member's offset: it holds nothing but the array reference),
// read and built in C++ as a list of ScriptRef<T>. A missing array reads as empty. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <cstddef>
#include <iterator>
#include <vector>

namespace Game
{
template<class T>
struct SceneArray
{
    ScriptRef<ScriptArray> array;

    SceneArray& operator=(const std::vector<ScriptRef<T>>& items)
    {
        Assign(items);
        return *this;
    }

    size_t size() const { return array ? ScriptArrayLength(array.Get()) : 0; }
    bool empty() const { return size() == 0; }
    ScriptRef<T> operator[](size_t i) const { return ScriptRef<T>(static_cast<T*>(array->template At<ScriptObject*>(i))); }
    std::vector<ScriptRef<T>> ToVector() const
    {
        std::vector<ScriptRef<T>> items;
        items.reserve(size());
        for (size_t i = 0; i < size(); ++i)
            items.push_back((*this)[i]);
        return items;
    }
    // Builds a new array one longer (a scene is wired once; nothing here is on a hot path).
    void push_back(const ScriptRef<T>& item)
    {
        std::vector<ScriptRef<T>> items = ToVector();
        items.push_back(item);
        Assign(items);
    }

    struct Iterator
    {
        using iterator_category = std::input_iterator_tag;
        using value_type = ScriptRef<T>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ScriptRef<T>;
        const SceneArray* owner;
        size_t at;
        ScriptRef<T> operator*() const { return (*owner)[at]; }
        Iterator& operator++()
        {
            ++at;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++at;
            return before;
        }
        bool operator==(const Iterator& other) const { return at == other.at; }
    };
    Iterator begin() const { return Iterator{ this, 0 }; }
    Iterator end() const { return Iterator{ this, size() }; }

    // The managed class of the field (T[]).
    static ScriptClass* ArrayClass() { return ScriptArrayClassOf(OrvexEngine::ScriptClassOf<T>()); }

private:
    void Assign(const std::vector<ScriptRef<T>>& items)
    {
        ScriptRef<ScriptArray> made = ScriptArrayNew(OrvexEngine::ScriptClassOf<T>(), items.size());
        for (size_t i = 0; i < items.size(); ++i)
            made->template At<ScriptObject*>(i) = ScriptRef<ScriptObject>(items[i].Get()).Detach();
        array = made;
    }
};
static_assert(sizeof(SceneArray<ScriptObject>) == sizeof(ScriptRef<ScriptArray>), "a scene array field is its array reference alone");
} // namespace Game
