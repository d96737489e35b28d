/*
 * Tests IndexedCollection through a small item type and a table class that counts completed loads.
 * Most tests load a few comma-separated rows, build an index over one column and then search it by
 * name and key. They cover batches, failed loads, the two kinds of index entry, the index kept
 * from the last search, and copies that share their indexes. Errors raised to scripts are compared
 * by class name, and logged ones are counted in a LogCapture.
 */
#include "Game/UIFramework/Core/IndexedCollection.h"

#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/TextResources.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/Object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace indexedcollectiontests
{
using namespace Game;
using bindingstest::Catch;
using gametest::TextResources;

struct Phrase
{
    std::string key;
    std::string text;
    int32_t group = 0;
    // The order here is the order of the fields in a row: "a,first,1" gives key "a", text "first"
    // and group 1. The names are those BuildIndex accepts as field names.
    static std::vector<GameKits::DelimitedColumn<Phrase>> DelimitedColumns()
    {
        return { GameKits::Column("key", &Phrase::key), GameKits::Column("text", &Phrase::text), GameKits::Column("group", &Phrase::group) };
    }
};

// Counts the OnLoaded calls, which shows when a load completes, and opens the protected DropIndex
// to the tests.
class PhraseTable : public IndexedCollection<Phrase>
{
public:
    int loads = 0;
    void OnLoaded() override { ++loads; }
    void Drop(const std::string& name) { DropIndex(name); }
};

// The keys in item order, so one comparison checks content, count and order.
std::vector<std::string> Keys(const IndexedCollection<Phrase>& table)
{
    std::vector<std::string> keys;
    for (const auto& item : table)
        keys.push_back(item->key);
    return keys;
}

} // namespace indexedcollectiontests

using namespace indexedcollectiontests;

TEST(IndexedCollection, LoadsReplaceOutsideABatchAndAppendInsideOne)
{
    gametest::GameScope scope;
    PhraseTable table;
    EXPECT_EQ(table.GetName(), "PhraseTable") << "named after the deriving class";
    EXPECT_EQ(IndexedCollection<Phrase>("Phrases").GetName(), "Phrases");
    // Without an open batch EndLoad returns at once; otherwise it would mark an empty table as
    // loaded and call OnLoaded.
    table.EndLoad();
    EXPECT_FALSE(table.IsLoaded()) << "EndLoad without BeginLoad changes nothing";
    EXPECT_EQ(table.loads, 0);

    table.LoadText(std::string("a,1\nb,2\n"));
    // The table is loaded and no batch is open, so LoadText clears "a" and "b" before it adds "c".
    // Both loads complete, hence the count of 2.
    table.LoadText(std::string("c,3\n"));
    EXPECT_EQ(Keys(table), (std::vector<std::string>{ "c" }));
    EXPECT_EQ(table.loads, 2);
    EXPECT_TRUE(table.IsLoaded());

    PhraseTable batch;
    batch.BeginLoad();
    batch.LoadText(std::string("a,1\nb,2\n"));
    batch.LoadText(std::string("c,3\n"));
    // The three items are already in the list at this point; only the loaded mark and the OnLoaded
    // call wait for EndLoad.
    EXPECT_FALSE(batch.IsLoaded());
    EXPECT_EQ(batch.loads, 0);
    batch.EndLoad();
    EXPECT_EQ(Keys(batch), (std::vector<std::string>{ "a", "b", "c" }));
    EXPECT_EQ(batch.loads, 1);
    EXPECT_EQ(batch.Count(), 3);
}

