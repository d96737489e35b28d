// IndexedCollection over an item type T: items read from delimited text (T lists its columns in
// declaration order, see Platform/GameKits/DelimitedText), loads that replace the content or,
// inside a batch, append to it, and named indexes over one field of the items (FindAll /
// FindFirst by a key). IndexedCollectionBase carries what does not depend on T (name, load state,
// the loads from text assets and resources), so tables of several item types share one registry.
// A plain object (not a script class): OnLoaded is an ordinary virtual hook. Main thread.
#pragma once

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Platform/GameKits/DelimitedText/DelimitedText.h"

#include <algorithm>
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <variant>
#include <vector>

namespace OrvexEngine
{
struct TextAsset;
}

namespace Game
{
namespace IndexedCollectionDetail
{
void LogError(const std::string& line);
std::string ClassName(const std::type_info& type);
[[noreturn]] void RaiseDuplicateKey(const std::string& key);
} // namespace IndexedCollectionDetail

class IndexedCollectionBase
{
public:
    // The name of the deriving class.
    IndexedCollectionBase() : m_NameFromType(true) {}
    explicit IndexedCollectionBase(std::string name) : m_Name(std::move(name)) {}
    virtual ~IndexedCollectionBase() = default;

    std::string GetName() const { return m_NameFromType ? IndexedCollectionDetail::ClassName(typeid(*this)) : m_Name; }
    void SetName(std::string value)
    {
        m_Name = std::move(value);
        m_NameFromType = false;
    }
    bool IsLoaded() const { return m_Loaded; }
    void SetLoaded(bool value) { m_Loaded = value; }
    virtual bool IsEmpty() const = 0;
    virtual int32_t Count() const = 0;

    // Called after every completed load; nothing here.
    virtual void OnLoaded() {}

    // A batch appends the items of every load and completes the load once, at EndLoad.
    void BeginLoad() { m_Batch = true; }
    void EndLoad()
    {
        if (!m_Batch)
            return;
        m_Loaded = true;
        OnLoaded();
        m_Batch = false;
    }

    // Outside a batch a load replaces the content and completes the load; inside one, the items
    // are appended. A null or empty text raises the argument error. A reader error reaches the
    // caller with the collection unchanged: the text is read in full before anything is replaced.
    virtual void LoadText(const std::optional<std::string>& text) = 0;
    // The asset's text; a null or destroyed asset raises the argument-null error.
    void LoadAsset(OrvexEngine::TextAsset* asset);
    // The text asset at the resource path; an empty path raises the argument error, a path naming
    // no text asset logs one error line and changes nothing.
    void LoadResource(const std::optional<std::string>& path);

    // Empties the items (the indexes stay).
    virtual void Clear() = 0;

    bool HasIndex(const std::string& name) const { return IndexNamed(name) != nullptr; }

protected:
    // The indexes by name. Copies of a collection share them; dropping an index counts in
    // `drops`, so that what a collection kept of an index it found is known to be stale.
    struct IndexSet
    {
        std::map<std::string, std::any> byName;
        uint64_t drops = 0;
    };
    // The index the last search by name found, kept in the collection itself: a collection is
    // searched through one index again and again (the localisation table's key index, on every
    // text a screen sets), so a search for the same name answers from here instead of walking
    // the names, and a lookup reads the index's table from here once its key type was checked.
    // An index built later has another name (a name is built once) and the map's entries stay
    // where they are while others come, so only a drop makes it stale.
    struct KeptIndex
    {
        std::string name;
        const std::any* index = nullptr; // null: nothing kept
        uint64_t drops = 0;              // the set's drops when it was kept
        // The index's table and its key type, once a lookup has checked that type.
        const void* table = nullptr;
        const std::type_info* keyType = nullptr;
    };

    bool InBatch() const { return m_Batch; }
    // The named index, null when there is none.
    const std::any* IndexNamed(const std::string& name) const
    {
        if (m_Kept.index != nullptr && m_Indexes && m_Kept.drops == m_Indexes->drops && name == m_Kept.name)
            return m_Kept.index;
        return SearchIndexNamed(name);
    }
    // The walk of the names, which keeps what it finds (out of line: the kept index answers
    // the searches that repeat a name).
    const std::any* SearchIndexNamed(const std::string& name) const;
    // Forgets the named index, so that a collection can build it again over its new items.
    void DropIndex(const std::string& name)
    {
        if (!m_Indexes)
            return;
        m_Kept.index = nullptr;
        ++m_Indexes->drops;
        m_Indexes->byName.erase(name);
    }

