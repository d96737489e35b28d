// Reflection over the metadata: attribute instances, the default binder for instance methods,
// type names (full and assembly-qualified) and type lookup by name, and the managed stack frames
// of a thread.
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptRuntimeState.h"

#include <cstring>
#include <mutex>

namespace scriptreflection_detail
{
void AppendFullName(std::string& out, const ScriptClass* k)
{
    if (k->elementClass)
    {
        AppendFullName(out, k->elementClass);
        out += "[]";
        return;
    }
    const ScriptClass* named = k->genericDefinition ? k->genericDefinition : k;
    if (named->declaringClass)
    {
        AppendFullName(out, named->declaringClass);
        out += '+';
    }
    else if (!named->nameSpace.empty())
    {
        out += named->nameSpace;
        out += '.';
    }
    out += named->name;
    if (!k->genericArguments.empty())
    {
        out += '[';
        for (size_t i = 0; i < k->genericArguments.size(); ++i)
        {
            if (i)
                out += ',';
            out += '[';
            out += ScriptClassGetAssemblyQualifiedName(k->genericArguments[i]);
            out += ']';
        }
        out += ']';
    }
}

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(begin, end - begin);
}

// "Ns.Outer+Inner" in the image.
ScriptClass* FindInImage(ScriptImage* image, const std::string& fullName)
{
    if (image == nullptr || fullName.empty())
        return nullptr;
    const size_t plus = fullName.find('+');
    const std::string outer = fullName.substr(0, plus);
    const size_t dot = outer.rfind('.');
    const std::string nameSpace = dot == std::string::npos ? std::string() : outer.substr(0, dot);
    const std::string name = dot == std::string::npos ? outer : outer.substr(dot + 1);
    ScriptClass* found = ScriptClassFromName(image, nameSpace.c_str(), name.c_str());
    for (size_t at = plus; found != nullptr && at != std::string::npos;)
    {
        const size_t next = fullName.find('+', at + 1);
        found = ScriptClassGetNested(found, fullName.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1).c_str());
        at = next;
    }
    return found;
}
} // namespace scriptreflection_detail

// ---- Attributes ------------------------------------------------------------------------------------

void ScriptClassAddCustomAttribute(ScriptClass* klass, ScriptObject* attribute)
{
    if (klass == nullptr || attribute == nullptr)
        return;
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.metadataMutex);
    klass->attributeObjects.emplace_back(attribute);
    bool listed = false;
    for (ScriptClass* a : klass->attributes)
        listed = listed || a == attribute->m_Class;
    if (!listed)
        klass->attributes.push_back(attribute->m_Class);
}

namespace scriptreflection_detail
{
// The instances of attributeClass (or derived) among one member's attributes, in order; those
// listed by class only get an instance without arguments.
void CollectAttributes(const std::vector<ScriptRef<ScriptObject>>& objects, const std::vector<ScriptClass*>& classes,
                       ScriptClass* attributeClass, std::vector<ScriptRef<ScriptObject>>& found)
{
    std::vector<ScriptClass*> withInstances;
    for (const ScriptRef<ScriptObject>& a : objects)
    {
        withInstances.push_back(a->m_Class);
        if (attributeClass == nullptr || ScriptClassIsSubclassOf(a->m_Class, attributeClass, false))
            found.push_back(a);
    }
    for (ScriptClass* a : classes)
    {
        bool hasInstance = false;
        for (ScriptClass* w : withInstances)
            hasInstance = hasInstance || w == a;
        if (!hasInstance && (attributeClass == nullptr || ScriptClassIsSubclassOf(a, attributeClass, false)))
            if (ScriptRef<ScriptObject> made = ScriptObjectNew(a))
                found.push_back(std::move(made));
    }
}

ScriptRef<ScriptArray> AttributeArray(ScriptClass* attributeClass, std::vector<ScriptRef<ScriptObject>>& found)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(attributeClass ? attributeClass : ScriptGetCorlibClasses().attribute, found.size());
    for (size_t i = 0; i < found.size(); ++i)
        array->At<ScriptObject*>(i) = found[i].Detach();
    return array;
}
} // namespace scriptreflection_detail

ScriptRef<ScriptArray> ScriptClassGetCustomAttributes(ScriptClass* klass, ScriptClass* attributeClass, bool inherit)
{
    std::vector<ScriptRef<ScriptObject>> found;
    for (ScriptClass* k = klass; k != nullptr; k = inherit ? k->parent : nullptr)
    {
        const ScriptClass* own = k->genericDefinition ? k->genericDefinition : k;
        scriptreflection_detail::CollectAttributes(own->attributeObjects, own->attributes, attributeClass, found);
    }
    return scriptreflection_detail::AttributeArray(attributeClass, found);
}

