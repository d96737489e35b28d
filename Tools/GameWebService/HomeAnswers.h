// The home screen's answers of the game's web service: the balance line of an account (normal
// and special path, the user name after the path), the notices of a language (JSON) and, among
// the built-in answers already, the schedule list; the menu panel's request form and code form; the account panel's avatar choice and photo.
#pragma once

namespace gamewebservice
{
class GameWebService;

void AddHomeAnswerPaths(GameWebService& service);
} // namespace gamewebservice
