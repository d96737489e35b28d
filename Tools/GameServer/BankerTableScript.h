// The local game server's banker table: a taken seat starts one scripted hand, answered in the
// JSON replies the banker table reads: the sit-down at the seat asked for (with 5000 chips), the
// hand's countdown, the deal with the user's bet of 500 and a second player's, the cards, the
// showdown and the banker's payout of 900 to the user's seat. Other commands get no reply. Plain
// C++, no state.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace gameserver
{
// The replies' JSON texts (each an object with its command under "_cmd"), in the order sent.
std::vector<std::string> BankerTableReplies(const std::string& user, const std::string& command, const std::map<std::string, std::string>& params);
} // namespace gameserver
