// The wallet's answers of the game's web service: the history, options and summary records, an
// account's balance line, a transfer to a named player and an option request, in the text
// records the wallet reads. Values come percent-encoded; the request's trailing values are its
// repeated field parameters, in order.
#pragma once

namespace gamewebservice
{
class GameWebService;

void AddWalletAnswerPaths(GameWebService& service);
} // namespace gamewebservice