TEST(IndexedCollection, AFailedLoadLeavesTheLoadedContent)
{
    gametest::GameScope scope;
    PhraseTable table;
    table.LoadText(std::string("a,1\nb,2\n"));
    // The quote never closes, so the reader throws before LoadText reaches Clear.
    EXPECT_THROW(table.LoadText(std::string("c,\"unterminated\n")), GameKits::DelimitedTextError);
    EXPECT_EQ(Keys(table), (std::vector<std::string>{ "a", "b" })) << "the reader's error comes before anything is replaced";
    EXPECT_TRUE(table.IsLoaded());
    for (const std::optional<std::string>& text : { std::optional<std::string>(), std::optional<std::string>("") })
    {
        const auto raised = Catch([&] { table.LoadText(text); });
        EXPECT_EQ(raised.className, "System.ArgumentException");
    }
    EXPECT_EQ(table.Count(), 2);
    // Only the first load counts; the three failed ones end before OnLoaded.
    EXPECT_EQ(table.loads, 1);
}

TEST(IndexedCollection, IndexesFindEveryItemOfAKeyInItemOrder)
{
    gametest::GameScope scope;
    PhraseTable table;
    EXPECT_FALSE(table.HasIndex("key"));
    {
        LogCapture log;
        // On an empty collection BuildIndex logs and returns before it registers the name. That is
        // why the same index can be built further down without a duplicate-key error.
        table.BuildIndex<std::string>("key");
        EXPECT_EQ(log.Count("PhraseTable"), 1u) << "an empty collection is logged, with its name";
        EXPECT_FALSE(table.HasIndex("key"));
    }
    // "a" stands in two rows and "b" in one, which gives both forms of entry: a list for "a", a
    // single item for "b".
    table.LoadText(std::string("a,first,1\nb,second,2\na,third,1\n"));
    table.BuildIndex<std::string>("key");
    ASSERT_TRUE(table.HasIndex("key"));
    const auto all = table.FindAll<std::string>("key", "a");
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0]->text, "first");
    EXPECT_EQ((*all)[1]->text, "third");
    // Compares the shared pointers, not the contents: a key with several items gives the same list
    // each time, so a caller that changes it changes the index.
    EXPECT_EQ(table.FindAll<std::string>("key", "a"), all) << "the index's own list";
    const auto one = table.FindAll<std::string>("key", "b");
    ASSERT_NE(one, nullptr);
    // A single-item entry holds no list, so FindAll makes a new one around the item.
    EXPECT_EQ(one->size(), 1u);
    EXPECT_EQ(table.FindAll<std::string>("key", "c"), nullptr);
    EXPECT_EQ(table.FindFirst<std::string>("key", "a")->text, "first");
    EXPECT_EQ(table.FindFirst<std::string>("key", "c"), nullptr);

    table.BuildIndex<int32_t>("group");
    // The key type must be the field's own: group is an int32_t, and rows one and three carry 1.
    EXPECT_EQ(table.FindAll<int32_t>("group", 1)->size(), 2u);
    EXPECT_EQ(table.FindFirst<int32_t>("group", 2)->key, "b");
}

