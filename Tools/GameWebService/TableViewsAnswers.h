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
// The avatar screen's two paths (the player's name follows each): a choice (the "avatar" form
// field) answers chooseAnswer, a photo upload (a multipart post) uploadAnswer; "" answers the
// defaults, the accepted choice's and the accepted photo's markers.
void AddAvatarAnswerPaths(GameWebService& service, std::string chooseAnswer = "", std::string uploadAnswer = "");
} // namespace gamewebservice
