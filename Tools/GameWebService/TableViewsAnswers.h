// The shared screens' answers of the game's web service: the web request form's choices and its
// submission ('#'-separated fields, the second one the payload). Both are signed-in posts: without
// the session header the service answers "1#<refusal>#".
#pragma once

#include <string>

namespace gamewebservice
{
class GameWebService;

// The choices' path answers optionsAnswer; the submission's path answers "0#Request for
// <choice> received.#" (the decoded choice value).
void AddWebRequestFormAnswerPaths(GameWebService& service, std::string optionsAnswer = "0#silver,gold,platinum#");
} // namespace gamewebservice