TEST(IndexedCollection, TheHeldFirstItemIsTheOneFindFirstGives)
{
    gametest::GameScope scope;
    PhraseTable table;
    table.LoadText(std::string("a,first,1\nb,second,2\na,third,1\n"));
    table.BuildIndex<std::string>("key");
    struct Case
    {
        const char* key;
        const char* text; // of the item found, null for none
    } cases[] = {
        { "a", "first" },  // a list entry: its first item
        { "b", "second" }, // a single-item entry
        { "c", nullptr },  // no entry
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        // The result points into the index, not into the temporary string made from c.key, so it
        // stays valid after the call.
        const auto* held = table.FindFirstHeld<std::string>("key", c.key);
        const auto found = table.FindFirst<std::string>("key", c.key);
        if (c.text == nullptr)
        {
            EXPECT_EQ(held, nullptr);
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(held, nullptr);
        // Equal raw pointers show that both searches reach one object, whether the entry is a list
        // or a single item.
        EXPECT_EQ(held->get(), found.get()) << "the same item, not a copy";
        EXPECT_EQ((*held)->text, c.text);
    }
    LogCapture log;
    EXPECT_EQ(table.FindFirstHeld<std::string>("colour", "a"), nullptr);
    EXPECT_EQ(log.Count("colour"), 1u) << "an unknown index is logged, as FindFirst logs it";
    // An unknown index only logs, but a known index asked with the wrong key type raises.
    EXPECT_EQ(Catch([&] { table.FindFirstHeld<int32_t>("key", 1); }).className, "System.InvalidOperationException");
}

// Searches by name go to the index of the name given each time: after other names, after the
// same text in another string, and not to the last one found when the name's text has changed.
TEST(IndexedCollection, EverySearchByNameFindsTheIndexOfThatName)
{
    gametest::GameScope scope;
    PhraseTable table;
    table.LoadText(std::string("a,first,1\nb,second,2\n"));
    table.BuildIndex<std::string>("key");
    // Makes the table keep "key" before "group" is added, so the steps also show that the kept
    // entry survives the growth of the map.
    EXPECT_EQ(table.FindFirst<std::string>("key", "b")->text, "second");
    table.BuildIndex<int32_t>("group");
    // One string object serves all the steps, so a search that knew the name by its address would
    // go wrong.
    std::string name = "key";
    struct Step
    {
        const char* name;     // the name's text for this search
        const char* key;      // searched for in "key" (text keys); null: "group" is searched for 1
        const char* text;     // of the item found, null for none
    } steps[] = {
        { "key", "b", "second" },
        { "group", nullptr, "first" },
        { "key", "a", "first" },
        { "kez", "a", nullptr }, // the same string, its text changed: no index of that name
        { "key", "b", "second" },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        name.assign(step.name);
        LogCapture log;
        // Both branches give an Item, though each asks with the key type its index was built with.
        const auto found = step.key != nullptr ? table.FindFirst<std::string>(name, step.key) : table.FindFirst<int32_t>(name, 1);
        if (step.text == nullptr)
        {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(log.Count(step.name), 1u) << "an unknown index is logged";
            EXPECT_FALSE(table.HasIndex(name));
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->text, step.text);
        EXPECT_TRUE(table.HasIndex(name));
        EXPECT_TRUE(log.Entries().empty());
    }
    // The last search checked "key" for strings. Asking with int32_t does not match that type, so
    // the check runs again and raises.
    EXPECT_EQ(Catch([&] { table.FindFirst<int32_t>(std::string("key"), 1); }).className, "System.InvalidOperationException")
        << "the key type is checked on the index found by name";
}

// A copy shares the indexes: an index one of them drops is gone for both, and each finds the
// index built again under that name, whatever it found before.
TEST(IndexedCollection, ACopyFindsTheSharedIndexesAsTheyAreNow)
{
    gametest::GameScope scope;
    PhraseTable table;
    table.LoadText(std::string("a,first,1\nb,second,2\n"));
    table.BuildIndex<std::string>("key");
    EXPECT_EQ(table.FindFirst<std::string>("key", "a")->text, "first");
    // The copy takes over the pointer to the index set and also what the table had kept of "key",
    // so its first search can answer without walking the names.
    PhraseTable copy = table;
    EXPECT_EQ(copy.FindFirst<std::string>("key", "a")->text, "first");
    // Raises the drop count in the shared set. The copy's kept entry still carries the older
    // count, so it is passed over and the names are searched, where "key" is gone.
    table.Drop("key");
    {
        LogCapture log;
        EXPECT_EQ(copy.FindFirst<std::string>("key", "a"), nullptr);
        EXPECT_EQ(log.Count("key"), 1u) << "an unknown index is logged";
        EXPECT_FALSE(copy.HasIndex("key"));
    }
    // Built through the copy and dropped through the table: the set belongs to neither alone. The
    // second drop raises the count to 2.
    copy.BuildIndex<int32_t>("group");
    table.Drop("group");
    table.LoadText(std::string("c,third,3\n")); // the loaded content is replaced; the copy keeps its items
    // The name is free again after the drop; building it twice without one would raise the
    // duplicate-key error.
    table.BuildIndex<std::string>("key");
    EXPECT_EQ(copy.FindFirst<std::string>("key", "c")->text, "third") << "the index built again, over the other's items";
    // "a" was in the dropped index only, so a null here shows that the old table is no longer
    // read.
    EXPECT_EQ(copy.FindFirst<std::string>("key", "a"), nullptr);
    EXPECT_EQ(Catch([&] { copy.FindFirst<int32_t>("key", 1); }).className, "System.InvalidOperationException");
}

// All cases run on one table, so their order matters. The failed build over "group" leaves that
// name registered with an empty index, and a later case building "group" again would get the
// duplicate-key error instead of its own.
TEST(IndexedCollection, IndexFailures)
{
    gametest::GameScope scope;
    PhraseTable table;
    table.LoadText(std::string("a,first,1\n"));
    table.BuildIndex<std::string>("key");
    struct Case
    {
        const char* name;
        // Kept as a function, so the call runs only inside Catch, where its error is caught.
        std::function<void()> call;
        const char* className;
    } cases[] = {
        { "the same index twice", [&] { table.BuildIndex<std::string>("key"); }, "System.ArgumentException" },
        { "no such field", [&] { table.BuildIndex<std::string>("colour"); }, "System.ArgumentException" },
        { "a field of another type", [&] { table.BuildIndex<std::string>("group"); }, "System.InvalidCastException" },
        { "FindAll on an unknown index", [&] { table.FindAll<std::string>("colour", "a"); }, "System.InvalidOperationException" },
        { "FindAll without a name", [&] { table.FindAll<std::string>("", "a"); }, "System.InvalidOperationException" },
        { "FindAll with another key type", [&] { table.FindAll<int32_t>("key", 1); }, "System.InvalidOperationException" },
        { "FindFirst with another key type", [&] { table.FindFirst<int32_t>("key", 1); }, "System.InvalidOperationException" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Catch(c.call).className, c.className);
    }
    LogCapture log;
    EXPECT_EQ(table.FindFirst<std::string>("colour", "a"), nullptr);
    EXPECT_EQ(log.Count("colour"), 1u) << "FindFirst only logs";
    EXPECT_EQ(table.FindFirst<std::string>("", "a"), nullptr);
    // One line for "colour" and one for the empty name, which has a message of its own.
    EXPECT_EQ(log.Entries().size(), 2u);
}

TEST(IndexedCollection, LoadsTextAssetsAndResources)
{
    gametest::GameScope scope;
    TextResources resources;
    resources.Add("Tables/Phrases", "hello,Hello\nbye,Goodbye\n");
    PhraseTable table;
    // Written in another case than the path added above, and still found.
    table.LoadResource(std::string("tables/phrases"));
    EXPECT_EQ(Keys(table), (std::vector<std::string>{ "hello", "bye" }));
    {
        LogCapture log;
        table.LoadResource(std::string("Tables/Missing"));
        EXPECT_EQ(log.Count("Tables/Missing"), 1u);
        EXPECT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(table.Count(), 2) << "a missing resource changes nothing";
        // Still the one load from before: LoadResource returns ahead of LoadText, so OnLoaded does
        // not run.
        EXPECT_EQ(table.loads, 1);
    }
    // The path is checked before any resource is looked for, so an empty or null one raises, while
    // a path that names nothing only logs.
    EXPECT_EQ(Catch([&] { table.LoadResource(std::string()); }).className, "System.ArgumentException");
    EXPECT_EQ(Catch([&] { table.LoadResource(std::nullopt); }).className, "System.ArgumentException");
    EXPECT_EQ(Catch([&] { table.LoadAsset(nullptr); }).className, "System.ArgumentNullException");
    ScriptRef<OrvexEngine::TextAsset> asset(static_cast<OrvexEngine::TextAsset*>(GetOrCreateScriptingWrapper(resources.Add("Other", "x,X\n"))));
    // An asset given directly follows the same rule as text: outside a batch it replaces, so "x"
    // is the only key left.
    table.LoadAsset(asset.Get());
    EXPECT_EQ(Keys(table), (std::vector<std::string>{ "x" }));
}