    std::string m_Name;
    bool m_NameFromType = false;
    std::shared_ptr<IndexSet> m_Indexes; // made by the first BuildIndex
    // Written by const look-ups: a collection is read on the game's main thread only, as every
    // game table is (loads, look-ups and the screens that show them all run there).
    mutable KeptIndex m_Kept;
    bool m_Loaded = false;
    bool m_Batch = false;
};

template<class T>
class IndexedCollection : public IndexedCollectionBase
{
public:
    using Item = std::shared_ptr<T>;
    using ItemList = std::shared_ptr<std::vector<Item>>;
    // An index entry: the only item with its key, or every item with it (in item order).
    using Entry = std::variant<Item, ItemList>;
    // Hashed: a lookup is one probe (the localisation table looks up every text a screen sets).
    template<class TKey>
    using Index = std::unordered_map<TKey, Entry>;

    IndexedCollection() : m_Items(std::make_shared<std::vector<Item>>()) {}
    explicit IndexedCollection(std::string name) : IndexedCollectionBase(std::move(name)), m_Items(std::make_shared<std::vector<Item>>()) {}

    const ItemList& GetItems() const { return m_Items; }
    void SetItems(ItemList value) { m_Items = std::move(value); }
    bool IsEmpty() const override { return !m_Items || m_Items->empty(); }
    int32_t Count() const override { return m_Items ? int32_t(m_Items->size()) : 0; }

    void LoadText(const std::optional<std::string>& text) override;

    void Clear() override
    {
        if (m_Items)
            m_Items->clear();
        m_Loaded = false;
    }

    // Builds the index named like the field over every item (the field's values as TKey).
    template<class TKey>
    void BuildIndex(const std::string& fieldName);

    // Every item with the key (the index's own list when there are several; null when none). An
    // unknown index raises the invalid-operation error.
    template<class TKey>
    ItemList FindAll(const std::string& indexName, const TKey& key) const;

    // The first item with the key; an unknown index is logged and gives null.
    template<class TKey>
    Item FindFirst(const std::string& indexName, const TKey& key) const;
    // The same search, giving the index's own hold on the item (null when none) instead of a
    // reference of the caller's: a lookup that reads the item at once (the localisation table's,
    // on every text a screen sets) then takes and drops no count on it.
    template<class TKey>
    const Item* FindFirstHeld(const std::string& indexName, const TKey& key) const;

    template<class TKey>
    static ItemList LookupAll(const std::any& index, const TKey& key);
    template<class TKey>
    static Item LookupFirst(const std::any& index, const TKey& key);
    template<class TKey>
    static const Item* LookupFirstHeld(const std::any& index, const TKey& key);

private:
    // The index's table when it is keyed by TKey; otherwise the invalid-operation error with
    // the text given.
    template<class TKey>
    static const Index<TKey>& IndexOfKey(const std::any& index, const char* wrongKey);
    template<class TKey>
    static const Item* FirstHeldIn(const Index<TKey>& index, const TKey& key);

public:

    typename std::vector<Item>::const_iterator begin() const { return m_Items->begin(); }
    typename std::vector<Item>::const_iterator end() const { return m_Items->end(); }

private:
    ItemList m_Items;
};
} // namespace Game

// ---- Template members ----

