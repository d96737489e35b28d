/*
 * Stores key and value pairs in a vector in insertion order and, once there are enough of them,
 * keeps a hash index of their positions beside it. The Put methods end in PutValue, which looks
 * the key up and either replaces the value in place or appends it and updates the index. The key
 * getters look up through FindValue and leave type checks to the shared access helpers. A decoder
 * may append entries directly instead, but must call FinishAppending before lookups, because
 * appending leaves the index untouched. Binary and JSON conversion is handed to TypedBinaryCodec,
 * and JsonTypedObject overrides some getters to convert from the kinds JSON produces.
 */
#include "ServerClient/Data/TypedObject.h"

#include "ServerClient/Data/DumpFormatter.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedBinaryCodec.h"
#include "ServerClient/Data/TypedValueAccess.h"
#include "ServerClient/Data/WireBuffer.h"

#include <cstring>

using namespace typedaccess;

TypedObjectRef TypedObject::NewInstance()
{
    return std::make_shared<TypedObject>();
}

TypedObjectRef TypedObject::FromBinary(WireBuffer& buffer)
{
    return TypedBinaryCodec::Instance().DecodeObject(buffer);
}

namespace typedobject_detail
{
constexpr size_t kNotFound = static_cast<size_t>(-1);

// Keys are short texts: eight bytes at a time, each word folded in with a multiply.
size_t HashKey(std::string_view key)
{
    const char* p = key.data();
    size_t n = key.size();
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    for (; n >= 8; p += 8, n -= 8)
    {
        uint64_t word;
        // memcpy reads the word without requiring the key to be aligned.
        std::memcpy(&word, p, 8);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    // The last 0 to 7 bytes, padded with zeros.
    uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    // Slots are picked by the low bits, so the high bits are folded down into them.
    return static_cast<size_t>(h ^ (h >> 29));
}
}

using typedobject_detail::HashKey;
using typedobject_detail::kNotFound;

void TypedObject::Reserve(size_t count)
{
    m_Entries.reserve(count);
}

// Looks for repeated keys and builds the index in the same pass. Entries without repeats stay
// where they were appended.
void TypedObject::FinishAppending()
{
    const size_t count = m_Entries.size();
    bool repeated = false;
    // Below the threshold no index is kept, and comparing all pairs is cheap: 11 entries need at
    // most 55 comparisons.
    if (count < kIndexThreshold)
    {
        for (size_t i = 1; i < count && !repeated; ++i)
            for (size_t j = 0; j < i && !repeated; ++j)
                repeated = m_Entries[i].first == m_Entries[j].first;
    }
    else
    {
        // The index PutValue would have grown to, built once; a key found in it twice is a
        // repeat.
        size_t slots = 64;
        // The slot count stays a power of two, as the mask needs, and at least twice the entry
        // count. 32 entries fit 64 slots, 33 need 128 and 100 need 256.
        while (count * 2 > slots)
            slots *= 2;
        m_Hashes.resize(count);
        m_Slots.assign(slots, 0);
        const size_t mask = slots - 1;
        for (size_t i = 0; i < count && !repeated; ++i)
        {
            const size_t hash = HashKey(m_Entries[i].first);
            m_Hashes[i] = hash;
            size_t slot = hash & mask;
            // Walks on from the home slot until a free one turns up; at least half the slots are
            // free, so the walk ends.
            for (; m_Slots[slot] != 0; slot = (slot + 1) & mask)
            {
                const size_t at = m_Slots[slot] - 1;
                if (m_Hashes[at] == hash && m_Entries[at].first == m_Entries[i].first)
                {
                    repeated = true;
                    break;
                }
            }
            // After a repeat this overwrites the earlier entry's slot, which does no harm because
            // the whole index is dropped below.
            m_Slots[slot] = static_cast<uint32_t>(i + 1);
        }
    }
    if (!repeated)
        return;
    // Rare (received data with a key twice): the entries go in again one by one.
    std::vector<std::pair<std::string, TypedValue>> entries = std::move(m_Entries);
    m_Entries.clear();
    // The index must be emptied before the loop, because PutValue takes a non-empty m_Slots as a
    // live index and would find positions that no longer exist. With the entries a=1, b=2, a=3 the
    // loop puts a, then b, then replaces the first value, giving a=3, b=2.
    m_Hashes.clear();
    m_Slots.clear();
    for (auto& [key, value] : entries)
        PutValue(std::move(key), std::move(value));
}

// The hash is used only when an index exists; callers pass 0 otherwise. It must come from HashKey
// on the same key.
size_t TypedObject::FindIndex(std::string_view key, size_t hash) const
{
    if (m_Slots.empty())
    {
        for (size_t i = 0; i < m_Entries.size(); ++i)
            if (m_Entries[i].first == key)
                return i;
        return kNotFound;
    }
    size_t mask = m_Slots.size() - 1;
    // Linear probing, wrapping at the end through the mask. An empty slot proves the key is
    // missing, which holds because entries are never removed one by one and no gap can open in a
    // probe chain.
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
    {
        uint32_t entry = m_Slots[slot];
        if (entry == 0)
            return kNotFound;
        size_t at = entry - 1;
        // Comparing the stored hashes first avoids most text comparisons; the key itself still
        // decides, since different keys can share a hash.
        if (m_Hashes[at] == hash && m_Entries[at].first == key)
            return at;
    }
}

// Refills the index from the entries. slotCount must be a power of two and larger than the number
// of entries, or the mask would skip slots or the probe would find no free one.
void TypedObject::Rebuild(size_t slotCount)
{
    // The sizes differ when the index is first built, as no hashes were kept until then. When the
    // index grows they match, and the keys are not hashed again.
    if (m_Hashes.size() != m_Entries.size())
    {
        m_Hashes.resize(m_Entries.size());
        for (size_t i = 0; i < m_Entries.size(); ++i)
            m_Hashes[i] = HashKey(m_Entries[i].first);
    }
    m_Slots.assign(slotCount, 0);
    size_t mask = slotCount - 1;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        // The keys are already distinct, so the first free slot will do and no key is compared.
        size_t slot = m_Hashes[i] & mask;
        while (m_Slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_Slots[slot] = static_cast<uint32_t>(i + 1);
    }
}

void TypedObject::PutValue(std::string key, TypedValue value)
{
    // Without an index FindIndex compares keys directly, so hashing is skipped.
    size_t hash = m_Slots.empty() ? 0 : HashKey(key);
    size_t found = FindIndex(key, hash);
    if (found != kNotFound)
    {
        // The position and key stay the same, so the index needs no change.
        m_Entries[found].second = std::move(value);
        return;
    }
    // The key is moved away here, so the hash and the lookup have to come before this line.
    m_Entries.emplace_back(std::move(key), std::move(value));
    if (m_Slots.empty())
    {
        // The twelfth entry brings the index into being with 64 slots; Rebuild then hashes all
        // twelve keys.
        if (m_Entries.size() >= kIndexThreshold)
            Rebuild(64);
        return;
    }
    // Pushed before the load check, so that m_Hashes matches m_Entries if Rebuild runs. The 33rd
    // entry is the first to outgrow 64 slots, as 66 exceeds 64, and doubles them to 128.
    m_Hashes.push_back(hash);
    // Keep the load at most one half.
    if (m_Entries.size() * 2 > m_Slots.size())
        Rebuild(m_Slots.size() * 2);
    else
    {
        size_t mask = m_Slots.size() - 1;
        size_t slot = hash & mask;
        while (m_Slots[slot] != 0)
            slot = (slot + 1) & mask;
        // The entry is already appended, so the size equals its position plus one, the form the
        // slots hold.
        m_Slots[slot] = static_cast<uint32_t>(m_Entries.size());
    }
}

// Each of these methods fixes both the kind and the C++ type of the stored value. The plain
// getters later ask for exactly that type, so a number put with PutInt is not readable with
// GetByte.
void TypedObject::PutNull(const std::string& key) { PutValue(key, TypedValue(TypedValueKind::Null, std::monostate{})); }
void TypedObject::PutBool(const std::string& key, bool value) { PutValue(key, TypedValue(TypedValueKind::Bool, value)); }
void TypedObject::PutByte(const std::string& key, uint8_t value) { PutValue(key, TypedValue(TypedValueKind::Byte, value)); }
void TypedObject::PutShort(const std::string& key, int16_t value) { PutValue(key, TypedValue(TypedValueKind::Short, value)); }
void TypedObject::PutInt(const std::string& key, int32_t value) { PutValue(key, TypedValue(TypedValueKind::Int, value)); }
void TypedObject::PutLong(const std::string& key, int64_t value) { PutValue(key, TypedValue(TypedValueKind::Long, value)); }
void TypedObject::PutFloat(const std::string& key, float value) { PutValue(key, TypedValue(TypedValueKind::Float, value)); }
void TypedObject::PutDouble(const std::string& key, double value) { PutValue(key, TypedValue(TypedValueKind::Double, value)); }

void TypedObject::PutText(const std::string& key, std::optional<std::string> value)
{
    // A missing text becomes an empty value that still has the Text kind, so the entry exists and
    // IsNull is true for it.
    PutValue(key, TypedValue(TypedValueKind::Text, value ? AnyValue(std::move(*value)) : AnyValue()));
}

void TypedObject::PutLongText(const std::string& key, std::optional<std::string> value)
{
    PutValue(key, TypedValue(TypedValueKind::LongText, value ? AnyValue(std::move(*value)) : AnyValue()));
}

// The array methods that take a reference store that reference, so the array stays shared with the
// caller and later changes to it show in the object. The overloads that take a vector wrap it in a
// new shared array first.
void TypedObject::PutBoolArray(const std::string& key, BoolArrayRef value) { PutValue(key, TypedValue(TypedValueKind::BoolArray, std::move(value))); }
void TypedObject::PutBoolArray(const std::string& key, std::vector<bool> value) { PutBoolArray(key, std::make_shared<std::vector<bool>>(std::move(value))); }
void TypedObject::PutByteArray(const std::string& key, WireBufferRef value) { PutValue(key, TypedValue(TypedValueKind::ByteArray, std::move(value))); }
void TypedObject::PutShortArray(const std::string& key, ShortArrayRef value) { PutValue(key, TypedValue(TypedValueKind::ShortArray, std::move(value))); }
void TypedObject::PutShortArray(const std::string& key, std::vector<int16_t> value) { PutShortArray(key, std::make_shared<std::vector<int16_t>>(std::move(value))); }
void TypedObject::PutIntArray(const std::string& key, IntArrayRef value) { PutValue(key, TypedValue(TypedValueKind::IntArray, std::move(value))); }
void TypedObject::PutIntArray(const std::string& key, std::vector<int32_t> value) { PutIntArray(key, std::make_shared<std::vector<int32_t>>(std::move(value))); }
void TypedObject::PutLongArray(const std::string& key, LongArrayRef value) { PutValue(key, TypedValue(TypedValueKind::LongArray, std::move(value))); }
void TypedObject::PutLongArray(const std::string& key, std::vector<int64_t> value) { PutLongArray(key, std::make_shared<std::vector<int64_t>>(std::move(value))); }
void TypedObject::PutFloatArray(const std::string& key, FloatArrayRef value) { PutValue(key, TypedValue(TypedValueKind::FloatArray, std::move(value))); }
void TypedObject::PutFloatArray(const std::string& key, std::vector<float> value) { PutFloatArray(key, std::make_shared<std::vector<float>>(std::move(value))); }
void TypedObject::PutDoubleArray(const std::string& key, DoubleArrayRef value) { PutValue(key, TypedValue(TypedValueKind::DoubleArray, std::move(value))); }
void TypedObject::PutDoubleArray(const std::string& key, std::vector<double> value) { PutDoubleArray(key, std::make_shared<std::vector<double>>(std::move(value))); }
void TypedObject::PutTextArray(const std::string& key, TextArrayRef value) { PutValue(key, TypedValue(TypedValueKind::TextArray, std::move(value))); }
void TypedObject::PutTextArray(const std::string& key, std::vector<std::string> value) { PutTextArray(key, std::make_shared<std::vector<std::string>>(std::move(value))); }
void TypedObject::PutArray(const std::string& key, TypedArrayRef value) { PutValue(key, TypedValue(TypedValueKind::Array, std::move(value))); }
void TypedObject::PutObject(const std::string& key, TypedObjectRef value) { PutValue(key, TypedValue(TypedValueKind::Object, std::move(value))); }
void TypedObject::PutClassInstance(const std::string& key, ClassInstanceRef value) { PutValue(key, TypedValue(TypedValueKind::ClassInstance, std::move(value))); }

// The pointer leads into m_Entries, so Reserve and AppendEntry can invalidate it just as a put
// can.
const TypedValue* TypedObject::FindValue(std::string_view key) const
{
    size_t found = FindIndex(key, m_Slots.empty() ? 0 : HashKey(key));
    return found == kNotFound ? nullptr : &m_Entries[found].second;
}

// Tells whether the entry exists, not whether it has a value: after PutNull the key is contained
// and IsNull is true as well.
bool TypedObject::ContainsKey(std::string_view key) const
{
    return FindValue(key) != nullptr;
}

bool TypedObject::IsNull(const std::string& key) const
{
    const TypedValue* entry = FindValue(key);
    return entry == nullptr || entry->IsEmpty();
}

std::vector<std::string> TypedObject::GetKeys() const
{
    std::vector<std::string> keys;
    keys.reserve(m_Entries.size());
    for (const auto& entry : m_Entries)
        keys.push_back(entry.first);
    return keys;
}

TypedValue TypedObject::GetValue(const std::string& key) const
{
    const TypedValue* entry = FindValue(key);
    if (entry == nullptr)
        throw KeyNotFoundError("The key '" + key + "' is not in the object");
    // A copy, so unlike the pointer from FindValue it outlives later puts. Arrays and nested
    // objects inside it are still shared with this object.
    return *entry;
}

// FindValue gives null for a missing key, and the access helper turns that into the default; no
// exception for a missing key starts here.
bool TypedObject::GetBool(const std::string& key) const { return Scalar<bool>(FindValue(key), KeyWhere(key)); }
uint8_t TypedObject::GetByte(const std::string& key) const { return Scalar<uint8_t>(FindValue(key), KeyWhere(key)); }
int16_t TypedObject::GetShort(const std::string& key) const { return Scalar<int16_t>(FindValue(key), KeyWhere(key)); }
int32_t TypedObject::GetInt(const std::string& key) const { return Scalar<int32_t>(FindValue(key), KeyWhere(key)); }
int64_t TypedObject::GetLong(const std::string& key) const { return Scalar<int64_t>(FindValue(key), KeyWhere(key)); }
float TypedObject::GetFloat(const std::string& key) const { return Scalar<float>(FindValue(key), KeyWhere(key)); }
double TypedObject::GetDouble(const std::string& key) const { return Scalar<double>(FindValue(key), KeyWhere(key)); }
std::optional<std::string> TypedObject::GetText(const std::string& key) const { return Text(FindValue(key), KeyWhere(key)); }

TypedArrayRef TypedObject::GetArray(const std::string& key) const
{
    return Reference<TypedArrayRef>(FindValue(key), KeyWhere(key), "TypedArray");
}

TypedObjectRef TypedObject::GetObject(const std::string& key) const
{
    return Reference<TypedObjectRef>(FindValue(key), KeyWhere(key), "TypedObject");
}

// An empty result can mean a missing key or a stored empty value; ContainsKey tells them apart.
AnyValue TypedObject::GetRaw(const std::string& key) const
{
    const TypedValue* entry = FindValue(key);
    return entry ? entry->Value() : AnyValue();
}

IntArrayRef TypedObject::GetIntArray(const std::string& key) const
{
    return Reference<IntArrayRef>(FindValue(key), KeyWhere(key), "Int32[]");
}

TextArrayRef TypedObject::GetTextArray(const std::string& key) const
{
    return Reference<TextArrayRef>(FindValue(key), KeyWhere(key), "String[]");
}

std::shared_ptr<JsonTypedObject> TypedObject::FromJson(const std::string& json)
{
    return TypedBinaryCodec::Instance().JsonToObject(json);
}

std::string TypedObject::ToJson() const
{
    // The whole object is flattened before any text is written, so a wrongly typed container or a
    // cycle raises its error from ToPlainTable.
    return TypedBinaryCodec::Instance().ObjectToJson(*ToPlainTable());
}

PlainTableRef TypedObject::ToPlainTable() const
{
    auto table = std::make_shared<PlainTable>();
    TypedBinaryCodec::Instance().FlattenObject(*table, *this);
    return table;
}

WireBuffer TypedObject::ToBinary() const
{
    return TypedBinaryCodec::Instance().EncodeObject(*this);
}

std::string TypedObject::GetDump(bool formatted) const
{
    std::string dump;
    // The top object counts as depth 0.
    AppendDump(dump, 0);
    return formatted ? DumpFormatter::PrettyPrint(dump) : dump;
}

std::string TypedObject::GetHexDump() const
{
    return DumpFormatter::HexDump(ToBinary());
}

void TypedObject::AppendDump(std::string& out, int depth) const
{
    // Checked before anything is appended at this level. Without the limit an object that contains
    // itself would recurse until the stack ran out. Text from the outer levels is already in out
    // when this throws.
    if (depth > kMaxTypedNestingDepth)
        throw ServerClientError("Typed containers nest deeper than " + std::to_string(kMaxTypedNestingDepth) + " levels");
    out += DumpFormatter::kIndentOpen;
    for (const auto& [key, value] : m_Entries)
    {
        DumpFormatter::AppendKindLabel(out, value.Kind());
        out += DumpFormatter::kObjectKindClose;
        out += DumpFormatter::kKeyOpen;
        out += key;
        out += DumpFormatter::kKeyClose;
        DumpFormatter::AppendDumpValue(out, value, depth);
        out += DumpFormatter::kDivider;
    }
    // Every entry ends with a divider, so the last one is taken off again. An empty object wrote
    // none, and without this test the opening indent would lose a character.
    if (!m_Entries.empty())
        out.pop_back();
    out += DumpFormatter::kIndentClose;
}

std::shared_ptr<JsonTypedObject> JsonTypedObject::NewInstance()
{
    return std::make_shared<JsonTypedObject>();
}

uint8_t JsonTypedObject::GetByte(const std::string& key) const
{
    // JSON integers in the 32-bit range are stored as Int, so the value is read as one and then
    // narrowed. A larger number such as 3000000000 is stored as Long and already fails the exact
    // type check in GetInt.
    return NarrowToByte(TypedObject::GetInt(key), KeyWhere(key));
}

int16_t JsonTypedObject::GetShort(const std::string& key) const
{
    return NarrowToShort(TypedObject::GetInt(key), KeyWhere(key));
}

int64_t JsonTypedObject::GetLong(const std::string& key) const
{
    // Takes the whole value with its kind, because a JSON integer may be stored as Int or as Long
    // depending on its size: 7 is an Int, 5000000000 a Long. GetValue raises KeyNotFoundError when
    // the key is missing.
    return WidenToLong(GetValue(key), KeyWhere(key));
}

float JsonTypedObject::GetFloat(const std::string& key) const
{
    // JSON numbers are never stored as Float, so the Double is read and rounded to the nearest
    // float.
    return static_cast<float>(TypedObject::GetDouble(key));
}

IntArrayRef JsonTypedObject::GetIntArray(const std::string& key) const
{
    // A JSON array arrives as a TypedArray, so the numbers are copied out one by one. Each call
    // builds a new vector, and changes to it do not reach the object. A missing key or an empty
    // value gives null, while an empty array gives an empty vector.
    TypedArrayRef array = GetArray(key);
    if (!array)
        return nullptr;
    auto result = std::make_shared<std::vector<int32_t>>(static_cast<size_t>(array->Size()));
    for (int32_t i = 0; i < array->Size(); ++i)
        (*result)[static_cast<size_t>(i)] = array->GetInt(i);
    return result;
}

TextArrayRef JsonTypedObject::GetTextArray(const std::string& key) const
{
    TypedArrayRef array = GetArray(key);
    if (!array)
        return nullptr;
    auto result = std::make_shared<std::vector<std::string>>(static_cast<size_t>(array->Size()));
    // A null element becomes an empty string, because the result has no way to hold a missing
    // text.
    for (int32_t i = 0; i < array->Size(); ++i)
        (*result)[static_cast<size_t>(i)] = array->GetText(i).value_or(std::string());
    return result;
}
