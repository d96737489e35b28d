/*
 * Feeds native values into the runtime's composite formatter and hashes string contents. Each
 * Format variant builds a plain array of object pointers and ends in ScriptStringFormat; the
 * number variants box their values first. Those pointers own nothing, so the argument array or the
 * vector of boxes has to stay alive until the call returns.
 */
#include "ScriptApi/Core/ScriptText.h"

#include <vector>

namespace OrvexEngine
{
int32_t ScriptStringHashCode(const ScriptString* text)
{
    if (text == nullptr)
        ScriptRaiseNullReference();
    uint32_t hash = 2166136261u;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text->Chars());
    // m_Length counts UTF-16 units, so the loop covers twice as many bytes: "ab" feeds four. An
    // empty text skips the loop and returns the start value, -2128831035 as int32_t.
    const size_t length = size_t(text->m_Length) * sizeof(char16_t);
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ p[i]) * 16777619u;
    return int32_t(hash);
}

ScriptRef<ScriptString> ScriptText::Format(const ScriptString* format, const ScriptArray* args)
{
    const size_t count = ScriptArrayLength(args);
    std::vector<ScriptObject*> items(count);
    for (size_t i = 0; i < count; ++i)
        items[i] = const_cast<ScriptArray*>(args)->At<ScriptObject*>(i);
    return ScriptStringFormat(format, items.data(), count);
}

ScriptRef<ScriptString> ScriptText::Format(const char* format, std::initializer_list<ScriptObject*> args)
{
    ScriptRef<ScriptString> text = ScriptStringNew(format);
    return ScriptStringFormat(text.Get(), args.begin(), args.size());
}

ScriptRef<ScriptString> ScriptText::FormatFloats(const char* format, std::initializer_list<float> values)
{
    std::vector<ScriptRef<ScriptObject>> boxes;
    std::vector<ScriptObject*> items;
    for (float v : values)
    {
        // boxes owns the objects and items only points at them. Growth of boxes moves the
        // references, not the boxed objects, so pointers taken earlier stay valid.
        boxes.push_back(ScriptValueBox(ScriptGetCorlibClasses().single, &v));
        items.push_back(boxes.back().Get());
    }
    ScriptRef<ScriptString> text = ScriptStringNew(format);
    return ScriptStringFormat(text.Get(), items.data(), items.size());
}

ScriptRef<ScriptString> ScriptText::FormatInts(const char* format, std::initializer_list<int32_t> values)
{
    std::vector<ScriptRef<ScriptObject>> boxes;
    std::vector<ScriptObject*> items;
    for (int32_t v : values)
    {
        boxes.push_back(ScriptValueBox(ScriptGetCorlibClasses().int32, &v));
        items.push_back(boxes.back().Get());
    }
    ScriptRef<ScriptString> text = ScriptStringNew(format);
    return ScriptStringFormat(text.Get(), items.data(), items.size());
}
} // namespace OrvexEngine