namespace Game
{
template<class T>
void IndexedCollection<T>::LoadText(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        RaiseArgumentError(GameLiterals::UIFramework::kCollectionNoText);
    // Read first: a malformed text leaves the loaded content in place.
    std::vector<Item> read = GameKits::ReadRecordsAs<T>(*text);
    if (!m_Batch && m_Loaded)
        Clear();
    if (!m_Items)
        m_Items = std::make_shared<std::vector<Item>>();
    m_Items->insert(m_Items->end(), read.begin(), read.end());
    if (!m_Batch)
    {
        m_Loaded = true;
        OnLoaded();
    }
}

template<class T>
template<class TKey>
void IndexedCollection<T>::BuildIndex(const std::string& fieldName)
{
    namespace L = GameLiterals::UIFramework;
    if (IsEmpty())
    {
        IndexedCollectionDetail::LogError(L::kCollectionEmptyIndexFirst + fieldName + L::kCollectionEmptyIndexSecond + GetName());
        return;
    }
    const auto& columns = GameKits::ColumnsOf<T>();
    const auto column = std::find_if(columns.begin(), columns.end(), [&](const auto& c) { return c.name == fieldName; });
    if (column == columns.end())
        RaiseArgumentError(L::kCollectionNoFieldFirst + fieldName + L::kCollectionNoFieldSecond);
    if (!m_Indexes)
        m_Indexes = std::make_shared<IndexSet>();
    if (m_Indexes->byName.count(fieldName) != 0)
        IndexedCollectionDetail::RaiseDuplicateKey(fieldName);
    // Registered before it is filled: a failure while filling leaves the index as far as it got.
    std::any& slot = m_Indexes->byName[fieldName];
    slot = std::make_shared<Index<TKey>>();
    Index<TKey>& index = *std::any_cast<std::shared_ptr<Index<TKey>>&>(slot);
    for (const Item& item : *m_Items)
    {
        const std::any value = column->read(*item);
        const TKey* key = std::any_cast<TKey>(&value);
        if (key == nullptr)
            RaiseInvalidCastError(L::kCollectionFieldNotKey);
        auto found = index.find(*key);
        if (found == index.end())
            index.emplace(*key, Entry(item));
        else if (auto* list = std::get_if<ItemList>(&found->second))
            (*list)->push_back(item);
        else
            found->second = Entry(std::make_shared<std::vector<Item>>(std::vector<Item>{ std::get<Item>(found->second), item }));
    }
}

template<class T>
template<class TKey>
typename IndexedCollection<T>::ItemList IndexedCollection<T>::FindAll(const std::string& indexName, const TKey& key) const
{
    namespace L = GameLiterals::UIFramework;
    const std::any* index = IndexNamed(indexName);
    if (index == nullptr)
    {
        if (indexName.empty())
            RaiseInvalidOperationError(L::kCollectionFindAllNoName);
        RaiseInvalidOperationError(L::kCollectionFindAllUnknown + indexName);
    }
    return LookupAll<TKey>(*index, key);
}

template<class T>
template<class TKey>
typename IndexedCollection<T>::Item IndexedCollection<T>::FindFirst(const std::string& indexName, const TKey& key) const
{
    const Item* item = FindFirstHeld<TKey>(indexName, key);
    return item != nullptr ? *item : nullptr;
}

template<class T>
template<class TKey>
const typename IndexedCollection<T>::Item* IndexedCollection<T>::FindFirstHeld(const std::string& indexName, const TKey& key) const
{
    namespace L = GameLiterals::UIFramework;
    const std::any* index = IndexNamed(indexName);
    if (index == nullptr)
    {
        IndexedCollectionDetail::LogError(indexName.empty() ? std::string(L::kCollectionFindFirstNoName) : L::kCollectionFindFirstUnknown + indexName);
        return nullptr;
    }
    // The key type is checked once for the kept index, whose table is then read from here.
    if (index == m_Kept.index && m_Kept.keyType == &typeid(TKey))
        return FirstHeldIn<TKey>(*static_cast<const Index<TKey>*>(m_Kept.table), key);
    const Index<TKey>& table = IndexOfKey<TKey>(*index, GameLiterals::UIFramework::kCollectionLookupFirstWrongKey);
    if (index == m_Kept.index)
    {
        m_Kept.table = &table;
        m_Kept.keyType = &typeid(TKey);
    }
    return FirstHeldIn<TKey>(table, key);
}

template<class T>
template<class TKey>
typename IndexedCollection<T>::ItemList IndexedCollection<T>::LookupAll(const std::any& index, const TKey& key)
{
    const auto* typed = std::any_cast<std::shared_ptr<Index<TKey>>>(&index);
    if (typed == nullptr)
        RaiseInvalidOperationError(GameLiterals::UIFramework::kCollectionLookupAllWrongKey);
    const auto found = (*typed)->find(key);
    if (found == (*typed)->end())
        return nullptr;
    if (const auto* list = std::get_if<ItemList>(&found->second))
        return *list;
    return std::make_shared<std::vector<Item>>(std::vector<Item>{ std::get<Item>(found->second) });
}

template<class T>
template<class TKey>
typename IndexedCollection<T>::Item IndexedCollection<T>::LookupFirst(const std::any& index, const TKey& key)
{
    const Item* item = LookupFirstHeld<TKey>(index, key);
    return item != nullptr ? *item : nullptr;
}

template<class T>
template<class TKey>
const typename IndexedCollection<T>::Item* IndexedCollection<T>::LookupFirstHeld(const std::any& index, const TKey& key)
{
    return FirstHeldIn<TKey>(IndexOfKey<TKey>(index, GameLiterals::UIFramework::kCollectionLookupFirstWrongKey), key);
}

template<class T>
template<class TKey>
const typename IndexedCollection<T>::template Index<TKey>& IndexedCollection<T>::IndexOfKey(const std::any& index, const char* wrongKey)
{
    const auto* typed = std::any_cast<std::shared_ptr<Index<TKey>>>(&index);
    if (typed == nullptr)
        RaiseInvalidOperationError(wrongKey);
    return **typed;
}

template<class T>
template<class TKey>
const typename IndexedCollection<T>::Item* IndexedCollection<T>::FirstHeldIn(const Index<TKey>& index, const TKey& key)
{
    const auto found = index.find(key);
    if (found == index.end())
        return nullptr;
    if (const auto* list = std::get_if<ItemList>(&found->second))
        return (*list)->empty() ? nullptr : &(*list)->front();
    return std::get_if<Item>(&found->second);
}
} // namespace Game
