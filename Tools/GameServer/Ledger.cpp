/*
 * Holds balances and table stacks in maps by user name, and records balance changes in a history
 * and, once KeepIn has named one, in a file. A method that changes a balance reads the old value,
 * stores the new one and only then calls Changed, which takes the old value as an argument and
 * looks the new one up. Spend alters the stack alone, so it calls neither Changed nor Kept.
 * ReadKeptBalance parses the lines that Kept writes.
 */
#include "Tools/GameServer/Ledger.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace gameserver
{
int64_t Ledger::Balance(const std::string& user) const
{
    // find, not operator[]: asking about an unseen user adds no entry, so that user is not written
    // to the file.
    auto found = m_Balances.find(user);
    return found == m_Balances.end() ? kDefaultBalance : found->second;
}

void Ledger::SetBalance(const std::string& user, int64_t balance)
{
    const int64_t before = Balance(user);
    m_Balances[user] = balance;
    Changed(user, before);
}

void Ledger::Credit(const std::string& user, int64_t amount)
{
    const int64_t before = Balance(user);
    m_Balances[user] = before + amount;
    Changed(user, before);
}

bool Ledger::Debit(const std::string& user, int64_t amount)
{
    const int64_t balance = Balance(user);
    if (amount <= 0 || amount > balance)
        return false;
    m_Balances[user] = balance - amount;
    Changed(user, balance);
    return true;
}

bool Ledger::SitDown(const std::string& user, int64_t amount)
{
    const int64_t before = Balance(user);
    // With a balance of 8500 and a stack of 1300, 9800 is available; sitting down with 2000 leaves
    // 7800.
    const int64_t available = before + Stack(user);
    if (amount <= 0 || amount > available)
        return false;
    m_Balances[user] = available - amount;
    m_Stacks[user] = amount;
    Changed(user, before);
    return true;
}

bool Ledger::Spend(const std::string& user, int64_t amount)
{
    const int64_t stack = Stack(user);
    if (amount <= 0 || amount > stack)
        return false;
    m_Stacks[user] = stack - amount;
    return true;
}

int64_t Ledger::Stack(const std::string& user) const
{
    auto found = m_Stacks.find(user);
    return found == m_Stacks.end() ? 0 : found->second;
}

std::vector<int64_t> Ledger::History(const std::string& user) const
{
    const auto found = m_History.find(user);
    return found == m_History.end() ? std::vector<int64_t>{ Balance(user) } : found->second;
}

void Ledger::Changed(const std::string& user, int64_t before)
{
    std::vector<int64_t>& history = m_History[user];
    // The first change also records the starting balance: a first sit-down with 2000 gives 10000,
    // 8000.
    if (history.empty())
        history.push_back(before);
    if (history.back() != Balance(user))
        history.push_back(Balance(user));
    Kept();
}

void Ledger::KeepIn(const std::string& path)
{
    m_File = path;
    Kept();
}

void Ledger::Kept() const
{
    if (m_File.empty())
        return;
    // Written beside and renamed over the file: a reader never meets half a file.
    const std::string written = m_File + ".new";
    {
        // The inner block closes the stream, and so flushes it, before the rename below.
        std::ofstream out(written, std::ios::trunc);
        for (const auto& [user, balance] : m_Balances)
            out << user << '\t' << balance << '\n';
        if (!out)
            return;
    }
    std::rename(written.c_str(), m_File.c_str());
}

std::optional<int64_t> ReadKeptBalance(const std::string& path, const std::string& user)
{
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        const size_t tab = line.find('\t');
        // The name must match everything before the tab, so "ann" does not find the line of
        // "anna".
        if (tab != std::string::npos && line.compare(0, tab, user) == 0 && tab == user.size())
            return ParseAmount(line.substr(tab + 1));
    }
    return std::nullopt;
}

std::optional<int64_t> ParseAmount(const std::string& text)
{
    int64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars stops at the first character it cannot use: "12abc" yields 12 with r.ptr at 'a',
    // so the comparison with end refuses it.
    const std::from_chars_result r = std::from_chars(text.data(), end, value);
    if (text.empty() || r.ec != std::errc() || r.ptr != end)
        return std::nullopt;
    return value;
}
} // namespace gameserver