void ScriptFieldAddCustomAttribute(ScriptField* field, ScriptObject* attribute)
{
    if (field == nullptr || attribute == nullptr)
        return;
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::lock_guard<std::mutex> lock(s.metadataMutex);
    field->attributeObjects.emplace_back(attribute);
    bool listed = false;
    for (ScriptClass* a : field->attributes)
        listed = listed || a == attribute->m_Class;
    if (!listed)
        field->attributes.push_back(attribute->m_Class);
}

ScriptRef<ScriptArray> ScriptFieldGetCustomAttributes(ScriptField* field, ScriptClass* attributeClass)
{
    std::vector<ScriptRef<ScriptObject>> found;
    if (field != nullptr)
        scriptreflection_detail::CollectAttributes(field->attributeObjects, field->attributes, attributeClass, found);
    return scriptreflection_detail::AttributeArray(attributeClass, found);
}

// ---- Binder ----------------------------------------------------------------------------------------

bool ScriptClassIsPrimitive(const ScriptClass* klass)
{
    if (klass == nullptr)
        return false;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    for (const ScriptClass* p : { c.boolean, c.charClass, c.sbyte, c.byte, c.int16, c.uint16, c.int32, c.uint32, c.int64, c.uint64,
                                  c.intPtr, c.uintPtr, c.single, c.doubleClass })
        if (klass == p)
            return true;
    return false;
}

ScriptMethod* ScriptClassBindInstanceMethod(ScriptClass* klass, const char* name, const std::vector<ScriptClass*>& argumentClasses)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    auto candidates = [&](auto&& accepts) -> ScriptMethod* {
        for (ScriptMethod* m : klass->methods)
        {
            if ((m->flags & kScriptMethodStatic) != 0 || m->name != name || m->params.size() != argumentClasses.size())
                continue;
            bool ok = true;
            for (size_t i = 0; ok && i < argumentClasses.size(); ++i)
                ok = accepts(m->params[i].klass, argumentClasses[i]);
            if (ok)
                return m;
        }
        return nullptr;
    };
    if (ScriptMethod* exact = candidates([](const ScriptClass* p, const ScriptClass* a) { return p == a; }))
        return exact;
    return candidates([&](const ScriptClass* p, const ScriptClass* a) {
        if (p == nullptr || a == nullptr)
            return false;
        if (p == c.object)
            return true;
        if (a->isValueType || p->isValueType)
            return p == a;
        return ScriptClassIsSubclassOf(a, p, true);
    });
}

// ---- Names -----------------------------------------------------------------------------------------

std::string ScriptClassGetFullName(const ScriptClass* klass)
{
    std::string out;
    if (klass)
        scriptreflection_detail::AppendFullName(out, klass);
    return out;
}

std::string ScriptClassGetAssemblyQualifiedName(const ScriptClass* klass)
{
    if (klass == nullptr)
        return std::string();
    std::string out = ScriptClassGetFullName(klass);
    const char* assembly = ScriptClassGetAssemblyName(klass);
    out += ", ";
    out += assembly ? assembly : "mscorlib";
    out += ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    return out;
}

ScriptClass* ScriptClassFromQualifiedName(const char* typeName)
{
    using namespace scriptreflection_detail;
    if (typeName == nullptr)
        return nullptr;
    const std::string text = typeName;
    const size_t comma = text.find(',');
    const std::string fullName = Trim(text.substr(0, comma));
    if (comma == std::string::npos)
        return FindInImage(ScriptGetCorlib(), fullName);
    const size_t next = text.find(',', comma + 1);
    const std::string assembly = Trim(text.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1));
    ScriptRuntimeState& s = GetScriptRuntimeState();
    ScriptImage* image = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.metadataMutex);
        for (auto& each : s.images)
            if (each->assembly != nullptr && each->assembly->name == assembly)
                image = each.get();
    }
    return FindInImage(image, fullName);
}

// ---- Stack frames ----------------------------------------------------------------------------------

std::vector<ScriptStackFrame> ScriptGetStackFrames(int skip)
{
    std::vector<ScriptStackFrame> frames;
    for (const ScriptFrameScope* f = ScriptFrameScope::s_Top; f != nullptr; f = f->previous)
    {
        if (skip > 0)
        {
            --skip;
            continue;
        }
        ScriptStackFrame frame;
        frame.method = f->method;
        const char* file = f->file ? f->file : (f->method ? f->method->sourceFile : nullptr);
        frame.file = file ? file : "";
        frame.line = f->file ? f->line : (f->method ? f->method->sourceLine : 0);
        frames.push_back(std::move(frame));
    }
    return frames;
}
